// What the documents say of themselves, end to end on a real X server: letters the writer made,
// indexed by orvik-search, listed in the Details view sorted by their amounts, and the amount of
// the previewed letter framed where the real render server's page shows it.

#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_facts.h"
#include "explorer/app/explorer_search.h"
#include "explorer/explorer_window_support.h"
#include "explorer/list/folder_list_model.h"
#include "explorer/list/list_views.h"
#include "explorer/list/preview_facts_line.h"
#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/continuous_pages_view.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_fact_mark.h"
#include "explorer/preview/preview_pane.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pelmora_process.h"
#include "platform/qt/qstr.h"
#include "support/invoice_pdf.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"
#include "ui/circular_progress.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using M = explorer::TFolderListModel;
using xvfbtest::waitFor;

constexpr double kTop = testsupport::kLetterTop, kLineGap = testsupport::kLetterLineGap, kPageHeight = 842;

std::vector<std::string> invoice(const char *sender, const char *date, const char *total) {
    return {std::string(sender) + " \xB7 Postfach 10 20 \xB7 12345 Musterstadt", "Frau Erika Mustermann",
            "Hauptstr. 5, 54321 Irgendwo", "Rechnung Nr. 2026-0042", std::string("Rechnungsdatum: ") + date,
            "Leistung im November", std::string("Gesamtbetrag ") + total + " \x80"};
}

class FactsOnX : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        testsupport::writeLetterPdf(dir / "docs" / "gas.pdf", invoice("Gaswerke Nord", "02.10.2026", "1.200,50"));
        testsupport::writeLetterPdf(dir / "docs" / "strom.pdf", invoice("Stadtwerke Musterstadt", "14.12.2026", "357,00"));
        testsupport::writeLetterPdf(dir / "docs" / "wasser.pdf", invoice("Wasserverband Ost", "01.11.2026", "99,90"));
        testsupport::writeFile(dir / "docs" / "notiz.txt", "Einkaufsliste: Milch, Brot");
        ASSERT_TRUE(xvfbtest::indexFolder(db, dir / "docs"));
        ASSERT_TRUE(xvfbtest::startPelmora(pelmora));
        explorer::TDocExplorerSeams seams;
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(db);
        window = std::make_unique<explorer::TDocExplorer>(testsupport::HostArgs(QStringLiteral("Belege"), platform::toQString(dir / "docs")),
                                                          std::move(seams));
        // On the screen whole: the pointer is moved over the table's cells.
        window->setGeometry(0, 0, 1200, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        xvfbtest::endPelmora(pelmora);
    }

    testsupport::WindowTestFolders dir;
    fs::path db = dir / "data" / "index.sqlite";
    QProcess pelmora;
    std::unique_ptr<explorer::TDocExplorer> window;
};

TEST_F(FactsOnX, SortedByBetragAndTheAmountFramedOnThePage) {
    explorer::TListViews &views = window->Views();
    views.SetView(explorer::TListView::Details);
    // The list pane has no room for the facts' columns beside the others: chosen from the header's
    // menu, they show.
    for (const int column : {M::DocumentDateColumn, M::SenderColumn, M::KindColumn, M::AmountColumn})
        views.ChooseColumn(column, true);
    QTreeView &details = *views.Details();
    QAbstractItemModel &model = *details.model();
    const auto cell = [&](const QString &name, int column) {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, M::NameColumn).data().toString() == name)
                return model.index(row, column);
        return QModelIndex();
    };
    ASSERT_TRUE(waitFor([&] { return cell("strom.pdf", M::AmountColumn).data().toString() == QString::fromUtf8("357,00 €"); }))
        << cell("strom.pdf", M::AmountColumn).data().toString().toStdString();
    EXPECT_EQ(cell("gas.pdf", M::DocumentDateColumn).data().toString(), "02.10.2026");
    EXPECT_EQ(cell("wasser.pdf", M::KindColumn).data().toString(), "Rechnung");

    QHeaderView &header = *details.header();
    // The table is wider than the pane: scrolled to the amount, as the user would.
    details.scrollTo(cell("strom.pdf", M::AmountColumn));
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionViewportPosition(M::AmountColumn) + 5, 5));
    EXPECT_EQ(testsupport::ListedNames(*window), (QStringList{"wasser.pdf", "strom.pdf", "gas.pdf", "notiz.txt"}));
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionViewportPosition(M::AmountColumn) + 5, 5));
    EXPECT_EQ(testsupport::ListedNames(*window), (QStringList{"gas.pdf", "strom.pdf", "wasser.pdf", "notiz.txt"}));

    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(dir / "docs" / "strom.pdf"), 0));
    explorer::TPreviewPane &pane = *window->Pane();
    ASSERT_TRUE(waitFor([&] { return pane.PageView()->PageShown() && pane.PageView()->Spinner()->isHidden(); }));
    // The pointer moved onto the amount's cell (the move as the window system hands it to the table).
    const auto moveTo = [&](const QModelIndex &index) {
        details.scrollTo(index);
        const QPointF at = details.visualRect(index).center();
        QMouseEvent move(QEvent::MouseMove, at, details.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(details.viewport(), &move);
    };
    moveTo(cell("strom.pdf", M::AmountColumn));
    ASSERT_TRUE(waitFor([&] { return pane.Facts()->Frame().has_value(); }));
    // The total's line is the seventh; its words stand between the baseline and the letters' top.
    const QRectF frame = *pane.Facts()->Frame();
    const double scale = pane.PageView()->Viewer()->SetSize().width() / 595.0;
    const double line = kPageHeight - (kTop - 6 * kLineGap);
    EXPECT_NEAR(frame.bottom() / scale, line, 5) << frame.top() / scale << ".." << frame.bottom() / scale;
    EXPECT_GT(frame.left() / scale, 56 + 40) << "the frame holds the amount, not its label";
    EXPECT_LT(frame.height() / scale, kLineGap);
    const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    window->grab().save(folder + "/fact-frame.png");

    // Off the facts, the frame goes.
    moveTo(cell("strom.pdf", M::NameColumn));
    ASSERT_TRUE(waitFor([&] { return !pane.Facts()->Frame().has_value(); }));
}

