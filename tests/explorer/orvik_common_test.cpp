/*
 * Checks the explorer's shared helpers: the four cell templates and the handler that picks one by
 * name, the file icon index, copying files to the clipboard, incremental-search comparison,
 * case-insensitive range sorting and the two image-fit scales. Template results are compared
 * against an icon tag built from FileIconIndex, so they hold whatever index a type's icon gets.
 */
#include "explorer/base/orvik_common.h"

#include "support/test_support.h"
#include "ui/html_escape.h"

#include <QApplication>
#include <QClipboard>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace explorer;

// The icon tag the templates begin with, for a path.
QString icon(const QString &path) { return QStringLiteral("<IMG src=\"idx:%1\">").arg(FileIconIndex(path)); }

TEST(OrvikCommon, TemplateFunctionsWriteTheirCellTexts) {
    const FileRow bare{"Rechnung.pdf", "Archiv 2024"};
    const FileRow nested{"sub/Akte <1>.pdf", "A&B"};
    const QString folder = "/docs/";
    EXPECT_EQ(FileDrawFormatter(bare, folder, 0),
              icon("/docs/Rechnung.pdf") +
                  " </b><font color=\"clgray\"></font><br><b><font color=\"clblack\">Rechnung.pdf</font>");
    // A name with a folder part is split at the slash: "sub" goes to the gray line, and only the
    // base name is escaped in the black one.
    EXPECT_EQ(FileDrawFormatter(nested, folder, 0),
              icon("/docs/sub/Akte <1>.pdf") +
                  " </b><font color=\"clgray\">sub</font><br><b><font color=\"clblack\">Akte &lt;1&gt;.pdf</font>");
    EXPECT_EQ(FileDraw2Formatter(bare, folder, 0), icon("/docs/Rechnung.pdf") + "<br>Rechnung.pdf");
    // The all-documents template puts the row's second field in the gray line, escaped by
    // ui::HtmlQuote, where the plain template puts the subfolder.
    EXPECT_EQ(FileDrawAllDocsFormatter(nested, folder, 0),
              icon("/docs/sub/Akte <1>.pdf") +
                  " </b><font color=\"clgray\">" + ui::HtmlQuote("A&B") +
                  "</font><br><b><font color=\"clblack\">Akte &lt;1&gt;.pdf</font>");
    EXPECT_EQ(FileDrawAllDocs2Formatter(bare, folder, 0), icon("/docs/Rechnung.pdf") + " Archiv 2024<br>Rechnung.pdf");
}

// A row's mark (an inbox folder's) follows its name faded, outside the bold; the handler asks for
// it by the row's name.
TEST(OrvikCommon, AMarkedRowShowsItsMarkFadedAfterItsName) {
    FileRow inbox{"Post & Eingang/", ""};
    inbox.mark = "Eingang";
    // The trailing slash is dropped and "&" becomes "&amp;" in the gray folder text, the black
    // name is empty, and the mark comes after the closing bold tag.
    EXPECT_EQ(FileDrawFormatter(inbox, "/docs/", 0),
              icon("/docs/Post & Eingang/") + " </b><font color=\"clgray\">Post &amp; Eingang</font><br><b><font "
                                               "color=\"clblack\"></font></b><font color=\"clgray\">(Eingang)</font>");
    TFileDrawHandler handler([] { return QString("/docs/"); });
    handler.SetMarkOf([](const QString &name) { return name == "Post & Eingang/" ? QString("Eingang") : QString(); });
    QString text;
    ASSERT_TRUE(handler.Format("FileDraw", {"Post & Eingang/", ""}, 0, text));
    EXPECT_EQ(text, FileDrawFormatter(inbox, "/docs/", 0));
    // The mark function gives an empty string for any other name, so this row gets no mark.
    ASSERT_TRUE(handler.Format("FileDraw", {"Briefe/", ""}, 0, text));
    EXPECT_FALSE(text.contains("(Eingang)")) << text.toStdString();
}

TEST(OrvikCommon, ALongNameIsBrokenAndEscapedLineByLine) {
    if (!std::filesystem::exists("/usr/share/hyphen/hyph_de_DE.dic"))
        GTEST_SKIP() << "hyphen-de is not installed";
    // A width of 10 makes the hyphenation dictionary break the name; each line is escaped on its
    // own, so the "&" is quoted only in the second line.
    const QString cell = FileDraw2Formatter({"Rechnungseingang&Co.pdf", ""}, "/docs/", 10);
    EXPECT_TRUE(cell.endsWith("<br>Rechnungsein-<br>" + ui::HtmlQuote("gang&Co.pdf"))) << cell.toStdString();
}

TEST(OrvikCommon, AFileThatHasGoneStillGetsTheIconOfItsType) {
    testsupport::TempDir dir;
    const QString present = QString::fromStdString((dir / "a.pdf").string());
    testsupport::writeFile(dir / "a.pdf", "%PDF");
    EXPECT_GE(FileIconIndex(QString::fromStdString((dir / "gone.pdf").string())), 0);
    // A file that does not exist gets the same non-negative index as an existing file with the
    // same extension.
    EXPECT_EQ(FileIconIndex(QString::fromStdString((dir / "gone.pdf").string())), FileIconIndex(present));
}

