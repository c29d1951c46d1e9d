#pragma once

#include "explorer/all_documents/orders_list.h"
#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/doc_explorer_keys.h"
#include "explorer/app/summary_thread.h"
#include "explorer/base/orvik_common.h"
#include "explorer/base/serial_worker.h"
#include "explorer/files/file_commands.h"
#include "explorer/list/doc_explorer_folders.h"
#include "explorer/list/folder_navigation.h"
#include "explorer/list/folder_rows.h"
#include "explorer/preview/preview_document.h"
#include "explorer/search/find_keys.h"
#include "explorer/service/document_service_exchange.h"
#include "facts/document_facts.h"
#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/qt/messages.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <string>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace ui {
class TVirtualStringTree;
class TVTSDataLink;
class ToxMenuItem;
class ToxPopupMenu;
struct TFormatFuncItem;
}  // namespace ui

namespace explorer {

class TCustomVTHandler;
class TFileListTree;
class TListViews;
class TThumbnailSource;
class TInvoiceKinds;
class TExplorerIndex;
class TFactColumns;
class TFolderFacts;
class TPreviewFactsLine;
class TFilingPanel;
class TPreviewPane;

// What tests replace: the commands' dialogs and programs, the render server and the page cache.
struct TDocExplorerSeams {
    TFileCommandServices Commands;
    TRenderTransport Transport;             // null: the render server
    std::filesystem::path PreviewCacheFolder;  // empty: "FilePreview" in the temporary folder
    // The hyphenation dictionary loads on a thread of its own and the lists are measured again
    // once it is there; off, the first cells that need it wait for it.
    bool HyphenateInBackground = true;
    // The full-text indexer (orvik-search) over the document folders; off in tests of other things.
    bool Indexing = false;
    // The indexer's program; empty: orvik-search beside Orvik, else on PATH.
    QString IndexProgram;
    // The index's database; empty: the default place.
    QString IndexFile;
    // "Text erkennen"'s program; empty: orvik-ocr beside Orvik, else on PATH.
    QString RecognitionProgram;
    // "Speichern unter" for a file "Text erkennen" may not change: the copy's name chosen from the
    // offered one, empty when cancelled; empty: the save dialog.
    std::function<QString(QWidget *window, const QString &offered)> AskCopyName;
    // "Vorlage…" of the filing panel: the template edited for a document's facts; nullopt when
    // cancelled. Null: the dialog asks.
    std::function<std::optional<QString>(const QString &nameTemplate, const facts::TDocumentFacts &facts,
                                         const QString &extension)>
        EditFilingTemplate;
    // "Angabe korrigieren…": the value typed for the column's caption, offered the value shown;
    // nullopt when cancelled. Null: a dialog asks.
    std::function<std::optional<QString>(const QString &caption, const QString &shown)> AskFactValue;
};

// Posted to the main window by the thread that loaded the hyphenation dictionary.
constexpr platform::UINT WM_HYPHENATIONLOADED = platform::WM_USER + 445;

// The explorer's main window: the documents and sub-folders of one current folder in a list on the
// left, a preview of the focused entry on the right, the file commands above and a status line
// below. The host's command line names the document folders; a paths menu switches between them.
// The children carry the names tests and the look-and-feel find them by ("FCOPY", "HLDIRS", ...).
class TDocExplorer : public QWidget, public TFileCommandHost {
    Q_OBJECT

public:
    // args: the program's command line (args[0] the program, then the host's parameters).
    explicit TDocExplorer(const QStringList &args, TDocExplorerSeams seams = {}, QWidget *parent = nullptr);
    ~TDocExplorer() override;

    // The documents' facts in the Details view (read from the index) and what works on them.
    TFolderFacts *FolderFacts() const { return folderFacts_; }
    TFactColumns *FactColumns() const { return factColumns_; }
    // The line under the preview with the focused file's facts.
    TPreviewFactsLine *FactsLine() const { return factsLine_; }
    // The filing panel beside the preview (doc_explorer_filing.cpp).
    TFilingPanel *FilingPanel() const { return filingPanel_; }
    // "Als Eingang markieren" / "Eingang aufheben" for the focused folder row, or for a folder.
    void ToggleInboxFolder();
    void ToggleInboxFolder(const QString &folder);
    // Where the list's menu (of the list or the icons) opens next: on a row, or on the empty area,
    // where it marks the listed folder itself.
    void SetListMenuOnRow(bool onRow) { listMenuOnRow_ = onRow; }
    // The breadcrumb's menu for point (in the breadcrumb): the folder of the part there.
    void FillBreadcrumbMenu(QMenu &menu, const QPoint &point);

