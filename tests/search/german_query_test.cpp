// The query set a German office types: umlauts both ways, ß/ss, compounds, amounts, IBANs,
// phrases, prefixes and several words; every case through the tokenizer, the index and back. Of a
// PDF the index keeps what its pages show, as the preview's words give it: words broken at a
// line's end are found whole and by either half, text outside the crop box is not found.
#include "search_fixture.h"
#include "support/folding_table.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::set<std::string>;

// The same query set on both back ends: the tokens are ours in either, so the hits are the same.
class GermanQueries : public ::testing::TestWithParam<searchtest::Backend> {
protected:
    void SetUp() override {
        std::string why;
        if (!searchtest::IndexedFolder::Available(GetParam(), why))
            GTEST_SKIP() << why;
        std::unique_ptr<searchtest::IndexedFolder> &folder = folders_[GetParam()];
        if (folder)
            return;
        folder = std::make_unique<searchtest::IndexedFolder>(GetParam());
        folder->Write("strom.txt", "Ihre Stromrechnung für Dezember: Gesamtbetrag 811,46 EUR.\n"
                                   "Bitte überweisen Sie auf IBAN DE89 3704 0044 0532 0130 00.\n");
        folder->Write("mueller.txt", "Sehr geehrter Herr Mueller,\nanbei die Rechnung Nr. 2026-117 über 1.234,56 €.\n");
        folder->Write("briefe/gruss.txt", "Mit freundlichen Grüßen aus der Hauptstraße 5, Ihr Jürgen Müller\n");
        folder->Write("briefe/sepa.txt", "SEPA-Lastschrift vom Konto DE02120300000000202051 zum 01.02.2027\n");
        folder->Write("oel.txt", "Heizöl Lieferung, Oelstand geprüft, Rasenmäher und Maß genommen\n");
        folder->Write("fuss.txt", "Der Fuß tut weh; die Masse ist gross.\n");
        folder->Write("takt.txt", "Eins zwei. Zwei drei.\n");
        folder->Write("Versicherung Police.txt", "Kfz\n");
        folder->Write("vertrag.pdf", testsupport::pdfOfPages({testsupport::textLinesContent({
                                         "Der Versicherungs-",
                                         "nehmer erh\344lt die K\374ndigungs-",
                                         "frist per E-",
                                         "Mail an Schulze-",
                                         "L\374denscheidt, Ein-",
                                         "und Ausgangsbuch. Die Versand-",
                                         "art kl\344rt das Bau-",
                                         "amt.",
                                     })}));
        const std::string cropped = "BT /F1 12 Tf 100 150 Td (Sichtwort) Tj ET BT /F1 12 Tf -8 150 Td (Randnotiz) Tj ET "
                                    "BT /F1 12 Tf 100 270 Td (Kopfzeile) Tj ET BT /F1 12 Tf 40 100 Td (Schnittwort) Tj ET";
        folder->Write("beschnitten.pdf", testsupport::pdfOfPages({cropped}, "/MediaBox [0 0 300 300] /CropBox [50 50 250 250]"));
        folder->Write("gedreht.pdf", testsupport::pdfOfPages({cropped}, "/MediaBox [0 0 300 300] /CropBox [50 50 250 250] /Rotate 90"));
        folder->Write("ganz.pdf", testsupport::pdfOfPages({"BT /F1 12 Tf 5 150 Td (Randnotiz) Tj ET"}));
        folder->Index();
    }
    static void TearDownTestSuite() { folders_.clear(); }
    const searchtest::IndexedFolder &folder() const { return *folders_.at(GetParam()); }

    static std::map<searchtest::Backend, std::unique_ptr<searchtest::IndexedFolder>> folders_;
};

std::map<searchtest::Backend, std::unique_ptr<searchtest::IndexedFolder>> GermanQueries::folders_;

