// The Details view's columns of what the documents say of themselves: read from the index without
// holding up the list, sorted by value with the files that lack a fact last, corrected and joined
// by the user through the store beside the index, and framed in the preview while pointed at.
#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_facts.h"
#include "explorer/app/explorer_search.h"
#include "explorer/list/fact_columns.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/folder_list_model.h"
#include "explorer/list/list_views.h"
#include "explorer/list/preview_facts_line.h"
#include "explorer/preview/preview_fact_mark.h"
#include "explorer/preview/preview_pane.h"
#include "explorer_window_support.h"
#include "facts/fact_corrections.h"
#include "foundation/document_protocol.h"
#include "foundation/folders.h"
#include "foundation/render_protocol.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "search/index/sqlite_search_index.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QSplitter>
#include <QTreeView>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using explorer::TDocExplorer;
using M = explorer::TFolderListModel;

facts::TFact fact(const char *value, const char *currency = "", int page = 0,
                  std::optional<facts::TFactBox> box = std::nullopt) {
    return facts::TFact{value, currency, page, box, "", 0.9};
}

class FactColumns : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp{"TMPDIR", (dir / "tmp").c_str()};
    testsupport::ScopedEnv common{"LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str()};
    testsupport::MessageBoxAnswers boxes;
    fs::path docs = dir / "docs";
    fs::path db = dir / "data" / "index.sqlite";
    std::optional<QString> typed;  // what the correction's question is answered with
    QStringList asked;             // the questions' captions and shown values

    void SetUp() override {
        for (const char *folder : {"tmp", "common", "docs"})
            fs::create_directories(dir / folder);
        fs::create_directories(db.parent_path());
        ::chmod(db.parent_path().c_str(), 0700);
        foundation::SetUserModeFolder(foundation::GetClientRootFolder());
        // By name, whatever sort a test before left in the settings.
        foundation::WriteUserModeInteger("Orvik.Sort", 0);
        // Two pages, so that pointing at a fact on the second turns the preview.
        testsupport::writeFile(docs / "strom.pdf",
                               testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
        for (const char *name : {"swm.txt", "brief.txt", "zehn.txt", "notiz.txt"})
            testsupport::writeFile(docs / name, name);
        fs::create_directories(docs / "Ordner");
        search::TSQLiteSearchIndex index(db, search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        const auto put = [&](const char *name, const facts::TDocumentFacts &f) {
            const std::string path = fs::canonical(docs / name).string();
            index.PutFile({path, {1, 1}}, name, {{0, "text"}});
            if (!f.Empty())
                index.PutFacts(path, f);
        };
        facts::TDocumentFacts strom;
        strom.date = fact("2026-12-14", "", 2, facts::TFactBox{50, 200, 120, 212});
        strom.sender = fact("Stadtwerke München GmbH", "", 1, facts::TFactBox{50, 280, 190, 292});
        strom.kind = fact("Rechnung", "", 1);
        strom.amount = fact("357.00", "EUR", 2, facts::TFactBox{100, 100, 150, 112});
        put("strom.pdf", strom);
        facts::TDocumentFacts swm;
        swm.date = fact("2026-01-05");
        swm.sender = fact("SWM");
        swm.kind = fact("Mahnung");
        swm.amount = fact("1200.50", "EUR");
        put("swm.txt", swm);
        facts::TDocumentFacts brief;
        brief.date = fact("2025-06-30");
        brief.sender = fact("Telekom Deutschland GmbH");
        brief.kind = fact("Brief");
        put("brief.txt", brief);
        facts::TDocumentFacts zehn;
        zehn.amount = fact("99.90", "EUR");
        put("zehn.txt", zehn);
        put("notiz.txt", {});
        index.Commit();
    }
    std::unique_ptr<TDocExplorer> open() {
        explorer::TDocExplorerSeams seams;
        // Pages as the plain pages server gives them; a page's words (none) with its size.
        seams.Transport = [pages = testsupport::PagesServer()](const foundation::TStreamStorage &values, int a, int b,
                                                                 std::stop_token stop)
            -> std::optional<foundation::TStreamStorage> {
            const foundation::RenderRequest request = foundation::RenderRequest::Read(values);
            const auto doc = foundation::DocumentRequest::Read(values);
            if (!request.StartRender || !doc || doc->kind != foundation::DocumentRequestKind::Words)
                return pages(values, a, b, stop);
            foundation::PageWords words;
            words.page = request.CurrentPage;
            words.geometry = {200, 300, 0};
            return foundation::DocumentAnswerReply(foundation::WritePageWords({words}));
        };
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(db);
        seams.AskFactValue = [this](const QString &caption, const QString &shown) {
            asked << caption + u'=' + shown;
            return typed;
        };
        auto window = std::make_unique<TDocExplorer>(testsupport::HostArgs(QStringLiteral("Belege"), platform::toQString(docs)),
                                                     std::move(seams));
        window->resize(1600, 600);
        window->show();
        // A list pane with room for the facts' columns beside the others.
        window->findChild<QSplitter *>(QStringLiteral("SplitterX1"))->setSizes({1350, 250});
        window->Views().SetView(explorer::TListView::Details);
        QApplication::processEvents();
        return window;
    }
    static QTreeView &table(TDocExplorer &window) { return *window.Views().Details(); }
    // The cell's text of the row of that name.
    static QString cell(TDocExplorer &window, const QString &name, int column) {
        const QModelIndex index = indexOf(window, name, column);
        return index.isValid() ? index.data().toString() : QStringLiteral("(no row %1)").arg(name);
    }
    static QModelIndex indexOf(TDocExplorer &window, const QString &name, int column) {
        QAbstractItemModel &model = *table(window).model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, M::NameColumn).data().toString() == name)
                return model.index(row, column);
        return {};
    }
    static bool waitForFacts(TDocExplorer &window) {
        return QTest::qWaitFor([&] { return cell(window, "strom.pdf", M::DocumentDateColumn) == "14.12.2026"; }, 60000);
    }
    static void sortBy(TDocExplorer &window, int column) {
        QHeaderView *header = table(window).header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
        QApplication::processEvents();
    }
};

