#include "explorer/preview/page_text.h"

#include "search/index/search_query.h"
#include "search/index/sqlite_search_index.h"
#include "support/folding_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using explorer::TTextHit;

foundation::PageWords page(const std::vector<std::pair<std::string, int>> &words)
{
    foundation::PageWords out;
    out.page = 1;
    out.geometry = {200, 300, 0};
    double x = 10;
    for (const auto &[text, line] : words) {
        const double y = 20.0 * line;
        out.words.push_back({{x, y, x + 10.0 * static_cast<double>(text.size()), y + 12}, line, text});
        x += 10.0 * static_cast<double>(text.size()) + 5;
    }
    return out;
}

TEST(PageText, FoldGermanFoldsAsTheSearchIndexDoes)
{
    struct Case {
        const char *text, *folded;
    } cases[] = {
        {"Straße", "strasse"}, {"STRASSE", "strasse"}, {"Müller", "muller"}, {"MUELLER", "muller"},
        {"Öl und  Äpfel", "ol und apfel"}, {"GROẞ", "gross"}, {"Café", "cafe"}, {"\xEF\xAC\x81nanz", "finanz"},
        {"\"Max Müller\" 811,46", "\"max muller\" 81146"}, {"E-Mail", "e-mail"}, {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::FoldGerman(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(PageText, FindCoversTheWordsOfEveryHit)
{
    foundation::PageWords words = page({{"Rechnung", 0}, {"Nr.", 0}, {"4711", 0}, {"an", 1}, {"Müller", 1},
                                        {"Straße", 2}, {"Stromrechnungen", 2}, {"STRASSE", 3}, {"Versicherungs", 3},
                                        {"nehmer", 4}, {"DE89", 4}, {"3704", 4}, {"0044", 4}, {"0532", 4}, {"0130", 4}, {"00", 4},
                                        {"Versand", 4}, {"art", 5}});
    words.words[8].joinsNext = true;  // "Versicherungs-" broken at the line's end
    words.words[16].joinsNext = true;  // "Versand-"
    struct Case {
        const char *query;
        std::vector<TTextHit> hits;
    } cases[] = {
        {"rechnung", {{0, 0}, {6, 6}}},        // also inside a longer word
        {"Rec", {{0, 0}}},                     // a short word at a word's beginning only
        {"Nr. 4711", {{1, 1}, {2, 2}}},        // each word
        {"\"Nr. 4711\"", {{1, 2}}},          // a phrase over two words
        {"\"4711  an\"", {{2, 3}}},          // over a line break, blanks as one
        {"mueller", {{4, 4}}},                 // umlaut folded
        {"strasse", {{5, 5}, {7, 7}}},
        {"Versicherungsnehmer", {{8, 9}}},     // a word broken at the line's end is one
        {"nehmer", {{8, 9}}},                  // and found by its halves
        {"art", {{16, 17}}},                   // a short one too
        {"\"Versand\"", {{16, 17}}},
        {"DE89370400440532013000", {{10, 15}}},  // an IBAN in groups
        {"gibt es nicht", {}},
        {"   ", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::FindInWords(words, search::TermsToMark(c.query)), c.hits) << c.query;
}

// The find bar and the index fold and match alike: whatever a search finds on a page, the page
// marks, and nothing the search would not find. The index's side of the table runs on both back
// ends in the search tests; here the find bar meets the index it sits beside.
TEST(PageText, TheFindAndTheIndexFoldAlike)
{
    const auto wordsOf = [](const std::string &text) {
        std::vector<std::pair<std::string, int>> words;
        for (const QString &word : QString::fromStdString(text).split(u' ', Qt::SkipEmptyParts))
            words.emplace_back(word.toStdString(), 0);
        return page(words);
    };
    std::vector<foundation::PageWords> shown;
    for (const std::string &text : testsupport::kFoldingPages) shown.push_back(wordsOf(text));
    // A word broken at the line's end, indexed as the words reply gives it.
    shown.push_back(page({{"Versicherungs", 0}, {"nehmer", 1}}));
    shown.back().words[0].joinsNext = true;
    auto queries = testsupport::kFoldingQueries;
    const int broken = static_cast<int>(shown.size()) - 1;
    queries.insert(queries.end(), {{"Versicherungsnehmer", {broken}}, {"nehmer", {broken}}, {"versicherungs*", {broken}}});
    // One whose second half is shorter than a word found inside others.
    shown.push_back(page({{"Versand", 0}, {"art", 1}}));
    shown.back().words[0].joinsNext = true;
    const int shortHalf = static_cast<int>(shown.size()) - 1;
    queries.insert(queries.end(), {{"art", {shortHalf}}, {"Versandart", {shortHalf}}, {"\"Versand\"", {shortHalf}}});
    testsupport::TempDir dir;
    {
        search::TSQLiteSearchIndex index(dir / "index.sqlite", search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            search::TFileEntry file;
            file.path = "/d/" + std::to_string(i);
            file.stamp = {1, 1};
            // The words as the indexer writes them, the joined break marked.
            index.PutFile(file, std::to_string(i),
                          {{1, foundation::WordsText(shown[i], 0, shown[i].words.size() - 1, nullptr,
                                                     foundation::JoinedBreaks::Marked)}});
        }
        index.Commit();
    }
    search::TSQLiteSearchIndex index(dir / "index.sqlite", search::TSQLiteSearchIndex::TMode::Read);
    for (const auto &[query, expected] : queries) {
        std::set<int> found, marked;
        for (const search::TSearchHit &hit : index.Search(search::ParseQuery(query), 100))
            found.insert(std::stoi(hit.path.substr(3)));
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (!explorer::FindInWords(shown[i], search::TermsToMark(query)).empty()) marked.insert(static_cast<int>(i));
        EXPECT_EQ(found, expected) << "the index, " << query;
        EXPECT_EQ(marked, expected) << "the find bar, " << query;
    }
}

TEST(PageText, WordAtFindsTheBox)
{
    const foundation::PageWords words = page({{"IBAN", 0}, {"DE12", 0}, {"3456", 0}, {"BIC", 1}, {"XYZ", 1}});
    const foundation::DocRect box = words.words[1].box;
    EXPECT_EQ(explorer::WordAt(words, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2), 1);
    EXPECT_EQ(explorer::WordAt(words, 5, 290), -1);
}

// A point taken to the shown page and back is the point again, and agrees with the shown
// rectangle of the reply files, for every page rotation.
TEST(PageText, ShownAndPagePointsRoundTrip)
{
    for (const int rotate : {0, 90, 180, 270}) {
        const foundation::PageGeometry geometry{200, 300, rotate};
        const QPointF shown = explorer::ShownPoint(30, 70, geometry);
        const foundation::DocRect r = foundation::ShownRect({30, 70, 30, 70}, geometry);
        EXPECT_EQ(shown, QPointF(r.x0, r.y0)) << rotate;
        EXPECT_EQ(explorer::PagePoint(shown.x(), shown.y(), geometry), QPointF(30, 70)) << rotate;
        EXPECT_EQ(explorer::ShownWidth(geometry), rotate % 180 ? 300 : 200);
    }
}

}  // namespace
