#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The small shared routines of the PDF writer: numbers and hex for PDF syntax, Windows-1252
// (WinAnsiEncoding), a word sort, swaps, choices, a search from a position, and the document's
// JavaScript function list. The installed-font queries join them with the writer's fonts.
namespace pdfwriter {

// X with at most four decimals, no trailing zeros, no exponent and "." as the separator whatever
// the locale (612, 0.5, 0.3333, -2 for -2.00004); a value that rounds to zero is "0".
std::string FormatPDFFloat(double x);
// Two upper-case hex digits.
std::string ByteToHex(std::uint8_t b);
// Four upper-case hex digits, high byte first.
std::string WordToHex(std::uint16_t w);
inline int IIF(bool flag, int a, int b) { return flag ? a : b; }
inline std::string IIF(bool flag, const std::string &a, const std::string &b) { return flag ? a : b; }
// 1-based position of Sub in S at or after Start; 0 when absent, when either is empty, or when
// Start leaves less room than Sub.
int PosFrom(std::string_view sub, std::string_view s, int start);

// Windows-1252 as WinAnsiEncoding: the 27 characters of 0x80..0x9F, the five undefined positions
// mapping to themselves, U+00FF left out of the encoder (as the original writer did).
bool IsWinAnsiChar(std::uint32_t u);
std::uint8_t UnicodeToWinAnsi(std::uint32_t u);
std::uint32_t WinAnsiToUnicode(std::uint8_t b);

// One document JavaScript function: written as "function Name(Params){Body}".
struct TPDFJSFunction {
    int ObjectNumber = 0;
    std::string Body;
    std::string Name;
    std::string Params;
};

class TPDFJSFList {
public:
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TPDFJSFunction &Item(int index) { return *items_.at(static_cast<std::size_t>(index)); }
    void Add(TPDFJSFunction f) { items_.push_back(std::make_unique<TPDFJSFunction>(std::move(f))); }
    void SetObjectNumber(int index, int number) { Item(index).ObjectNumber = number; }

private:
    std::vector<std::unique_ptr<TPDFJSFunction>> items_;
};

// Text, string and geometry routines shared by the page, outline, annotation and form writers.
int CharsetToCodePage(int charset);
std::string StrToUnicodeHex(std::string_view text, int charset);
// Text of a Windows code page as UTF-16; bytes the code page does not hold are dropped.
std::u16string CodePageToUtf16(std::string_view text, int codePage);
// The same, character by character: FirstByte gets, for each unit, the offset of the first byte
// of the character it came from.
std::u16string CodePageCharsToUtf16(std::string_view text, int codePage, std::vector<std::size_t> &firstByte);
// The code points of UTF-8 text; each byte of a broken sequence becomes U+FFFD.
std::u32string Utf8CodePoints(std::string_view text);
// LF, CR, parentheses and backslash escaped for a literal string; other bytes as they are.
std::string EscapePDFString(std::string_view text);
std::string IntToStrZeroPad(std::int64_t value, int width);
void NormalizeRect(int &x1, int &y1, int &x2, int &y2);
void NormalizeRect(double &x1, double &y1, double &x2, double &y2);

}  // namespace pdfwriter
