/*
 * Tests the document explorer window end to end under Qt's event loop: listing and sorting,
 * navigation, the paths menu, hand-over files, buttons, keys, drops, renaming, text recognition,
 * PDF saving and scanning. Each fixture test runs in a fresh temporary folder with TMPDIR and the
 * common documents variable pointed into it, and FakeDialogs takes the place of the window's
 * questions, messages and name form. A window is built from a host-style command line whose last
 * argument is the document root, then shown and given one round of events before any check. Free
 * helpers reach the listed names, named child widgets and the focused row through the window's
 * accessors and the test support.
 */
#include "explorer/app/doc_explorer.h"
#include "explorer/app/folder_list.h"
#include "explorer/app/list_menu_commands.h"
#include "explorer/app/paths_menu.h"
#include "explorer/app/status_line.h"
#include "explorer/app/summary_thread.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_pane.h"
#include "explorer_window_support.h"
#include "foundation/folders.h"
#include "foundation/queue_thread.h"
#include "foundation/str_utils.h"
#include "foundation/user_mode.h"
#include "platform/file_fault.h"
#include "platform/folders.h"
#include "platform/qt/file_url.h"
#include "platform/qt/qstr.h"
#include "support/test_support.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/entry/suggest_forms.h"
#include "ui/handler_guard.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/tree/cell_html.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPointer>
#include <QImage>
#include <QTextBrowser>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using explorer::TDocExplorer;

// Answers the window's questions and remembers them.
class FakeDialogs final : public explorer::TFileCommandDialogs {
public:
    // Records every question and answers with `answer`, which is true unless a test sets it
    // otherwise.
    bool AskQuestion(const QString &text) override {
        questions << text;
        return answer;
    }
    void ShowMessage(const QString &text) override { messages << text; }
    // Records the name offered. With typedName empty it reports a cancel and leaves `name` as it
    // was; otherwise it puts typedName in its place.
    bool AskName(QWidget *, QString &name) override {
        names << name;
        if (typedName.isEmpty())
            return false;
        name = typedName;
        return true;
    }
    // The print form is always cancelled.
    std::optional<explorer::TPrintChoice> AskPrint(QWidget *) override { return std::nullopt; }
    bool answer = true;
    QString typedName;  // empty: the name form is cancelled
    QStringList questions, messages, names;
};

// Shorthand for turning a path into the window's string type.
QString q(const fs::path &path) { return platform::toQString(path); }

// The host's command line with caption and document root.
QStringList hostArgs(const QString &root, const QString &caption = "Host<br>Caption", const QString &instance = "0") {
    // Arguments: the program name, then eleven positions where 6 is the caption, 10 the instance
    // number and 11 the root, the rest being fillers. hostArgs("/r/") gives {"orvik", "p1".."p5",
    // "Host<br>Caption", "p7", "p8", "p9", "0", "/r/"}.
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 6 ? caption : i == 10 ? instance : i == 11 ? root : "p" + QString::number(i));
    return args;
}

class DocExplorerTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    // These members come after `dir`, so the variables point into this test's own folder before
    // any window reads them.
    testsupport::ScopedEnv tmp{"TMPDIR", (dir / "tmp").c_str()};
    testsupport::ScopedEnv docs{"LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str()};
    FakeDialogs dialogs;

    void SetUp() override {
        // Both folders must exist, since the variables above only name them.
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "common");
        foundation::SetUserModeFolder(foundation::GetClientRootFolder());
    }
    fs::path docsRoot() { return dir / "docs"; }
    void file(const fs::path &path, const std::string &bytes = "x") {
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, bytes);
    }
    // The hand-over file of a root in the per-user temporary folder.
    fs::path handOver(const QString &lastComponent, const std::string &ext) {
        // The hand-over file is named by the ElfHash of the root's last component, plus the
        // extension, in the per-user temporary folder. Tests write it before opening the window,
        // which reads and deletes it.
        return fs::path(foundation::GetTempDirFolder()) /
               (std::to_string(foundation::ElfHash(platform::toStdString(lastComponent))) + ext);
    }
    explorer::TDocExplorerSeams seams() {
        // The seams carry the fake dialogs and a cache under the test folder.
        return testsupport::QuietExplorerSeams(dialogs, dir / "cache");
    }
    std::unique_ptr<TDocExplorer> open(const QString &root) {
        // Processing events once after show lets the first listing and the hand-over files be
        // handled before the test checks anything.
        auto window = std::make_unique<TDocExplorer>(hostArgs(root), seams());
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

// Returns the HTML of the named label.
QString labelText(TDocExplorer &window, const char *name) { return child<ui::TSBHTM>(window, name)->GetHtmlText(); }

void focusRow(TDocExplorer &window, const QString &name) {
    // Locate moves the dataset's current record, which the tests treat as the focused row. A name
    // not found ends the test.
    ASSERT_TRUE(window.List().DataSet().Locate("FILENAME", platform::toStdString(name), 0)) << name.toStdString();
}

}  // namespace

TEST(DocumentFolders, RootsAndTitledLists) {
    struct Case {
        QString root;
        QList<QPair<QString, QString>> folders;  // path, title
    } cases[] = {
        {"/d/Docs/", {{"/d/Docs/", ""}}},
        {"/d/Invoices|inv@Letters|let/", {{"/d/inv/", "Invoices"}, {"/d/let/", "Letters"}}},
        // Entries without exactly one "|" are skipped.
        {"/d/bad@A|a|x@B|b/", {{"/d/b/", "B"}}},
        {"/d/none@/", {}},
    };
    for (const Case &c : cases) {
        // Entries are split at "@". Each titled entry is "title|folder", and its folder goes under
        // the part before the first entry. A root without "|" is one untitled folder.
        const auto folders = explorer::ParseDocumentFolders(c.root);
        ASSERT_EQ(folders.size(), c.folders.size()) << c.root.toStdString();
        for (qsizetype i = 0; i < folders.size(); ++i) {
            EXPECT_EQ(folders[i].Path, c.folders[i].first);
            EXPECT_EQ(folders[i].Title, c.folders[i].second);
        }
    }
}

