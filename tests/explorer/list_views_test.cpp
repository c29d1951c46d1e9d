#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_facts.h"
#include "explorer/app/folder_list.h"
#include "explorer/app/inbox_filing.h"
#include "explorer/app/status_line.h"
#include "explorer/filing/inbox_folders.h"
#include "explorer/list/fact_columns.h"
#include "explorer/list/details_columns.h"
#include "explorer/list/folder_list_model.h"
#include "explorer/list/list_views.h"
#include "explorer_window_support.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "support/test_support.h"
#include "ui/html_label.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using explorer::TDocExplorer;

class YesDialogs final : public explorer::TFileCommandDialogs {
public:
    bool AskQuestion(const QString &) override { return true; }
    void ShowMessage(const QString &text) override { messages << text; }
    bool AskName(QWidget *, QString &) override { return false; }
    std::optional<explorer::TPrintChoice> AskPrint(QWidget *) override { return std::nullopt; }
    QStringList messages;
};

// Hands out a red picture for every PDF once told it is ready; remembers what it was asked.
class FakeThumbnails final : public explorer::TThumbnailSource {
public:
    QImage Thumbnail(const QString &path, int size) override {
        asked << path;
        if (!ready.contains(path))
            return {};
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }
    bool Failed(const QString &, int) override { return false; }
    void SetVisible(const QStringList &paths, int) override { visible = paths; }
    void ClearPending() override { ++cleared; }
    QStringList asked, visible, ready;
    int cleared = 0;
};

class ListViewsTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp{"TMPDIR", (dir / "tmp").c_str()};
    testsupport::ScopedEnv common{"LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str()};
    YesDialogs dialogs;
    fs::path docs = dir / "docs";

    void SetUp() override {
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "common");
        fs::create_directories(docs);
        foundation::SetUserModeFolder(foundation::GetClientRootFolder());
    }
    // A file of size bytes, modified minutesAgo before now.
    void file(const char *name, std::size_t size = 1, int minutesAgo = 0) {
        testsupport::writeFile(docs / name, std::string(size, 'x'));
        fs::last_write_time(docs / name, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    }
    std::unique_ptr<TDocExplorer> open() {
        explorer::TDocExplorerSeams seams = testsupport::QuietExplorerSeams(dialogs, dir / "cache");
        QStringList args{"orvik"};
        for (int i = 1; i <= 11; ++i)
            args << (i == 10 ? QStringLiteral("0") : i == 11 ? platform::toQString(docs) + u'/' : "p" + QString::number(i));
        auto window = std::make_unique<TDocExplorer>(args, seams);
        window->resize(900, 600);
        window->show();
        QApplication::processEvents();
        return window;
    }
};

QStringList rows(TDocExplorer &window) { return testsupport::ListedNames(window); }

template <typename T>
T *child(TDocExplorer &window, const char *name) {
    return testsupport::WindowChild<T>(window, name);
}

QString statusLine(TDocExplorer &window) { return child<ui::TSBHTM>(window, "HTMLabel3")->GetHtmlText(); }

// The view button's item of that caption.
void chooseView(TDocExplorer &window, const QString &caption) {
    auto *button = child<QToolButton>(window, "FVIEW");
    ASSERT_NE(button, nullptr) << "no view button";
    for (QAction *action : button->menu()->actions())
        if (action->text() == caption)
            action->trigger();
    QApplication::processEvents();
}

void clickHeader(QTreeView &view, int section) {
    QHeaderView *header = view.header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 5, 5));
    QApplication::processEvents();
}

