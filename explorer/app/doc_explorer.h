#pragma once

#include "explorer/all_documents/orders_list.h"
#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/doc_explorer_seams.h"
#include "explorer/app/explorer_window.h"
#include "explorer/app/summary_thread.h"
#include "explorer/files/file_commands.h"
#include "explorer/list/folder_navigation.h"
#include "explorer/preview/preview_document.h"
#include "explorer/service/document_service_exchange.h"
#include "facts/document_facts.h"
#include "platform/qt/messages.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class TVirtualStringTree;
class TVTSDataLink;
class ToxMenuItem;
}  // namespace ui

namespace foundation {
class TVirtualDataSet;
}  // namespace foundation

namespace explorer {

class TListViews;
class TThumbnailSource;
class TInvoiceKinds;
class TPreviewPane;
class TFolderList;
class TExplorerStatusLine;
class TExplorerSearch;
class TExplorerFacts;
class TInboxFiling;
class TListPaneFit;
class TViewChoices;
class TPathsMenu;
class TWindowKeys;
class TListMenuCommands;

// Posted to the main window by the thread that loaded the hyphenation dictionary.
constexpr platform::UINT WM_HYPHENATIONLOADED = platform::WM_USER + 445;

// The explorer's main window: the documents and sub-folders of one current folder in a list on the
// left, a preview of the focused entry on the right, the file commands above and a status line
// below. The host's command line names the document folders; a paths menu switches between them.
// The children carry the names tests and the look-and-feel find them by ("FCOPY", "HLDIRS", ...).
// The window lays the form out, makes its parts and keeps the folder navigation, the list's
// filling and the commands of its bar; each part owns its own state: the bound list
// (folder_list.h), the status line (status_line.h), the search and its index
// (explorer_search.h), the documents' facts (explorer_facts.h), the inboxes and the filing panel
// (inbox_filing.h), the list pane's width (list_pane_fit.h), the views' kept choices
// (view_choices.h), the paths menu (paths_menu.h), the keys (window_keys.h) and the list menu's
// document commands (list_menu_commands.h).
class TDocExplorer : public QWidget, public TExplorerWindow {
    Q_OBJECT

public:
    // args: the program's command line (args[0] the program, then the host's parameters).
    explicit TDocExplorer(const QStringList &args, TDocExplorerSeams seams = {}, QWidget *parent = nullptr);
    ~TDocExplorer() override;

    QWidget &Widget() override { return *this; }

    // Fills the list with the current folder's sub-folders and files and focuses selectName (the
    // first row when empty or not found); the list's view takes the keyboard focus and the
    // window comes to the front.
    void ListFolder(const QString &selectName) override;
    // Ctrl+R: the current folder read again, the focused row kept.
    void RefreshFolder() override;
    // Enter or a double click: into a sub-folder, or opens a file.
    void OpenFocusedEntry() override;
    // A breadcrumb anchor: its level (0 = the root).
    void BreadcrumbAnchorClick(const QString &anchor);
    // A paths-menu item: a document folder by its tag, or a view (-1 all documents, -2 orders).
    void PathsMenuItemClick(ui::ToxMenuItem *item) override;
    // Pops the paths menu up under its button.
    void FNEWTASKFORClick() override;
    // Copies files (or fetches addresses) into the current folder and focuses the last one.
    void ImportFiles(const QStringList &files) override;
    // Moves files into the current folder (a drop with Shift) and focuses the last one.
    void MoveFiles(const QStringList &files) override;
    // Counts the files of all document folders in the background (more than one folder only).
    void StartSummary() override;
    void UpdateButtons() override;
    void UpdateStatusLine() override;
    // The dataset's record change (bulk fills excepted): preview and buttons follow.
    void DataRecordChanged() override;

    // The focused row's FILENAME, whether it is a folder row (an empty list counts as one), and
    // its full path.
    QString FocusedFileName() override;
    bool FocusedIsFolder() override;
    QString FocusedPath() override { return CurrentFolder() + FocusedFileName(); }
    QString CurrentFolder() const override { return nav_.Current(); }

    // The document root, its document folders and titles, and the folder shown.
    TFolderNavigation &Navigation() override { return nav_; }
    // The lines of the host's ".ORDERS" file.
    const QStringList &OrdersList() const { return orders_.Lines(); }

    // The window's parts.
    const TDocExplorerForm &Form() const override { return form_; }
    ui::TVirtualStringTree *Tree() const;
    TPreviewPane *Pane() const override { return form_.pane; }
    TFolderList &List() const override { return *list_; }
    TListViews &Views() const override { return *views_; }
    TFileCommands &Commands() override { return *commands_; }
    TExplorerStatusLine &StatusLine() const { return *statusLine_; }
    TExplorerSearch &Search() const override { return *search_; }
    TExplorerFacts &Facts() const override { return *facts_; }
    TInboxFiling &Filing() const override { return *filing_; }
    TListMenuCommands &MenuCommands() const override { return *menuCommands_; }
    platform::HWND Handle() const override { return handle_.handle(); }

    // The file commands of the bar, the keys and the list's menu.
    void FCOPYClick() override;
    void FPASTEClick() override;
    void FRENAMEClick() override;
    void FDIRClick() override;
    void FPRINTClick() override;
    void FOPENClick() override;
    void FSCANClick() override;
    void FNEWFOLDERClick() override;
    void UndoClick() override;
    void MNU_DELETEClick() override;

    // Scans paper pages into one new PDF file; true when a file was written, UsedPath then names it
    // (TargetPath, or its next free "[n]" name when TargetPath was taken meanwhile).
    bool ScanToPdf(const std::string &TargetPath, std::string *UsedPath = nullptr);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The components laid out, the parts made, and their events joined to the window's handlers.
    void FormCreate();
    void FormShow();
    void oxPopupMenuPathsPopup();
    void oxPopupMenu1Popup();
    void HTMLabel3AnchorClick(const QString &anchor);
    void WMAfterCreate();
    // ListFolder without taking the focus or raising the window: what another program changed in
    // the folder is read while the user may be typing in the search field.
    void ReadFolder(const QString &selectName);
    // The list's views and what they are joined to (doc_explorer_views.cpp).
    void SetUpViews();
    // The row from start on (wrapping) whose file name the typed text matches; -1 when none.
    int TreeIncrementalSearch(const QString &text, int start);

    QStringList args_;
    TDocExplorerSeams seams_;
    TThumbnailSource *thumbnails_ = nullptr;
    TInvoiceKinds *invoiceKinds_ = nullptr;
    platform::WindowHandle handle_{this};

    TDocExplorerForm form_;

    TFolderNavigation nav_;
    TOrdersList orders_;
    std::unique_ptr<TFolderList> list_;
    TListViews *views_ = nullptr;  // owned by the list
    std::unique_ptr<TFileCommands> commands_;
    TSummaryThreads summary_;
    bool shownOnce_ = false;
    std::unique_ptr<TExplorerStatusLine> statusLine_;
    std::unique_ptr<TExplorerSearch> search_;
    std::unique_ptr<TExplorerFacts> facts_;
    std::unique_ptr<TInboxFiling> filing_;
    std::unique_ptr<TListPaneFit> paneFit_;
    std::unique_ptr<TViewChoices> viewChoices_;
    std::unique_ptr<TPathsMenu> pathsMenu_;
    std::unique_ptr<TWindowKeys> keys_;
    // "Als PDF speichern" runs on its worker; last: it stops before the rest goes.
    std::unique_ptr<TListMenuCommands> menuCommands_;
};

}  // namespace explorer