// The line under the preview names the letter's facts; the pointer on its amount marks the total's
// place on the page Pelmora drew, on the single page and among the continuous pages alike.
TEST_F(FactsOnX, TheFactsLineMarksTheAmountOnTheSingleAndTheContinuousPages) {
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(dir / "docs" / "strom.pdf"), 0));
    explorer::TPreviewPane &pane = *window->Pane();
    ASSERT_TRUE(waitFor([&] { return pane.PageView()->PageShown() && pane.PageView()->Spinner()->isHidden(); }));
    explorer::TPreviewFactsLine &line = window->Facts().Line();
    ASSERT_TRUE(waitFor([&] { return line.FactLabel(facts::TField::Amount) != nullptr; }));
    EXPECT_TRUE(line.Text().endsWith(QString::fromUtf8("Betrag 357,00 €"))) << line.Text().toStdString();
    QLabel &amount = *line.FactLabel(facts::TField::Amount);
    QLabel &date = *line.FactLabel(facts::TField::Date);
    // The total's line is the seventh; its words stand between the baseline and the letters' top.
    const double baseline = kPageHeight - (kTop - 6 * kLineGap);

    QTest::mouseMove(&amount, amount.rect().center());
    ASSERT_TRUE(waitFor([&] { return pane.Facts()->Frame().has_value(); }));
    const QRectF frame = *pane.Facts()->Frame();
    const double scale = pane.PageView()->Viewer()->SetSize().width() / 595.0;
    EXPECT_NEAR(frame.bottom() / scale, baseline, 5) << frame.top() / scale << ".." << frame.bottom() / scale;
    EXPECT_GT(frame.left() / scale, 56 + 40) << "the amount, not its label";
    QTest::mouseMove(&date, date.rect().center());
    ASSERT_TRUE(waitFor([&] { return pane.Facts()->Frame() && pane.Facts()->Frame()->bottom() < frame.top(); }))
        << "the date's line is above the total's";

    pane.Continuous()->Toggle();
    ASSERT_TRUE(waitFor([&] { return pane.Continuous()->Shown(); }));
    explorer::TContinuousPages &view = *pane.Continuous()->Pages();
    QTest::mouseMove(&amount, amount.rect().center());
    ASSERT_TRUE(waitFor([&] { return view.MarkRect() && view.MarkRect()->bottom() > view.MarkRect()->top(); }));
    const QRect mark = *view.MarkRect();
    const double shown = view.Scale();
    const int pageTop = explorer::TContinuousPages::kGap - view.verticalScrollBar()->value();
    const int pageLeft = std::max(explorer::TContinuousPages::kGap, (view.viewport()->width() - static_cast<int>(std::lround(595 * shown))) / 2);
    EXPECT_NEAR((mark.bottom() - pageTop) / shown, baseline, 5);
    EXPECT_NEAR((mark.left() - pageLeft) / shown, frame.left() / scale, 3) << "where the single page marked it";
    EXPECT_TRUE(view.viewport()->rect().contains(mark));
    const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    window->grab().save(folder + "/fact-continuous.png");
    QTest::mouseMove(pane.PageBar(), QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return !view.MarkRect(); })) << "off the line, the mark goes";
    pane.Continuous()->Toggle();
}

}  // namespace
