/*
 * Tokenizes the PostScript text of a Type 1 font program and collects its subroutines and
 * charstring data; DecryptType1 undoes the Type 1 cipher on encrypted bytes. ReadPSToken skips
 * white space and comments. It returns literal names with their slash and bare words with a "/ps:"
 * prefix, and it recognises the program's binary-data words given in TPSDataWords.
 * ParsePSFontProgram learns those words from the Private dictionary's procedure definitions as it
 * reads, so they are known before the subroutines and charstrings that use them. It reads the
 * bytes after each such word directly instead of tokenizing them.
 */
#include "pdf/fonts/ps_font_program.h"

#include <charconv>
#include <cstring>

namespace pdf {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A word runs to the next white space or delimiter.
std::size_t wordEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !IsPSWhiteSpace(text[pos]) && !IsPSDelimiter(text[pos]))
        ++pos;
    return pos;
}

// Gives the fallback when the token has no leading number; from_chars stops at the first byte that
// cannot continue the number, so "12x" still gives 12.
int toInt(std::string_view token, int fallback) {
    int value = fallback;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    return result.ec == std::errc() ? value : fallback;
}

// A lone "/" is no name, and "/ps:" tokens are bare words rather than literal names.
bool isName(const std::string &token) { return token.size() > 1 && token[0] == '/' && token.compare(0, 4, "/ps:") != 0; }

}  // namespace

// Each plain byte is the cipher byte XOR the high byte of r, and r then advances from the cipher
// byte. The state therefore runs over the dropped lead bytes too. A skip of zero or less drops
// nothing.
std::string DecryptType1(std::uint16_t key, int skip, std::string_view data) {
    std::string out;
    const std::size_t drop = skip > 0 ? static_cast<std::size_t>(skip) : 0;
    if (data.size() > drop)
        out.reserve(data.size() - drop);
    std::uint16_t r = key;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto cipher = static_cast<std::uint8_t>(data[i]);
        const auto plain = static_cast<std::uint8_t>(cipher ^ (r >> 8));
        r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
        if (i >= drop)
            out += static_cast<char>(plain);
    }
    return out;
}

bool IsPSWhiteSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// The c != 0 test is needed because strchr finds the terminating NUL of its set and would call NUL
// a delimiter.
bool IsPSDelimiter(char c) { return c != 0 && std::strchr("%()/<>[]{}", c) != nullptr; }

bool IsPSDigit(char c) { return c >= '0' && c <= '9'; }

void SkipPSWhiteSpace(std::string_view text, std::size_t &pos) {
    while (pos < text.size()) {
        if (IsPSWhiteSpace(text[pos])) {
            ++pos;
        } else if (text[pos] == '%') {
            // A comment runs to the end of its line; the line break itself is then passed over as
            // white space.
            while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
                ++pos;
        } else {
            break;
        }
    }
}

bool MatchPSWord(std::string_view text, std::size_t pos, std::string_view word) {
    // An empty word never matches, so data words not yet learned match nothing.
    if (word.empty() || text.substr(pos, word.size()) != word)
        return false;
    const std::size_t after = pos + word.size();
    // The word must end here: "RD" does not match the start of "RDX", but it does match at the
    // very end of the text.
    return after == text.size() || IsPSWhiteSpace(text[after]) || IsPSDelimiter(text[after]);
}

