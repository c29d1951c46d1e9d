// The "Details" view in a window as narrow as the demo's, on a real X server: names of the demo's
// kind and sizes stand whole (the table scrolls rather than cut them), the columns of what the
// documents say of themselves wait for a pane with room for them, and the columns the user chose
// from the header's menu are kept for the next start.

#include "explorer/app/doc_explorer.h"
#include "explorer/explorer_window_support.h"
#include "explorer/list/folder_list_model.h"
#include "explorer/list/list_views.h"
#include "pelmora_process.h"
#include "platform/qt/qstr.h"
#include "support/invoice_pdf.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QProcess>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using M = explorer::TFolderListModel;

// A one-page letter the index reads an invoice's facts from.
void writeInvoice(const fs::path &file, const std::string &sender) {
    testsupport::writeLetterPdf(file, {sender + " \xB7 Postfach 10 20 \xB7 12345 Musterstadt", "Frau Erika Mustermann",
                                       "Rechnung Nr. 2026-117", "Rechnungsdatum: 14.12.2026", "Gesamtbetrag 1.234,50 \x80"});
}

class DetailsOnX : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        writeInvoice(dir / "docs" / "Rechnung 2026-117 Müller & Söhne.pdf", "Mueller und Soehne GmbH");
        writeInvoice(dir / "docs" / "Rechnungseingang.pdf", "Stadtwerke Musterstadt");
        // Sizes of the demo's kind: such a size was cut to "54,…".
        testsupport::writeFile(dir / "docs" / "Vertraulich (Kennwort demo).pdf", std::string(54'321, 'x'));
        testsupport::writeFile(dir / "docs" / "Alte Notiz (ANSI).txt", std::string(1'234'567, 'x'));
        fs::create_directories(dir / "docs" / "Archiv 2025");
        ASSERT_TRUE(xvfbtest::indexFolder(db, dir.Docs()));
    }
    // The window as wide as the demo's, in "Details" once the facts are read.
    std::unique_ptr<explorer::TDocExplorer> open(int width = 700, int height = 600) {
        explorer::TDocExplorerSeams seams;
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(db);
        auto window = std::make_unique<explorer::TDocExplorer>(
            testsupport::HostArgs(QStringLiteral("Belege"), platform::toQString(dir.Docs())), std::move(seams));
        window->setGeometry(0, 0, width, height);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->Views().SetView(explorer::TListView::Details);
        QAbstractItemModel &model = *window->Views().Details()->model();
        EXPECT_TRUE(xvfbtest::waitFor([&] {
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.index(row, M::AmountColumn).data().toString() == QString::fromUtf8("1.234,50 €"))
                    return true;
            return false;
        })) << "the facts did not come";
        QApplication::processEvents();
        return window;
    }

    testsupport::WindowTestFolders dir;
    fs::path db = dir / "data" / "index.sqlite";
};

// The width a column's cells need, as the table measures them.
int need(const QTreeView &details, int column) { return static_cast<const QAbstractItemView &>(details).sizeHintForColumn(column); }

// Which of the columns show, by their captions.
QStringList shownColumns(const QTreeView &details) {
    QStringList shown;
    for (int column = 0; column < M::ColumnCount; ++column)
        if (!details.header()->isSectionHidden(column))
            shown << details.model()->headerData(column, Qt::Horizontal).toString();
    return shown;
}

TEST_F(DetailsOnX, NamesAndSizesStandWholeInANarrowWindowAndTheChosenColumnsAreKept) {
    {
        auto window = open();
        QTreeView &details = *window->Views().Details();
        const QHeaderView &header = *details.header();
        const auto expectWhole = [&](int column) {
            EXPECT_GE(header.sectionSize(column), need(details, column))
                << details.model()->headerData(column, Qt::Horizontal).toString().toStdString() << " is cut";
        };
        // The list pane as narrow as the form has it, set by hand.
        auto &splitter = *window->findChild<QSplitter *>(QStringLiteral("SplitterX1"));
        splitter.setSizes({249, splitter.width() - 249 - splitter.handleWidth()});
        ASSERT_TRUE(xvfbtest::waitFor([&] { return details.viewport()->width() < 300; })) << "not the demo's narrow list";
        QApplication::processEvents();
        // No room beside a readable name: the facts wait for a wider pane.
        EXPECT_EQ(shownColumns(details), (QStringList{"Name", "Größe", "Geändert", "Typ", "Prüfung"}));
        expectWhole(M::NameColumn);
        expectWhole(M::SizeColumn);
        expectWhole(M::ModifiedColumn);
        const QString shot = QStringLiteral(ORVIK_SCREENSHOT_DIR);
        window->grab().save(shot + "/details-narrow.png");

        // Chosen from the header's menu: the date modified hidden, the amount shown even here.
        QMenu menu;
        window->Views().FillColumnsMenu(menu);
        ASSERT_EQ(menu.actions().size(), M::ColumnCount);
        EXPECT_FALSE(menu.actions()[M::NameColumn]->isEnabled()) << "the name can be hidden";
        EXPECT_FALSE(menu.actions()[M::AmountColumn]->isChecked());
        menu.actions()[M::ModifiedColumn]->trigger();
        menu.actions()[M::AmountColumn]->trigger();
        QApplication::processEvents();
        EXPECT_EQ(shownColumns(details), (QStringList{"Name", "Größe", "Typ", "Prüfung", "Betrag"}));
        expectWhole(M::NameColumn);
        expectWhole(M::AmountColumn);

        window->close();
    }
    auto again = open();
    QTreeView &details = *again->Views().Details();
    EXPECT_LT(details.viewport()->width(), 300) << "the list pane's width set by hand was not kept";
    EXPECT_EQ(shownColumns(details), (QStringList{"Name", "Größe", "Typ", "Prüfung", "Betrag"})) << "the choice was not kept";
    EXPECT_GE(details.header()->sectionSize(M::NameColumn), need(details, M::NameColumn));
    EXPECT_GE(details.header()->sectionSize(M::AmountColumn), need(details, M::AmountColumn));
}