TEST(DocumentFolders, TextsFromCounts) {
    // Thousands are separated by dots, German style.
    EXPECT_EQ(explorer::FormatThousands(0), "0");
    EXPECT_EQ(explorer::FormatThousands(999), "999");
    EXPECT_EQ(explorer::FormatThousands(1000), "1.000");
    EXPECT_EQ(explorer::FormatThousands(1234567), "1.234.567");
    EXPECT_EQ(explorer::StatusLineHtml(0, false), " | <b>0</b> Dateien        <P align=\"right\">  </P>");
    EXPECT_EQ(explorer::StatusLineHtml(1, false), " | <b>1</b> Datei        <P align=\"right\">  </P>");
    EXPECT_EQ(explorer::EmptyListTextWithTotal(1),
              "Keine Dateien hier!<br>Es befindet sich eine Datei<br>in weiteren Ordnern.");
    EXPECT_EQ(explorer::EmptyListTextWithTotal(12345),
              "Keine Dateien hier!<br>Es befinden sich 12.345 Dateien<br>in weiteren Ordnern.");
    // CRLF, lone CR or LF, line breaks and bold tags in any case each become one space.
    EXPECT_EQ(explorer::CleanCaption("A\r\nB<BR>C<b>D</B>E\rF\nG"), "A B C D E F G");
}

TEST(DocumentFolders, BreadcrumbCutsTheRootOnceAtTheFront) {
    // At the root the breadcrumb is a gray label. Below it, each level is a link whose href is its
    // depth, and the last level is plain, HTML-quoted text.
    EXPECT_EQ(explorer::BreadcrumbHtml("/r/", "/r/"), "<font color=\"clgray\">Dokumente</font>");
    EXPECT_EQ(explorer::BreadcrumbHtml("/r/", "/r/a/"), "<A href=\"0\">Dokumente/</A>  a");
    // The root's text inside the path stays: only the leading root is cut.
    EXPECT_EQ(explorer::BreadcrumbHtml("/r/", "/r/x/r/b&c/"),
              "<A href=\"0\">Dokumente/</A>  <A href=\"1\">x/</A>  <A href=\"2\">r/</A>  " + ui::HtmlQuote("b&c"));
}

TEST_F(DocExplorerTest, ListsDirectChildrenFoldersFirstWithoutWalkingDown) {
    file(docsRoot() / "b.pdf");
    file(docsRoot() / "A.txt");
    file(docsRoot() / "Report" / "deep" / "inner.pdf");
    file(docsRoot() / "report");  // differs from the folder only in case
    fs::create_directories(docsRoot() / "alpha");
    fs::create_directory_symlink(docsRoot(), docsRoot() / "loop");  // a link back up

    auto window = open(q(docsRoot()) + "/");
    // Folders come first with a trailing "/", then files, each group in case-insensitive order.
    // The link back up is listed but not walked into, and the inner file is not listed.
    EXPECT_EQ(rows(*window), (QStringList{"alpha/", "loop/", "Report/", "A.txt", "b.pdf", "report"}));
    // Only the three files count, not the folders.
    EXPECT_EQ(window->StatusLine().FileCount(), 3);
    EXPECT_EQ(labelText(*window, "HTMLabel3"), explorer::StatusLineHtml(3, false));
    EXPECT_EQ(labelText(*window, "HLDIRS"), "<font color=\"clgray\">Dokumente</font>");
    EXPECT_FALSE(child<ui::TSBHTM>(*window, "HLROOT")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*window, "FNEWTASKFOR")->isVisible());
    EXPECT_EQ(window->windowTitle(), "Host Caption Version: " ORVIK_TEST_VERSION);
    EXPECT_EQ(window->List().DataSet().RecNo(), 1);
    // Each row as high as its own text (two lines: icon and name), not the link's cap.
    const int rowHeight = window->Tree()->visualRect(window->Tree()->model()->index(0, 0)).height();
    // The bounds show the row is sized by its two lines of text, not by a fixed height.
    EXPECT_GT(rowHeight, 20);
    EXPECT_LT(rowHeight, 80);
}

// A drag reads the selection and a hint the text under the pointer: both move the dataset and
// put it back, and neither restarts the preview; a move of the user's does.
TEST_F(DocExplorerTest, ReadingTheListDoesNotRestartThePreview) {
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        file(docsRoot() / name);
    auto window = open(q(docsRoot()));
    ui::TVirtualStringTree &tree = *window->Tree();
    tree.selectAll();
    // The preview's timer is stopped, so any restart by the reads below would show as isActive.
    QTimer &preview = window->Pane()->Timer();
    preview.stop();
    ui::TSelectionList selection;
    window->List().DataLink().GetSelection(selection, "FILENAME");
    EXPECT_EQ(selection.Count(), 3);
    QString text;
    const QRect second = tree.visualRect(tree.model()->index(1, 0));
    window->List().DataLink().GetFieldTextAt(second.left() + 5, second.top() + 5, text, "FILENAME");
    EXPECT_EQ(text, "b.pdf");
    EXPECT_FALSE(preview.isActive());
    // Record 1 again: both reads moved the dataset and put it back.
    EXPECT_EQ(window->List().DataSet().RecNo(), 1);
    focusRow(*window, "c.pdf");
    // A real move of the focus does start the preview.
    EXPECT_TRUE(preview.isActive());
}

TEST_F(DocExplorerTest, NavigatesIntoFoldersAndBackByTheBreadcrumb) {
    file(docsRoot() / "a" / "b" / "inner.pdf");
    file(docsRoot() / "a" / "x.pdf");
    file(docsRoot() / "z.pdf");
    auto window = open(q(docsRoot()));
    const QString root = q(docsRoot()) + "/";
    // The current folder always ends with "/".
    EXPECT_EQ(window->CurrentFolder(), root);
    focusRow(*window, "a/");
    window->OpenFocusedEntry();
    EXPECT_EQ(window->CurrentFolder(), root + "a/");
    EXPECT_EQ(rows(*window), (QStringList{"b/", "x.pdf"}));
    EXPECT_EQ(labelText(*window, "HLDIRS"), "<A href=\"0\">Dokumente/</A>  a");
    // Enter in the list opens the focused folder.
    window->Tree()->setFocus();
    // Return in the list opens the focused folder, which entering a/ had set to its first row, b/.
    QTest::keyClick(window->Tree(), Qt::Key_Return);
    EXPECT_EQ(window->CurrentFolder(), root + "a/b/");
    EXPECT_EQ(labelText(*window, "HLDIRS"), "<A href=\"0\">Dokumente/</A>  <A href=\"1\">a/</A>  b");
    // Up one level: the first row is focused.
    window->BreadcrumbAnchorClick("1");
    EXPECT_EQ(window->CurrentFolder(), root + "a/");
    EXPECT_EQ(window->List().DataSet().RecNo(), 1);
    // Up to the root from a direct sub-folder: that folder's row is focused.
    window->BreadcrumbAnchorClick("0");
    EXPECT_EQ(window->CurrentFolder(), root);
    EXPECT_EQ(window->FocusedFileName(), "a/");
    // Anchors that name no level change nothing.
    window->BreadcrumbAnchorClick("7");
    window->BreadcrumbAnchorClick("../etc");
    EXPECT_EQ(window->CurrentFolder(), root);
}

