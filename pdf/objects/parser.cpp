/*
 * Turns PDF object text into objects made by a TPDFStructure. ObjectScanner walks one text with a
 * single shared position: ScanObject skips leading white space and comments, then ScanValue picks
 * a kind from the next bytes and recurses into dictionaries and arrays up to kMaxParseDepth.
 * ScanValue gives nullptr on any byte it does not know and leaves the position there, so
 * containers end at their closing delimiter or at damage. ParseObject reports where scanning
 * stopped. DecodeLiteralString and CleanHexString decode standalone string tokens with rules
 * slightly different from the scanner's own.
 */
#include "pdf/objects/parser.h"

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/objects/structure.h"
#include "platform/ascii.h"
#include "platform/numeric.h"

#include <algorithm>
#include <unordered_map>

namespace pdf {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Letters after a backslash in a literal string and the bytes they stand for.
constexpr std::pair<char, char> kEscapes[] = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'b', '\b'}, {'f', '\f'},
                                              {'(', '('},  {')', ')'},  {'\\', '\\'}};

const std::pair<char, char> *FindEscape(char c) {
    const auto it = std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const auto &e) { return e.first == c; });
    return it == std::end(kEscapes) ? nullptr : it;
}

// Reads up to three octal digits at s[i]; the byte of their value (mod 256) and how many were read.
std::pair<char, std::size_t> ReadOctal(std::string_view s, std::size_t i) {
    // Three octal digits reach at most 511, so the value is masked to a byte: "400" gives 256,
    // stored as 0. A result of n == 0 means s[i] is not octal, and callers then try the other
    // escapes.
    unsigned value = 0;
    std::size_t n = 0;
    while (n < 3 && i + n < s.size() && IsOctal(s[i + n]))
        value = value * 8 + static_cast<unsigned>(s[i + n++] - '0');
    return {static_cast<char>(value & 0xFF), n};
}

// Appends a byte; a bare CR becomes LF and the LF after it is dropped.
void AppendLineByte(std::string &out, std::string_view s, std::size_t &i) {
    // On CR LF, i is moved onto the LF so the caller's ++i lands after the pair: "a\r\nb" becomes
    // "a\nb".
    if (s[i] == '\r') {
        out += '\n';
        if (i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
    } else {
        out += s[i];
    }
}

// The inner bytes of a literal string as the object parser decodes them.
std::string DecodeLiteralBody(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // A backslash in the last byte has nothing to escape and is kept by AppendLineByte.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            AppendLineByte(out, s, i);
            continue;
        }
        const char next = s[i + 1];
        // i += n leaves i on the last digit and the loop's ++i moves past it: "\101" gives 'A'.
        if (const auto [byte, n] = ReadOctal(s, i + 1); n > 0) {
            out += byte;
            i += n;
        } else if (const auto *esc = FindEscape(next)) {
            out += esc->second;
            ++i;
        } else if (next == '\n') {
            ++i;
        } else if (next == '\r') {
            ++i;
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            // An unknown escape keeps the backslash, and the next byte is read on the next pass,
            // so "\q" stays "\q".
            out += '\\';
        }
    }
    return out;
}

}  // namespace

// token carries its enclosing delimiters, which are cut off without being checked; a token under
// two bytes gives an empty result.
std::string DecodeLiteralString(std::string_view token) {
    if (token.size() < 2)
        return {};
    const std::string_view s = token.substr(1, token.size() - 2);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Unlike the scanner's decoding, a lone backslash in the last byte is dropped, and so is
        // the backslash of an unknown escape.
        if (s[i] != '\\' || i + 1 >= s.size()) {
            if (s[i] != '\\')
                AppendLineByte(out, s, i);
            continue;
        }
        const char next = s[i + 1];
        if (const auto *esc = FindEscape(next)) {
            out += esc->second;
            ++i;
        } else if (next == '\r') {
            ++i;
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (next == '\n') {
            ++i;
        } else if (const auto [byte, n] = ReadOctal(s, i + 1); n > 0) {
            out += byte;
            i += n;
        }
        // Any other byte after a backslash: the backslash is dropped, the byte read as usual.
    }
    return out;
}

