/*
 * Tests OrderRows, which turns requested order numbers into file rows through a host's list of
 * "number=path" lines, whether the list is stored plain, zlib-compressed or gzip-compressed. Tests
 * TViewOrders, the list view built on those rows. Rows keep the order in which the numbers are
 * asked. Numbers without a usable path give no row, and missing or damaged lists give none at all.
 * The view test also checks the count label, the preview of a file that has gone, and the help
 * message behind the no-data link in the header.
 */
#include "explorer/all_documents/pdf_file_name_cache.h"
#include "explorer/all_documents/view_orders.h"

#include "foundation/dataset/field.h"
#include "foundation/queue_thread.h"
#include "platform/clock.h"
#include "platform/qt/qstr.h"
#include "support/test_support.h"
#include "ui/html_label.h"
#include "ui/tree/vts_data_link.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

// Joins each row as "dir|name", so a whole result compares as one string list.
QStringList rowTexts(const std::vector<explorer::TOrderRow> &rows)
{
    QStringList out;
    for (const explorer::TOrderRow &row : rows) out << row.CurrentDir + "|" + row.FileName;
    return out;
}

// The host's list plain, as zlib-flate and as gzip compress it: the same rows.
TEST(OrderRows, PlainZlibAndGzipListsGiveTheSameRows)
{
    // Fails, rather than skips, when zlib-flate is missing.
    ASSERT_TRUE(testsupport::haveTool("zlib-flate")) << "zlib-flate (qpdf) is installed by scripts/install-deps.sh";
    testsupport::TempDir dir;
    // The list has CRLF line ends, an empty path, a folder path, a UTF-8 name and an entry
    // numbered 0.
    testsupport::writeFile(dir / "plain.txt", "17=/data/B/x.pdf\r\n18=/data/a/y.pdf\r\n19=\r\n"
                                              "0=/data/zero/null.pdf\r\n20=/data/C/Gr\xC3\xBC\xC3\x9F" "e.pdf\r\n"
                                              "21=/data/folder/\r\n");
    const std::string plain = (dir / "plain.txt").string();
    ASSERT_EQ(testsupport::runCommand("zlib-flate -compress < '" + plain + "' > '" + (dir / "zlib.bin").string() + "'"), 0);
    ASSERT_EQ(testsupport::runCommand("gzip -c '" + plain + "' > '" + (dir / "gzip.bin").string() + "'"), 0);
    for (const char *name : {"plain.txt", "zlib.bin", "gzip.bin"}) {
        // Names the list's file in any failure inside this loop.
        SCOPED_TRACE(name);
        const QString list = platform::toQString((dir / name).string());
        // 99 has no line, 19 an empty path, 21 a folder: no rows. "abc" counts as order 0.
        EXPECT_EQ(rowTexts(explorer::OrderRows({"18", "17", "99", "19", "21"}, list)),
                  (QStringList{"/data/a/|y.pdf", "/data/B/|x.pdf"}));
        // Spaces around a number are ignored, and the rows follow the order of the request: 20
        // first, then 0.
        EXPECT_EQ(rowTexts(explorer::OrderRows({" 20 ", "abc"}, list)),
                  (QStringList{"/data/C/|Grüße.pdf", "/data/zero/|null.pdf"}));
        std::string path;
        explorer::PDFFileNameCache().FileNameOf(17, path);
        EXPECT_EQ(path, "") << "the cache holds the list only while the rows are made";
    }
}

TEST(OrderRows, MissingOrDamagedListsGiveNoRows)
{
    testsupport::TempDir dir;
    // A missing file, a damaged compressed file and an empty request each give an empty vector and
    // no error.
    EXPECT_TRUE(explorer::OrderRows({"1", "2"}, platform::toQString((dir / "missing.txt").string())).empty());
    testsupport::writeFile(dir / "damaged.bin", std::string("\x78\x9c\x01\x02garbage", 11));
    EXPECT_TRUE(explorer::OrderRows({"1"}, platform::toQString((dir / "damaged.bin").string())).empty());
    EXPECT_TRUE(explorer::OrderRows({}, {}).empty());
}