TEST_F(DocExplorerTest, SeveralDocumentFoldersGetThePathsMenu) {
    file(dir / "inv" / "i1.pdf");
    file(dir / "inv" / "i2.pdf");
    file(dir / "let" / "l1.pdf");
    // The first titled folder is opened and becomes the navigation root.
    auto window = open(q(dir.path()) + "/Invoices|inv@Letters|let");
    EXPECT_EQ(window->CurrentFolder(), q(dir / "inv") + "/");
    EXPECT_EQ(window->Navigation().Root(), window->CurrentFolder());
    EXPECT_EQ(rows(*window), (QStringList{"i1.pdf", "i2.pdf"}));
    // The root label names the shown folder in bold and is shown only when there are several
    // folders, as is the new-task button.
    EXPECT_EQ(labelText(*window, "HLROOT"), "<b>Invoices</b> wird in LK angezeigt");
    EXPECT_TRUE(child<ui::TSBHTM>(*window, "HLROOT")->isVisible());
    EXPECT_TRUE(child<QPushButton>(*window, "FNEWTASKFOR")->isVisible());
    ASSERT_EQ(window->Navigation().DocumentFolders().size(), 3);
    // Besides the two folders there is a third entry with an empty path, standing for all
    // documents.
    EXPECT_TRUE(window->Navigation().DocumentFolders()[2].Path.isEmpty());

    QList<ui::ToxMenuItem *> items;
    for (QAction *action : window->Form().pathsMenu->actions())
        items << qobject_cast<ui::ToxMenuItem *>(action);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1]->Caption(), "<b>Letters</b>");
    // Tag -1 marks the all-documents item. It stays disabled because no view opener is set in this
    // test.
    EXPECT_EQ(items[2]->Tag(), -1);
    EXPECT_FALSE(items[2]->isEnabled()) << "no all-documents view to open";

    // The total count arrives from the counting thread; the menu shows it.
    for (int i = 0; i < 200 && window->StatusLine().TotalFileCount() != 3; ++i)
        QTest::qWait(10);
    EXPECT_EQ(window->StatusLine().TotalFileCount(), 3);
    // OnPopup refreshes the captions: the total goes in brackets, and only the current folder's
    // item has image 0.
    window->Form().pathsMenu->OnPopup();
    EXPECT_EQ(items[2]->Caption(), "<b>Alle Dokumente</b> anzeigen [3]");
    EXPECT_EQ(items[0]->ImageIndex(), 0);
    EXPECT_EQ(items[1]->ImageIndex(), -1);

    // Choosing a folder's item makes that folder both the current folder and the root.
    window->PathsMenuItemClick(items[1]);
    EXPECT_EQ(window->CurrentFolder(), q(dir / "let") + "/");
    EXPECT_EQ(window->Navigation().Root(), window->CurrentFolder());
    EXPECT_EQ(rows(*window), (QStringList{"l1.pdf"}));
    EXPECT_EQ(labelText(*window, "HLROOT"), "<b>Letters</b>");
}

TEST_F(DocExplorerTest, TheViewItemsOpenTheirViewsOnceThereAreViews) {
    file(dir / "inv" / "i1.pdf");
    fs::create_directories(dir / "let");
    // The orders hand-over holds the list's path first, then one order number per line.
    testsupport::writeFile(handOver("Invoices|inv@Letters|let", ".ORDERS"), "/lists/orders.txt\n4711\n4712\n");
    QList<explorer::TDocumentFolder> seenFolders;
    QStringList seenOrders;
    QString seenList;
    // The openers are set for the whole program. The Reset guard clears them when the test ends,
    // even after a failed assertion, so later tests see no openers.
    explorer::TPathsMenu::SetViewOpeners(
        [&](QWidget *, const QList<explorer::TDocumentFolder> &folders) { seenFolders = folders; },
        [&](QWidget *, const QStringList &orders, const QString &list) {
            seenOrders = orders;
            seenList = list;
        });
    auto window = open(q(dir.path()) + "/Invoices|inv@Letters|let");
    struct Reset {
        ~Reset() { explorer::TPathsMenu::SetViewOpeners({}, {}); }
    } reset;
    EXPECT_FALSE(fs::exists(handOver("Invoices|inv@Letters|let", ".ORDERS"))) << "read and deleted";
    // OrdersList keeps every line. The opener gets the list path apart from the order numbers.
    EXPECT_EQ(window->OrdersList(), (QStringList{"/lists/orders.txt", "4711", "4712"}));
    const auto actions = window->Form().pathsMenu->actions();
    // With orders there is a fourth item, tagged -2.
    ASSERT_EQ(actions.size(), 4);
    auto *all = qobject_cast<ui::ToxMenuItem *>(actions[2]);
    auto *orders = qobject_cast<ui::ToxMenuItem *>(actions[3]);
    EXPECT_EQ(orders->Tag(), -2);
    EXPECT_EQ(orders->Caption(), "<b>Aufträge aus PDF-Archiv</b> anzeigen");
    window->PathsMenuItemClick(all);
    ASSERT_EQ(seenFolders.size(), 2);
    EXPECT_EQ(seenFolders[1].Title, "Letters");
    window->PathsMenuItemClick(orders);
    EXPECT_EQ(seenOrders, (QStringList{"4711", "4712"}));
    EXPECT_EQ(seenList, "/lists/orders.txt");
}

TEST_F(DocExplorerTest, OfferedFilesAreAskedForImportedAndTheHandOverDeleted) {
    file(docsRoot() / "have.pdf", "old");
    file(dir / "offer" / "have.pdf", "other");  // its name is here already: not offered
    file(dir / "offer" / "new1.pdf", "n1");
    file(dir / "offer" / "new2.txt", "n2");
    const fs::path intern = handOver("docs", ".INTERN");
    // The list names have.pdf, whose name exists already, and gone.pdf, which does not exist, so
    // only new1.pdf and new2.txt are offered: two files.
    const std::string list = (dir / "offer" / "have.pdf").string() + "\n" + (dir / "offer" / "new1.pdf").string() +
                             "\n" + (dir / "offer" / "gone.pdf").string() + "\n" + (dir / "offer" / "new2.txt").string() + "\n";

    dialogs.answer = false;
    testsupport::writeFile(intern, list);
    {
        auto window = open(q(docsRoot()));
        // One question, answered no: the hand-over is deleted anyway and nothing is imported.
        EXPECT_EQ(dialogs.questions.size(), 1);
        EXPECT_FALSE(fs::exists(intern));
        // The block ends here, so this window is destroyed before the second one opens.
        EXPECT_EQ(rows(*window), (QStringList{"have.pdf"}));
    }
    dialogs.answer = true;
    testsupport::writeFile(intern, list);
    auto window = open(q(docsRoot()));
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(dialogs.questions[1], explorer::ImportQuestion(2));
    EXPECT_TRUE(dialogs.questions[1].startsWith("</b>Es wurden <b>2 </b>Dateien gefunden"));
    EXPECT_FALSE(fs::exists(intern));
    EXPECT_EQ(rows(*window), (QStringList{"have.pdf", "new1.pdf", "new2.txt"}));
    // Files are imported in list order, and focus ends on the last one.
    EXPECT_EQ(window->FocusedFileName(), "new2.txt") << "the last imported file is focused";
    // The existing file was never overwritten.
    EXPECT_EQ(testsupport::readFile(docsRoot() / "have.pdf"), "old");
}