TEST_F(FactColumns, ShownFromTheIndexAndSortedAsValuesWithTheLackingLast) {
    auto window = open();
    ASSERT_TRUE(waitForFacts(*window));
    EXPECT_EQ(table(*window).model()->headerData(M::DocumentDateColumn, Qt::Horizontal).toString(), "Belegdatum");
    EXPECT_EQ(cell(*window, "strom.pdf", M::SenderColumn), QString::fromUtf8("Stadtwerke München GmbH"));
    EXPECT_EQ(cell(*window, "strom.pdf", M::KindColumn), "Rechnung");
    EXPECT_EQ(cell(*window, "swm.txt", M::AmountColumn), QString::fromUtf8("1.200,50 €"));
    EXPECT_EQ(cell(*window, "notiz.txt", M::AmountColumn), "");

    // As text "1200.50" < "357.00" < "99.90"; as values the other way round. The folder stays first,
    // and the files without an amount go last whichever way the column sorts.
    const struct {
        int column;
        QStringList ascending, descending;
    } cases[] = {
        {M::AmountColumn,
         {"Ordner/", "zehn.txt", "strom.pdf", "swm.txt", "brief.txt", "notiz.txt"},
         {"Ordner/", "swm.txt", "strom.pdf", "zehn.txt", "brief.txt", "notiz.txt"}},
        {M::DocumentDateColumn,
         {"Ordner/", "brief.txt", "swm.txt", "strom.pdf", "notiz.txt", "zehn.txt"},
         {"Ordner/", "strom.pdf", "swm.txt", "brief.txt", "notiz.txt", "zehn.txt"}},
        {M::SenderColumn,
         {"Ordner/", "strom.pdf", "swm.txt", "brief.txt", "notiz.txt", "zehn.txt"},
         {"Ordner/", "brief.txt", "swm.txt", "strom.pdf", "notiz.txt", "zehn.txt"}},
    };
    for (const auto &c : cases) {
        sortBy(*window, c.column);
        EXPECT_EQ(testsupport::ListedNames(*window), c.ascending) << "column " << c.column;
        sortBy(*window, c.column);
        EXPECT_EQ(testsupport::ListedNames(*window), c.descending) << "column " << c.column;
    }
}