// A first start in "Details" at 1400 x 900: the list pane takes what its columns need, at most 60 %
// of the window, so every column shows whole with its caption, the facts' among them; the preview
// keeps the rest. Once the user sets the pane's width it stays, in this run and the next.
TEST_F(DetailsOnX, DetailsFitsOnAFirstStartAndTheUsersWidthWins) {
    auto window = open(1400, 900);
    QTreeView &details = *window->Views().Details();
    auto &splitter = *window->findChild<QSplitter *>(QStringLiteral("SplitterX1"));
    const int whole = splitter.width();
    ASSERT_TRUE(xvfbtest::waitFor([&] { return splitter.sizes().front() > 249; })) << "the list pane did not widen";
    QApplication::processEvents();
    EXPECT_LE(splitter.sizes().front(), whole * 60 / 100) << "the preview keeps at least 40 %";
    EXPECT_GE(splitter.sizes().back(), whole * 40 / 100 - splitter.handleWidth());
    EXPECT_EQ(shownColumns(details), (QStringList{"Name", "Größe", "Geändert", "Typ", "Prüfung", "Belegdatum", "Absender", "Art", "Betrag"}));
    const QHeaderView &header = *details.header();
    for (int column = 0; column < M::ColumnCount; ++column) {
        const QString caption = details.model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header.sectionSize(column), header.fontMetrics().horizontalAdvance(caption)) << caption.toStdString() << ": caption cut";
        // Numbers and dates whole; the texts share the cut with the name where the pane is short.
        if (column == M::SizeColumn || column == M::ModifiedColumn || column == M::DocumentDateColumn || column == M::AmountColumn)
            EXPECT_GE(header.sectionSize(column), need(details, column)) << caption.toStdString() << " is cut";
    }
    EXPECT_LE(header.length(), details.viewport()->width()) << "the table scrolls";
    window->grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/details-first-start.png");

    // The user's width stays when the folder is read again and the facts come anew.
    splitter.setSizes({500, whole - 500 - splitter.handleWidth()});
    QApplication::processEvents();
    window->RefreshFolder();
    QApplication::processEvents();
    EXPECT_EQ(splitter.sizes().front(), 500);
    window->close();
    window.reset();
    auto again = open(1400, 900);
    auto &next = *again->findChild<QSplitter *>(QStringLiteral("SplitterX1"));
    QApplication::processEvents();
    EXPECT_EQ(next.sizes().front(), 500) << "the width set by hand was not kept for the next start";
}

// The facts' columns show beside the others in a list pane of 700 pixels.
TEST_F(DetailsOnX, TheFactsShowInAListPaneOf700Pixels) {
    auto window = open(1800, 700);
    QTreeView &details = *window->Views().Details();
    auto &splitter = *window->findChild<QSplitter *>(QStringLiteral("SplitterX1"));
    splitter.setSizes({700, splitter.width() - 700 - splitter.handleWidth()});
    ASSERT_TRUE(xvfbtest::waitFor([&] { return std::abs(details.width() - 700) < 4; })) << details.width();
    QApplication::processEvents();
    EXPECT_EQ(shownColumns(details), (QStringList{"Name", "Größe", "Geändert", "Typ", "Prüfung", "Belegdatum", "Absender", "Art", "Betrag"}));
    EXPECT_LE(details.header()->length(), details.viewport()->width());
}

// The window made wider and the list pane made wide: the facts' columns come, every number and
// date whole and the table within the pane, and go again when the pane is narrowed.
TEST_F(DetailsOnX, TheFactsComeWhenTheListPaneIsWidenedAndGoWhenItNarrows) {
    auto window = open();
    QTreeView &details = *window->Views().Details();
    const QStringList narrow{"Name", "Größe", "Geändert", "Typ", "Prüfung"};
    EXPECT_EQ(shownColumns(details), narrow);
    window->setGeometry(0, 0, 1800, 700);
    auto &splitter = *window->findChild<QSplitter *>(QStringLiteral("SplitterX1"));
    const auto listWidth = [&](int list) {
        splitter.setSizes({list, splitter.width() - list - splitter.handleWidth()});
        return xvfbtest::waitFor([&] { return std::abs(details.width() - list) < 20; });
    };
    ASSERT_TRUE(listWidth(1500)) << details.width();
    QApplication::processEvents();
    const QStringList wide = narrow + QStringList{"Belegdatum", "Absender", "Art", "Betrag"};
    EXPECT_EQ(shownColumns(details), wide);
    for (const int column : {M::NameColumn, M::SizeColumn, M::ModifiedColumn, M::DocumentDateColumn, M::AmountColumn})
        EXPECT_GE(details.header()->sectionSize(column), need(details, column)) << "column " << column << " is cut";
    EXPECT_LE(details.header()->length(), details.viewport()->width()) << "the table does not fit the pane";
    window->grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/details-widened.png");
    ASSERT_TRUE(listWidth(250)) << details.width();
    QApplication::processEvents();
    EXPECT_EQ(shownColumns(details), narrow);
}

}  // namespace