TEST_F(DocExplorerTest, ButtonsFollowTheFocusedRow) {
    file(docsRoot() / "sub" / "x.pdf");
    file(docsRoot() / "f.pdf");
    fs::create_directories(docsRoot() / "empty");
    auto window = open(q(docsRoot()));
    const char *fileButtons[] = {"FOPEN", "FRENAME", "FCOPY", "FPRINT"};
    struct Case {
        QString row;  // empty: the empty folder
        bool fileButtons, paste;
    } cases[] = {{"sub/", false, false}, {"f.pdf", true, true}, {"", false, true}};
    for (const Case &c : cases) {
        if (c.row.isEmpty()) {
            focusRow(*window, "empty/");
            window->OpenFocusedEntry();
        } else {
            focusRow(*window, c.row);
        }
        for (const char *name : fileButtons)
            EXPECT_EQ(child<QPushButton>(*window, name)->isEnabled(), c.fileButtons) << name << " " << c.row.toStdString();
        EXPECT_EQ(child<QPushButton>(*window, "FPASTE")->isEnabled(), c.paste) << c.row.toStdString();
        // Scan stays enabled in every case.
        EXPECT_TRUE(child<QPushButton>(*window, "FSCAN")->isEnabled());
    }
    // The preview's timer handler is called directly instead of waiting for it.
    window->Pane()->TimerViewTimer();
    EXPECT_EQ(window->Pane()->EmptyLabel()->GetHtmlText(), "Keine Dateien hier!");
    EXPECT_EQ(labelText(*window, "HTMLabel3"), explorer::StatusLineHtml(0, false));
}

TEST_F(DocExplorerTest, TheTotalCountFillsTheEmptyListText) {
    fs::create_directories(docsRoot());
    auto window = open(q(docsRoot()));
    window->Pane()->TimerViewTimer();
    // The message's first parameter carries the total count. 0 adds no sentence, 1 the singular,
    // and 2500 the plural with "2.500".
    platform::PostMessage(window->Handle(), platform::WM_FILECOUNT, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(window->Pane()->EmptyLabel()->GetHtmlText(), "Keine Dateien hier!");
    platform::PostMessage(window->Handle(), platform::WM_FILECOUNT, 1, 0);
    QApplication::processEvents();
    EXPECT_EQ(window->Pane()->EmptyLabel()->GetHtmlText(),
              "Keine Dateien hier!<br>Es befindet sich eine Datei<br>in weiteren Ordnern.");
    platform::PostMessage(window->Handle(), platform::WM_FILECOUNT, 2500, 0);
    QApplication::processEvents();
    EXPECT_EQ(window->StatusLine().EmptyListText(), "Keine Dateien hier!<br>Es befinden sich 2.500 Dateien<br>in weiteren Ordnern.");
    EXPECT_EQ(window->StatusLine().TotalFileCount(), 2500);
}

TEST_F(DocExplorerTest, EscClosesAndThePlacementIsKept) {
    fs::create_directories(docsRoot());
    auto window = open(q(docsRoot()));
    window->resize(800, 600);
    QApplication::processEvents();
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Esc hides the window and stores its size in the user-mode settings; the next window opens at
    // that size.
    EXPECT_EQ(foundation::ReadUserModeInteger("Orvik.Width", 0), 800);
    EXPECT_EQ(foundation::ReadUserModeInteger("Orvik.Height", 0), 600);
    auto again = open(q(docsRoot()));
    EXPECT_EQ(again->size(), QSize(800, 600));
}

TEST_F(DocExplorerTest, AnInstanceNumberKeepsTheWindowOnTop) {
    fs::create_directories(docsRoot());
    // The default instance "0" leaves the window without the on-top hint; "17" sets it.
    EXPECT_FALSE(open(q(docsRoot()))->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    TDocExplorer numbered(hostArgs(q(docsRoot()), "x", "17"), seams());
    EXPECT_TRUE(numbered.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(DocExplorerTest, FewParametersCloseTheWindowAtOnce) {
    fs::create_directories(docsRoot());
    // Five arguments are fewer than the eleven positions hostArgs fills: the window hides itself
    // during its first events.
    TDocExplorer window(QStringList{"orvik", "1", "2", "3", "4"}, seams());
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DocExplorerTest, KeysReachTheCommandsAndTypingFindsANameInAnyCase) {
    for (const char *name : {"Angebot.pdf", "Brief.txt", "brief2.txt", "Rechnung.pdf"})
        file(docsRoot() / name);
    auto window = open(q(docsRoot()));
    QWidget *tree = window->Tree();
    tree->setFocus();
    // Keys typed within the keyboard interval form one search, matched in any case: "BRIEF2" finds
    // "brief2.txt".
    QTest::keyClicks(tree, "BRIEF2");
    EXPECT_EQ(window->FocusedFileName(), "brief2.txt");
    // Waiting past the interval starts a new search, so "r" goes to the next name with "r",
    // Rechnung.pdf.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(tree, "r");
    EXPECT_EQ(window->FocusedFileName(), "Rechnung.pdf");

    QTest::keyClick(tree, Qt::Key_F2);
    // The name form is offered the name without its extension. typedName is empty, so the form is
    // cancelled.
    EXPECT_EQ(dialogs.names, QStringList{"Rechnung"}) << "F2 renames the focused file";
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls().value(0).toLocalFile(), q(docsRoot()) + "/Rechnung.pdf");
    dialogs.answer = false;
    QTest::keyClick(tree, Qt::Key_Delete);
    ASSERT_EQ(dialogs.questions.size(), 1) << "Delete in the list asks first";
    // Delete asks with the file's name. Answered no, the file stays.
    EXPECT_EQ(dialogs.questions[0], "Datei „Rechnung.pdf“<br><b>In den Papierkorb verschieben?");
    EXPECT_TRUE(fs::exists(docsRoot() / "Rechnung.pdf"));
    // Ctrl+X deletes too; this time the answer is yes.
    dialogs.answer = true;
    QTest::keyClick(tree, Qt::Key_X, Qt::ControlModifier);
    // Answered yes, the file is gone; the rows and the status line drop to three files.
    EXPECT_FALSE(fs::exists(docsRoot() / "Rechnung.pdf"));
    EXPECT_EQ(rows(*window), (QStringList{"Angebot.pdf", "Brief.txt", "brief2.txt"}));
    EXPECT_EQ(window->StatusLine().FileCount(), 3);
    EXPECT_EQ(labelText(*window, "HTMLabel3"), explorer::StatusLineHtml(3, false));
}

TEST_F(DocExplorerTest, AFolderWithTheLongestNameIsEnteredWhole) {
    std::string name;
    for (int i = 0; i < 127; ++i)
        name += "\xc3\xa4";  // 254 bytes of umlauts
    name += "x";           // the 255 bytes a Linux name may have
    file(docsRoot() / name / "inner.pdf");
    auto window = open(q(docsRoot()));
    EXPECT_EQ(window->FocusedFileName(), platform::toQString(name) + "/");
    window->OpenFocusedEntry();
    EXPECT_EQ(rows(*window), QStringList{"inner.pdf"});
}

TEST_F(DocExplorerTest, FilesDroppedOnTheListAreImportedUnderFreeNames) {
    file(docsRoot() / "a.pdf", "old");
    file(dir / "drop" / "a.pdf", "new");
    auto window = open(q(docsRoot()));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(dir / "drop" / "a.pdf"))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(static_cast<bool>(window->Tree()->OnDrop));
    window->Tree()->OnDrop(&drop);
    // The taken name gets "[1]" before its extension, and the imported file is focused.
    EXPECT_EQ(rows(*window), (QStringList{"a.pdf", "a[1].pdf"}));
    EXPECT_EQ(window->FocusedFileName(), "a[1].pdf");
    EXPECT_EQ(testsupport::readFile(docsRoot() / "a[1].pdf"), "new");
}

// The button, the list menu's entry and F10 each make the next free "Neuer Ordner" and focus it.
TEST_F(DocExplorerTest, NewFolderFromTheButtonTheMenuAndF10) {
    file(docsRoot() / "a.pdf", "A");
    auto window = open(q(docsRoot()));
    // The three ways run in this order, each making the next free number.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Neuer Ordner/", [&] { child<QPushButton>(*window, "FNEWFOLDER")->click(); }},
        {"Neuer Ordner[1]/", [&] { child<QAction>(*window, "MNU_NEWFOLDER")->trigger(); }},
        {"Neuer Ordner[2]/", [&] { QTest::keyClick(window->Tree(), Qt::Key_F10); }},
    };
    for (const auto &[name, make] : ways) {
        make();
        EXPECT_TRUE(fs::is_directory(docsRoot() / std::string(name))) << name;
        EXPECT_EQ(window->FocusedFileName(), name);
    }
}

// With Shift held a drop moves: the file leaves its folder and arrives under a free name.
TEST_F(DocExplorerTest, FilesDroppedWithShiftAreMovedUnderFreeNames) {
    file(docsRoot() / "a.pdf", "old");
    file(dir / "drop" / "a.pdf", "new");
    auto window = open(q(docsRoot()));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(dir / "drop" / "a.pdf"))});
    // MoveAction with Shift held moves the file; the copy above used CopyAction without modifiers.
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    window->Tree()->OnDrop(&drop);
    EXPECT_EQ(rows(*window), (QStringList{"a.pdf", "a[1].pdf"}));
    EXPECT_EQ(window->FocusedFileName(), "a[1].pdf");
    EXPECT_EQ(testsupport::readFile(docsRoot() / "a[1].pdf"), "new");
    EXPECT_FALSE(fs::exists(dir / "drop" / "a.pdf"));
}