// Keeps every message shown, so the test can read the help that the no-data link brings up. It
// declines every other prompt.
struct MessageDialogs final : explorer::TFileCommandDialogs {
    QStringList messages;
    bool AskQuestion(const QString &) override { return false; }
    void ShowMessage(const QString &html) override { messages << html; }
    bool AskName(QWidget *, QString &) override { return false; }
    std::optional<explorer::TPrintChoice> AskPrint(QWidget *) override { return std::nullopt; }
};

TEST(ViewOrders, RowsOfTheOrdersWithTheirOwnFoldersAndTheNoDataLink)
{
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    foundation::JobQueue queue;
    testsupport::TempDir dir;
    const std::string a = (dir / "A").string(), b = (dir / "B").string();
    testsupport::writeFile(dir / "A" / "x.pdf", "x");
    testsupport::writeFile(dir / "orders.txt", "17=" + a + "/x.pdf\n18=" + b + "/y.pdf\n");

    MessageDialogs dialogs;
    // Starts from the view's own defaults and only points the preview at a stub transport and a
    // temporary cache.
    explorer::TViewAllOptions options = explorer::TViewOrders::Options();
    options.Pane.Transport = [](const foundation::TStreamStorage &, int, int, std::stop_token) {
        return std::optional<foundation::TStreamStorage>();
    };
    options.Pane.CacheFolder = dir / "cache";
    options.PlacementFolder = platform::toQString(dir.path().string());
    options.Services.dialogs = &dialogs;
    // Order 99 has no line and gives no row. y.pdf under B is never created, yet its row is
    // listed.
    explorer::TViewOrders view({"18", "17", "99"}, platform::toQString((dir / "orders.txt").string()), options);
    view.show();
    view.Pane()->Timer().stop();

    QStringList rows;
    auto &ds = view.DataSet();
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << platform::toQString(ds.FieldByName("CurrentDir").AsString() + "|" + ds.FieldByName("FILENAME").AsString() +
                                    "|" + ds.FieldByName("Location").AsString());
    ds.First();
    // Order rows carry an empty location.
    EXPECT_EQ(rows, (QStringList{platform::toQString(a + "/|x.pdf|"), platform::toQString(b + "/|y.pdf|")}));
    EXPECT_EQ(view.CountLabel()->GetHtmlText(), " | <b>2</b> Dateien        <P align=\"right\">  </P>");
    EXPECT_EQ(view.CurrentPath(), platform::toQString(a + "/x.pdf"));
    EXPECT_TRUE(view.DataLink().SingleLineText) << "long order names end with an ellipsis";
    // A row whose file has gone still stands; its preview says so.
    view.Pane()->TimerViewTimer();
    // Moves to B/y.pdf. The preview of that missing file shows "Datei fehlt!".
    ds.Next();
    view.Pane()->TimerViewTimer();
    EXPECT_EQ(view.Pane()->EmptyLabel()->GetHtmlText(), "Datei fehlt!");

    ui::TSBHTM *link = view.NoDataLabel();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->parentWidget(), view.HeaderPanel());
    EXPECT_EQ(link->GetHtmlText(), explorer::kNoDataLink);
    // Lets the label lay itself out before HitTest, which reads the link's position.
    QApplication::processEvents();
    const QString href = link->HitTest(QPoint(20, 8));
    EXPECT_EQ(href, "x");
    // The click shows exactly one message: the explanation of why the list may be empty.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(20, 8));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("<b>Wenn diese Liste leer ist, kann das mehrere Gründe haben:<br></b>1."));
    EXPECT_TRUE(dialogs.messages[0].endsWith("muss \"PDF-Datei erstellen\" aktiviert sein."));
}

}  // namespace