TEST(OrvikCommon, TheHandlerKnowsItsFourFunctionsByName) {
    TFileDrawHandler handler([] { return QString("/docs/"); });
    EXPECT_EQ(TFileDrawHandler::FormatterNames(),
              (QStringList{"FileDraw2", "FileDraw", "FileDrawAllDocs", "FileDrawAllDocs2"}));
    QString text;
    // The lower-case name is accepted, so names are matched without regard to case.
    ASSERT_TRUE(handler.Format("filedraw2", {"x.txt", ""}, 0, text));
    EXPECT_EQ(text, FileDraw2Formatter({"x.txt", ""}, "/docs/", 0));
    // An unknown name returns false.
    EXPECT_FALSE(handler.Format("Other", {"x.txt", ""}, 0, text));
}

TEST(OrvikCommon, CopiedFilesReachTheClipboardAsFiles) {
    TFileToClipBrd clip;
    clip.Files = {"/docs/a b.pdf", "/docs/Ärger@home.txt"};
    clip.CopyToClipboard();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile("/docs/a b.pdf"), QUrl::fromLocalFile("/docs/Ärger@home.txt")}));
    // The GNOME list starts with "copy" and then gives one percent-encoded URL per line: the space
    // becomes %20 and "Ä" becomes its UTF-8 bytes %C3%84.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"),
              "copy\nfile:///docs/a%20b.pdf\nfile:///docs/%C3%84rger@home.txt");
    EXPECT_EQ(data->text(), "/docs/a b.pdf\n/docs/Ärger@home.txt");
}

TEST(OrvikCommon, IncrementalSearchComparesOverTheShorterLength) {
    const struct {
        QString typed, name;
        int sign;
    } cases[] = {
        {"rech", "Rechnung.pdf", 0},
        {"RECHNUNG", "rechnung.pdf", 0},
        {"äRGER", "Ärger.txt", 0},
        {"Rechnung.pdf.bak", "Rechnung.pdf", 0},  // the whole name is a prefix of the typed text
        {"Rechnunx", "Rechnung.pdf", 1},
        {"a", "b.pdf", -1},
        {"", "b.pdf", 0},
    };
    for (const auto &c : cases) {
        const int result = CompareIncrementalSearch(c.typed, c.name);
        // Only the sign of the result is compared, so any positive or negative magnitude passes;
        // "Rechnunx" against "Rechnung" is positive because 'x' sorts after 'g'.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.typed.toStdString() << " / " << c.name.toStdString();
    }
}

TEST(OrvikCommon, SortStringsCIGroupsLettersWhateverTheirCase) {
    QStringList list{"b", "A", "a", "B"};
    // The bounds are inclusive indices, so 0 to 3 sorts all four entries.
    SortStringsCI(0, 3, list);
    EXPECT_EQ(list.mid(0, 2).join("").toLower(), "aa");
    EXPECT_EQ(list.mid(2, 2).join("").toLower(), "bb");
    QStringList names{"zeta", "Ärger", "alpha", "Beta", "äRGER", "x", "Alpha"};
    // Only indices 1 to 5 are sorted; "zeta" at 0 and "Alpha" at 6 stay where they are.
    SortStringsCI(1, 5, names);  // only the range
    EXPECT_EQ(names.front(), "zeta");
    EXPECT_EQ(names.back(), "Alpha");
    EXPECT_EQ(names.mid(1, 2).join("|").toLower(), "alpha|beta");
    QStringList one{"x"};
    SortStringsCI(0, 0, one);
    EXPECT_EQ(one, QStringList{"x"});
}

TEST(OrvikCommon, FitImageToViewNeverEnlargesAndFillsTheWidth) {
    EXPECT_DOUBLE_EQ(FitImageToView({820, 620}, {595, 842}), 1.0);
    // 0.484 matches 800/1654 (about 0.4837): the width fit leaves 20 pixels of the 820, and the
    // height is not considered.
    EXPECT_NEAR(FitImageToView({820, 620}, {1654, 2339}), 0.484, 0.0005);
    // A huge image is held at a scale of 0.1, and an image of size zero gives 0.
    EXPECT_DOUBLE_EQ(FitImageToView({820, 620}, {100000, 100000}), 0.1);
    EXPECT_EQ(FitImageToView({820, 620}, {0, 0}), 0);
}

// "Ganze Seite": the page fits both ways, so a landscape page in a tall view and a portrait page
// in a wide one are both whole.
TEST(OrvikCommon, FitWholeImageToViewFitsBothSides) {
    EXPECT_NEAR(FitWholeImageToView({820, 620}, {595, 842}), 600.0 / 842, 1e-9);
    // A 420 by 900 view and an 842 by 595 page give 400/842 for the width and 880/595 for the
    // height; the smaller value, 400/842, is used.
    EXPECT_NEAR(FitWholeImageToView({420, 900}, {842, 595}), 400.0 / 842, 1e-9);
    // A page that would fit larger is still shown at a scale of 1.0, never above it.
    EXPECT_DOUBLE_EQ(FitWholeImageToView({820, 620}, {100, 100}), 1.0);
    EXPECT_DOUBLE_EQ(FitWholeImageToView({820, 620}, {100000, 100}), 0.1);
    EXPECT_EQ(FitWholeImageToView({820, 620}, {0, 0}), 0);
}

}  // namespace
