#include "text/tokenizer.h"

#include "text/fold.h"

#include "platform/utf8.h"

#include <algorithm>

namespace text {

namespace {

// One run of word characters as the text holds it.
struct TRawWord {
    std::size_t begin = 0, end = 0;
    std::string folded;  // lower case, without accents, before the two-letter spellings
    std::vector<std::size_t> breaks;  // where in folded a line's end broke the word
    bool digits = true;
    bool asciiAlnum = true;
};

bool isNumberSeparator(char32_t cp) { return cp == '.' || cp == ',' || cp == '\'' || cp == 0x2019 || cp == 0x202F || cp == 0x2009; }
bool isBlank(char32_t cp) { return cp == ' ' || cp == 0xA0; }

// ae -> a, oe -> o, ue -> u: the spellings of ä, ö and ü without their dots.
std::string foldTwoLetterSpellings(const std::string &word) {
    std::string out;
    out.reserve(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        out += word[i];
        const char c = word[i];
        if ((c == 'a' || c == 'o' || c == 'u') && i + 1 < word.size() && word[i + 1] == 'e')
            ++i;
    }
    return out;
}

// Cuts at a character boundary.
std::string capped(std::string token) {
    if (token.size() <= kMaxTokenBytes)
        return token;
    std::size_t end = kMaxTokenBytes;
    while (end > 0 && (static_cast<unsigned char>(token[end]) & 0xC0) == 0x80)
        --end;
    token.resize(end);
    return token;
}

struct TScan {
    std::vector<TRawWord> words;
    // The characters between word i and word i + 1 (one entry per gap), when exactly one.
    std::vector<char32_t> singleGap;
};

TScan scan(std::string_view text) {
    TScan out;
    TRawWord current;
    bool inWord = false;
    char32_t gapChar = 0;
    int gapLength = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(text, pos);
        if (d.valid && d.cp == platform::utf8::kJoinedBreak) {
            // Inside the word it joins, never a character of it.
            if (inWord) {
                current.breaks.push_back(current.folded.size());
                current.end = pos + d.length;
            }
            pos += d.length;
            continue;
        }
        const TCharKind kind = d.valid ? CharKind(d.cp) : TCharKind::Separator;
        if (kind == TCharKind::Word) {
            if (!inWord) {
                if (!out.words.empty())
                    out.singleGap.push_back(gapLength == 1 ? gapChar : 0);
                current = TRawWord{pos, pos, {}, {}, true, true};
                inWord = true;
            }
            const bool digit = d.cp >= '0' && d.cp <= '9';
            current.digits = current.digits && digit;
            current.asciiAlnum = current.asciiAlnum && d.cp < 0x80;
            AppendFolded(current.folded, d.cp);
            current.end = pos + d.length;
        } else if (kind == TCharKind::Separator) {
            if (inWord) {
                out.words.push_back(std::move(current));
                inWord = false;
                gapLength = 0;
            }
            gapChar = d.valid ? d.cp : 0;
            ++gapLength;
        } else if (inWord) {
            current.end = pos + d.length;
        }
        pos += d.length;
    }
    if (inWord)
        out.words.push_back(std::move(current));
    return out;
}

// The halves of a word a line's end broke, each found alone as the index's extra words: the second
// one above all, which a query shorter than kInnerMatchChars does not find inside the whole word.
void addHalves(const TRawWord &word, std::size_t token, TTokenized &out) {
    std::vector<std::string> halves;
    std::size_t from = 0;
    for (std::size_t at : word.breaks) {
        if (at > from)
            halves.push_back(word.folded.substr(from, at - from));
        from = at;
    }
    if (from < word.folded.size())
        halves.push_back(word.folded.substr(from));
    if (halves.size() < 2)
        return;
    for (const std::string &half : halves) {
        out.parts.push_back(capped(foldTwoLetterSpellings(half)));
        out.partWords.push_back(token);
    }
}

bool isLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An IBAN written in groups: two letters and two digits, groups of four letters or digits, a last
// group of one to four, single blanks between them; 15 to 34 characters in all.
void findIbans(const std::vector<TRawWord> &raw, const std::vector<char32_t> &gaps, const std::vector<std::size_t> &wordOf,
               TTokenized &out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string &head = raw[i].folded;
        if (head.size() != 4 || !raw[i].asciiAlnum || !isLetter(head[0]) || !isLetter(head[1]) || !isDigit(head[2]) ||
            !isDigit(head[3]))
            continue;
        std::string joined = head;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < raw.size() && isBlank(gaps[j - 1]) && raw[j].asciiAlnum; ++j) {
            const std::size_t size = raw[j].folded.size();
            if (size < 1 || size > 4 || raw[last].folded.size() != 4 || joined.size() + size > 34)
                break;
            joined += raw[j].folded;
            last = j;
        }
        if (last == i || joined.size() < 15)
            continue;
        out.joined.push_back({foldTwoLetterSpellings(joined), wordOf[i], wordOf[last]});
        i = last;
    }
}

}  // namespace

std::size_t CharCount(std::string_view utf8) { return platform::utf8::length(utf8); }

TTokenized Tokenize(std::string_view text) {
    const TScan s = scan(text);
    TTokenized out;
    std::vector<std::size_t> wordOf(s.words.size());
    for (std::size_t i = 0; i < s.words.size();) {
        // Digits joined by single separators form one number.
        std::size_t last = i;
        if (s.words[i].digits)
            while (last + 1 < s.words.size() && s.words[last + 1].digits && isNumberSeparator(s.singleGap[last]))
                ++last;
        TToken token{{}, s.words[i].begin, s.words[last].end};
        for (std::size_t j = i; j <= last; ++j) {
            token.text += s.words[j].folded;
            wordOf[j] = out.words.size();
            if (last > i) {
                out.parts.push_back(s.words[j].folded);
                out.partWords.push_back(out.words.size());
            }
        }
        token.text = capped(foldTwoLetterSpellings(token.text));
        if (last == i)
            addHalves(s.words[i], out.words.size(), out);
        out.words.push_back(std::move(token));
        i = last + 1;
    }
    findIbans(s.words, s.singleGap, wordOf, out);
    return out;
}

std::string FoldedText(std::string_view text) {
    std::string out, word;
    for (std::size_t pos = 0; pos < text.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(text, pos);
        const std::size_t length = d.length ? d.length : 1;
        const TCharKind kind = d.valid ? CharKind(d.cp) : TCharKind::Separator;
        if (kind == TCharKind::Word) {
            AppendFolded(word, d.cp);
        } else if (kind == TCharKind::Separator) {
            out += foldTwoLetterSpellings(word);
            word.clear();
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out + foldTwoLetterSpellings(word);
}

std::vector<std::string> InnerSuffixes(const std::string &token) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < token.size(); ++i)
        if ((static_cast<unsigned char>(token[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    std::vector<std::string> out;
    for (std::size_t k = 1; k + kInnerMatchChars <= starts.size(); ++k)
        out.push_back(token.substr(starts[k]));
    return out;
}

}  // namespace text