// Where the user never chose them, the facts' columns follow the list pane's width: they go when
// it narrows and come back when it is widened again, even beside a whole long line read as a
// sender (its text is cut). A column chosen from the header's menu stays as chosen at every
// width, and the others still follow the width.
TEST_F(FactColumns, TheirColumnsFollowThePanesWidthUnlessTheUserChose) {
    testsupport::writeFile(docs / "zeile.txt", std::string(5000, 'x'));
    {
        search::TSQLiteSearchIndex index(db, search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        const std::string path = fs::canonical(docs / "zeile.txt").string();
        index.PutFile({path, {1, 1}}, "zeile.txt", {{0, "text"}});
        facts::TDocumentFacts line;
        line.sender = fact(std::string(5000, 'x').c_str());
        index.PutFacts(path, line);
        index.Commit();
    }
    auto window = open();
    ASSERT_TRUE(waitForFacts(*window));
    QApplication::processEvents();
    auto &splitter = *window->findChild<QSplitter *>(QStringLiteral("SplitterX1"));
    const QHeaderView &header = *table(*window).header();
    const auto factsShown = [&] {
        QStringList shown;
        for (int column = M::DocumentDateColumn; column <= M::AmountColumn; ++column)
            if (!header.isSectionHidden(column))
                shown << table(*window).model()->headerData(column, Qt::Horizontal).toString();
        return shown;
    };
    const QStringList all{"Belegdatum", "Absender", "Art", "Betrag"};
    struct Step {
        const char *name;
        int list;             // the list pane's width
        int chosen = -1;      // a column the user chooses before, from the header's menu
        bool shown = false;   // and how
        QStringList expected;
    };
    const Step steps[] = {
        {"wide", 1350, -1, false, all},
        {"narrowed", 250, -1, false, {}},
        {"widened", 1350, -1, false, all},
        {"narrowed again", 250, -1, false, {}},
        {"the sender shown by the user while narrow", 250, M::SenderColumn, true, {"Absender"}},
        {"widened with the sender chosen", 1350, -1, false, all},
        {"the amount hidden by the user while wide", 1350, M::AmountColumn, false, {"Belegdatum", "Absender", "Art"}},
        {"narrowed with both chosen", 250, -1, false, {"Absender"}},
        {"widened with both chosen", 1350, -1, false, {"Belegdatum", "Absender", "Art"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.chosen >= 0)
            window->Views().ChooseColumn(step.chosen, step.shown);
        splitter.setSizes({step.list, 1600 - step.list});
        QApplication::processEvents();
        EXPECT_EQ(factsShown().join(u','), step.expected.join(u','));
        if (!header.isSectionHidden(M::SenderColumn))
            EXPECT_LT(header.sectionSize(M::SenderColumn), 1000) << "the long sender is not cut";
    }
}

// The sort is kept; the window opened again sorts by the facts once they come, not by names.
TEST_F(FactColumns, TheFactsSortTheListOnceTheyArrive) {
    {
        auto window = open();
        ASSERT_TRUE(waitForFacts(*window));
        sortBy(*window, M::AmountColumn);
        window->close();
    }
    auto again = open();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return testsupport::ListedNames(*again) ==
                   QStringList{"Ordner/", "zehn.txt", "strom.pdf", "swm.txt", "brief.txt", "notiz.txt"};
        },
        60000))
        << testsupport::ListedNames(*again).join(u',').toStdString();
}