TEST_F(ListViewsTest, DetailsSortBySizeAndDateFoldersFirstAndKeepTheChoice) {
    file("mittel.pdf", 3000, 120);
    file("klein.txt", 10, 30);
    file("gross.pdf", 2'500'000, 240);
    fs::create_directories(docs / "Ordner");
    {
        auto window = open();
        chooseView(*window, "Details");
        auto *details = child<QTreeView>(*window, "DETAILS");
        ASSERT_NE(details, nullptr);
        ASSERT_TRUE(details->isVisible());
        EXPECT_FALSE(window->Tree()->isVisible());
        QAbstractItemModel *model = details->model();
        EXPECT_EQ(model->index(3, 0).data().toString(), "mittel.pdf");
        EXPECT_EQ(model->index(1, 1).data().toString(), "2,5 MB");
        EXPECT_EQ(model->index(1, 3).data().toString(), "PDF-Dokument");
        EXPECT_EQ(model->index(0, 3).data().toString(), "Ordner");

        clickHeader(*details, 1);
        EXPECT_EQ(rows(*window), (QStringList{"Ordner/", "klein.txt", "mittel.pdf", "gross.pdf"}));
        clickHeader(*details, 1);
        EXPECT_EQ(rows(*window), (QStringList{"Ordner/", "gross.pdf", "mittel.pdf", "klein.txt"}));
        clickHeader(*details, 2);
        EXPECT_EQ(rows(*window), (QStringList{"Ordner/", "gross.pdf", "mittel.pdf", "klein.txt"}));
        clickHeader(*details, 2);
        EXPECT_EQ(rows(*window), (QStringList{"Ordner/", "klein.txt", "mittel.pdf", "gross.pdf"}));

        // Moving in the table moves the row the commands and the preview follow.
        details->setFocus();
        QTest::keyClick(details, Qt::Key_Home);
        QTest::keyClick(details, Qt::Key_Down);
        EXPECT_EQ(window->FocusedFileName(), "klein.txt");
        QTest::keyClick(details, Qt::Key_Down);
        EXPECT_EQ(window->FocusedFileName(), "mittel.pdf");
        window->close();
    }
    auto again = open();
    EXPECT_TRUE(child<QTreeView>(*again, "DETAILS")->isVisible()) << "the view was not kept";
    EXPECT_EQ(rows(*again), (QStringList{"Ordner/", "klein.txt", "mittel.pdf", "gross.pdf"})) << "the sort was not kept";
    chooseView(*again, "Liste");
    EXPECT_TRUE(again->Tree()->isVisible());
}

TEST_F(ListViewsTest, TheFilterNarrowsAndCountsAndEscClosesItNotTheWindow) {
    for (int i = 1; i <= 12; ++i)
        file(qPrintable(QStringLiteral("Rechnung %1.pdf").arg(i)));
    file("Brief Müller.pdf");
    file("Angebot Mueller.pdf");
    auto window = open();
    auto *field = child<QLineEdit>(*window, "FILTER");
    ASSERT_NE(field, nullptr) << "no filter field";
    EXPECT_FALSE(field->isVisible());
    QTest::keyClick(window->Tree(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QString::fromUtf8("MÜLLER"));
    EXPECT_EQ(rows(*window), (QStringList{"Angebot Mueller.pdf", "Brief Müller.pdf"}));
    EXPECT_NE(statusLine(*window).indexOf("<b>2</b> von <b>14</b> Dateien"), -1) << statusLine(*window).toStdString();
    field->clear();
    QTest::keyClicks(field, "rechnung 1");
    EXPECT_EQ(rows(*window), (QStringList{"Rechnung 1.pdf", "Rechnung 10.pdf", "Rechnung 11.pdf", "Rechnung 12.pdf"}));

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible()) << "Esc in the filter closed the window";
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(rows(*window).size(), 14);
    EXPECT_NE(statusLine(*window).indexOf("<b>14</b> Dateien"), -1);
    // Closed, the typed letters find a name again as they did.
    QTest::keyClicks(window->Tree(), "bri");
    EXPECT_EQ(window->FocusedFileName(), "Brief Müller.pdf");
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Esc in the list closes the window";
}

// A row selected before the filter hid it is not among the rows a delete takes.
TEST_F(ListViewsTest, ADeleteAfterFilteringTouchesOnlyShownRows) {
    file("alt.txt");
    file("behalten.txt");
    file("weg.txt");
    auto window = open();
    window->Tree()->selectAll();
    QApplication::processEvents();
    QTest::keyClick(window->Tree(), Qt::Key_I, Qt::ControlModifier);
    auto *field = child<QLineEdit>(*window, "FILTER");
    ASSERT_NE(field, nullptr) << "no filter field";
    QTest::keyClicks(field, "weg");
    ASSERT_EQ(rows(*window), QStringList{"weg.txt"});
    window->Tree()->selectAll();
    window->MNU_DELETEClick();
    QApplication::processEvents();
    EXPECT_FALSE(fs::exists(docs / "weg.txt"));
    EXPECT_TRUE(fs::exists(docs / "alt.txt")) << "a row hidden by the filter was deleted";
    EXPECT_TRUE(fs::exists(docs / "behalten.txt")) << "a row hidden by the filter was deleted";
}

