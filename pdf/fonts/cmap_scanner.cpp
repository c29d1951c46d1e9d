/*
 * Splits CMap text into tokens one call at a time. Next skips white space and comments, and
 * returns hex strings, names, brackets and bare words as views into the text. "<<", literal
 * strings and other delimiters come back as Other with no text. CMapHexBytes and CMapCode turn a
 * hex token into bytes and into a big-endian code of up to four bytes.
 */
#include "pdf/fonts/cmap_scanner.h"

#include "pdf/objects/parser.h"

namespace pdf {

namespace {

// A NUL byte counts as white space, the same as blanks.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool isDelimiter(char c) {
    return isSpace(c) || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '/' ||
           c == '{' || c == '}' || c == '%';
}

}  // namespace

TCMapToken TCMapScanner::Next() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (isSpace(c)) {
            ++pos_;
        } else if (c == '%') {
            while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r')
                ++pos_;
        } else if (c == '<' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '<') {
            pos_ += 2;
            return {TCMapToken::Other, {}};
        } else if (c == '<') {
            // A hex string with no closing ">" runs to the end of the text.
            const std::size_t close = text_.find('>', pos_);
            const std::size_t from = pos_ + 1;
            pos_ = close == std::string_view::npos ? text_.size() : close + 1;
            return {TCMapToken::Hex, text_.substr(from, (close == std::string_view::npos ? text_.size() : close) - from)};
        } else if (c == '[') {
            ++pos_;
            return {TCMapToken::Open, {}};
        } else if (c == ']') {
            ++pos_;
            return {TCMapToken::Close, {}};
        } else if (c == '(') {
            skipLiteral();
            return {TCMapToken::Other, {}};
        } else if (c == '/') {
            const std::size_t from = ++pos_;
            while (pos_ < text_.size() && !isDelimiter(text_[pos_]))
                ++pos_;
            return {TCMapToken::Name, text_.substr(from, pos_ - from)};
        } else if (isDelimiter(c)) {
            ++pos_;
            return {TCMapToken::Other, {}};
        } else {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && !isDelimiter(text_[pos_]))
                ++pos_;
            return {TCMapToken::Word, text_.substr(from, pos_ - from)};
        }
    }
    return {};
}

void TCMapScanner::skipLiteral() {
    // depth counts nested parentheses, so balanced inner pairs stay inside the string. A backslash
    // skips the next character, so "\)" does not close it. An unterminated string runs to the end
    // of the text.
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

bool CMapHexBytes(std::string_view digits, std::string &bytes) {
    bool any = false;
    for (const char c : digits) {
        if (isSpace(c))
            continue;
        // Every non-space character must be a hex digit before anything is converted. A token of
        // only white space gives false and empty bytes.
        if (!IsHexDigitChar(c))
            return false;
        any = true;
    }
    bytes = any ? CleanHexString("<" + std::string(digits) + ">") : std::string();
    return any;
}

bool CMapCode(const TCMapToken &token, std::uint32_t &code, int *length) {
    std::string bytes;
    if (token.kind != TCMapToken::Hex || !CMapHexBytes(token.text, bytes) || bytes.size() > 4)
        return false;
    code = 0;
    // The bytes are folded big-endian, so <0102> gives code 0x0102 with length 2. More than four
    // bytes are rejected earlier, so the code always fits in 32 bits.
    for (const char b : bytes)
        code = code << 8 | static_cast<unsigned char>(b);
    if (length)
        *length = static_cast<int>(bytes.size());
    return true;
}

}  // namespace pdf