TEST_P(GermanQueries, FindEachAsTyped) {
    const struct {
        const char *query;
        Names expected;
    } cases[] = {
        // umlauts both ways, case
        {"Müller", {"mueller.txt", "briefe/gruss.txt"}},
        {"mueller", {"mueller.txt", "briefe/gruss.txt"}},
        {"MULLER", {"mueller.txt", "briefe/gruss.txt"}},
        {"Jurgen", {"briefe/gruss.txt"}},
        {"überweisen", {"strom.txt"}},
        {"ueberweisen", {"strom.txt"}},
        {"Heizoel", {"oel.txt"}},
        {"Ölstand", {"oel.txt"}},
        {"Rasenmaeher", {"oel.txt"}},
        // ß and ss
        {"Grüsse", {"briefe/gruss.txt"}},
        {"Hauptstrasse", {"briefe/gruss.txt"}},
        {"Fuss", {"fuss.txt"}},
        {"groß", {"fuss.txt"}},
        {"Mass", {"oel.txt", "fuss.txt"}},
        // a word of four letters or more inside compounds; shorter ones only at a word's start
        {"rechnung", {"strom.txt", "mueller.txt"}},
        {"Betrag", {"strom.txt"}},
        {"straße", {"briefe/gruss.txt"}},
        {"nung", {"strom.txt", "mueller.txt"}},
        {"ech", {}},
        {"Rec", {"mueller.txt"}},
        // amounts as written and without separators
        {"811,46", {"strom.txt"}},
        {"81146", {"strom.txt"}},
        {"1.234,56", {"mueller.txt"}},
        {"123456", {"mueller.txt"}},
        {"1234,56", {"mueller.txt"}},
        {"2027", {"briefe/sepa.txt"}},
        // IBANs with and without blanks, both ways round
        {"DE89370400440532013000", {"strom.txt"}},
        {"DE89 3704 0044 0532 0130 00", {"strom.txt"}},
        {"DE02 1203 0000 0000 2020 51", {"briefe/sepa.txt"}},
        {"de02120300000000202051", {"briefe/sepa.txt"}},
        // phrases
        {"\"Herr Müller\"", {"mueller.txt"}},
        {"\"freundlichen Grüssen\"", {"briefe/gruss.txt"}},
        {"\"Grüßen freundlichen\"", {}},
        {"\"Rech\"", {}},
        {"\"Rech\"*", {"mueller.txt"}},
        // a phrase of three whose two pairs stand apart; phrases beside other terms
        {"\"Mit freundlichen Grüßen\"", {"briefe/gruss.txt"}},
        {"\"Eins zwei drei\"", {}},
        {"\"eins zwei\" \"zwei drei\"", {"takt.txt"}},
        {"\"Eins zwei drei\" OR Heizöl", {"oel.txt"}},
        {"\"zwei drei\" OR Heizöl", {"takt.txt", "oel.txt"}},
        {"\"zwei dr\"* Eins", {"takt.txt"}},
        // prefixes
        {"Stro*", {"strom.txt"}},
        {"Lastschr*", {"briefe/sepa.txt"}},
        {"SEPA-Last*", {"briefe/sepa.txt"}},
        // several words all have to match
        {"Rechnung Dezember", {"strom.txt"}},
        {"Rechnung Müller", {"mueller.txt"}},
        {"Rechnung Heizöl", {}},
        // the file's name and folder
        {"Police", {"Versicherung Police.txt"}},
        {"briefe", {"briefe/gruss.txt", "briefe/sepa.txt"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder().Find(c.query), c.expected) << c.query;
}

TEST_P(GermanQueries, WordsBrokenAtTheLineEnd) {
    const struct {
        const char *query;
        Names expected;
    } cases[] = {
        // joined, and each half alone
        {"Versicherungsnehmer", {"vertrag.pdf"}},
        {"Versicherungs", {"vertrag.pdf"}},
        {"nehmer", {"vertrag.pdf"}},
        {"Kündigungsfrist", {"vertrag.pdf"}},
        {"\"Versicherungsnehmer erhält\"", {"vertrag.pdf"}},
        {"\"Versicherungs nehmer\"", {}},
        // a second half shorter than a word found inside others is found alone all the same
        {"Versandart", {"vertrag.pdf"}},
        {"art", {"vertrag.pdf"}},
        {"\"art\"", {"vertrag.pdf"}},
        {"Bauamt", {"vertrag.pdf"}},
        {"amt", {"vertrag.pdf"}},
        {"Bau", {"vertrag.pdf"}},
        {"rt", {}},  // the halves are words of their own, not every piece of one
        // a compound written with its hyphen, an upper-case continuation
        {"E-Mail", {"vertrag.pdf"}},
        {"\"per E-Mail\"", {"vertrag.pdf"}},
        {"Schulze-Lüdenscheidt", {"vertrag.pdf"}},
        {"Lüdenscheidt", {"vertrag.pdf"}},
        {"SchulzeLüdenscheidt", {}},
        // a hyphen standing for a part left out
        {"\"Ein und Ausgangsbuch\"", {"vertrag.pdf"}},
        {"Einund", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder().Find(c.query), c.expected) << c.query;
}

TEST_P(GermanQueries, OnlyWhatAPdfPageShows) {
    const struct {
        const char *query;
        Names expected;
    } cases[] = {
        {"Sichtwort", {"beschnitten.pdf", "gedreht.pdf"}},
        {"Schnittwort", {"beschnitten.pdf", "gedreht.pdf"}},  // cut by the box, still seen in part
        {"Randnotiz", {"ganz.pdf"}},                           // shown where no crop box hides it
        {"Kopfzeile", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder().Find(c.query), c.expected) << c.query;
}

// The spellings the preview's find bar is held to (its own test): the index finds the same pages.
TEST_P(GermanQueries, FoldAsTheFindBarDoes) {
    searchtest::IndexedFolder spellings(GetParam());
    for (std::size_t i = 0; i < testsupport::kFoldingPages.size(); ++i)
        spellings.Write(std::to_string(i) + ".txt", testsupport::kFoldingPages[i] + "\n");
    spellings.Index();
    for (const auto &[query, pages] : testsupport::kFoldingQueries) {
        Names expected;
        for (const int page : pages)
            expected.insert(std::to_string(page) + ".txt");
        EXPECT_EQ(spellings.Find(query), expected) << query;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, GermanQueries,
                         ::testing::Values(searchtest::Backend::SQLite, searchtest::Backend::PostgreSQL),
                         searchtest::backendName);

}  // namespace
