// The index's words of a fixed corpus (German text, numbers, IBANs, ligatures, accents alone, words
// broken at a line's end, other scripts, symbols, invalid UTF-8) and the folding of every character
// up to U+2FFFF, against what the tokenizer gave when it still lived in the index's own folder: a
// stored index keeps meeting the queries typed after any change here.
#include "support/test_support.h"
#include "text/fold.h"
#include "text/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// One line per corpus line: its words with their byte ranges, the IBANs joined from groups, the
// parts of numbers and broken words with the word each belongs to, and each word's inner tails.
std::string dumpLine(std::string_view line) {
    const text::TTokenized t = text::Tokenize(line);
    std::string out = "W";
    for (const text::TToken &w : t.words)
        out += " " + w.text + "@" + std::to_string(w.begin) + "-" + std::to_string(w.end);
    out += "\nJ";
    for (const text::TJoinedToken &j : t.joined)
        out += " " + j.text + "@" + std::to_string(j.firstWord) + "-" + std::to_string(j.lastWord);
    out += "\nP";
    for (std::size_t i = 0; i < t.parts.size(); ++i)
        out += " " + t.parts[i] + "@" + std::to_string(t.partWords[i]);
    out += "\nS";
    for (const text::TToken &w : t.words)
        for (const std::string &s : text::InnerSuffixes(w.text))
            out += " " + s;
    return out + "\n";
}

// FNV-1a over each character's kind and folded form.
std::uint64_t foldingDigest() {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](std::string_view bytes) {
        for (const unsigned char c : bytes)
            h = (h ^ c) * 1099511628211ull;
    };
    for (char32_t cp = 0; cp < 0x30000; ++cp) {
        std::string folded;
        const text::TCharKind kind = text::CharKind(cp);
        if (kind == text::TCharKind::Word)
            text::AppendFolded(folded, cp);
        mix(std::string(1, static_cast<char>('0' + static_cast<int>(kind))) + folded + '\n');
    }
    return h;
}

}  // namespace

TEST(IndexTokens, UnchangedOnTheCorpus) {
    const std::string corpus = testsupport::readFile(testsupport::dataDir() / "text" / "token_corpus.txt");
    std::string dump;
    for (std::size_t start = 0; start < corpus.size();) {
        const std::size_t end = corpus.find('\n', start);
        dump += dumpLine(std::string_view(corpus).substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? corpus.size() : end + 1;
    }
    dump += "WHOLE\n" + dumpLine(corpus);
    dump += "FOLDING " + std::to_string(foldingDigest()) + "\n";
    const std::string expected = testsupport::readFile(testsupport::dataDir() / "text" / "token_corpus.tokens");
    EXPECT_EQ(dump, expected);
}