TEST_F(FactColumns, ACorrectionIsKeptInTheStoreAndShownOverTheReading) {
    auto window = open();
    ASSERT_TRUE(waitForFacts(*window));
    explorer::TFactColumns &columns = window->Facts().Columns();

    typed = QStringLiteral("1.439,90 €");
    columns.CorrectCell(indexOf(*window, "strom.pdf", M::AmountColumn));
    EXPECT_EQ(asked, QStringList{QString::fromUtf8("Betrag=357,00 €")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(*window, "strom.pdf", M::AmountColumn) == QString::fromUtf8("1.439,90 €"); }, 60000));
    // A file the index holds no facts of shows what the user said.
    typed = QStringLiteral("3.2.26");
    columns.CorrectCell(indexOf(*window, "notiz.txt", M::DocumentDateColumn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(*window, "notiz.txt", M::DocumentDateColumn) == "03.02.2026"; }, 60000));
    // Nothing readable as a date is refused with the reason; the fact stays.
    typed = QStringLiteral("gestern");
    columns.CorrectCell(indexOf(*window, "strom.pdf", M::DocumentDateColumn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 60000));
    EXPECT_TRUE(boxes.Texts.first().contains("Belegdatum")) << boxes.Texts.first().toStdString();
    // Cancelled: nothing changes.
    typed.reset();
    columns.CorrectCell(indexOf(*window, "strom.pdf", M::KindColumn));

    const facts::TFactCorrections store(facts::CorrectionsFileBeside(db));
    const facts::TDocumentFacts strom = store.Apply(*facts::IdentityOf(docs / "strom.pdf"), {});
    ASSERT_TRUE(strom.amount);
    EXPECT_EQ(strom.amount->value, "1439.90");
    EXPECT_EQ(strom.amount->currency, "EUR");
    EXPECT_FALSE(strom.date) << "a refused value was kept";
    EXPECT_FALSE(strom.kind) << "a cancelled question was kept";
    EXPECT_EQ(store.Apply(*facts::IdentityOf(docs / "notiz.txt"), {}).date->value, "2026-02-03");
    struct stat st {};
    ASSERT_EQ(::stat(facts::CorrectionsFileBeside(db).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FactColumns, SelectedSendersAreJoinedAsTheFirst) {
    auto window = open();
    ASSERT_TRUE(waitForFacts(*window));
    QTreeView &details = table(*window);
    QItemSelectionModel &selection = *details.selectionModel();
    selection.clearSelection();
    for (const char *name : {"strom.pdf", "swm.txt", "notiz.txt"})
        selection.select(indexOf(*window, name, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QMenu menu;
    window->Facts().Columns().FillMenu(menu, details.visualRect(indexOf(*window, "swm.txt", M::SenderColumn)).center());
    QAction *join = menu.findChild<QAction *>("MNU_JOINSENDERS");
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->text(), "Absender zusammenfassen");
    ASSERT_TRUE(join->isEnabled());
    join->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(*window, "swm.txt", M::SenderColumn) == QString::fromUtf8("Stadtwerke München GmbH"); }, 60000));
    EXPECT_EQ(cell(*window, "brief.txt", M::SenderColumn), "Telekom Deutschland GmbH");
    EXPECT_EQ(facts::TFactCorrections(facts::CorrectionsFileBeside(db)).SenderAliases(),
              (std::map<std::string, std::string>{{"SWM", "Stadtwerke München GmbH"}}));

    // One sender selected: nothing to join.
    selection.clearSelection();
    selection.select(indexOf(*window, "brief.txt", 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QMenu again;
    window->Facts().Columns().FillMenu(again, {});
    EXPECT_FALSE(again.findChild<QAction *>("MNU_JOINSENDERS")->isEnabled());
    EXPECT_FALSE(again.findChild<QAction *>("MNU_CORRECTFACT")->isEnabled()) << "no cell under the pointer";
}

// Pointing at a fact of the previewed PDF turns to its page; off the facts the frame goes.
TEST_F(FactColumns, PointingAtAFactTurnsThePreviewToItsPage) {
    auto window = open();
    ASSERT_TRUE(waitForFacts(*window));
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(docs / "strom.pdf"), 0));
    window->Views().SetView(explorer::TListView::Details);
    explorer::TPreviewPane &pane = *window->Pane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.Document().PageCount() == 2 && pane.PageView()->PageShown(); }, 60000));
    ASSERT_EQ(pane.Document().CurrentPage(), 1);
    QTreeView &details = table(*window);
    emit details.entered(indexOf(*window, "strom.pdf", M::AmountColumn));
    EXPECT_EQ(pane.Document().CurrentPage(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.Facts()->Frame().has_value(); }, 60000));
    // The words' page is 200 x 300 points; the amount's box is 50 x 12 of them, 188 from the top.
    const QRectF frame = *pane.Facts()->Frame();
    EXPECT_NEAR(frame.width() / frame.height(), 50.0 / 12.0, 0.2);
    emit details.entered(indexOf(*window, "strom.pdf", M::NameColumn));
    EXPECT_FALSE(pane.Facts()->Frame());
    // Another file's facts are not framed on this one.
    emit details.entered(indexOf(*window, "swm.txt", M::AmountColumn));
    EXPECT_FALSE(pane.Facts()->Frame());
}