// Keeps every ASCII letter and digit, not only hex digits, so a pair holding a non-hex letter
// gives a zero byte: "<4G>" gives one 0 byte. An odd count is padded with '0': "<ABC>" gives 0xAB,
// 0xC0. Anything not enclosed in angle brackets gives an empty result.
std::string CleanHexString(std::string_view token) {
    if (token.size() < 2 || token.front() != '<' || token.back() != '>')
        return {};
    std::string digits;
    for (const char c : token.substr(1, token.size() - 2))
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDecimalDigit(c))
            digits += c;
    if (digits.size() % 2)
        digits += '0';
    std::string out;
    out.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = platform::HexDigitValue(digits[i]), lo = platform::HexDigitValue(digits[i + 1]);
        out += hi < 0 || lo < 0 ? '\0' : static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// One pass over one text; the position is shared by the recursive steps.
class ObjectScanner {
public:
    // Only a view of text is kept, so text must outlive the scanner.
    ObjectScanner(TPDFStructure &owner, std::string_view text) : owner_(owner), s_(text) {}

    // Empty text gives nullptr with Position 0.
    TPDFObject *ScanObject() {
        if (s_.empty())
            return nullptr;
        SkipWhiteAndComments();
        return ScanValue(0);
    }
    std::size_t Position() const { return pos_; }

private:
    // At gives '\0' past the end, so one-byte lookaheads need no bounds checks.
    char At(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
    bool Has(std::size_t i) const { return i < s_.size(); }

    // Any run of white space and comments (PDF allows them mixed anywhere between values).
    void SkipWhiteAndComments() {
        while (pos_ < s_.size()) {
            if (IsPDFWhiteSpace(s_[pos_])) {
                ++pos_;
            } else if (s_[pos_] == '%') {
                // A comment runs up to a CR or LF without taking it; the outer loop then deals
                // with that byte.
                while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    // The word must end the text or be followed by white space or a delimiter, so "trueX" is not
    // true; the position is not moved.
    bool Keyword(std::string_view word) const {
        if (s_.substr(pos_, word.size()) != word)
            return false;
        const std::size_t after = pos_ + word.size();
        return !Has(after) || IsPDFWhiteSpace(s_[after]) || IsPDFDelimiter(s_[after]);
    }

    // At the depth limit a container opener is refused without being consumed, which stops the
    // enclosing containers there.
    TPDFObject *ScanValue(int depth) {
        if (!Has(pos_))
            return nullptr;
        const char c = s_[pos_];
        // "<<" must be tested before the single '<' of a hex string.
        if (c == '<' && At(pos_ + 1) == '<')
            return depth < kMaxParseDepth ? ScanDictionary(depth) : nullptr;
        if (c == '[')
            return depth < kMaxParseDepth ? ScanArray(depth) : nullptr;
        if (Keyword("true")) {
            pos_ += 4;
            return owner_.NewBoolean(true);
        }
        if (Keyword("false")) {
            pos_ += 5;
            return owner_.NewBoolean(false);
        }
        if (Keyword("null")) {
            pos_ += 4;
            return owner_.NewNull();
        }
        // '+' counts only before a digit or point, so a lone "+" is not taken as a number.
        if (c == '-' || c == '.' || IsDecimalDigit(c) || (c == '+' && (At(pos_ + 1) == '.' || IsDecimalDigit(At(pos_ + 1)))))
            return ScanNumberOrReference();
        if (c == '(')
            return ScanLiteralString();
        if (c == '<')
            return ScanHexString();
        if (c == '/')
            return ScanName();
        return nullptr;
    }

    // Pairs are read until the key is not a name or the value fails, normally at ">>"; ">>" is
    // consumed only when present.
    TPDFObject *ScanDictionary(int depth) {
        pos_ += 2;
        TPDFDictionary *dict = owner_.NewDictionary();
        // Large dictionaries find duplicate keys through an index instead of a linear search each.
        constexpr std::size_t kIndexFrom = 16;
        // Keys are views of the names' stored values; the index is filled only once the dictionary
        // reaches kIndexFrom entries.
        std::unordered_map<std::string_view, std::size_t> index;
        while (true) {
            SkipWhiteAndComments();
            TPDFObject *key = ScanValue(depth + 1);
            SkipWhiteAndComments();
            TPDFObject *value = ScanValue(depth + 1);
            auto *name = pdf_cast<TPDFName>(key);
            if (!value || !name)
                break;
            // Below kIndexFrom, SetEntry searches linearly and may replace instead of append, so
            // the index is built only when an append brings the count to exactly kIndexFrom.
            if (dict->entries_.size() < kIndexFrom) {
                dict->SetEntry(name, value);
                if (dict->entries_.size() == kIndexFrom)
                    for (std::size_t i = 0; i < kIndexFrom; ++i)
                        index.emplace(dict->entries_[i].key->GetValue(), i);
            } else if (const auto [it, added] = index.emplace(name->GetValue(), dict->entries_.size()); added) {
                dict->AppendEntry(name, value);
            } else {
                dict->ReplaceEntry(it->second, name, value);
            }
        }
        if (At(pos_) == '>' && At(pos_ + 1) == '>')
            pos_ += 2;
        return dict;
    }

    // Items are read until ScanValue fails, normally at ']', which is consumed only when present.
    TPDFObject *ScanArray(int depth) {
        ++pos_;
        TPDFArray *array = owner_.NewArray();
        while (true) {
            SkipWhiteAndComments();
            TPDFObject *item = ScanValue(depth + 1);
            if (!item)
                break;
            array->Add(item);
            // A list of references is reserved once, from the R bytes up to the closing bracket.
            if (array->GetCount() == 1 && item->Class() == PDFClass::IndRef) {
                const std::string_view rest = s_.substr(std::min(pos_ + 1, s_.size()));
                const std::string_view upToBracket = rest.substr(0, rest.find(']'));
                array->Reserve(static_cast<int>(
                    std::min<std::size_t>(std::count(upToBracket.begin(), upToBracket.end(), 'R'), INT32_MAX)));
            }
        }
        if (At(pos_) == ']')
            ++pos_;
        return array;
    }

    // The text of one number: a sign, digits and at most one point.
    std::string_view NumberText() {
        // The first byte (sign, point or digit) is always taken; then digits and one point, so
        // "1.2.3" yields "1.2" and leaves ".3".
        const std::size_t start = pos_;
        bool dot = s_[pos_] == '.';
        ++pos_;
        while (Has(pos_)) {
            const char c = s_[pos_];
            if (IsDecimalDigit(c)) {
                ++pos_;
            } else if (c == '.' && !dot) {
                dot = true;
                ++pos_;
            } else {
                break;
            }
        }
        return s_.substr(start, pos_ - start);
    }

    // With shortIsInteger, a whole number of nine or more bytes is read by PDFTextToFloat;
    // otherwise StrToIntDefault gives 0 on failure. A point at either end is padded: ".5" becomes
    // "0.5", "3." becomes "3.0".
    static double NumberValue(std::string_view text, bool shortIsInteger) {
        if (text.find('.') == std::string_view::npos) {
            if (!shortIsInteger || text.size() < 9)
                return StrToIntDefault(text, 0);
            return PDFTextToFloat(text);
        }
        std::string t(text);
        if (t.front() == '.')
            t.insert(0, "0");
        if (t.back() == '.')
            t += '0';
        return PDFTextToFloat(t);
    }

    // A number with a point is never an object number. Otherwise "n g R" is looked for; without
    // the R the position returns to just after the first number, so "12 0 ]" gives 12 and leaves 0
    // to be scanned as its own value, while "12 0 R" gives a reference.
    TPDFObject *ScanNumberOrReference() {
        if (s_[pos_] == '+')
            ++pos_;
        const std::string_view first = NumberText();
        const double value = NumberValue(first, true);
        if (first.find('.') != std::string_view::npos)
            return owner_.NewNumeric(value);
        const std::size_t afterFirst = pos_;
        SkipWhiteAndComments();
        if (IsDecimalDigit(At(pos_))) {
            const double generation = NumberValue(NumberText(), false);
            SkipWhiteAndComments();
            if (At(pos_) == 'R') {
                ++pos_;
                // Values beyond 32 bits are clamped by SaturatingCast.
                return owner_.NewIndRef(platform::SaturatingCast<std::int32_t>(value),
                                        platform::SaturatingCast<std::int32_t>(generation));
            }
        }
        pos_ = afterFirst;
        return owner_.NewNumeric(value);
    }

    // The closing parenthesis is found by counting nesting: "(a(b)c)" runs 1, 2, 1, 0. An escaped
    // parenthesis or backslash is stepped over only when two more bytes follow. With no match,
    // nullptr is returned and the position is not moved.
    TPDFObject *ScanLiteralString() {
        int nesting = 0;
        std::size_t i = pos_;
        for (; i < s_.size(); ++i) {
            const char c = s_[i];
            if (c == '(') {
                ++nesting;
            } else if (c == ')') {
                if (--nesting == 0)
                    break;
            } else if (c == '\\' && i + 2 < s_.size() && (s_[i + 1] == '(' || s_[i + 1] == ')' || s_[i + 1] == '\\')) {
                ++i;
            }
        }
        if (i >= s_.size())
            return nullptr;
        const std::string_view body = s_.substr(pos_ + 1, i - pos_ - 1);
        pos_ = i + 1;
        return owner_.NewString(DecodeLiteralBody(body), TPDFString::Literal);
    }

    // A '<' in the last byte gives nullptr. Without a closing '>' the digits are taken up to the
    // last byte, which is left out, and the position moves to the end; non-hex bytes are dropped
    // and an odd count is padded with '0'.
    TPDFObject *ScanHexString() {
        if (!Has(pos_ + 1))
            return nullptr;
        const std::size_t close = s_.find('>', pos_ + 1);
        const std::size_t end = close == std::string_view::npos ? s_.size() - 1 : close;
        std::string digits;
        for (const char c : s_.substr(pos_ + 1, end > pos_ + 1 ? end - pos_ - 1 : 0))
            if (IsHexDigitChar(c))
                digits += c;
        if (digits.size() % 2)
            digits += '0';
        std::string bytes;
        bytes.reserve(digits.size() / 2);
        for (std::size_t i = 0; i < digits.size(); i += 2)
            bytes += static_cast<char>(platform::HexDigitValue(digits[i]) * 16 + platform::HexDigitValue(digits[i + 1]));
        pos_ = close == std::string_view::npos ? s_.size() : close + 1;
        return owner_.NewString(bytes, TPDFString::Hexadecimal);
    }

    // A name runs to the next white space or delimiter, so "/" alone gives an empty name; "#"
    // followed by two hex digits is decoded to one byte, and any other '#' is kept.
    TPDFObject *ScanName() {
        std::size_t end = pos_ + 1;
        while (end < s_.size() && !IsPDFWhiteSpace(s_[end]) && !IsPDFDelimiter(s_[end]))
            ++end;
        const std::string_view raw = s_.substr(pos_ + 1, end - pos_ - 1);
        std::string value;
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && i + 2 < raw.size() && IsHexDigitChar(raw[i + 1]) && IsHexDigitChar(raw[i + 2])) {
                value += static_cast<char>(platform::HexDigitValue(raw[i + 1]) * 16 + platform::HexDigitValue(raw[i + 2]));
                i += 2;
            } else {
                value += raw[i];
            }
        }
        pos_ = end;
        return owner_.NewName(value);
    }

    TPDFStructure &owner_;
    std::string_view s_;
    std::size_t pos_ = 0;
};

TPDFObject *TPDFStructure::ParseObject(std::string_view text) {
    std::size_t end = 0;
    return ParseObject(text, end);
}

// end is the scanner's stop: just after the object, or at the byte where scanning failed.
TPDFObject *TPDFStructure::ParseObject(std::string_view text, std::size_t &end) {
    ObjectScanner scanner(*this, text);
    TPDFObject *obj = scanner.ScanObject();
    end = scanner.Position();
    return obj;
}

}  // namespace pdf