    // Fills the list with the current folder's sub-folders and files and focuses selectName (the
    // first row when empty or not found); the list's view takes the keyboard focus and the
    // window comes to the front.
    void ListFolder(const QString &selectName) override;
    // Enter or a double click: into a sub-folder, or opens a file.
    void OpenFocusedEntry();
    // A breadcrumb anchor: its level (0 = the root).
    void BreadcrumbAnchorClick(const QString &anchor);
    // A paths-menu item: a document folder by its tag, or a view (-1 all documents, -2 orders).
    void PathsMenuItemClick(ui::ToxMenuItem *item);
    // Pops the paths menu up under its button.
    void FNEWTASKFORClick();
    // Copies files (or fetches addresses) into the current folder and focuses the last one.
    void ImportFiles(const QStringList &files);
    // Moves files into the current folder (a drop with Shift) and focuses the last one.
    void MoveFiles(const QStringList &files);
    // Counts the files of all document folders in the background (more than one folder only).
    void StartSummary() override;
    void UpdateButtons();
    void UpdateStatusLine();
    // The dataset's record change (bulk fills excepted): preview and buttons follow.
    void DataRecordChanged();

    // The focused row's FILENAME, whether it is a folder row (an empty list counts as one), and
    // its full path.
    QString FocusedFileName();
    bool FocusedIsFolder();
    QString FocusedPath() { return nav_.Current() + FocusedFileName(); }

    // The file commands' view of the window.
    QWidget *Window() override { return this; }
    platform::HWND PrintReplyWindow() override { return Handle(); }
    QString CurrentFolder() override { return nav_.Current(); }
    void FilesDeleted(int removedFiles) override;
    void RefreshList() override;

    const QString &RootFolder() const { return nav_.Root(); }
    std::int64_t FileCount() const { return fileCount_; }
    std::int64_t TotalFileCount() const { return totalFileCount_; }
    // The document folders and titles (empty for a single root; its last entry is the empty one
    // of the all-documents item).
    const QList<TDocumentFolder> &DocumentFolders() const { return nav_.DocumentFolders(); }
    // The lines of the host's ".ORDERS" file.
    const QStringList &OrdersList() const { return orders_.Lines(); }
    const QString &EmptyListText() const { return emptyListText_; }

    foundation::TVirtualDataSet &DataSet() override { return dataSet_; }
    ui::TVTSDataLink &DataLink() override { return *link_; }
    ui::TVirtualStringTree *Tree() const;
    TPreviewPane *Pane() const { return form_.pane; }
    TFileCommands &Commands() { return *commands_; }
    ui::ToxPopupMenu *PathsMenu() const { return form_.pathsMenu; }
    ui::ToxPopupMenu *ListMenu() const { return form_.listMenu; }
    platform::HWND Handle() const { return handle_.handle(); }

    // How the paths menu opens the two views (folders: the document folders with their titles;
    // orders: the order IDs and the order file-name list's path). Unset: the items are disabled.
    using ViewAllOpener = std::function<void(QWidget *owner, const QList<TDocumentFolder> &folders)>;
    using ViewOrdersOpener = std::function<void(QWidget *owner, const QStringList &orderIds, const QString &listPath)>;
    static void SetViewOpeners(ViewAllOpener viewAll, ViewOrdersOpener viewOrders);

    // The file commands of the bar, the keys and the list's menu.
    void FCOPYClick();
    void FPASTEClick();
    void FRENAMEClick();
    void FDIRClick();
    void FPRINTClick();
    void FOPENClick();
    void FSCANClick();
    void FNEWFOLDERClick();
    void UndoClick();
    void MNU_DELETEClick();
    // "Text erkennen" for the focused PDF file (orvik-ocr in its own process).
    void MNU_RECOGNISEClick();
    // "Speichern unter" after "Text erkennen" was refused on path: the text layer into a copy.
    void RecogniseIntoCopy(const QString &path, const QString &program);
    void MNU_SAVEINVOICEPDFClick();
    // A key's command (see doc_explorer_keys.h).
    void RunCommand(TExplorerCommand command);
    // Ctrl+R: the current folder read again, the focused row kept.
    void RefreshFolder();
    // Ctrl+I: the filter field above the list (Esc in it clears and closes it).
    void OpenFilter();
    // Ctrl+H: names beginning with a dot shown or left out again; the choice is kept.
    void ToggleHiddenFiles();
    // The list's rows as the file system has them, and the other views of them.
    const TFolderRows &Rows() const { return rows_; }
    TListViews &Views() const { return *views_; }
    // Where "Symbole" gets thumbnails (not owned; null: the pictures of the types only).
    void SetThumbnailSource(TThumbnailSource *source);
    // Escape outside the preview while its find bar is open: the bar closes, the focus stays.
    void CloseFindBar();
    // Backspace, Alt+Up: the parent folder, the folder left focused; nothing at the root.
    void GoToParentFolder();
    // A search hit: the list moves to the file's folder, focuses its row and the preview shows
    // the page (0: the first) with the query's words (as the search parsed them) marked by the
    // preview's find. False when the file lies outside the document folders.
    bool OpenSearchHit(const QString &path, int page, const TFindQuery &find = {});
    // The index's folders left out (made with "Ordner auslassen").
    void ToggleLeaveOutCurrentFolder();
    TFindKeys &FindKeys() { return findKeys_; }
    // The status line's words on the index ("Index: 1 234 von 5 000 Dateien"; empty when done).
    const QString &IndexStatus() const;