namespace {

// A name that is not valid UTF-8 and a sibling named by the replacement character's own bytes:
// each row leads to its own file in the preview, the clipboard and the delete, and shows readably.
TEST_F(DocExplorerTest, NamesThatAreNotUtf8LeadToTheirOwnFiles) {
    const std::string raw = "bad\xff.txt", lookalike = "bad\xef\xbf\xbd.txt";
    file(docsRoot() / raw, "raw byte");
    file(docsRoot() / lookalike, "look-alike");
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(q(docsRoot() / "good.png"), "PNG"));
    // The picture is saved under a valid name and then renamed, so its final name is not valid
    // UTF-8 either.
    fs::rename(docsRoot() / "good.png", docsRoot() / "pic\xfe.png");
    auto window = open(q(docsRoot()));
    ASSERT_EQ(window->List().DataSet().RecordCount(), 3);

    // The two names would look alike once the raw byte shows as the replacement character, which
    // the label check below expects. Each row must still open its own file.
    focusRow(*window, platform::toQString(raw));
    EXPECT_EQ(platform::toStdString(window->FocusedPath()), (docsRoot() / raw).string());
    window->Pane()->TimerViewTimer();
    EXPECT_EQ(window->Pane()->TextViewer()->toPlainText().trimmed(), "raw byte");
    EXPECT_TRUE(labelText(*window, "HTMLabel2").contains(QString(QChar::ReplacementCharacter)));
    focusRow(*window, platform::toQString(lookalike));
    window->Pane()->TimerViewTimer();
    EXPECT_EQ(window->Pane()->TextViewer()->toPlainText().trimmed(), "look-alike");
    focusRow(*window, platform::toQString(std::string("pic\xfe.png")));
    window->Pane()->TimerViewTimer();
    EXPECT_EQ(window->Pane()->PageView()->Viewer()->Picture().size(), QSize(8, 6));

    focusRow(*window, platform::toQString(raw));
    window->Tree()->setFocus();
    QTest::keyClick(window->Tree(), Qt::Key_C, Qt::ControlModifier);
    const QList<QUrl> urls = QApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(urls.size(), 1);
    // The clipboard URL percent-encodes the raw byte, and LocalFileOf gives back the exact path.
    EXPECT_TRUE(urls[0].toEncoded().endsWith("/bad%FF.txt"));
    EXPECT_EQ(platform::toStdString(platform::LocalFileOf(urls[0])), (docsRoot() / raw).string());

