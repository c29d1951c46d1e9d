/*
 * Checks how ReadFacts picks a document's own date from page text. It covers German numeric dates,
 * written-out and abbreviated dates, and ISO dates. Labelled and letterhead dates win over due and
 * delivery dates. Digits glued to a date, impossible days, and years outside the allowed range
 * yield no date. DatesInLine is checked for reporting each date with its byte span, and a page of
 * boxed words for the chosen date's page, box and confidence.
 */
#include "facts/date_reading.h"
#include "facts/text_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The latest year a date may carry. Any later year is refused, so "31.12.2099" gives no date
// because 2099 is past 2027.
constexpr int kLatestYear = 2027;  // as if today were in 2026

// The document's date read from its lines ("\n" between lines), or "" for none.
std::string dateOf(const std::string &text) {
    // Wraps the text as a single page numbered 1. The result is the ISO form yyyy-mm-dd, so
    // "14.12.26" comes back as "2026-12-14".
    const facts::TDocumentFacts f = facts::ReadFacts({facts::PageOfText(1, text)}, kLatestYear);
    return f.date ? f.date->value : "";
}

// One table row: a label for failure messages, the input text, and the expected ISO date, or ""
// where no date may be found.
struct TDateCase {
    const char *what;
    const char *text;
    const char *date;
};

TEST(DateFacts, TheDocumentsOwnDate) {
    const TDateCase cases[] = {
        {"German numeric", "Rechnung\n14.12.2026", "2026-12-14"},
        {"day and month of one digit", "Brief vom 1.2.2026", "2026-02-01"},
        {"two-digit year", "Gedruckt 14.12.26", "2026-12-14"},
        {"two-digit year of the last century", "Stand 03.04.98", "1998-04-03"},
        {"month written out", "Hamburg 14. Dezember 2026", "2026-12-14"},
        {"month abbreviated", "Eingang 14. Dez. 2026", "2026-12-14"},
        {"month abbreviated without blanks", "Eingang 3.Mrz.2026", "2026-03-03"},
        {"umlaut month, capitals", "am 5. MÄRZ 2026", "2026-03-05"},
        {"ISO", "Created 2026-12-14 by the system", "2026-12-14"},
        {"letterhead line", "Muster GmbH\nLieferung 01.12.2026 bis 05.12.2026\nBerlin, 14.12.2026\nSehr geehrte Damen",
         "2026-12-14"},
        {"letterhead line with den", "Zahlbar bis 30.01.2027\nMünchen, den 3. März 2026", "2026-03-03"},
        {"labelled before unlabelled", "Lieferschein 02.12.2026\nRechnungsdatum: 14.12.2026", "2026-12-14"},
        {"label above in a table", "Kundennummer Datum\n4711 14.12.2026\nAusgedruckt 20.12.2026", "2026-12-14"},
        {"Bescheiddatum over a letterhead line", "Berlin, 01.12.2026\nBescheiddatum 14.12.2026", "2026-12-14"},
        {"due and delivery dates give way", "Fällig am 30.12.2026\nLieferdatum 10.12.2026\n14.12.2026", "2026-12-14"},
        {"a due date when it is the only one", "Zahlbar bis 30.12.2026", "2026-12-30"},
        {"the long-number trap", "Referenz 80101911/26.06.2025", "2025-06-26"},
        {"digits glued before a date", "Az. 123.14.12.2026 und 4-14.12.2026", ""},
        {"digits glued after a date", "Vorgang 14.12.20261 und 14.12.2026.5", ""},
        {"version numbers", "Version 1.2.3 und 10.11.12.13", ""},
        {"a year before 1990", "Gegründet 01.01.1907", ""},
        {"a year past next year", "Gültig bis 31.12.2099", ""},
        {"a day the calendar lacks", "Datum 31.02.2026 und 29.02.2026", ""},
        {"a leap day", "Datum 29.02.2024", "2024-02-29"},
        {"a year alone", "Geschäftsbericht 2026", ""},
        {"no date", "Sehr geehrte Damen und Herren,\nvielen Dank.", ""},
    };
    // A failing row prints its label and text, so the broken case can be told apart in the loop.
    for (const TDateCase &c : cases)
        EXPECT_EQ(dateOf(c.text), c.date) << c.what << ": " << c.text;
}

TEST(DateFacts, ReferenceNumbersGiveTheirDateAndNothingElse) {
    // Every date found in the line, not only the one chosen.
    const std::vector<facts::TDateMatch> found = facts::DatesInLine("80101911/26.06.2025 1911 19.11", kLatestYear);
    // Only the reference's date counts; neither the lone "1911" nor "19.11", which has no year, is
    // reported.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].iso, "2025-06-26");
    // The offsets are in bytes: "80101911/" is 9 bytes long, so the date starts at 9 and ends at
    // 19, one past the last digit of "2025".
    EXPECT_EQ(found[0].begin, 9u);
    EXPECT_EQ(found[0].end, 19u);
}

TEST(DateFacts, WhereTheDateStandsAndHowSure) {
    facts::TFactPage page{2, {}};
    page.words.push_back({"Rechnungsdatum:", 0, facts::TFactBox{50, 700, 130, 712}});
    page.words.push_back({"14.12.2026", 0, facts::TFactBox{140, 700, 190, 712}});
    page.words.push_back({"Berlin,", 1, facts::TFactBox{50, 680, 80, 692}});
    page.words.push_back({"01.12.2026", 1, facts::TFactBox{85, 680, 135, 692}});
    // Both lines hold a date; the one after "Rechnungsdatum:" must win over the one after
    // "Berlin,".
    const facts::TDocumentFacts f = facts::ReadFacts({page}, kLatestYear);
    ASSERT_TRUE(f.date);
    EXPECT_EQ(f.date->value, "2026-12-14");
    EXPECT_EQ(f.date->page, 2);
    // The box is that of the date word alone, not of its label.
    EXPECT_EQ(f.date->box, (facts::TFactBox{140, 700, 190, 712}));
    EXPECT_GT(f.date->confidence, 0.9);

    // Unlabelled, the date is less sure than a labelled one; a text without boxes has none.
    const facts::TDocumentFacts plain = facts::ReadFacts({facts::PageOfText(0, "Text 14.12.2026")}, kLatestYear);
    ASSERT_TRUE(plain.date);
    EXPECT_LT(plain.date->confidence, f.date->confidence);
    // PageOfText gives words without boxes, so the date's box stays empty while its page number is
    // kept.
    EXPECT_FALSE(plain.date->box);
    EXPECT_EQ(plain.date->page, 0);
}

}  // namespace
