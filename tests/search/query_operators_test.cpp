// OR, AND and "-word" on both back ends, for the hits per page, per file and the check of one file.
#include "search_fixture.h"

#include <gtest/gtest.h>

namespace {

using Names = std::set<std::string>;

class QueryOperators : public searchtest::OnBothBackends {};

TEST_P(QueryOperators, FindWhatTheUserMeant) {
    searchtest::IndexedFolder folder(GetParam());
    folder.Put({{{"/d/kuchen.txt", {1, 1}}, "kuchen.txt", {{0, "Rezept: Zwetschgenkuchen mit Streuseln"}}},
                {{"/d/ausflug.txt", {1, 1}}, "ausflug.txt", {{0, "Ausflug zur Bärenhöhle im Sommer"}}},
                {{"/d/meier.txt", {1, 1}}, "meier.txt", {{0, "Herr Meier, Rechnungsnummer 4711"}}},
                {{"/d/brief.pdf", {1, 1}}, "brief.pdf", {{1, "Rechnung Strom Dezember"}, {2, "Mahnung zur Rechnung"}}},
                {{"/d/strom.pdf", {1, 1}}, "strom.pdf", {{1, "Rechnung Strom Januar"}, {2, "Rechnung Strom Juni"}}},
                {{"/d/Archiv/alt.txt", {1, 1}}, "Archiv alt.txt", {{0, "Rechnung Strom 2019"}}},
                {{"/d/gutschrift.txt", {1, 1}}, "gutschrift.txt", {{0, "Gutschrift -50,00 EUR"}}}});
    const std::unique_ptr<search::TSearchIndex> index = folder.Open(false);
    const struct {
        const char *typed;
        Names files;
    } cases[] = {
        {"Zwetschgenkuchen OR Bärenhöhle", {"/d/kuchen.txt", "/d/ausflug.txt"}},
        {"Zwetschgenkuchen ODER Baerenhoehle", {"/d/kuchen.txt", "/d/ausflug.txt"}},
        {"Zwetschgenkuchen Bärenhöhle", {}},
        {"Meier AND Rechnungsnummer", {"/d/meier.txt"}},
        {"Meier UND Rechnungsnummer", {"/d/meier.txt"}},
        {"Meier and Rechnungsnummer", {}},
        // either on one page, with the words around them
        {"Strom Dezember OR Juni", {"/d/brief.pdf", "/d/strom.pdf"}},
        {"\"Strom Januar\" OR Bärenhöhle", {"/d/strom.pdf", "/d/ausflug.txt"}},
        // a file that holds a word left out anywhere (a page, its name or folder) has no hit
        {"Rechnung Strom -Mahnung", {"/d/strom.pdf", "/d/Archiv/alt.txt"}},
        {"Rechnung Strom -Mahnung -Archiv", {"/d/strom.pdf"}},
        {"Rechnung -\"zur Rechnung\"", {"/d/meier.txt", "/d/strom.pdf", "/d/Archiv/alt.txt"}},
        {"Rechnung Dezember OR Juni -Mahnung", {"/d/strom.pdf"}},
        {"-Mahnung", {}},
        // a number keeps its sign; "name:value" is words
        {"Gutschrift -50,00", {"/d/gutschrift.txt"}},
        {"Strom:2019", {"/d/Archiv/alt.txt"}},
    };
    for (const auto &c : cases) {
        const search::TSearchQuery query = search::ParseQuery(c.typed);
        Names pages, files;
        for (const search::TSearchHit &hit : index->Search(query, 50))
            pages.insert(hit.path);
        const std::vector<search::TSearchHit> perFile = index->SearchFiles(query, 50);
        for (const search::TSearchHit &hit : perFile)
            files.insert(hit.path);
        EXPECT_EQ(files, c.files) << c.typed;
        EXPECT_EQ(files.size(), perFile.size()) << c.typed << ": a file came twice";
        EXPECT_EQ(pages, c.files) << c.typed;
        for (const char *path : {"/d/brief.pdf", "/d/strom.pdf", "/d/kuchen.txt"})
            EXPECT_EQ(index->FileMatches(query, path), c.files.count(path) > 0) << c.typed << " in " << path;
    }
    // One row per file with its other matching pages counted, an OR as any other query.
    const std::vector<search::TSearchHit> hits = index->SearchFiles(search::ParseQuery("Januar OR Juni"), 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].morePages, 1);
    EXPECT_EQ(index->Search(search::ParseQuery("Januar OR Juni"), 10).size(), 2u);
    // The snippet marks the term sought that the page holds, whichever of a choice it is.
    const std::vector<search::TSearchHit> marked = index->Search(search::ParseQuery("-Juni Rechnungsnummer OR Zwetschgenkuchen"), 10);
    ASSERT_EQ(marked.size(), 2u);
    for (const search::TSearchHit &hit : marked)
        EXPECT_TRUE(hit.snippet.find("«Zwetschgenkuchen»") != std::string::npos ||
                    hit.snippet.find("«Rechnungsnummer»") != std::string::npos)
            << hit.snippet;
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryOperators,
                         ::testing::Values(searchtest::Backend::SQLite, searchtest::Backend::PostgreSQL),
                         searchtest::backendName);

}  // namespace