    // Ctrl+X, answered yes by default, removes only the raw file; the look-alike keeps its bytes.
    QTest::keyClick(window->Tree(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(docsRoot() / raw));
    EXPECT_EQ(testsupport::readFile(docsRoot() / lookalike), "look-alike");
    EXPECT_EQ(window->List().DataSet().RecordCount(), 2);
}

}  // namespace
// In a list longer than the window the rename once ended the program: the list read other rows
// between the row's edit and post.
TEST_F(DocExplorerTest, RenamingInALongListRunsOnAndMovesTheRowToItsSortedPlace) {
    for (int i = 1; i <= 30; ++i)
        file(docsRoot() / QStringLiteral("doc%1.pdf").arg(i, 2, 10, QChar(u'0')).toStdString());
    auto window = open(q(docsRoot()));
    window->resize(1000, 700);
    QApplication::processEvents();
    focusRow(*window, "doc01.pdf");
    // Typing "zz" renames doc01.pdf to zz.pdf: the extension is kept.
    dialogs.typedName = "zz";
    QTest::keyClick(window->Tree(), Qt::Key_F2);
    EXPECT_TRUE(fs::exists(docsRoot() / "zz.pdf"));
    EXPECT_EQ(window->FocusedFileName(), "zz.pdf");
    const QStringList names = rows(*window);
    ASSERT_EQ(names.size(), 30);
    EXPECT_EQ(names.first(), "doc02.pdf");
    EXPECT_EQ(names.last(), "zz.pdf") << "the renamed row stands in its sorted place";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DocExplorerTest, ACommandThatThrowsIsShownAndTheWindowRunsOn) {
    file(docsRoot() / "a.pdf");
    QStringList shown;
    // The hook gets the message of an exception thrown inside a handler. It is reset before the
    // checks, so it never outlives `shown`.
    ui::SetHandlerExceptionHook([&](const QString &message) { shown << message; });
    auto s = seams();
    // Deleting throws. The question is answered yes by default, the message reaches the hook, and
    // the row stays.
    s.Commands.removeFile = [](const std::string &) -> int { throw std::runtime_error("Datenträger fehlt"); };
    auto window = std::make_unique<TDocExplorer>(hostArgs(q(docsRoot())), std::move(s));
    window->show();
    QApplication::processEvents();
    focusRow(*window, "a.pdf");
    QTest::keyClick(window->Tree(), Qt::Key_Delete);
    ui::ResetHandlerExceptionHook();
    EXPECT_EQ(shown, QStringList{"Datenträger fehlt"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rows(*window), QStringList{"a.pdf"});
}

// "Text erkennen" on the previewed file: the preview shows the file as the command left it (here
// with a page more) at once, not what it read before.
TEST_F(DocExplorerTest, AfterTextRecognitionThePreviewShowsTheFileAsItIsNow) {
    // Builds a PDF with `count` pages. Object 1 is the catalog, object 2 the page tree, filled
    // once its kids are known, and object 3+i each page. For 2 pages the kids are "3 0 R 4 0 R "
    // and /Count is 2.
    const auto pdfOfPages = [](int count) {
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        for (int i = 0; i < count; ++i) {
            kids += std::to_string(3 + i) + " 0 R ";
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
        return testsupport::pdfOfObjects(objects);
    };
    file(docsRoot() / "scan.pdf", pdfOfPages(1));
    testsupport::writeFile(dir / "recognised.pdf", pdfOfPages(2));
    // orvik-ocr played by a script that leaves the file with a page more.
    const fs::path script = dir / "ocr.sh";
    // The script copies the two-page file onto its third argument, the file it is given to change.
    testsupport::writeFile(script, "#!/bin/sh\ncat '" + (dir / "recognised.pdf").string() + "' > \"$3\"\n");
    fs::permissions(script, fs::perms::owner_all);
    auto s = seams();
    s.RecognitionProgram = q(script);
    const foundation::JobQueue pageRequests;
    auto window = std::make_unique<TDocExplorer>(hostArgs(q(docsRoot())), std::move(s));
    window->show();
    QApplication::processEvents();
    focusRow(*window, "scan.pdf");
    explorer::TPreviewPane &pane = *window->Pane();
    pane.TimerViewTimer();
    ASSERT_EQ(pane.LastPreviewedPath(), q(docsRoot() / "scan.pdf"));
    ASSERT_EQ(pane.Document().PageCount(), 1);
    // Only the command may make the preview read the file again.
    pane.Timer().stop();
    // Collects the texts of the message boxes shown while it lives.
    testsupport::MessageBoxAnswers answers;
    window->MenuCommands().Recognise();
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("Der Text wurde erkannt."))) << answers.Texts[0].toStdString();
    EXPECT_EQ(pane.Document().PageCount(), 2) << "the preview still shows the file as it was before";
}

// "Text erkennen" on a file the safe-write road refuses (here orvik-ocr's part is played by a
// script that refuses the file itself as signed): the reason with the offer of a copy; "Ja" asks
// for the copy's name ("NAME mit Text.pdf" offered), writes the text layer there and lists it, the
// file itself untouched; "Nein" or no name writes nothing.
TEST_F(DocExplorerTest, RecognitionRefusedInPlaceOffersSpeichernUnter) {
    file(docsRoot() / "scan.pdf", "signed bytes");
    const fs::path script = dir / "ocr.sh", calls = dir / "calls.txt";
    // The script logs its arguments. With --in-place first it refuses with exit code 4 and a
    // message naming "Speichern unter"; otherwise it writes "layered" to its fifth argument, the
    // -o target.
    testsupport::writeFile(script, "#!/bin/sh\necho \"$@\" >> '" + calls.string() +
                                       "'\n"
                                       "if [ \"$1\" = --in-place ]; then\n"
                                       "  echo \"orvik-ocr: $3: Die Datei ist signiert; sie wird nicht verändert. Bitte "
                                       "„Speichern unter“ wählen.\" >&2\n  exit 4\nfi\n"
                                       "echo layered > \"$5\"\n");
    fs::permissions(script, fs::perms::owner_all);
    const QString copy = q(docsRoot() / "scan mit Text.pdf");
    const struct {
        const char *name;
        bool yes;
        QString chosen;  // the save dialog's answer
        bool written;
    } cases[] = {
        {"no", false, copy, false},
        {"dialog cancelled", true, QString(), false},
        {"yes", true, copy, true},
    };
    // Each case builds a fresh window, since its seams capture that case's chosen name and offered
    // list.
    for (const auto &c : cases) {
        fs::remove(calls);
        dialogs.questions.clear();
        dialogs.answer = c.yes;
        QStringList offered;
        auto s = seams();
        s.RecognitionProgram = q(script);
        s.AskCopyName = [&](QWidget *, const QString &name) {
            offered << name;
            return c.chosen;
        };
        auto window = std::make_unique<TDocExplorer>(hostArgs(q(docsRoot())), std::move(s));
        window->show();
        QApplication::processEvents();
        focusRow(*window, "scan.pdf");
        testsupport::MessageBoxAnswers answers;
        window->MenuCommands().Recognise();
        ASSERT_EQ(dialogs.questions.size(), 1) << c.name;
        EXPECT_TRUE(dialogs.questions[0].contains(QStringLiteral("signiert"))) << dialogs.questions[0].toStdString();
        EXPECT_TRUE(dialogs.questions[0].contains(QStringLiteral("Speichern unter"))) << c.name;
        // The copy's name is asked for only after a yes.
        EXPECT_EQ(offered, c.yes ? QStringList{copy} : QStringList{}) << c.name;
        EXPECT_EQ(testsupport::readFile(docsRoot() / "scan.pdf"), "signed bytes") << c.name;
        EXPECT_EQ(fs::exists(docsRoot() / "scan mit Text.pdf"), c.written) << c.name;
        if (!c.written)
            continue;
        // After the refusal in place, the second call writes to the copy with --force and -o.
        EXPECT_EQ(testsupport::readFile(calls), "--in-place --progress " + (docsRoot() / "scan.pdf").string() +
                                                    "\n--progress --force " + (docsRoot() / "scan.pdf").string() +
                                                    " -o " + platform::toStdString(copy) + "\n");
        ASSERT_EQ(answers.Texts.size(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("Der Text wurde erkannt."))) << answers.Texts[0].toStdString();
        EXPECT_EQ(window->FocusedFileName(), QStringLiteral("scan mit Text.pdf"));
        EXPECT_TRUE(rows(*window).contains("scan mit Text.pdf")) << rows(*window).join(",").toStdString();
    }
}