// The line under the preview: the focused file's facts, blank (its room kept) for a file without
// any, gone in a folder without facts. Pointing at a fact read on the page shown marks it there; a
// fact on another page is marked once a click shows that page; the mark goes with the pointer.
TEST_F(FactColumns, TheFactsLineShowsTheFocusedFilesFactsAndMarksWhereTheyWereRead) {
    testsupport::writeFile(docs / "Ordner" / "leer.txt", "x");
    auto window = open();
    ASSERT_TRUE(waitForFacts(*window));
    explorer::TPreviewFactsLine &line = window->Facts().Line();
    explorer::TPreviewPane &pane = *window->Pane();
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(docs / "strom.pdf"), 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.Document().PageCount() == 2 && pane.PageView()->PageShown(); }, 60000));
    EXPECT_TRUE(line.isVisible());
    EXPECT_EQ(line.Text(), QString::fromUtf8("Belegdatum 14.12.2026 \u00B7 Absender Stadtwerke München GmbH \u00B7 Art "
                                             "Rechnung \u00B7 Betrag 357,00 \u20AC"));
    const auto enter = [&](facts::TField field) {
        QLabel *label = line.FactLabel(field);
        ASSERT_NE(label, nullptr);
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(label, &event);
    };
    const auto leave = [&](facts::TField field) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(line.FactLabel(field), &event);
    };

    enter(facts::TField::Sender);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.Facts()->Frame().has_value(); }, 60000));
    EXPECT_EQ(pane.Document().CurrentPage(), 1);
    // The sender's box is 140 x 12 of the words' 200 x 300 points, 8 from the top.
    EXPECT_NEAR(pane.Facts()->Frame()->width() / pane.Facts()->Frame()->height(), 140.0 / 12.0, 0.3);
    EXPECT_NEAR(pane.Facts()->Frame()->top() / pane.Facts()->Frame()->height(), 8.0 / 12.0, 0.1);
    leave(facts::TField::Sender);
    EXPECT_FALSE(pane.Facts()->Frame());

    enter(facts::TField::Amount);
    EXPECT_EQ(pane.Document().CurrentPage(), 1) << "pointing alone turns no page";
    EXPECT_FALSE(pane.Facts()->Frame());
    QTest::mousePress(line.FactLabel(facts::TField::Amount), Qt::LeftButton);
    EXPECT_EQ(pane.Document().CurrentPage(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.Facts()->Frame().has_value(); }, 60000));
    EXPECT_NEAR(pane.Facts()->Frame()->width() / pane.Facts()->Frame()->height(), 50.0 / 12.0, 0.2);
    leave(facts::TField::Amount);
    EXPECT_FALSE(pane.Facts()->Frame());
    enter(facts::TField::Kind);
    EXPECT_FALSE(pane.Facts()->Frame()) << "the kind has no place on a page";

    // Through the files the line keeps its height, so the page above it never moves.
    const int paneHeight = pane.height();
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(docs / "notiz.txt"), 0));
    QApplication::processEvents();
    EXPECT_TRUE(line.Text().isEmpty());
    EXPECT_TRUE(line.isVisible());
    EXPECT_EQ(pane.height(), paneHeight);
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(docs / "Ordner" / "leer.txt"), 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !line.isVisible(); }, 60000)) << "no facts in the folder";
}

TEST(TypedFact, ReadAsTheStoreKeepsIt) {
    using facts::TField;
    const struct {
        TField field;
        const char *typed;
        std::optional<explorer::TTypedFact> expected;
    } cases[] = {
        {TField::Date, "14.12.2026", explorer::TTypedFact{"2026-12-14", ""}},
        {TField::Date, "3.2.26", explorer::TTypedFact{"2026-02-03", ""}},
        {TField::Date, "2026-11-30", explorer::TTypedFact{"2026-11-30", ""}},
        {TField::Date, "31.02.2026", std::nullopt},
        {TField::Date, "gestern", std::nullopt},
        {TField::Date, "  ", explorer::TTypedFact{"", ""}},
        {TField::Amount, "1.234,50 €", explorer::TTypedFact{"1234.50", "EUR"}},
        {TField::Amount, "99", explorer::TTypedFact{"99.00", "EUR"}},
        {TField::Amount, "12.5 USD", explorer::TTypedFact{"12.50", "USD"}},
        {TField::Amount, "-5,00", explorer::TTypedFact{"-5.00", "EUR"}},
        {TField::Amount, "zwölf", std::nullopt},
        {TField::Amount, "1,234", std::nullopt},
        {TField::Kind, "rechnung", explorer::TTypedFact{"Rechnung", ""}},
        {TField::Kind, "Quittung", std::nullopt},
        {TField::Sender, "  Stadtwerke   München ", explorer::TTypedFact{"Stadtwerke München", ""}},
    };
    for (const auto &c : cases) {
        const std::optional<explorer::TTypedFact> got = explorer::ReadTypedFact(c.field, QString::fromUtf8(c.typed));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.typed;
        if (got) {
            EXPECT_EQ(got->value, c.expected->value) << c.typed;
            EXPECT_EQ(got->currency, c.expected->currency) << c.typed;
        }
    }
}

}  // namespace