std::string ReadPSToken(std::string_view text, std::size_t &pos, const TPSDataWords &words) {
    // Characters that start no token are passed over: stopping there would lose every glyph
    // behind a stray byte of PostScript code.
    for (;;) {
        SkipPSWhiteSpace(text, pos);
        if (pos >= text.size())
            return {};
        const char c = text[pos];
        if (c == '[' || c == ']' || c == '{' || c == '}')
            return std::string(1, text[pos++]);
        // The learned words are tried before numbers and bare words, so a word starting with '-'
        // or a letter is returned as itself.
        for (const std::string *word : {&words.rd, &words.nd, &words.np}) {
            if (MatchPSWord(text, pos, *word)) {
                pos += word->size();
                return *word;
            }
        }
        // At most one dot is taken: "12.5.3" gives "12.5" then ".3", and a lone "-" is a token.
        // Exponents are not read, so "1e5" gives "1" and then "/ps:e5".
        if (c == '-' || c == '.' || IsPSDigit(c)) {
            const std::size_t start = pos++;
            bool dot = c == '.';
            while (pos < text.size() && (IsPSDigit(text[pos]) || (text[pos] == '.' && !dot))) {
                dot = dot || text[pos] == '.';
                ++pos;
            }
            return std::string(text.substr(start, pos - start));
        }
        if (c == '(') {
            const std::size_t start = pos++;
            int depth = 1;
            while (pos < text.size() && depth > 0) {
                if (text[pos] == '\\' && pos + 1 < text.size())
                    ++pos;
                else if (text[pos] == '(')
                    ++depth;
                else if (text[pos] == ')')
                    --depth;
                ++pos;
            }
            // The token keeps its parentheses and escapes. A string left open to the end gives an
            // empty token, which ends ParsePSFontProgram.
            return depth == 0 ? std::string(text.substr(start, pos - start)) : std::string();
        }
        // Returns the text between the angle brackets without them; with no closing '>' the token
        // runs to the end of the text. A '<' with fewer than two bytes after it is passed over.
        if (c == '<' && pos + 2 < text.size()) {
            const std::size_t start = pos + 1;
            const std::size_t close = text.find('>', start);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            pos = close == std::string_view::npos ? text.size() : close + 1;
            return std::string(text.substr(start, end - start));
        }
        if (c == '/') {
            const std::size_t end = wordEnd(text, pos + 1);
            std::string token(text.substr(pos, end - pos));
            pos = end;
            return token;
        }
        if (isLetter(c)) {
            const std::size_t end = wordEnd(text, pos);
            // The "/ps:" prefix keeps bare words apart from literal names, so "/def" and "def"
            // stay distinct.
            std::string token = "/ps:" + std::string(text.substr(pos, end - pos));
            pos = end;
            return token;
        }
        ++pos;
    }
}

TPSFontProgram ParsePSFontProgram(std::string_view text) {
    TPSFontProgram program;
    auto &tokens = program.tokens;
    auto &words = program.words;
    // tracking runs from /Private until the word for put is learned; remembered holds the last
    // literal name seen while tracking.
    bool tracking = false, inProcedure = false, subrMode = false, charStringMode = false;
    std::string remembered;
    std::size_t pos = 0;
    // Binary data after an RD word: the count is the token before it, one blank is skipped.
    const auto readBinary = [&](const std::string &countToken) {
        const int count = toInt(countToken, 0);
        // One blank after the word separates it from the data. The length is clamped to the bytes
        // left, and a missing or negative count reads nothing.
        pos = std::min(pos + 1, text.size());
        const std::size_t length = std::min<std::size_t>(count > 0 ? count : 0, text.size() - pos);
        std::string data(text.substr(pos, length));
        pos += length;
        return data;
    };
    for (;;) {
        std::string token = ReadPSToken(text, pos, words);
        if (token.empty())
            break;
        if (token == "/Private") {
            tracking = true;
        } else if (tracking) {
            // In "/RD {string currentfile exch readstring pop} executeonly def", remembered
            // becomes "RD", and readstring inside the braces makes RD the binary-reading word. The
            // def and put procedures name the other two words the same way.
            if (isName(token))
                remembered = token.substr(1);
            else if (token == "{")
                inProcedure = true;
            else if (token == "}")
                inProcedure = false;
            else if (inProcedure && token == "/ps:readstring")
                words.rd = remembered;
            else if (inProcedure && token == "/ps:def")
                words.nd = remembered;
            else if (inProcedure && token == "/ps:put") {
                words.np = remembered;
                // Tracking stops here, so names read later cannot replace the learned words.
                tracking = false;
            }
        }
        if (token == "/Subrs") {
            subrMode = true;
            charStringMode = false;
        } else if (token == "/CharStrings") {
            charStringMode = true;
            subrMode = false;
        }
        if (subrMode && token == words.rd) {
            // "dup <number> <count> RD": the written number names the subroutine.
            const std::size_t n = tokens.size();
            // With tokens ending "/ps:dup", "5", "23", the number is 5 and 23 bytes are read;
            // without that pattern the number is -1. Subroutine data and the RD word stay out of
            // tokens.
            const int number = n >= 3 && tokens[n - 3] == "/ps:dup" ? toInt(tokens[n - 2], -1) : -1;
            std::string data = readBinary(n ? tokens.back() : std::string());
            program.subrs.emplace_back(number, std::move(data));
            continue;
        }
        // The first def word after /Subrs ends the array, so RD words after it are not taken as
        // subroutines.
        if (subrMode && token == words.nd)
            subrMode = false;
        if (charStringMode && token == words.rd) {
            std::string data = readBinary(tokens.empty() ? std::string() : tokens.back());
            // The RD word and its bytes follow the glyph name and count, so each charstring
            // appears in tokens as name, count, RD word, data.
            tokens.push_back(std::move(token));
            tokens.push_back(std::move(data));
            continue;
        }
        tokens.push_back(std::move(token));
    }
    return program;
}

}  // namespace pdf