// "Als PDF speichern" is offered for a bare XML e-invoice (told by its content) and writes the
// readable invoice beside it, numbered as pastes are when the name is taken; the new file is listed.
TEST_F(DocExplorerTest, SaveAsPdfOfABareXmlInvoiceWritesBesideItNeverOverAFile) {
    // The invoice XML and the XHTML note share an extension; only their content tells them apart.
    file(docsRoot() / "rechnung.xml", testsupport::readFile(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml"));
    file(docsRoot() / "notiz.xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    file(docsRoot() / "rechnung.pdf", "schon da");
    auto window = open(q(docsRoot()));
    auto *item = window->findChild<QAction *>("MNU_SAVEINVOICEPDF");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Als PDF speichern");
    // The menu item stays hidden for the plain XML and for the PDF.
    for (const char *other : {"notiz.xml", "rechnung.pdf"}) {
        focusRow(*window, other);
        window->Form().listMenu->OnPopup();
        EXPECT_FALSE(item->isVisible()) << other;
    }
    focusRow(*window, "rechnung.xml");
    window->Form().listMenu->OnPopup();
    EXPECT_TRUE(item->isVisible());
    // Read and written on a worker, never on the window's thread; listed when it is done.
    window->MenuCommands().SaveInvoicePdf();
    // Waits up to 60 s for the worker to finish and the new file to be listed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(*window).contains("rechnung[1].pdf"); }, 60000));
    // rechnung.pdf exists, so the invoice is written as rechnung[1].pdf and the existing file is
    // left alone.
    EXPECT_EQ(testsupport::readFile(docsRoot() / "rechnung.pdf"), "schon da");
    ASSERT_TRUE(fs::exists(docsRoot() / "rechnung[1].pdf"));
    EXPECT_TRUE(testsupport::readFile(docsRoot() / "rechnung[1].pdf").starts_with("%PDF-"));
    EXPECT_TRUE(rows(*window).contains("rechnung[1].pdf")) << rows(*window).join(",").toStdString();
}

// Names sort as a German reader expects: umlauts with their letter, case aside.
TEST_F(DocExplorerTest, NamesSortInGermanOrder) {
    for (const char *name : {"zebra.pdf", "\xc3\x84rger.pdf", "Angebot.pdf", "bach.pdf", "\xc3\xb6l.pdf", "Ofen.pdf"})
        file(docsRoot() / name);
    auto window = open(q(docsRoot()));
    // Ä sorts with A and ö with o, and case is ignored.
    EXPECT_EQ(rows(*window), (QStringList{"Angebot.pdf", "Ärger.pdf", "bach.pdf", "Ofen.pdf", "öl.pdf", "zebra.pdf"}));
}

// Dot files and folders (an office program's lock file, an editor's swap file, ".directory") are
// hidden as the desktop's file managers hide them: not listed and not counted.
TEST_F(DocExplorerTest, HiddenFilesAndFoldersAreNeitherListedNorCounted) {
    file(docsRoot() / "Brief.pdf");
    file(docsRoot() / ".~lock.Brief.pdf#");
    file(docsRoot() / ".directory");
    file(docsRoot() / ".Trash-0" / "files" / "alt.pdf");
    file(docsRoot() / "Archiv" / ".swp");
    auto window = open(q(docsRoot()));
    EXPECT_EQ(rows(*window), (QStringList{"Archiv/", "Brief.pdf"}));
    EXPECT_EQ(window->StatusLine().FileCount(), 1);
    EXPECT_EQ(labelText(*window, "HTMLabel3"), explorer::StatusLineHtml(1, false));
    std::atomic<bool> go{false};
    // CountFiles, which the total comes from, leaves hidden files and folders out as well: 1.
    EXPECT_EQ(explorer::TSummaryThreads::CountFiles({q(docsRoot())}, go), 1u) << "hidden files counted in the total";
}

// A long name is wrapped for the width its text is drawn in: no line runs past it.
TEST_F(DocExplorerTest, LongNamesWrapWithinTheDrawnWidth) {
    const QString names[] = {"debian__asymptote-doc__asymptote.pdf", "Rechnung_2025_Stadtwerke_Nordhausen_Abschlag.pdf",
                             "Kontoauszug Sparkasse Oberlausitz-Niederschlesien 2026.pdf"};
    for (const QString &name : names)
        file(docsRoot() / name.toStdString());
    auto window = open(q(docsRoot()));
    ui::TVirtualStringTree *tree = window->Tree();
    // The test takes 80% of the viewport's width as the width the name is drawn in.
    const int drawn = static_cast<int>(std::lround(0.8 * tree->viewport()->width()));
    ui::TCanvas canvas;
    canvas.Font = tree->font();
    for (int row = 0; row < 3; ++row) {
        const QString text = window->List().DataLink().CellText(row);
        ASSERT_FALSE(text.isEmpty());
        // Measured with a height far beyond any row, so only the width limit matters.
        const QSize size = ui::MeasureCellHtml(nullptr, nullptr, canvas, text, 10000, drawn);
        EXPECT_LE(size.width(), drawn) << text.toStdString();
    }
}

// A mail program offers an attachment as contents only: it is saved as a file of the folder.
TEST_F(DocExplorerTest, AnAttachmentDroppedAsContentsBecomesAFile) {
    fs::create_directories(docsRoot());
    auto window = open(q(docsRoot()));
    QMimeData mime;
    // The drop carries only data and text, no URL. The text "Rechnung" is not used as the name;
    // the file is named Anhang with the PDF type's extension.
    mime.setData("application/pdf", "%PDF-1.4 attachment");
    mime.setText("Rechnung");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    window->Tree()->OnDrop(&drop);
    EXPECT_EQ(rows(*window), QStringList{"Anhang.pdf"});
    EXPECT_EQ(testsupport::readFile(docsRoot() / "Anhang.pdf"), "%PDF-1.4 attachment");
}

// No scanner (SANE knows no backend): one message, false, no file, the window enabled again.
TEST_F(DocExplorerTest, ScanWithoutScannerWritesNothingAndReportsFalse) {
    file(docsRoot() / "a.pdf");
    fs::create_directories(dir / "sane");
    // An empty backend list leaves SANE without any scanner.
    testsupport::writeFile(dir / "sane" / "dll.conf", "");
    testsupport::ScopedEnv sane{"SANE_CONFIG_DIR", (dir / "sane").c_str()};
    auto window = open(platform::toQString(docsRoot().string()));
    int boxes = 0;
    // The zero-delay timer runs inside the message box's own event loop during ScanToPdf, where it
    // counts and closes the box.
    QTimer::singleShot(0, [&boxes] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ++boxes;
            box->close();
        }
    });
    const std::string target = (docsRoot() / "Scan.pdf").string();
    // ScanToPdf reports false, writes no file and leaves the window enabled.
    EXPECT_FALSE(window->ScanToPdf(target));
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(window->isEnabled());
}

namespace {

// The user at the scan command: types the name, takes the scanner offered, scans with the source
// dialog's settings and closes every message. What was shown is remembered, with whether the user
// could use it.
class ScanUser {
public:
    explicit ScanUser(QString name) : name_(std::move(name)) {
        // Every 20 ms the timer looks at the top-level dialogs; it also fires while a modal
        // dialog's loop is running.
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    QStringList shown;     // "name", "choice", "source" or the message's text
    QStringList disabled;  // the same for those that came up disabled

private:
    void Answer() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            // Each dialog is answered once. Closed dialogs turn null in the QPointer list, so they
            // never match again.
            if (dialog == nullptr || !dialog->isVisible() || answered_.contains(dialog))
                continue;
            QString what;
            if (auto *form = qobject_cast<ui::TFileNameEdit *>(dialog)) {
                what = "name";
                form->SetFileName(name_);
            } else if (auto *label = dialog->findChild<ui::TSBHTM *>("MessageLabel")) {
                what = label->GetHtmlText();
            } else if (dialog->windowTitle() == "Scanner wählen") {
                what = "choice";
            } else if (dialog->windowTitle() == "Scannen") {
                what = "source";
            } else {
                continue;  // the page's progress
            }
            answered_ << dialog;
            shown << what;
            if (!dialog->isEnabled())
                disabled << what;
            // Accepted on the next turn of the event loop, after the fields set above, not inside
            // the loop over widgets.
            QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
        }
    }
    QString name_;
    QTimer timer_;
    QList<QPointer<QDialog>> answered_;
};

// The run's private folders under the per-user temporary folder.
int ScratchFolders() {
    int count = 0;
    for (const auto &entry : fs::directory_iterator(platform::SystemTempFolder()))
        count += entry.path().filename().string().rfind("scan-", 0) == 0;
    return count;
}

}  // namespace

