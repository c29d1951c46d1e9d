#include "explorer/base/hyphen_wrapper.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include <sys/stat.h>

namespace {

using explorer::HyphenWrapper;

const std::filesystem::path SystemDictionaries = "/usr/share/hyphen";

bool haveGermanDictionary() { return std::filesystem::exists(SystemDictionaries / "hyph_de_DE.dic"); }

// Loaded once for the tests that need the real dictionary: reading the patterns is the slow part.
HyphenWrapper &german() {
    static HyphenWrapper wrapper({SystemDictionaries});
    return wrapper;
}

TEST(Hyphenation, GermanNamesBreakAtTheirSyllables) {
    if (!haveGermanDictionary())
        GTEST_SKIP() << "hyphen-de is not installed";
    HyphenWrapper &wrapper = german();
    ASSERT_TRUE(wrapper.HasDictionary());
    EXPECT_EQ(wrapper.Syllables("Rechnungseingang.pdf"), (QStringList{"Rech", "nungs", "ein", "gang.pdf"}));
    // Umlauts go through the dictionary's Latin-1 alphabet and come back in place; letter case
    // does not move the breaks.
    const QStringList lower = wrapper.Syllables("Auftragsbestätigung");
    const QStringList upper = wrapper.Syllables("AUFTRAGSBESTÄTIGUNG");
    EXPECT_GT(lower.size(), 3);
    EXPECT_EQ(lower.join(""), "Auftragsbestätigung");
    EXPECT_EQ(upper.join("|").toLower(), lower.join("|").toLower());
    // Letters outside Latin-1 leave their word whole; the rest of the name is still broken.
    EXPECT_EQ(wrapper.Syllables("Δοκιμή Rechnung").join("|"), "Δοκιμή Rech|nung");
    EXPECT_EQ(wrapper.Syllables("2024_12_31"), QStringList{"2024_12_31"});
}

TEST(Hyphenation, ListCellsBreakAfterThePieceThatPassesTheWidth) {
    if (!haveGermanDictionary())
        GTEST_SKIP() << "hyphen-de is not installed";
    HyphenWrapper &wrapper = german();
    const struct {
        QString text;
        int width;
        QString expected;
    } cases[] = {
        {"Rechnungseingang.pdf", 10, "Rechnungsein-<br>gang.pdf"},
        {"Rechnungseingang.pdf", 0, "Rechnungseingang.pdf"},
        {"Rechnungseingang.pdf", 20, "Rechnungseingang.pdf"},  // exactly the width
        {"Rechnungseingang.pdf", 3, "Rech-<br>nungs-<br>eingang.pdf"},  // "ein" alone is not longer than 3
        {"Kontoauszug_20241231.pdf", 5, "Kontoaus-<br>zug_20241231.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrapper.HyphenateForList(c.text, c.width), c.expected) << c.text.toStdString() << " " << c.width;
    // Asked again, the same answer (from the cache).
    EXPECT_EQ(wrapper.HyphenateForList("Rechnungseingang.pdf", 10), "Rechnungsein-<br>gang.pdf");
}

TEST(Hyphenation, WithoutAGermanDictionaryNamesStayWhole) {
    testsupport::TempDir empty;
    HyphenWrapper none({empty.path(), empty / "missing"});
    EXPECT_EQ(none.HyphenateForList("Rechnungseingang.pdf", 10), "Rechnungseingang.pdf");
    EXPECT_FALSE(none.HasDictionary());
    EXPECT_TRUE(none.Dictionaries().empty());

    testsupport::TempDir english;
    testsupport::writeFile(english / "hyph_en_US.dic", "ISO8859-1\n1na\n");
    HyphenWrapper notGerman({english.path()});
    EXPECT_EQ(notGerman.HyphenateForList("Rechnungseingang.pdf", 10), "Rechnungseingang.pdf");
    ASSERT_EQ(notGerman.Dictionaries().size(), 1u);
    EXPECT_EQ(notGerman.Dictionaries()[0].description, "Englisch (Vereinigte Staaten) - hyph_en_US.dic Version: ");
}

// The dictionary comes through a pipe, so the test decides when the background load ends.
TEST(Hyphenation, ABackgroundLoadLeavesNamesWholeUntilItEnds) {
    const std::string patterns = "ISO8859-1\n1ga\n1nu\n";
    testsupport::TempDir plain, piped;
    testsupport::writeFile(plain / "hyph_de_DE.dic", patterns);
    HyphenWrapper direct({plain.path()});
    const QString expected = direct.HyphenateForList("Rechnungseingang.pdf", 10);
    ASSERT_NE(expected, "Rechnungseingang.pdf");

    ASSERT_EQ(::mkfifo((piped / "hyph_de_DE.dic").c_str(), 0600), 0);
    std::atomic<int> calls = 0;
    std::promise<void> loaded;
    std::future<void> done = loaded.get_future();
    {
        HyphenWrapper background({piped.path()});
        background.LoadInBackground([&] {
            ++calls;
            loaded.set_value();
        });
        EXPECT_TRUE(background.Loading());
        // Not waited for, and not kept whole either.
        EXPECT_EQ(background.HyphenateForList("Rechnungseingang.pdf", 10), "Rechnungseingang.pdf");
        std::ofstream(piped / "hyph_de_DE.dic") << patterns;
        done.wait();
        EXPECT_FALSE(background.Loading());
        EXPECT_EQ(background.HyphenateForList("Rechnungseingang.pdf", 10), expected);
        background.LoadInBackground([&] { ++calls; });  // once per wrapper
    }
    EXPECT_EQ(calls, 1);
}

TEST(Hyphenation, TheProgramsOwnFolderComesFirstAndGermanyLast) {
    if (!haveGermanDictionary())
        GTEST_SKIP() << "hyphen-de is not installed";
    HyphenWrapper &wrapper = german();
    wrapper.LoadHyphenDictionaries();
    ASSERT_FALSE(wrapper.Dictionaries().empty());
    EXPECT_EQ(wrapper.Dictionaries().back().file.filename(), "hyph_de_DE.dic");
    EXPECT_EQ(HyphenWrapper::LanguageName("de_AT"), "Deutsch (Österreich)");
    EXPECT_EQ(HyphenWrapper::LanguageName("xx"), "");
}

}  // namespace
