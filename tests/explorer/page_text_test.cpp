#include "explorer/page_text.h"

#include <gtest/gtest.h>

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

TEST(PageText, FoldGermanFoldsCaseAndUmlauts)
{
    struct Case {
        const char *text, *folded;
    } cases[] = {
        {"Straße", "strasse"}, {"STRASSE", "strasse"}, {"Müller", "mueller"}, {"MÜLLER", "mueller"},
        {"Öl und Äpfel", "oel und aepfel"}, {"GROẞ", "gross"}, {"Rechnung 4711", "rechnung 4711"}, {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::FoldGerman(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(PageText, FindCoversTheWordsOfEveryHit)
{
    const foundation::PageWords words = page({{"Rechnung", 0}, {"Nr.", 0}, {"4711", 0}, {"an", 1}, {"Müller", 1},
                                              {"Straße", 2}, {"rechnungen", 2}, {"STRASSE", 3}});
    struct Case {
        const char *query;
        std::vector<TTextHit> hits;
    } cases[] = {
        {"rechnung", {{0, 0}, {6, 6}}},   // also inside a longer word
        {"Nr. 4711", {{1, 2}}},           // over two words
        {"4711  an", {{2, 3}}},           // over a line break, blanks as one
        {"mueller", {{4, 4}}},            // umlaut folded
        {"strasse", {{5, 5}, {7, 7}}},
        {"gibt es nicht", {}},
        {"   ", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::FindInWords(words, QString::fromUtf8(c.query)), c.hits) << c.query;
}

TEST(PageText, FindTermsOfTheSearchFieldsQuery)
{
    struct Case {
        const char *typed;
        QStringList terms;
    } cases[] = {
        {"rechnung müller", {"rechnung", "müller"}},
        {"\"Max  Müller\" strom*", {"Max Müller", "strom"}},  // a phrase as one, blanks as one
        {"iban\tDE12 \"offen", {"iban", "DE12", "offen"}},     // an unclosed quote runs to the end
        {"a a* \"\" *", {"a"}},                                  // no repeats, nothing empty
        {"", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::FindTermsOf(QString::fromUtf8(c.typed)), c.terms) << c.typed;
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
