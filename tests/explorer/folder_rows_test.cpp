/*
 * Checks the row model behind a folder listing and its text helpers: sizes, dates and type names
 * as shown, the folded text used for filtering, and the sort, filter and hidden-name rules of
 * TFolderRows. Each TFolderRows test fills the model once with SetRows, then changes the sort,
 * filter or hidden setting and reads back the shown names. Every check therefore sees the latest
 * setting applied to the same rows. The invoice test installs a lookup callback before SetRows and
 * counts how often it is asked.
 */
#include "explorer/list/folder_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

namespace {

using explorer::TFolderRow;
using explorer::TFolderRows;
using explorer::TSortColumn;

// Reads the names in display order by index, so one expectation can compare the whole visible
// order. An empty model gives an empty list.
QStringList shownNames(const TFolderRows &rows) {
    QStringList names;
    for (int i = 0; i < rows.ShownCount(); ++i)
        names << rows.Shown(i).Name;
    return names;
}

// Every row shares one fixed base time plus the given minutes, so tests order rows by time with
// small integers: minutes 30 lands half an hour after minutes 0.
TFolderRow file(const char *name, std::int64_t size = 0, int minutes = 0) {
    return {QString::fromUtf8(name), false, size, QDateTime(QDate(2026, 12, 13), QTime(14, 0)).addSecs(minutes * 60)};
}

// Same time base as file() with size 0. Only the folder flag differs, and the sorts use it to keep
// folders ahead of files.
TFolderRow folder(const char *name, int minutes = 0) {
    TFolderRow row = file(name, 0, minutes);
    row.Folder = true;
    return row;
}

// Units step by 1000, not 1024. A decimal appears under 100 units and is dropped when it is zero:
// 1000 gives 1 kB, 1234 gives 1,2 kB, 123456 gives 123 kB. Rounding carries into the next unit, so
// 999600 gives 1 MB rather than 1000 kB, while 999499 stays 999 kB. Only 1 takes the singular
// Byte.
TEST(FolderRowTexts, SizesInDecimalUnitsWithADecimalComma) {
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "0 Bytes"},         {1, "1 Byte"},           {999, "999 Bytes"},         {1000, "1 kB"},
        {1234, "1,2 kB"},       {99'949, "99,9 kB"},     {123'456, "123 kB"},        {999'499, "999 kB"},
        {999'600, "1 MB"},      {1'234'567, "1,2 MB"},   {12'345'678, "12,3 MB"},    {3'000'000'000, "3 GB"},
        {1'500'000'000'000, "1,5 TB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(explorer::FormatFileSize(bytes), QString::fromUtf8(text)) << bytes;
}

// Times use day.month.year with zero-padded fields and a 24-hour clock. Type names ignore the case
// of the extension, a trailing slash means a folder, and a name without an extension is a plain
// file.
TEST(FolderRowTexts, DatesAndTypes) {
    EXPECT_EQ(explorer::FormatModified(QDateTime(QDate(2026, 12, 13), QTime(14, 5))), "13.12.2026 14:05");
    EXPECT_EQ(explorer::FormatModified(QDateTime(QDate(2027, 1, 2), QTime(9, 7))), "02.01.2027 09:07");
    // An invalid QDateTime shows as an empty cell rather than a placeholder.
    EXPECT_EQ(explorer::FormatModified(QDateTime()), "");
    // German names whatever the locale the program runs in; the name alone decides.
    const std::pair<const char *, const char *> types[] = {
        {"Rechnung.pdf", "PDF-Dokument"}, {"SCAN.PDF", "PDF-Dokument"}, {"notiz.txt", "Einfaches Textdokument"},
        {"foto.jpeg", "JPEG-Bild"},       {"Archiv/", "Ordner"},       {"ohne-endung", "Datei"},
    };
    for (const auto &[name, type] : types)
        EXPECT_EQ(explorer::FileTypeName(QString::fromUtf8(name)), QString::fromUtf8(type)) << name;
}

// Folding must map an umlaut and its two-letter spelling to the same text, ß to ss, accented
// letters to their base letter, and everything to lower case. Pairs are compared with each other
// rather than with fixed outputs; only the ASCII case has a fixed result, where digits, blanks and
// dots stay.
TEST(FolderRowTexts, TheFilterFoldsAsTheSearchDoes) {
    const std::pair<const char *, const char *> same[] = {
        {"Müller", "mueller"}, {"MUELLER", "müller"}, {"Straße", "STRASSE"}, {"Café", "cafe"}, {"Ärger", "aerger"},
    };
    for (const auto &[a, b] : same)
        EXPECT_EQ(explorer::FoldForFilter(QString::fromUtf8(a)), explorer::FoldForFilter(QString::fromUtf8(b))) << a;
    EXPECT_EQ(explorer::FoldForFilter("Rechnung 2.PDF"), "rechnung 2.pdf");
}

// Folders first either way; names in natural German order without regard to case.
TEST(FolderRows, NamesSortNaturallyInGermanOrderFoldersFirst) {
    TFolderRows rows;
    // The input is scrambled. Numbers inside names compare by value, so Rechnung 2 precedes
    // Rechnung 10. Umlauts sort beside their base letter (Ärger after apfel, Öl after Ofen), and
    // lower-case zebra still follows Rechnung.
    rows.SetRows({file("Rechnung 10.pdf"), file("zebra.pdf"), file("Rechnung 2.pdf"), folder("Post/"), file("Ärger.pdf"),
                  file("apfel.pdf"), folder("Archiv/"), file("Öl.pdf"), file("Ofen.pdf")});
    EXPECT_EQ(shownNames(rows), (QStringList{"Archiv/", "Post/", "apfel.pdf", "Ärger.pdf", "Ofen.pdf", "Öl.pdf",
                                             "Rechnung 2.pdf", "Rechnung 10.pdf", "zebra.pdf"}));
    // Descending reverses folders among themselves and files among themselves, but folders still
    // come first.
    rows.SetSort({TSortColumn::Name, true});
    EXPECT_EQ(shownNames(rows), (QStringList{"Post/", "Archiv/", "zebra.pdf", "Rechnung 10.pdf", "Rechnung 2.pdf",
                                             "Öl.pdf", "Ofen.pdf", "Ärger.pdf", "apfel.pdf"}));
}

TEST(FolderRows, SizeDateAndTypeSortWithTiesByName) {
    TFolderRows rows;
    // b.pdf and c.pdf tie at 500 bytes. Ascending, name breaks the tie (b before c); descending
    // reverses the tie as well (c before b). By time the order is a 10, c 20, b 30, d 40. By type,
    // text files precede PDFs, then name decides within each type.
    rows.SetRows({file("b.pdf", 500, 30), file("a.txt", 20, 10), file("c.pdf", 500, 20), folder("Z/", 0),
                  file("d.txt", 7000, 40)});
    const std::pair<explorer::TSortOrder, QStringList> cases[] = {
        {{TSortColumn::Size, false}, {"Z/", "a.txt", "b.pdf", "c.pdf", "d.txt"}},
        {{TSortColumn::Size, true}, {"Z/", "d.txt", "c.pdf", "b.pdf", "a.txt"}},
        {{TSortColumn::Modified, false}, {"Z/", "a.txt", "c.pdf", "b.pdf", "d.txt"}},
        {{TSortColumn::Modified, true}, {"Z/", "d.txt", "b.pdf", "c.pdf", "a.txt"}},
        {{TSortColumn::Type, false}, {"Z/", "a.txt", "d.txt", "b.pdf", "c.pdf"}},
    };
    for (const auto &[order, expected] : cases) {
        rows.SetSort(order);
        EXPECT_EQ(shownNames(rows), expected) << static_cast<int>(order.Column) << order.Descending;
    }
}

// "Typ" and "Prüfung" sort by what they show of an e-invoice: the kind in place of the type by name,
// and the check from valid over warnings to invalid (not "gültig" < "ungültig" < "Warnungen"), then
// files without one, then those not yet read; folders first either way.
TEST(FolderRows, TypeAndCheckSortByTheInvoiceShown) {
    TFolderRows rows;
    // The expected orders put check value 0 before 1 before 2. An empty TRowInvoice stands for a
    // file that is no e-invoice, and nullopt for one not yet read; both sort after the e-invoices,
    // with unread last.
    const std::map<QString, std::optional<explorer::TRowInvoice>> invoices = {
        {"a.pdf", explorer::TRowInvoice{"E-Rechnung (ZUGFeRD, EN 16931)", 0}},
        {"b.xml", explorer::TRowInvoice{"E-Rechnung (XRechnung, UBL)", 2}},
        {"c.xml", explorer::TRowInvoice{"E-Rechnung (XRechnung, UBL)", 1}},
        {"d.pdf", explorer::TRowInvoice{}},  // no e-invoice
        {"e.txt", explorer::TRowInvoice{}},
        {"f.xml", std::nullopt},  // not yet read
    };
    int asked = 0;
    // The callback counts its calls. It uses map::at, so a row missing from the map would throw
    // instead of sorting quietly.
    rows.SetInvoiceSource([&](const TFolderRow &row) {
        ++asked;
        return invoices.at(row.Name);
    });
    rows.SetRows({file("e.txt"), file("a.pdf"), folder("Z/"), file("f.xml"), file("c.xml"), file("d.pdf"), file("b.xml")});
    const std::pair<explorer::TSortOrder, QStringList> cases[] = {
        // The kind in place of the name's type: "E-Rechnung (X…" < "E-Rechnung (Z…" < "Einfaches
        // Textdokument" < "PDF-Dokument" < the XML type.
        {{TSortColumn::Type, false}, {"Z/", "b.xml", "c.xml", "a.pdf", "e.txt", "d.pdf", "f.xml"}},
        // Valid, warnings, invalid (the words' alphabet would put "ungültig" before "Warnungen").
        {{TSortColumn::Check, false}, {"Z/", "a.pdf", "c.xml", "b.xml", "e.txt", "d.pdf", "f.xml"}},
        {{TSortColumn::Check, true}, {"Z/", "f.xml", "d.pdf", "e.txt", "b.xml", "c.xml", "a.pdf"}},
    };
    for (const auto &[order, expected] : cases) {
        rows.SetSort(order);
        EXPECT_EQ(shownNames(rows), expected) << static_cast<int>(order.Column) << order.Descending;
    }
    // At least one lookup shows that the Type and Check sorts consulted the callback.
    EXPECT_GT(asked, 0);
    // Other columns never ask: the kinds are read for the rows shown only.
    asked = 0;
    rows.SetSort({TSortColumn::Size, false});
    rows.SetSort({TSortColumn::Name, false});
    // Name and Size orders are computed from the rows alone, without any lookup.
    EXPECT_EQ(asked, 0);
}

// Names starting with a dot count as hidden. By default .lock Mueller and .Trash-0/ are left out
// of the rows and the counts.
TEST(FolderRows, FilterAndHiddenNamesNarrowTheRowsAndTheCounts) {
    TFolderRows rows;
    rows.SetRows({file("Brief Müller.pdf"), file("Angebot.pdf"), file(".lock Mueller"), folder("Mueller Akten/"),
                  folder(".Trash-0/"), file("Steuerbescheid.pdf")});
    // With no filter the two counts agree at 3. The folder is shown, but neither count includes
    // folders.
    EXPECT_EQ(shownNames(rows), (QStringList{"Mueller Akten/", "Angebot.pdf", "Brief Müller.pdf", "Steuerbescheid.pdf"}));
    EXPECT_EQ(rows.ShownFiles(), 3);
    EXPECT_EQ(rows.VisibleFiles(), 3);
    // Typed from inside a word: the "ue" of "Steuer" is no "ü" there.
    rows.SetFilter("erbescheid");
    EXPECT_EQ(shownNames(rows), QStringList{"Steuerbescheid.pdf"});

    // MÜLL folds like the ue spelling, so both Müller and Mueller names match. Only the filtered
    // count drops, ShownFiles to 1; VisibleFiles ignores the filter and stays at 3.
    rows.SetFilter(QString::fromUtf8("MÜLL"));
    EXPECT_EQ(shownNames(rows), (QStringList{"Mueller Akten/", "Brief Müller.pdf"}));
    EXPECT_EQ(rows.ShownFiles(), 1);
    EXPECT_EQ(rows.VisibleFiles(), 3);
    // A row filtered out has no shown index and reports -1.
    EXPECT_EQ(rows.ShownIndexOf("Angebot.pdf"), -1);

    // Showing hidden names adds .lock Mueller, raising VisibleFiles to 4. .Trash-0/ is now allowed
    // but does not match MÜLL.
    rows.SetShowHidden(true);
    EXPECT_EQ(shownNames(rows), (QStringList{"Mueller Akten/", ".lock Mueller", "Brief Müller.pdf"}));
    EXPECT_EQ(rows.ShownFiles(), 2);
    EXPECT_EQ(rows.VisibleFiles(), 4);

    rows.SetFilter({});
    // An empty filter with hidden names on shows all six rows, folders included.
    EXPECT_EQ(rows.ShownCount(), 6);
    rows.SetFilter("nichts davon");
    // A filter nothing matches empties both the list and the file count.
    EXPECT_EQ(rows.ShownCount(), 0);
    EXPECT_EQ(rows.ShownFiles(), 0);
}

}  // namespace