// F5 with SANE's test backend (its flatbed: one A4 page): the name Scan while Scan.pdf exists. A
// failed write leaves no file, shows one error, reports false and keeps the focus where it was;
// then the scan writes Scan[1].pdf and focuses it. The run's scratch folder goes either way.
TEST_F(DocExplorerTest, ScanCommandWritesTheNextFreeNameAndAFailedWriteLeavesNothing) {
    // Without scanimage the test returns without failing.
    if (!testsupport::requireTools({"scanimage"}))
        return;
    file(docsRoot() / "a.pdf");
    file(docsRoot() / "Scan.pdf");
    fs::create_directories(dir / "sane");
    testsupport::writeFile(dir / "sane" / "dll.conf", "test\n");
    // One test device with an A4 bed in millimetres, 210 × 297.
    testsupport::writeFile(dir / "sane" / "test.conf", "number_of_devices 1\ngeometry_max 300.0\nbr_x 210.0\nbr_y 297.0\n");
    testsupport::ScopedEnv sane{"SANE_CONFIG_DIR", (dir / "sane").c_str()};
    testsupport::keepSaneTestBackendMapped();
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").c_str()};
    auto window = open(platform::toQString(docsRoot().string()));
    const QString focused = window->FocusedFileName();
    const fs::path written = docsRoot() / "Scan[1].pdf";
    const QStringList asked{"name", "choice", "source"};
    {
        // While `fault` lives, writes to Scan[1].pdf fail with ENOSPC.
        platform::ScopedFileFault fault(platform::FailTimes(written, -1, {platform::FileOp::Write}, ENOSPC));
        ScanUser user("Scan");
        window->FSCANClick();
        // The name form, the scanner choice and the source dialog, then exactly one error message.
        ASSERT_EQ(user.shown.size(), 4) << user.shown.join(" | ").toStdString();
        EXPECT_EQ(user.shown.mid(0, 3), asked);
        EXPECT_TRUE(user.shown[3].contains("Fehler:")) << user.shown[3].toStdString();
        EXPECT_TRUE(user.disabled.isEmpty()) << user.disabled.join(" | ").toStdString();
        EXPECT_EQ(rows(*window), (QStringList{"a.pdf", "Scan.pdf"}));
        EXPECT_EQ(window->FocusedFileName(), focused);
        EXPECT_EQ(ScratchFolders(), 0);
        EXPECT_TRUE(window->isEnabled());
    }
    {
        platform::ScopedFileFault fault(platform::FailTimes(written, -1, {platform::FileOp::Write}, ENOSPC));
        ScanUser user("");
        EXPECT_FALSE(window->ScanToPdf(written.string()));
        // ScanToPdf is given the target, and three dialogs come up, one fewer than through the
        // button.
        EXPECT_EQ(user.shown.size(), 3) << user.shown.join(" | ").toStdString();
        EXPECT_FALSE(fs::exists(written));
    }
    ScanUser user("Scan");
    window->FSCANClick();
    // The last run shows no error message: only the three expected dialogs.
    EXPECT_EQ(user.shown, asked);
    EXPECT_TRUE(user.disabled.isEmpty()) << user.disabled.join(" | ").toStdString();
    EXPECT_EQ(rows(*window), (QStringList{"a.pdf", "Scan.pdf", "Scan[1].pdf"}));
    EXPECT_EQ(window->FocusedFileName(), "Scan[1].pdf");
    // The written file starts with a PDF 1.3 header.
    EXPECT_EQ(testsupport::readFile(written).substr(0, 8), "%PDF-1.3");
    EXPECT_EQ(ScratchFolders(), 0);
}
