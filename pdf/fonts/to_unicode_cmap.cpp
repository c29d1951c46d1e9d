#include "pdf/fonts/to_unicode_cmap.h"

#include "pdf/objects/parser.h"
#include "platform/utf8.h"

namespace pdf {

namespace {

// A token of a CMap: a hex string (its bytes), an array bracket or a keyword.
struct Token {
    enum Kind { End, Hex, Open, Close, Word, Other } kind = End;
    std::string_view text;  // the digits of a hex string, or the keyword
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool isDelimiter(char c) {
    return isSpace(c) || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '/' ||
           c == '{' || c == '}' || c == '%';
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    Token Next() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (isSpace(c)) {
                ++pos_;
            } else if (c == '%') {
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r')
                    ++pos_;
            } else if (c == '<' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '<') {
                pos_ += 2;
                return {Token::Other, {}};
            } else if (c == '<') {
                const std::size_t close = text_.find('>', pos_);
                const std::size_t from = pos_ + 1;
                pos_ = close == std::string_view::npos ? text_.size() : close + 1;
                return {Token::Hex, text_.substr(from, (close == std::string_view::npos ? text_.size() : close) - from)};
            } else if (c == '[') {
                ++pos_;
                return {Token::Open, {}};
            } else if (c == ']') {
                ++pos_;
                return {Token::Close, {}};
            } else if (c == '(') {
                skipLiteral();
                return {Token::Other, {}};
            } else if (isDelimiter(c)) {
                ++pos_;
                return {Token::Other, {}};
            } else {
                const std::size_t from = pos_;
                while (pos_ < text_.size() && !isDelimiter(text_[pos_]))
                    ++pos_;
                return {Token::Word, text_.substr(from, pos_ - from)};
            }
        }
        return {};
    }

private:
    void skipLiteral() {
        int depth = 0;
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == '\\')
                ++pos_;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0) {
                ++pos_;
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The bytes of a hex string (white space skipped, an odd last digit padded with 0); false when
// it holds anything else or is empty.
bool hexBytes(std::string_view digits, std::string &bytes) {
    bool any = false;
    for (const char c : digits) {
        if (isSpace(c))
            continue;
        if (!IsHexDigitChar(c))
            return false;
        any = true;
    }
    bytes = any ? CleanHexString("<" + std::string(digits) + ">") : std::string();
    return any;
}

// A code of one to four bytes.
bool codeOf(const Token &token, std::uint32_t &code) {
    std::string bytes;
    if (token.kind != Token::Hex || !hexBytes(token.text, bytes) || bytes.size() > 4)
        return false;
    code = 0;
    for (const char b : bytes)
        code = code << 8 | static_cast<unsigned char>(b);
    return true;
}

// A destination: UTF-16BE units.
bool targetOf(const Token &token, std::u16string &target) {
    std::string bytes;
    if (token.kind != Token::Hex || !hexBytes(token.text, bytes))
        return false;
    target.clear();
    if (bytes.size() == 1)
        target.push_back(static_cast<unsigned char>(bytes[0]));
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        target.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1])));
    return true;
}

void add(std::vector<TUnicodeRange> &ranges, std::uint32_t first, std::uint32_t last, std::u16string target) {
    if (ranges.size() < kMaxUnicodeRanges && first <= last && !target.empty())
        ranges.push_back({first, last, std::move(target)});
}

// Reads the sections that open with `begin`; a stray closing keyword before its opening one ends
// the reading. `entry` reads one entry from its first token and tells whether the section goes on.
template <typename Entry>
void readSections(std::string_view text, std::string_view begin, std::string_view end, Entry entry) {
    Scanner scanner(text);
    for (Token t = scanner.Next(); t.kind != Token::End; t = scanner.Next()) {
        if (t.kind != Token::Word)
            continue;
        if (t.text == end)
            return;
        if (t.text != begin)
            continue;
        for (Token first = scanner.Next(); first.kind != Token::End; first = scanner.Next()) {
            if (first.kind == Token::Word && first.text == end)
                break;
            if (!entry(first, scanner)) {
                // A malformed entry ends the section: skip to its end.
                for (Token s = first; s.kind != Token::End && !(s.kind == Token::Word && s.text == end);)
                    s = scanner.Next();
                break;
            }
        }
    }
}

}  // namespace

void ParseToUnicodeCMap(std::string_view text, std::vector<TUnicodeRange> &ranges) {
    const std::size_t spaceBegin = text.find("begincodespacerange");
    const std::size_t spaceEnd = text.find("endcodespacerange");
    if (spaceBegin == std::string_view::npos || spaceEnd == std::string_view::npos || spaceEnd < spaceBegin)
        return;
    Scanner space(text.substr(spaceBegin + 19, spaceEnd - spaceBegin - 19));
    std::uint32_t low = 0, high = 0;
    if (!codeOf(space.Next(), low) || !codeOf(space.Next(), high))
        return;
    const std::string_view rest = text.substr(spaceEnd + 17);

    readSections(rest, "beginbfrange", "endbfrange", [&](const Token &firstToken, Scanner &scanner) {
        std::uint32_t first = 0, last = 0;
        if (!codeOf(firstToken, first) || !codeOf(scanner.Next(), last))
            return false;
        const Token target = scanner.Next();
        std::u16string units;
        if (target.kind == Token::Open) {
            // One destination per code, counted from first.
            std::uint64_t code = first;
            for (Token item = scanner.Next(); item.kind != Token::Close; item = scanner.Next()) {
                if (item.kind == Token::End || !targetOf(item, units))
                    return false;
                if (code <= last)
                    add(ranges, static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(code), units);
                ++code;
            }
            return true;
        }
        if (!targetOf(target, units))
            return false;
        add(ranges, first, last, std::move(units));
        return true;
    });
    readSections(rest, "beginbfchar", "endbfchar", [&](const Token &codeToken, Scanner &scanner) {
        std::uint32_t code = 0;
        std::u16string units;
        if (!codeOf(codeToken, code) || !targetOf(scanner.Next(), units))
            return false;
        add(ranges, code, code, std::move(units));
        return true;
    });
}

namespace {

std::string rangeText(const TUnicodeRange &r, std::uint32_t code) {
    std::u16string units = r.Target;
    units.back() = static_cast<char16_t>(units.back() + (code - r.First));
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        platform::utf8::append(text, cp);
    }
    return text;
}

}  // namespace

std::string UnicodeOfCode(const std::vector<TUnicodeRange> &ranges, std::uint32_t code) {
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        if (r->First <= code && code <= r->Last)
            return rangeText(*r, code);
    return {};
}

std::array<std::string, 256> MapUnicodeRanges(const std::vector<TUnicodeRange> &ranges) {
    std::array<std::string, 256> texts;
    for (const TUnicodeRange &r : ranges)
        for (std::uint32_t code = r.First; code <= r.Last && code < 256; ++code)
            texts[code] = rangeText(r, code);
    return texts;
}

}  // namespace pdf