// After a delete in "Details" its rows are the list's rows, one for one: the next key acts on the
// row it shows.
TEST_F(ListViewsTest, DetailsFollowADeleteRowForRow) {
    file("a.txt");
    file("b.txt");
    file("c.txt");
    auto window = open();
    chooseView(*window, "Details");
    auto *details = child<QTreeView>(*window, "DETAILS");
    ASSERT_NE(details, nullptr);
    details->setFocus();
    QTest::keyClick(details, Qt::Key_Home);
    QTest::keyClick(details, Qt::Key_Down);
    ASSERT_EQ(window->FocusedFileName(), "b.txt");
    QTest::keyClick(details, Qt::Key_Delete);
    ASSERT_FALSE(fs::exists(docs / "b.txt"));
    ASSERT_EQ(rows(*window), (QStringList{"a.txt", "c.txt"}));
    ASSERT_EQ(details->model()->rowCount(), 2);
    EXPECT_EQ(details->model()->index(1, 0).data().toString(), "c.txt");
    EXPECT_EQ(details->model()->index(details->currentIndex().row(), 0).data().toString(), window->FocusedFileName());
    QTest::keyClick(details, Qt::Key_Home);
    EXPECT_EQ(window->FocusedFileName(), "a.txt");
}

TEST_F(ListViewsTest, CtrlHShowsDotFilesCountsThemAndKeepsTheChoice) {
    file("da.txt");
    file(".versteckt.txt");
    fs::create_directories(docs / ".Ablage");
    {
        auto window = open();
        EXPECT_EQ(rows(*window), QStringList{"da.txt"});
        QTest::keyClick(window->Tree(), Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(rows(*window), (QStringList{".Ablage/", ".versteckt.txt", "da.txt"}));
        EXPECT_EQ(window->StatusLine().FileCount(), 2);
        EXPECT_NE(statusLine(*window).indexOf("<b>2</b> Dateien"), -1);
        window->close();
    }
    auto again = open();
    EXPECT_EQ(rows(*again), (QStringList{".Ablage/", ".versteckt.txt", "da.txt"})) << "the choice was not kept";
    QTest::keyClick(again->Tree(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(rows(*again), QStringList{"da.txt"});
    EXPECT_EQ(again->StatusLine().FileCount(), 1);
}

int redPixels(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0))
                ++count;
    return count;
}

TEST_F(ListViewsTest, SymboleAsksTheSourceForVisibleRowsAndShowsWhatItMade) {
    file("a.pdf");
    file("b.txt");
    fs::create_directories(docs / "Unter");
    auto window = open();
    chooseView(*window, "Symbole");  // no source yet: the types' pictures only
    auto *icons = child<QListView>(*window, "ICONS");
    ASSERT_NE(icons, nullptr);
    ASSERT_TRUE(icons->isVisible());
    EXPECT_EQ(redPixels(icons->grab().toImage()), 0);

    FakeThumbnails source;
    window->Views().SetThumbnailSource(&source);
    QApplication::processEvents();
    const QString pdf = platform::toQString(docs / "a.pdf");
    EXPECT_EQ(source.visible, (QStringList{pdf, platform::toQString(docs / "b.txt")})) << "folders have no thumbnail";
    icons->grab();
    EXPECT_TRUE(source.asked.contains(pdf));
    source.ready << pdf;
    emit source.thumbnailReady(pdf, 128);
    QApplication::processEvents();
    EXPECT_GT(redPixels(icons->grab().toImage()), 100 * 100) << "the thumbnail is not painted";
    // A row chosen among the icons is the row the commands take.
    icons->setFocus();
    QTest::keyClick(icons, Qt::Key_End);
    EXPECT_EQ(window->FocusedFileName(), "b.txt");
    window->Views().SetThumbnailSource(nullptr);
}

// The columns share the pane: the name fills it and gives way first, down to its readable width,
// then the room beyond the others' contents, then the text columns where that makes the table
// fit; a size or a date never goes below its text; a width set by hand is what a column wants.
TEST(DetailsWidths, TheNameGivesWayFirstAndTheDateNever) {
    using explorer::TDetailsWidths;
    const TDetailsWidths content{200, 60, 120, 100}, least{80, 40, 120, 40};
    struct Case {
        const char *name;
        int pane;
        TDetailsWidths wanted, expected;
    };
    const Case cases[] = {
        {"room for all: the name fills", 600, {0, 60, 120, 100}, {320, 60, 120, 100}},
        {"narrow: the name, then the type", 300, {0, 60, 120, 100}, {80, 60, 120, 40}},
        {"narrower: nothing cut that would not make it fit, the table scrolls", 250, {0, 60, 120, 100}, {80, 60, 120, 100}},
        {"a size set narrower than its digits", 600, {0, 30, 120, 100}, {320, 60, 120, 100}},
        {"a wide type set by hand loses its room first", 350, {0, 60, 120, 200}, {80, 60, 120, 90}},
        {"a date set narrower than its text", 600, {0, 60, 50, 100}, {320, 60, 120, 100}},
        {"a wide date set by hand loses its room before the type is cut", 330, {0, 60, 200, 100}, {80, 60, 120, 70}},
        {"a narrow name set by hand stays", 600, {150, 60, 120, 100}, {150, 60, 120, 100}},
        {"a name set by hand wider than the room is cut", 400, {300, 60, 120, 100}, {120, 60, 120, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TDetailsWidths fitted = explorer::FitDetailsWidths(c.pane, c.wanted, content, least);
        EXPECT_EQ(fitted.name, c.expected.name);
        EXPECT_EQ(fitted.size, c.expected.size);
        EXPECT_EQ(fitted.modified, c.expected.modified);
        EXPECT_EQ(fitted.type, c.expected.type);
    }
    // The e-invoice check column gives way to its least before any other column loses room.
    const TDetailsWidths withCheck{200, 60, 120, 100, 70}, checkLeast{80, 40, 120, 40, 40};
    const Case checks[] = {
        {"room for all with the check", 670, {0, 60, 120, 100, 70}, {320, 60, 120, 100, 70}},
        {"narrow: the check before the type", 380, {0, 60, 120, 100, 70}, {80, 60, 120, 80, 40}},
    };
    for (const Case &c : checks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(explorer::FitDetailsWidths(c.pane, c.wanted, withCheck, checkLeast), c.expected);
    }
}

// Beside the facts' columns the name may go below its readable width, down to its floor, as the
// texts are cut; only where that makes the table fit.
TEST(DetailsWidths, BesideTheFactsTheNameSharesTheCutWithTheTexts) {
    using explorer::TDetailsWidths;
    const TDetailsWidths content{200, 60, 120, 100}, least{80, 40, 120, 40}, wanted{0, 60, 120, 100};
    EXPECT_EQ(explorer::FitDetailsWidths(280, wanted, content, least, 50), (TDetailsWidths{60, 60, 120, 40}));
    EXPECT_EQ(explorer::FitDetailsWidths(280, wanted, content, least), (TDetailsWidths{80, 60, 120, 100})) << "no floor: the name keeps its readable width";
    EXPECT_EQ(explorer::FitDetailsWidths(250, wanted, content, least, 50), (TDetailsWidths{80, 60, 120, 100})) << "no fit: nothing cut";
}

// The document's date, sender, kind and amount show by default only where the pane holds them
// beside the other columns: numbers and dates whole, texts at their least, the name at its floor.
TEST(DetailsWidths, TheFactsHaveRoomBesideTheNamesFloor) {
    using explorer::TDetailsWidths;
    const TDetailsWidths content{400, 60, 120, 100, 70, 90, 150, 80, 70}, least{180, 40, 120, 40, 40, 40, 40, 40, 40};
    const TDetailsWidths asContents{0, 60, 120, 100, 70, 90, 150, 80, 70};
    struct Case {
        const char *name;
        int pane;
        TDetailsWidths wanted;
        bool room;
    };
    // The name's floor 120, size 60, date 120, type 40, check 40, document date 90, sender 40,
    // kind 40 and amount 70.
    const Case cases[] = {
        {"just room", 620, asContents, true},
        {"a pixel short", 619, asContents, false},
        {"a sender set wide by hand is cut as any text", 620, {0, 60, 120, 100, 70, 90, 300, 80, 70}, true},
        {"a wide date set by hand keeps its width", 620, {0, 60, 200, 100, 70, 90, 150, 80, 70}, false},
        {"an amount set narrower than its digits", 620, {0, 60, 120, 100, 70, 90, 150, 80, 20}, true},
        {"a name made narrow by hand", 600, {100, 60, 120, 100, 70, 90, 150, 80, 70}, true},
        {"the type hidden", 580, {0, 60, 120, 0, 70, 90, 150, 80, 70}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(explorer::FactColumnsHaveRoom(c.pane, c.wanted, content, least, 120), c.room);
    }
}

// The header's menu lists every column with a check; the name cannot be hidden, the facts' columns
// not shown where the folder's documents have none; a column hidden or shown there stays so in
// the next run.
TEST_F(ListViewsTest, TheHeaderMenuChoosesTheColumnsAndTheChoiceIsKept) {
    file("Rechnung 2026-117 Müller & Söhne.pdf", 54'321);
    using M = explorer::TFolderListModel;
    const auto columnsMenu = [](TDocExplorer &window, QMenu &menu) {
        window.Views().FillColumnsMenu(menu);
        QStringList entries;
        for (const QAction *action : menu.actions())
            entries << action->text() + (action->isChecked() ? "+" : "-") + (action->isEnabled() ? "" : "!");
        return entries;
    };
    {
        auto window = open();
        chooseView(*window, "Details");
        QMenu menu;
        EXPECT_EQ(columnsMenu(*window, menu), (QStringList{"Name+!", "Größe+", "Geändert+", "Typ+", "Prüfung+", "Belegdatum-!",
                                                           "Absender-!", "Art-!", "Betrag-!"}));
        menu.actions()[M::TypeColumn]->trigger();
        menu.actions()[M::NameColumn]->trigger();
        QHeaderView *header = child<QTreeView>(*window, "DETAILS")->header();
        EXPECT_TRUE(header->isSectionHidden(M::TypeColumn));
        EXPECT_FALSE(header->isSectionHidden(M::NameColumn));
        window->close();
    }
    EXPECT_EQ(foundation::ReadUserModeString("Orvik.DetailsColumns", ""), "type=0");
    auto again = open();
    QHeaderView *header = child<QTreeView>(*again, "DETAILS")->header();
    EXPECT_TRUE(header->isSectionHidden(M::TypeColumn)) << "the choice was not kept";
    EXPECT_FALSE(header->isSectionHidden(M::SizeColumn));
    QMenu menu;
    EXPECT_EQ(columnsMenu(*again, menu).at(M::TypeColumn), "Typ-");
    menu.actions()[M::TypeColumn]->trigger();
    EXPECT_FALSE(header->isSectionHidden(M::TypeColumn));
    EXPECT_EQ(foundation::ReadUserModeString("Orvik.DetailsColumns", ""), "type=1");
}

// "Details" in a list pane wide enough for a readable name beside the other columns, first shown
// with the settings a former run left (none; the header of a run that never showed the table;
// widths set by hand), fits the pane: the name shortened, size, date and type whole, the date whole even after a drag that would cut it. The widths set by
// hand are kept for the next run.
TEST_F(ListViewsTest, DetailsFitTheListPaneAndNeverCutADate) {
    file("Kontoauszug Sparkasse Oberlausitz-Niederschlesien Dezember 2026.pdf", 2'500'000);
    file("Rechnung.pdf", 3000);
    const std::string settings = foundation::GetClientRootFolder();
    struct Case {
        const char *name;
        bool listedBefore;      // a former run in the list view wrote its header
        const char *keptWidths;  // then written as the settings keep them; null: left as it was
    };
    const Case cases[] = {
        {"no settings", false, nullptr},
        {"the header of a run that only listed", true, ""},
        {"widths set by hand", true, "0,0,30,200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "common");
        fs::create_directories(dir / "common");
        foundation::SetUserModeFolder(settings);
        if (c.listedBefore)
            open()->close();
        if (c.keptWidths)
            foundation::WriteUserModeString("Orvik.DetailsWidths", c.keptWidths, settings);
        foundation::WriteUserModeInteger("Orvik.View", 1, settings);
        auto window = open();
        auto *splitter = child<QSplitter>(*window, "SplitterX1");
        ASSERT_NE(splitter, nullptr);
        splitter->setSizes({700, 200});
        QApplication::processEvents();
        auto *details = child<QTreeView>(*window, "DETAILS");
        ASSERT_TRUE(details->isVisible());
        QHeaderView *header = details->header();
        const auto section = [&](explorer::TFolderListModel::Column column) { return header->sectionSize(column); };
        // What a column's cells need, as the table measures them.
        const auto need = [&](explorer::TFolderListModel::Column column) {
            return static_cast<const QAbstractItemView *>(details)->sizeHintForColumn(column);
        };
        const auto expectFitted = [&](const char *when) {
            SCOPED_TRACE(when);
            using M = explorer::TFolderListModel;
            EXPECT_LE(header->length(), details->viewport()->width()) << "the columns run past the pane";
            EXPECT_GE(section(M::ModifiedColumn), need(M::ModifiedColumn)) << "the date is cut";
            EXPECT_GE(section(M::SizeColumn), need(M::SizeColumn));
            EXPECT_GE(section(M::TypeColumn), need(M::TypeColumn));
            EXPECT_LT(section(M::NameColumn), need(M::NameColumn)) << "the long name is not shortened";
            EXPECT_GT(section(M::NameColumn), 40) << "no room is left for the name";
        };
        expectFitted("first shown");
        if (std::string(c.name) == "widths set by hand")
            EXPECT_GT(section(explorer::TFolderListModel::TypeColumn), need(explorer::TFolderListModel::TypeColumn))
                << "the type set wide by hand";
        // A drag that would cut the date stops at its text; the name makes room once the edge is let go.
        header->resizeSection(explorer::TFolderListModel::ModifiedColumn, 20);
        header->resizeSection(explorer::TFolderListModel::SizeColumn, section(explorer::TFolderListModel::SizeColumn) + 12);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
        expectFitted("after a drag");
        const int size = section(explorer::TFolderListModel::SizeColumn);
        window->close();
        window.reset();
        auto again = open();
        child<QSplitter>(*again, "SplitterX1")->setSizes({700, 200});
        QApplication::processEvents();
        auto *table = child<QTreeView>(*again, "DETAILS");
        EXPECT_EQ(table->header()->sectionSize(explorer::TFolderListModel::SizeColumn), size) << "the width set by hand was not kept";
    }
}

// The list's rows are as tall as their names need at the width the list has when it shows again:
// after "Details" in a wider pane, or when a former run left "Details" chosen and the list was
// never shown, a long name is measured anew and no row keeps room it no longer needs.
TEST_F(ListViewsTest, RowsTakeTheHeightOfTheirNamesWhenTheListShowsAgain) {
    const QString longName = QStringLiteral("Kontoauszug Sparkasse Oberlausitz-Niederschlesien Dezember 2026 Seite 1 von 4.pdf");
    // Resizes more than a second apart make the list measure its rows again; here none is.
    ui::SetDataTreeClock([] { return std::int64_t{1}; });
    const platform::ScopeExit restoreClock([] { ui::SetDataTreeClock(nullptr); });
    file("a.pdf", 10);
    file(qPrintable(longName), 5000);
    file("b.pdf", 20);
    struct Case {
        const char *name;
        int viewAtStart;
        int listPane;  // the list pane's width while "Details" shows
    };
    const Case cases[] = {
        {"Details in a wider pane", 0, 600},
        {"Details chosen by a former run", 1, 249},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        foundation::WriteUserModeInteger("Orvik.View", c.viewAtStart, foundation::GetClientRootFolder());
        auto window = open();
        ui::TVirtualStringTree *tree = window->Tree();
        const auto heights = [&] {
            QApplication::processEvents();
            QList<int> rowHeights;
            for (int row = 0; row < tree->model()->rowCount(); ++row)
                rowHeights << tree->visualRect(tree->model()->index(row, 0)).height();
            return rowHeights;
        };
        if (c.viewAtStart == 0) {
            heights();
            chooseView(*window, "Details");
        }
        child<QSplitter>(*window, "SplitterX1")->setSizes({c.listPane, 900 - c.listPane});
        QApplication::processEvents();
        chooseView(*window, "Liste");
        const QList<int> shown = heights();
        window->List().DataLink().RemeasureRows(true);
        EXPECT_EQ(shown, heights()) << "rows kept heights measured at another width";
        window->close();
    }
}

}  // namespace

namespace {

// The entry of a menu by its object name; null when it has none.
QAction *entry(QMenu &menu, const char *name) {
    for (QAction *action : menu.actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

// The breadcrumb's point over the anchor with that href; nothing when there is none.
std::optional<QPoint> anchorPoint(ui::TSBHTM &crumb, const QString &href) {
    for (int y = 1; y < crumb.height(); y += 2)
        for (int x = 1; x < crumb.width(); x += 2)
            if (crumb.HitTest(QPoint(x, y)) == href)
                return QPoint(x, y);
    return std::nullopt;
}

}  // namespace

// A folder is marked as an inbox from its row's menu in every view, a document root from the
// list's empty area or the breadcrumb's "Dokumente"; every view shows the mark.
TEST_F(ListViewsTest, EveryViewMarksAnInboxAndShowsIt) {
    namespace ex = explorer;
    foundation::WriteUserModeString(ex::kInboxFoldersKey, "");
    fs::create_directories(docs / "Eingang");
    file("a.pdf");
    auto window = open();
    auto *mark = window->Form().listMenu->findChild<ui::ToxMenuItem *>(QStringLiteral("MNU_INBOX"));
    ASSERT_NE(mark, nullptr);
    const QString inbox = platform::toQString(docs / "Eingang");
    const QString root = platform::toQString(docs);
    const auto nameCell = [&](const QString &name) {
        const int row = static_cast<int>(rows(*window).indexOf(name));
        return window->Views().Model()->index(row, ex::TFolderListModel::NameColumn).data().toString();
    };

    // The list: the folder row's menu.
    window->ListFolder(QStringLiteral("Eingang/"));
    window->Filing().SetListMenuOnRow(true);
    window->Form().listMenu->OnPopup();
    ASSERT_TRUE(mark->isVisible());
    mark->trigger();
    EXPECT_TRUE(ex::IsInboxFolder(inbox));
    EXPECT_EQ(nameCell(QStringLiteral("Eingang/")), QStringLiteral("Eingang (Eingang)")) << "Details and Symbole show the mark";
    EXPECT_EQ(nameCell(QStringLiteral("a.pdf")), QStringLiteral("a.pdf"));

    // Details: the row's menu takes the mark away again.
    chooseView(*window, "Details");
    QTreeView *details = window->Views().Details();
    const int row = static_cast<int>(rows(*window).indexOf(QStringLiteral("Eingang/")));
    const QPoint onRow = details->visualRect(window->Views().Model()->index(row, 0)).center();
    {
        QMenu menu;
        window->Facts().Columns().FillMenu(menu, onRow);
        QAction *item = entry(menu, "MNU_INBOX");
        ASSERT_NE(item, nullptr) << "the Details view's menu cannot mark a folder";
        EXPECT_EQ(item->text(), QStringLiteral("Eingang aufheben"));
        item->trigger();
        EXPECT_FALSE(ex::IsInboxFolder(inbox));
    }
    {
        QMenu menu;
        const int file = static_cast<int>(rows(*window).indexOf(QStringLiteral("a.pdf")));
        window->Facts().Columns().FillMenu(menu, details->visualRect(window->Views().Model()->index(file, 0)).center());
        EXPECT_EQ(entry(menu, "MNU_INBOX"), nullptr) << "a file is no inbox";
    }

    // Symbole: the list's menu pops up on a row.
    chooseView(*window, "Symbole");
    QListView *icons = window->Views().Icons();
    const QPoint onIcon = icons->visualRect(window->Views().Model()->index(row, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, onIcon, icons->viewport()->mapToGlobal(onIcon));
    QApplication::sendEvent(icons->viewport(), &click);
    EXPECT_TRUE(window->Form().listMenu->isVisible()) << "no menu on the icons";
    window->Form().listMenu->hide();
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), QStringLiteral("Als Eingang markieren"));

    // The document root has no row: the list's empty area marks the listed folder itself.
    chooseView(*window, "Liste");
    window->Filing().SetListMenuOnRow(false);
    window->Form().listMenu->OnPopup();
    ASSERT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), QStringLiteral("Als Eingang markieren"));
    mark->trigger();
    EXPECT_TRUE(ex::IsInboxFolder(root));
    auto *crumb = child<ui::TSBHTM>(*window, "HLDIRS");
    EXPECT_TRUE(crumb->GetHtmlText().contains(QStringLiteral("(Eingang)")));

    // Inside a sub-folder the breadcrumb's "Dokumente" names the root.
    window->ListFolder(QStringLiteral("Eingang/"));
    window->OpenFocusedEntry();
    QApplication::processEvents();
    crumb->UpdateAutoSize();
    const std::optional<QPoint> onRoot = anchorPoint(*crumb, QStringLiteral("0"));
    ASSERT_TRUE(onRoot.has_value()) << crumb->GetHtmlText().toStdString();
    QMenu menu;
    window->Filing().FillBreadcrumbMenu(menu, *onRoot);
    QAction *item = entry(menu, "MNU_INBOX");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Eingang aufheben"));
    item->trigger();
    EXPECT_FALSE(ex::IsInboxFolder(root));
}