    // Scans paper pages into one new PDF file; true when a file was written, UsedPath then names it
    // (TargetPath, or its next free "[n]" name when TargetPath was taken meanwhile).
    bool ScanToPdf(const std::string &TargetPath, std::string *UsedPath = nullptr);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The components laid out, and their events joined to the window's handlers.
    void BuildForm();
    void FormCreate();
    void FormShow();
    // The paths menu (doc_explorer_paths_menu.cpp).
    void BuildPathsMenu();
    void oxPopupMenuPathsPopup();
    void oxPopupMenu1Popup();
    void HTMLabel3AnchorClick(const QString &anchor);
    void WMFileCount(std::int64_t count);
    void WMAfterCreate();
    // The dictionary is there: every bound list measures its rows again, now hyphenated.
    void WMHyphenationLoaded();
    // ListFolder without taking the focus or raising the window: what another program changed in
    // the folder is read while the user may be typing in the search field.
    void ReadFolder(const QString &selectName);
    // The dataset filled with the shown rows in their order, selectName focused (else the first).
    void FillList(const QString &selectName);
    // The rows' sizes and dates read again; the views show them when one changed (a file saved).
    void ShowNewStats();
    void SetUpViews();
    // The row from start on (wrapping) whose file name the typed text matches; -1 when none.
    int TreeIncrementalSearch(const QString &text, int start);
    TFileCommandDialogs &dialogs();
    // The search field, the find keys and the index (doc_explorer_search.cpp).
    void SetUpSearch();
    // The Details view's facts of the documents, their menu and their frame in the preview
    // (doc_explorer_facts.cpp).
    void SetUpFacts();
    // The facts line follows the focused file and the folder's facts.
    void ShowFactsLine();
    // The filing panel, its place in the list's menu and the inbox's mark (doc_explorer_filing.cpp).
    void SetUpFiling();
    // The breadcrumb of the current folder, marked when it is an inbox.
    QString BreadcrumbText();
    // The entry that marks folder as an inbox, or takes the mark away, added to menu.
    void AddInboxItem(QMenu &menu, const QString &folder);
    // The details' header and widths kept for the next start (doc_explorer_views.cpp).
    void SaveViewSettings();
    // The list pane as wide as the Details view's columns want, up to its share of the window;
    // the form's width in the other views. Once the user sets the width it stays.
    void FitListPane();

    QStringList args_;
    TDocExplorerSeams seams_;
    TThumbnailSource *thumbnails_ = nullptr;
    TInvoiceKinds *invoiceKinds_ = nullptr;
    TFolderFacts *folderFacts_ = nullptr;
    TFactColumns *factColumns_ = nullptr;
    TPreviewFactsLine *factsLine_ = nullptr;
    TFilingPanel *filingPanel_ = nullptr;
    QHash<QString, bool> inboxRows_;  // folder rows of the listed folder known to be inboxes or not
    bool listMenuOnRow_ = true;       // the list's menu opens on a row, not on the empty area
    QString inboxMenuFolder_;         // the folder the list's menu marks; empty: none
    platform::WindowHandle handle_{this};

    TDocExplorerForm form_;

    // Own fields.
    std::unique_ptr<TFileDrawHandler> drawHandler_;
    std::vector<ui::TFormatFuncItem *> formatters_;
    QString emptyListText_;
    TFolderNavigation nav_;
    // The shown folder is watched: files that other programs add, remove or rename show up. A
    // burst of changes (a copy of many files) is read once, a moment after the last one.
    QFileSystemWatcher folderWatch_;
    QTimer folderChanged_;
    std::int64_t fileCount_ = 0;
    // The files there are while a filter shows fileCount_ of them.
    std::int64_t unfilteredFileCount_ = 0;
    TFolderRows rows_;
    TListViews *views_ = nullptr;  // owned by the list
    foundation::TVirtualDataSet dataSet_;
    foundation::TDataSource dataSource_;
    std::unique_ptr<ui::TVTSDataLink> link_;
    TCustomVTHandler *dragHandler_ = nullptr;
    TFileToClipBrd clipboard_;
    std::int64_t totalFileCount_ = 0;
    TOrdersList orders_;
    std::unique_ptr<TFileCommands> commands_;
    TSummaryThreads summary_;
    bool shownOnce_ = false;
    int fittedListWidth_ = 0;       // the list pane's width FitListPane set last; 0: none yet
    int fittedTotal_ = 0;           // the splitter's panes' width then
    QTimer fitListPane_;            // FitListPane once the splitter's panes are laid out
    bool listWidthByUser_ = false;  // the user set the list pane's width (now or in a former run)
    TFindKeys findKeys_;
    std::unique_ptr<TExplorerIndex> index_;
    TSerialWorker invoicePdfWorker_;  // "Als PDF speichern"; last: it stops before the rest goes
};

}  // namespace explorer
