#pragma once

// The tokens of a CMap program (ToUnicode maps and the CMaps that encode composite fonts): hex
// strings, names, array brackets and keywords; literal strings, dictionaries and comments are
// passed over.

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

struct TCMapToken {
    enum Kind { End, Hex, Name, Open, Close, Word, Other } kind = End;
    std::string_view text;  // the digits of a hex string, a name without its "/", or the keyword

    bool Is(std::string_view keyword) const { return kind == Word && text == keyword; }
};

class TCMapScanner {
public:
    explicit TCMapScanner(std::string_view text) : text_(text) {}
    TCMapToken Next();

private:
    void skipLiteral();

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The bytes of a hex token (white space skipped, an odd last digit padded with 0); false when it
// holds anything else or is empty.
bool CMapHexBytes(std::string_view digits, std::string &bytes);

// A code of one to four bytes from a hex token, and how many bytes it has.
bool CMapCode(const TCMapToken &token, std::uint32_t &code, int *length = nullptr);

// Reads the sections that open with `begin`; a stray closing keyword before its opening one ends
// the reading. `entry` reads one entry from its first token (and the scanner) and tells whether
// the section goes on.
template <typename Entry>
void ReadCMapSections(std::string_view text, std::string_view begin, std::string_view end, Entry entry) {
    TCMapScanner scanner(text);
    for (TCMapToken t = scanner.Next(); t.kind != TCMapToken::End; t = scanner.Next()) {
        if (t.kind != TCMapToken::Word)
            continue;
        if (t.text == end)
            return;
        if (t.text != begin)
            continue;
        for (TCMapToken first = scanner.Next(); first.kind != TCMapToken::End; first = scanner.Next()) {
            if (first.Is(end))
                break;
            if (!entry(first, scanner)) {
                // A malformed entry ends the section: skip to its end.
                for (TCMapToken s = first; s.kind != TCMapToken::End && !s.Is(end);)
                    s = scanner.Next();
                break;
            }
        }
    }
}

}  // namespace pdf
