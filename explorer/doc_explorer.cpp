/*
 * The explorer's main window. It binds a dataset holding only the file names to the tree through a
 * data link, and keeps that dataset, the row model rows_, the list views and the preview pane in
 * step. Reading a folder runs ReadFolder, then rows_.Read, then FillList, which refills the
 * dataset, resets the views and refocuses the link; DataRecordChanged then updates the preview,
 * buttons and status line. An application-wide event filter turns keys into commands for
 * RunCommand, file commands run through TFileCommands guarded by a message box, and a background
 * indexer feeds the status line. BuildForm must run before FormCreate, and the destructor tears
 * parts down in a fixed order.
 */
#include "explorer/doc_explorer.h"
#include "explorer/text_recognition.h"
#include "ui/message_box.h"

#include "explorer/doc_explorer_keys.h"
#include "explorer/file_list_tree.h"
#include "explorer/helper_programs.h"
#include "explorer/hyphen_wrapper.h"
#include "explorer/import_files.h"
#include "explorer/instance_name.h"
#include "explorer/list_views.h"
#include "explorer/preview_pane.h"
#include "explorer/thumbnail_maker.h"
#include "explorer/status_line.h"
#include "explorer/vt_handler.h"
#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "platform/string_list.h"
#include "search/index/hit_output.h"
#include "search/index/index_location.h"
#include "search/index/sqlite_search_index.h"
#include "search/ui/search_box.h"
#include "ui/handler_guard.h"
#include "ui/html_label.h"
#include "ui/look_and_feel.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/shell_services.h"
#include "ui/size_grip.h"
#include "ui/system_image_list.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <utility>

#ifndef ORVIK_VERSION
// This text is appended to the window title in FormShow when the build defines no version.
#define ORVIK_VERSION "Unbekannt"
#endif

namespace explorer {

namespace {
// A burst of changes (a copy of many files) is read once, this long after its last change.
constexpr int kFolderChangeSettleMs = 300;
}  // namespace


namespace {

// The text the list shows while it has no rows; WMFileCount may later replace it with one that
// gives a total.
const char *const kNoFiles = "Keine Dateien hier!";
const char *const kPlacementName = "Orvik";
// The index's settings: off, and the folders left out (tab-separated: a path holds no tab here).
const char *const kIndexOffKey = "OrvikSearch.Off";
const char *const kIndexLeftOutKey = "OrvikSearch.LeftOut";
// The list's view, its sort (column * 2 + 1 when descending), the details' header and the dot names.
const char *const kViewKey = "Orvik.View";
const char *const kSortKey = "Orvik.Sort";
const char *const kDetailsHeaderKey = "Orvik.DetailsHeader";
const char *const kDetailsWidthsKey = "Orvik.DetailsWidths";
const char *const kShowHiddenKey = "Orvik.ShowHidden";
constexpr int kFileNameFieldSize = 1024;

// Converts names for TFileCommands, which takes std::string paths.
std::vector<std::string> toStd(const QStringList &list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString &item : list)
        out.push_back(platform::toStdString(item));
    return out;
}

}  // namespace

TDocExplorer::TDocExplorer(const QStringList &args, TDocExplorerSeams seams, QWidget *parent)
    : QWidget(parent), args_(args), seams_(std::move(seams)) {
    // The thumbnail source is made before the form so SetUpViews can hand it to the views later in
    // FormCreate.
    thumbnails_ = MakeThumbnailSource(this, seams_.Transport);
    BuildForm();
    FormCreate();
}

TDocExplorer::~TDocExplorer() {
    // The filter was installed on qApp, which outlives this window; removing it keeps key events
    // away from a half-destroyed window.
    qApp->removeEventFilter(this);
    // The indexer reports while it stops; by then the window's members it would write are gone.
    indexer_.disconnect(this);
    indexer_.Stop();
    // The pane asks for the focused row until it goes: it goes while the dataset is still here.
    delete form_.pane;
    // Cleared so that dataset changes during teardown do not reach DataRecordChanged, which uses
    // the deleted pane.
    dataSource_.OnDataChange = nullptr;
    // The formatters registered on the link in FormCreate capture drawHandler_, so they go before
    // the handler and the link.
    UnregisterFormatters(formatters_);
    // The drag handler lets go of the link before the link goes.
    delete dragHandler_;
    link_.reset();
}

ui::TVirtualStringTree *TDocExplorer::Tree() const { return form_.tree; }

void TDocExplorer::BuildForm() {
    TPreviewPaneOptions paneOptions;
    paneOptions.Transport = seams_.Transport;
    paneOptions.CacheFolder = seams_.PreviewCacheFolder;
    paneOptions.WholePageKey = kWholePageSettingsKey;
    paneOptions.PageCountBudget = PageCountBudgetSetting();
    // The flag is true when parameter 10 is a non-zero instance id. The lambda gives the pane the
    // focused row: the empty flag, the current folder and the file name.
    BuildDocExplorerForm(
        *this, form_, InstanceIdOf(args_) != 0,
        [this] {
            TPreviewRow row;
            row.listEmpty = dataSet_.IsEmpty();
            row.folder = nav_.Current();
            row.fileName = FocusedFileName();
            return row;
        },
        std::move(paneOptions));
    form_.listMenu->OnPopup = [this] { oxPopupMenu1Popup(); };
    form_.pathsMenu->OnPopup = [this] { oxPopupMenuPathsPopup(); };
    form_.tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list menu opens at the click position, converted from tree coordinates to global ones.
    connect(form_.tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const QPoint global = form_.tree->mapToGlobal(point);
        form_.listMenu->Popup(global.x(), global.y());
    });
    connect(form_.tree, &QAbstractItemView::doubleClicked, this, [this] { OpenFocusedEntry(); });
    form_.pane->OnOpen = [this] { FOPENClick(); };
    form_.pane->OnStatusText = [this](const QString &html) {
        form_.htmLabel2->SetHTMLText(html);
        form_.htmLabel2->repaint();
    };
    form_.pane->OnPageRequested = [this] { UpdateStatusLine(); };
    connect(form_.mnuDelete, &QAction::triggered, this, [this] { MNU_DELETEClick(); });
    connect(form_.mnuRecognise, &QAction::triggered, this, [this] { MNU_RECOGNISEClick(); });
    connect(form_.mnuNewFolder, &QAction::triggered, this, [this] { FNEWFOLDERClick(); });
    // Each button is connected to a lambda that calls its member handler through the member
    // pointer in this table.
    const std::pair<QPushButton *, void (TDocExplorer::*)()> buttons[] = {
        {form_.fcopy, &TDocExplorer::FCOPYClick},   {form_.fpaste, &TDocExplorer::FPASTEClick},
        {form_.frename, &TDocExplorer::FRENAMEClick}, {form_.fdir, &TDocExplorer::FDIRClick},
        {form_.fprint, &TDocExplorer::FPRINTClick}, {form_.fopen, &TDocExplorer::FOPENClick},
        {form_.fscan, &TDocExplorer::FSCANClick},   {form_.fnewfolder, &TDocExplorer::FNEWFOLDERClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, click = handler] { (this->*click)(); });
    connect(form_.fnewtaskfor, &QPushButton::clicked, this, [this] { FNEWTASKFORClick(); });
    // The button filter serves the hover-to-open in eventFilter, and the application filter sees
    // key presses of every widget.
    form_.fnewtaskfor->installEventFilter(this);
    qApp->installEventFilter(this);
}

void TDocExplorer::FormCreate() {
    folderChanged_.setSingleShot(true);
    folderChanged_.setInterval(kFolderChangeSettleMs);
    // Each directory change restarts the single-shot timer, so reading waits until the burst has
    // been quiet for the settle time.
    connect(&folderWatch_, &QFileSystemWatcher::directoryChanged, &folderChanged_, qOverload<>(&QTimer::start));
    connect(&folderChanged_, &QTimer::timeout, this, [this] {
        // Only a change of the folder's names lists it again.
        TFolderRows now;
        now.Read(nav_.Current());
        QStringList names = now.AllNames(), listed = rows_.AllNames();
        // Sorting both lists first means a difference in order alone does not trigger a re-read.
        // ReadFolder keeps the focused name.
        names.sort();
        listed.sort();
        if (listed != names)
            ReadFolder(FocusedFileName());
    });
    if (seams_.HyphenateInBackground) {
        // The callback runs on the loader thread, so it only posts a message to the window handle.
        // The re-measuring then happens in WMHyphenationLoaded on the GUI thread.
        Hyphenation().LoadInBackground(
            [window = Handle()] { platform::PostMessage(window, WM_HYPHENATIONLOADED, 0, 0); });
    }
    // The order list is read from the document-root parameter before navigation starts from the
    // same parameter.
    orders_.Load(Param(args_, ArgDocumentRoot));
    emptyListText_ = QString::fromLatin1(kNoFiles);

    AddBreadcrumb(form_);
    form_.hldirs->OnAnchorClick = [this](const QString &anchor) { BreadcrumbAnchorClick(anchor); };
    form_.htmLabel3->OnAnchorClick = [this](const QString &anchor) { HTMLabel3AnchorClick(anchor); };

    nav_.Start(Param(args_, ArgDocumentRoot));
    BuildPathsMenu();

    const QString caption = CleanCaption(Param(args_, ArgCaption));
    setWindowTitle(caption);
    QApplication::setApplicationName(caption);

    new ui::TSizeGripXP(form_.panel5);
    dragHandler_ = new TCustomVTHandler(this);

    // ID is an auto-increment field; only FILENAME is written in FillList.
    dataSet_.FieldDefs().Add("ID", foundation::ftAutoInc);
    // Room for a whole Linux name in UTF-8 (255 bytes) and a folder's slash, and then some: a
    // shorter field would cut a name and lead to another file or folder.
    dataSet_.FieldDefs().Add("FILENAME", foundation::ftString, kFileNameFieldSize);
    dataSet_.Open();
    dataSource_.SetDataSet(&dataSet_);
    // Every record move or field change of the dataset reaches DataRecordChanged, which filters
    // out moves the link makes itself.
    dataSource_.OnDataChange = [this](foundation::TDataSource &, foundation::TField *) { DataRecordChanged(); };

    link_ = std::make_unique<ui::TVTSDataLink>(&dataSource_, form_.tree);
    link_->SetImages(&ui::SystemImageList::Instance().Small());
    link_->SetTemplate(QString::fromLatin1(FileRowTemplate));
    link_->DragTemplate = QString::fromLatin1(FileDragTemplate);
    // The handler's folder callback gives the current folder, which formatters join with a row's
    // name to look up its icon.
    drawHandler_ = std::make_unique<TFileDrawHandler>([this] { return nav_.Current(); });
    formatters_ = RegisterFormatters(link_.get(), *drawHandler_);
    ui::TVTSDataLink::SetupTree(form_.tree);
    // The one column spans the list, so a selected row is marked across its whole width.
    form_.tree->header()->setStretchLastSection(true);
    form_.tree->setDragDropMode(QAbstractItemView::DragDrop);
    form_.tree->setDefaultDropAction(Qt::CopyAction);

    ui::SetupForm(this, 0);
    // Posted rather than called, so the header colours are applied once the event loop runs after
    // creation.
    platform::PostMessage(Handle(), platform::WM_AFTERCREATE, 0, 0);
    ui::RestoreFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()),
                             QString::fromLatin1(kPlacementName), false);

    dragHandler_->FolderOfCurrentRow = [this] { return nav_.Current(); };
    dragHandler_->SetDataLink(link_.get());
    // A move drop moves the files into the current folder; any other drop imports them.
    dragHandler_->OnFilesDropped = [this](const QStringList &files, bool move) {
        if (move)
            MoveFiles(files);
        else
            ImportFiles(files);
    };

    ShowHeaderColours(form_);
    SetUpViews();
    // commands_ is created after the views and the dataset are set up, because its commands work
    // on this window.
    commands_ = std::make_unique<TFileCommands>(*this, seams_.Commands);
    SetUpSearch();

    // The count excludes args_[0], the program, so more than four host parameters are needed to
    // run.
    if (args_.size() - 1 > 4) {
        StartSummary();
        form_.tree->OnIncrementalSearch = [this](const QString &text, int start) { return TreeIncrementalSearch(text, start); };
    } else {
        // The host always passes more; a start by hand without them ends at once.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TDocExplorer::SetUpViews() {
    // The views share rows_ and the tree and insert their widgets into the tree's parent layout,
    // which must be a QBoxLayout.
    views_ = new TListViews(rows_, *form_.tree, *static_cast<QBoxLayout *>(form_.tree->parentWidget()->layout()),
                            [this] { return nav_.Current(); });
    views_->SetThumbnailSource(thumbnails_);
    auto *bar = static_cast<QBoxLayout *>(form_.panel3->layout()->itemAt(0)->layout());
    // The view button goes just before the last item of the first row layout in panel3.
    bar->insertWidget(bar->count() - 1, views_->Button());
    views_->OnOpen = [this] { OpenFocusedEntry(); };
    // Row statistics are only gathered for the views other than List.
    views_->OnViewChanging = [this](TListView view) { rows_.SetStatsWanted(view != TListView::List); };
    views_->OnViewChosen = [](TListView view) { foundation::WriteUserModeInteger(kViewKey, static_cast<int>(view)); };
    // Measured again once the list has its width back (its rows' heights follow the width); a
    // resize alone would wait for a second one to measure them.
    views_->OnListShownAgain = [this] { QTimer::singleShot(0, this, [this] { link_->RemeasureRows(true); }); };
    views_->OnSort = [this](TSortOrder order) {
        // The key stores column * 2 + descending. For example, column 2 descending is stored as 5
        // and read back as 5 / 2 = 2 with 5 % 2 = 1.
        foundation::WriteUserModeInteger(kSortKey, static_cast<int>(order.Column) * 2 + (order.Descending ? 1 : 0));
        rows_.SetSort(order);
        FillList(FocusedFileName());
    };
    views_->OnFilter = [this](const QString &text) {
        rows_.SetFilter(text);
        FillList(FocusedFileName());
    };
    const int sort = foundation::ReadUserModeInteger(kSortKey, 0);
    // The stored column is clamped to the last column, Type, so an out-of-range value cannot
    // select a missing column.
    const TSortOrder order{static_cast<TSortColumn>(std::clamp(sort / 2, 0, static_cast<int>(TSortColumn::Type))), sort % 2 == 1};
    rows_.SetSort(order);
    views_->SetSortIndicator(order);
    rows_.SetShowHidden(foundation::ReadUserModeBool(kShowHiddenKey, false));
    views_->RestoreHeaderState(
        QByteArray::fromBase64(QByteArray::fromStdString(foundation::ReadUserModeString(kDetailsHeaderKey, ""))),
        QString::fromStdString(foundation::ReadUserModeString(kDetailsWidthsKey, "")));
    // The stored view is clamped to the three views 0 to 2.
    views_->SetView(static_cast<TListView>(std::clamp(foundation::ReadUserModeInteger(kViewKey, 0), 0, 2)));
}

void TDocExplorer::SetThumbnailSource(TThumbnailSource *source) { views_->SetThumbnailSource(source); }

void TDocExplorer::OpenFilter() { views_->OpenFilter(); }

void TDocExplorer::ToggleHiddenFiles() {
    rows_.SetShowHidden(!rows_.ShowHidden());
    foundation::WriteUserModeBool(kShowHiddenKey, rows_.ShowHidden());
    FillList(FocusedFileName());
}

QString TDocExplorer::FocusedFileName() {
    if (dataSet_.IsEmpty())
        return {};
    return platform::toQString(dataSet_.FieldByName("FILENAME").AsString());
}

// An empty list counts as a folder, so file-only actions stay disabled when there is nothing to
// act on; folder rows end in "/".
bool TDocExplorer::FocusedIsFolder() { return dataSet_.IsEmpty() || FocusedFileName().endsWith(u'/'); }

void TDocExplorer::RefreshFolder() { ListFolder(FocusedFileName()); }

void TDocExplorer::GoToParentFolder() {
    // The relative path's parts are counted, and GoUp receives that count less one as its anchor
    // text. The folder just left is then selected by its name with a trailing "/".
    const QStringList parts = nav_.Relative().split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    if (nav_.GoUp(QString::number(parts.size() - 1)))
        ListFolder(parts.last() + u'/');
}

void TDocExplorer::ListFolder(const QString &selectName) {
    ReadFolder(selectName);
    views_->Shown()->setFocus();
    if (isVisible())
        ForeGround(this);
}

void TDocExplorer::ReadFolder(const QString &selectName) {
    // Counts and cached index reasons belong to the previous folder and are cleared before the new
    // one is read.
    fileCount_ = 0;
    indexReasons_.Forget();
    // Only the current folder is watched; the watcher is changed only when it watches something
    // else.
    if (const QStringList watched = folderWatch_.directories(); watched != QStringList{nav_.Current()}) {
        if (!watched.isEmpty())
            folderWatch_.removePaths(watched);
        folderWatch_.addPath(nav_.Current());
    }
    rows_.Read(nav_.Current());
    nav_.Arrive();
    FillList(selectName);

    form_.hldirs->SetHTMLText(nav_.Breadcrumb());
    form_.tree->viewport()->update();
}

void TDocExplorer::FillList(const QString &selectName) {
    // ShownFiles counts rows after the filter and VisibleFiles before it; the status line uses
    // both while a filter is set.
    fileCount_ = rows_.ShownFiles();
    unfilteredFileCount_ = rows_.VisibleFiles();
    {
        // Change notices are held back while the dataset is refilled, so each Append and Post does
        // not reach DataRecordChanged. It is called once afterwards instead.
        const foundation::TControlsDisabler controls(dataSet_);
        dataSet_.EmptyDataSet();
        foundation::TField &name = dataSet_.FieldByName("FILENAME");
        for (int i = 0; i < rows_.ShownCount(); ++i) {
            dataSet_.Append();
            name.SetAsString(platform::toStdString(rows_.Shown(i).Name));
            dataSet_.Post();
        }
        // When the wanted name is not listed, or none is given, the first row is focused.
        if (selectName.isEmpty() || !dataSet_.Locate("FILENAME", platform::toStdString(selectName), 0))
            dataSet_.First();
    }
    views_->Reset();
    DataRecordChanged();
    UpdateStatusLine();
    link_->Reload();
    // RecNo is 1-based and the link's node index 0-based; -1 focuses nothing in an empty list.
    link_->FocusNode(dataSet_.IsEmpty() ? -1 : dataSet_.RecNo() - 1);
}

void TDocExplorer::BreadcrumbAnchorClick(const QString &anchor) {
    // GoUp returns the name to select in the folder it reaches, or nothing when the anchor leads
    // nowhere.
    if (const std::optional<QString> previous = nav_.GoUp(anchor))
        ListFolder(*previous);
}

void TDocExplorer::OpenFocusedEntry() {
    if (dataSet_.IsEmpty())
        return;
    const QString name = FocusedFileName();
    if (name.endsWith(u'/')) {
        nav_.Enter(name);
        ListFolder(QString());
    } else {
        // A file is handed to the shell's "open" verb with its full path.
        ui::Shell().ShellOpen(QStringLiteral("open"), nav_.Current() + name, true);
    }
}

void TDocExplorer::oxPopupMenu1Popup() {
    form_.mnuDelete->setEnabled(!FocusedIsFolder());
    // Recognition is offered only for a focused file ending in ".pdf", in any case.
    form_.mnuRecognise->setVisible(!FocusedIsFolder() &&
                                   FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive));
}

void TDocExplorer::MNU_RECOGNISEClick() {
    if (FocusedIsFolder() || !FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return;
    const QString name = FocusedFileName();
    const TRecognitionOutcome outcome =
        RecogniseText(this, FocusedPath(),
                      FindHelperProgram(THelperProgram::TextRecognition, seams_.RecognitionProgram));
    const QString message = RecognitionMessage(outcome);
    if (!message.isEmpty())
        ui::ShowMessageBox(message);
    // Only exit codes 0 and 3 lead to a relisting, which keeps the same file focused.
    if (outcome.ExitCode == 0 || outcome.ExitCode == 3) {
        ListFolder(name);
        // The preview shows the file with its text now, without waiting for its timer.
        form_.pane->ReloadIfChanged();
    }
}

void TDocExplorer::FormShow() {
    // Called once from the first show event: the root is listed, and the version is added to the
    // caption set in FormCreate.
    ListFolder(QString());
    setWindowTitle(windowTitle() + QStringLiteral(" Version: ") + QStringLiteral(ORVIK_VERSION));

    const QStringList offered =
        FilesToOffer(TakeHandOverLines(Param(args_, ArgDocumentRoot), QStringLiteral(".INTERN")), nav_.Current());
    if (!offered.isEmpty() && dialogs().AskQuestion(ImportQuestion(static_cast<int>(offered.size()))))
        ImportFiles(offered);
}

TFileCommandDialogs &TDocExplorer::dialogs() {
    // The dialogs seam wins; without one the standard dialogs of the file commands are used.
    return seams_.Commands.dialogs != nullptr ? *seams_.Commands.dialogs : StandardFileCommandDialogs();
}

void TDocExplorer::ImportFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    // Guarded turns a failure into a message box, so a failed import leaves the window running.
    ui::Guarded([&] { commands_->Import(toStd(files)); });
}

void TDocExplorer::MoveFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    ui::Guarded([&] { commands_->Move(toStd(files)); });
}

void TDocExplorer::StartSummary() {
    // A summary is started only when there is more than one document folder.
    if (nav_.DocumentFolders().size() <= 1)
        return;
    QStringList folders;
    for (const TDocumentFolder &folder : nav_.DocumentFolders())
        folders << folder.Path;
    summary_.Start(Handle(), folders);
}

void TDocExplorer::DataRecordChanged() {
    // A busy link moved the dataset itself (a drag, a hint, a cell read) and put it back.
    if (dataSet_.ControlsDisabled() || (link_ && link_->LockState != 0))
        return;
    form_.pane->DataRecordChanged();
    UpdateButtons();
    UpdateStatusLine();
}

void TDocExplorer::UpdateButtons() {
    const bool folder = FocusedIsFolder();
    form_.pane->UpdatePageButtons();
    if (folder)
        form_.pane->DisablePageControls();
    // Paste stays enabled on an empty list, whereas the file-only buttons stay disabled there
    // because FocusedIsFolder is true.
    form_.fpaste->setEnabled(dataSet_.IsEmpty() || !FocusedFileName().endsWith(u'/'));
    for (QPushButton *button : {form_.fopen, form_.frename, form_.fcopy, form_.fprint})
        button->setEnabled(!folder);
}

void TDocExplorer::UpdateStatusLine() {
    // The last fact is -1 without a filter; with one it is the count before filtering, for an "x
    // of y" text.
    TStatusLineFacts facts{fileCount_, form_.pane->Preview().TimeCount() > 0, indexStatus_, {},
                           rows_.Filter().isEmpty() ? -1 : unfilteredFileCount_};
    if (!FocusedIsFolder() && FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        facts.FocusedPdfReason = indexReasons_.ReasonOf(FocusedPath());
    form_.htmLabel3->SetHTMLText(StatusLineText(facts));
}

void TDocExplorer::SetUpSearch() {
    search::TSearchBox &box = *form_.search;
    // Without an index file seam, the search box and reasons keep whatever defaults they have.
    if (!seams_.IndexFile.isEmpty()) {
        box.SetIndexFile(platform::toStdString(seams_.IndexFile));
        indexReasons_.SetIndexFile(platform::toStdString(seams_.IndexFile));
    }
    box.OnOpenHit = [this](const QString &path, int page) { OpenSearchHit(path, page, form_.search->Field()->text()); };
    box.OnUsed = [this] { findKeys_.Used(TFindKeys::TWhich::Search); };
    box.OnClosed = [this] { views_->Shown()->setFocus(); };
    findKeys_.Search.open = [this] { form_.search->Open(); };
    findKeys_.Search.next = [this](bool backwards) { return form_.search->FindNext(backwards); };
    // The preview's find bar serves a document with pages; elsewhere Ctrl+F searches all documents.
    findKeys_.Preview.open = [this] {
        if (form_.pane->PageCount() > 0)
            form_.pane->OpenFindBar();
        else
            form_.search->Open();
    };
    findKeys_.Preview.next = [this](bool backwards) { return form_.pane->FindNext(backwards); };
    connect(form_.pane, &TPreviewPane::findUsed, this, [this] { findKeys_.Used(TFindKeys::TWhich::Preview); });

    QMenu *menu = box.SettingsMenu();
    QAction *off = menu->addAction(QStringLiteral("Indexierung aus"));
    off->setCheckable(true);
    off->setChecked(foundation::ReadUserModeBool(kIndexOffKey, false));
    connect(off, &QAction::toggled, this, [this](bool on) { SetIndexingOff(on); });
    connect(menu->addAction(QStringLiteral("Aktuellen Ordner auslassen oder wieder aufnehmen")), &QAction::triggered, this,
            [this] { ToggleLeaveOutCurrentFolder(); });
    connect(menu->addAction(QStringLiteral("Index löschen")), &QAction::triggered, this, [this] { DeleteIndex(); });

    connect(&indexer_, &search::TIndexProcess::progress, this, [this](qint64 done, qint64 total) {
        // Once done reaches total, the cached reasons are dropped so they are read again from the
        // finished index, and the progress text clears.
        if (done >= total)
            indexReasons_.Forget();
        indexStatus_ = done < total ? QStringLiteral("Index: %1 von %2 Dateien")
                                          .arg(QString::fromStdString(search::GroupedNumber(static_cast<std::size_t>(done))),
                                               QString::fromStdString(search::GroupedNumber(static_cast<std::size_t>(total))))
                                    : QString();
        UpdateStatusLine();
    });
    connect(&indexer_, &search::TIndexProcess::message, this, [this](const QString &text) {
        indexStatus_ = text;
        UpdateStatusLine();
    });
    if (seams_.Indexing)
        StartIndexer();
}

QStringList TDocExplorer::IndexedFolders() const {
    // Only document folders with a path are indexed; with none, the navigation root is indexed
    // instead.
    QStringList out;
    for (const TDocumentFolder &folder : nav_.DocumentFolders())
        if (!folder.Path.isEmpty())
            out << folder.Path;
    if (out.isEmpty())
        out << nav_.Root();
    return out;
}

QStringList TDocExplorer::LeftOutFolders() const {
    // Empty parts are skipped, so an empty setting gives an empty list.
    return platform::toQString(foundation::ReadUserModeString(kIndexLeftOutKey, ""))
        .split(u'\t', Qt::SkipEmptyParts);
}

void TDocExplorer::StartIndexer() {
    // Stopped first, so each settings change restarts the indexer from the current settings.
    indexer_.Stop();
    if (!seams_.Indexing || foundation::ReadUserModeBool(kIndexOffKey, false)) {
        indexStatus_.clear();
        UpdateStatusLine();
        return;
    }
    const QString program = FindHelperProgram(THelperProgram::Indexer, seams_.IndexProgram);
    if (program.isEmpty()) {
        indexStatus_ =
            QStringLiteral("Index aus: ") + MissingProgramMessage(THelperProgram::Indexer, seams_.IndexProgram);
        UpdateStatusLine();
        return;
    }
    indexer_.Start(program, IndexedFolders(), LeftOutFolders(), seams_.IndexFile);
}

void TDocExplorer::SetIndexingOff(bool off) {
    foundation::WriteUserModeBool(kIndexOffKey, off);
    StartIndexer();
}

void TDocExplorer::ToggleLeaveOutCurrentFolder() {
    // The canonical path makes an entry match however the folder was reached; it is empty for a
    // folder that no longer exists.
    QString folder = QFileInfo(nav_.Current()).canonicalFilePath();
    if (folder.isEmpty())
        return;
    QStringList leftOut = LeftOutFolders();
    // removeAll returns the number removed; zero means the folder was not left out yet, so it is
    // added.
    if (!leftOut.removeAll(folder))
        leftOut << folder;
    foundation::WriteUserModeString(kIndexLeftOutKey, platform::toStdString(leftOut.join(u'\t')));
    StartIndexer();
}

void TDocExplorer::DeleteIndex() {
    indexer_.Stop();
    form_.search->Close();
    // Without a seam the default index file is deleted; the indexer is then started again to
    // rebuild it.
    search::TSQLiteSearchIndex::Delete(seams_.IndexFile.isEmpty() ? search::DefaultIndexFile()
                                                                  : std::filesystem::path(platform::toStdString(seams_.IndexFile)));
    StartIndexer();
}

bool TDocExplorer::OpenSearchHit(const QString &path, int page, const QString &query) {
    const QFileInfo file(path);
    // GoTo returns nothing for a path it cannot reach. A value of 0 or more names the root, whose
    // paths-menu caption becomes the root label.
    const std::optional<int> root = nav_.GoTo(file.path() + u'/');
    if (!root)
        return false;
    if (*root >= 0) {
        for (QAction *action : form_.pathsMenu->actions())
            if (auto *item = dynamic_cast<ui::ToxMenuItem *>(action); item && item->Tag() == *root)
                form_.hlroot->SetHTMLText(item->Caption());
    }
    ListFolder(file.fileName());
    // The preview follows at once, not after the list's pause, and shows the hit's page.
    form_.pane->TimerViewTimer();
    // When the preview shows a file other than the hit's, the page and the marking are skipped,
    // but the hit still counts as opened.
    if (form_.pane->LastPreviewedPath() != FocusedPath())
        return true;
    if (page > 0 && page != form_.pane->CurrentPage())
        form_.pane->ShowPage(page);
    form_.pane->MarkFind(query);
    return true;
}

void TDocExplorer::HTMLabel3AnchorClick(const QString &anchor) {
    // The recognise anchor runs text recognition; any other anchor clears the preview's timings.
    if (anchor == QString::fromUtf8(kRecogniseAnchor)) {
        MNU_RECOGNISEClick();
        return;
    }
    form_.pane->Preview().ClearTimes();
    UpdateStatusLine();
}

void TDocExplorer::FilesDeleted(int removedFiles) {
    // Both counts drop by the number removed, so the status line stays right without reading the
    // folder again.
    fileCount_ -= removedFiles;
    unfilteredFileCount_ -= removedFiles;
    // The rows the other views show follow the dataset row for row.
    ui::TSelectionList listed;
    link_->GetAllRecords(listed, QStringLiteral("FILENAME"));
    // Rows of rows_ whose names the link no longer lists are removed from it.
    QSet<QString> names;
    for (int i = 0; i < listed.Count(); ++i)
        names.insert(listed.GetItem(i).Text);
    QStringList gone;
    for (int i = 0; i < rows_.ShownCount(); ++i)
        if (!names.contains(rows_.Shown(i).Name))
            gone << rows_.Shown(i).Name;
    rows_.Remove(gone);
    views_->Reset();
    UpdateStatusLine();
    StartSummary();
    UpdateButtons();
}

void TDocExplorer::RefreshList() {
    form_.tree->viewport()->update();
    views_->Shown()->setFocus();
}

void TDocExplorer::WMFileCount(std::int64_t count) {
    // Counts of zero or less are ignored; the empty-list text changes only while the list is
    // empty, when that text shows.
    if (count <= 0)
        return;
    totalFileCount_ = count;
    if (dataSet_.IsEmpty()) {
        emptyListText_ = EmptyListTextWithTotal(count);
        form_.pane->SetEmptyText(emptyListText_);
    }
}

void TDocExplorer::WMAfterCreate() { ShowAllHeaderColours(form_); }

// Every data tree link is re-measured, not only this window's, since hyphenation now splits names
// at other places.
void TDocExplorer::WMHyphenationLoaded() {
    for (ui::TVTSDataLink *link : ui::DataTreeLinks())
        link->RemeasureRows(true);
}

bool TDocExplorer::event(QEvent *event) {
    // Posted messages arrive as MessageEvent and are all consumed here, including ones no branch
    // handles.
    if (event->type() == platform::MessageEvent::eventType()) {
        auto *message = static_cast<platform::MessageEvent *>(event);
        if (message->message() == platform::WM_FILECOUNT)
            WMFileCount(static_cast<std::int64_t>(message->wParam()));
        else if (message->message() == platform::WM_AFTERCREATE)
            WMAfterCreate();
        else if (message->message() == WM_HYPHENATIONLOADED)
            WMHyphenationLoaded();
        return true;
    }
    return QWidget::event(event);
}

void TDocExplorer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // FormShow runs on the first show only; later shows after a hide do not list the root again.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

void TDocExplorer::closeEvent(QCloseEvent *event) {
    // The details header, kept widths and window placement are saved before the close is accepted.
    foundation::WriteUserModeString(kDetailsHeaderKey, views_->HeaderState().toBase64().toStdString());
    foundation::WriteUserModeString(kDetailsWidthsKey, views_->KeptWidths().toStdString());
    ui::SaveFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()), QString::fromLatin1(kPlacementName));
    event->accept();
}

bool TDocExplorer::eventFilter(QObject *watched, QEvent *event) {
    // Returning false lets the Enter event go on to the button as well.
    if (watched == form_.fnewtaskfor && event->type() == QEvent::Enter) {
        // Pointing at the button opens the menu (its hint would hide behind it).
        FNEWTASKFORClick();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only key presses in this window's widgets are handled; other windows keep theirs.
    if (widget == nullptr || widget->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Escape in the filter field clears and closes it (elsewhere see DocExplorerFormCommand); Down
    // and Return go on to the shown rows, the filter kept.
    if (widget == views_->FilterField() && key->key() == Qt::Key_Escape) {
        views_->CloseFilter();
        return true;
    }
    if (widget == views_->FilterField() &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        views_->Shown()->setFocus();
        return true;
    }
    // Ctrl+F, F3 and Shift+F3: the find of the focused part, or the one used last.
    if (findKeys_.Key(key->key(), key->modifiers(), form_.pview->isAncestorOf(widget)))
        return true;
    // A text box (the preview's page box and find bar) and the search take their own keys: Escape,
    // Ctrl+C, Ctrl+V.
    if (qobject_cast<QLineEdit *>(widget) != nullptr || form_.search->isAncestorOf(widget))
        return false;
    // The preview takes its own keys first while it has the focus (its selection, its find bar).
    if (form_.pane->isAncestorOf(widget) && form_.pane->TakeKey(key->key(), key->modifiers()))
        return true;
    // Form-wide commands come first; list commands apply only while the tree, its viewport or a
    // view has the focus.
    std::optional<TExplorerCommand> command =
        DocExplorerFormCommand(key->key(), key->modifiers(), {form_.search->IsOpen(), form_.pane->FindBarOpen()});
    if (!command && (widget == form_.tree || widget == form_.tree->viewport() || views_->IsView(widget)))
        command = DocExplorerListCommand(key->key());
    if (!command)
        return false;
    RunCommand(*command);
    return true;
}

void TDocExplorer::RunCommand(TExplorerCommand command) {
    using Action = void (*)(TDocExplorer &);
    // A table of captureless lambdas maps each command to its action; each entry with the given
    // command is run.
    static constexpr std::pair<TExplorerCommand, Action> kActions[] = {
        {TExplorerCommand::Close, [](TDocExplorer &w) { w.close(); }},
        {TExplorerCommand::ParentFolder, [](TDocExplorer &w) { w.GoToParentFolder(); }},
        {TExplorerCommand::OpenEntry, [](TDocExplorer &w) { w.OpenFocusedEntry(); }},
        {TExplorerCommand::Rename, [](TDocExplorer &w) { w.FRENAMEClick(); }},
        {TExplorerCommand::PathsMenu, [](TDocExplorer &w) { w.FNEWTASKFORClick(); }},
        {TExplorerCommand::Copy, [](TDocExplorer &w) { w.FCOPYClick(); }},
        {TExplorerCommand::Paste, [](TDocExplorer &w) { w.FPASTEClick(); }},
        {TExplorerCommand::Delete, [](TDocExplorer &w) { w.MNU_DELETEClick(); }},
        {TExplorerCommand::Scan, [](TDocExplorer &w) { w.FSCANClick(); }},
        {TExplorerCommand::ShowFolder, [](TDocExplorer &w) { w.FDIRClick(); }},
        {TExplorerCommand::Print, [](TDocExplorer &w) { w.FPRINTClick(); }},
        {TExplorerCommand::Open, [](TDocExplorer &w) { w.FOPENClick(); }},
        {TExplorerCommand::Refresh, [](TDocExplorer &w) { w.RefreshFolder(); }},
        {TExplorerCommand::Filter, [](TDocExplorer &w) { w.OpenFilter(); }},
        {TExplorerCommand::HiddenFiles, [](TDocExplorer &w) { w.ToggleHiddenFiles(); }},
        {TExplorerCommand::NewFolder, [](TDocExplorer &w) { w.FNEWFOLDERClick(); }},
        {TExplorerCommand::Undo, [](TDocExplorer &w) { w.UndoClick(); }},
        {TExplorerCommand::SearchField, [](TDocExplorer &w) { w.form_.search->BackToField(); }},
        {TExplorerCommand::CloseFindBar, [](TDocExplorer &w) { w.CloseFindBar(); }},
    };
    for (const auto &[id, action] : kActions)
        if (id == command)
            action(*this);
}

void TDocExplorer::CloseFindBar() {
    // The pane's own Escape closes its bar and focuses the page; the focus stays where it was.
    QPointer<QWidget> focused = focusWidget();
    form_.pane->TakeKey(Qt::Key_Escape, Qt::NoModifier);
    if (focused)
        focused->setFocus();
}

int TDocExplorer::TreeIncrementalSearch(const QString &text, int start) {
    // The search runs over the link's rows from row start, and the matching row's index is
    // returned to the tree.
    return IncrementalSearchRow(*link_, text, start);
}

// A command that fails shows why in the message box; the window runs on.
void TDocExplorer::FCOPYClick() { ui::Guarded([this] { commands_->Copy(); }); }
void TDocExplorer::FPASTEClick() { ui::Guarded([this] { commands_->Paste(); }); }
void TDocExplorer::FRENAMEClick() { ui::Guarded([this] { commands_->Rename(); }); }
void TDocExplorer::FDIRClick() { ui::Guarded([this] { commands_->ShowFolder(); }); }
void TDocExplorer::FPRINTClick() { ui::Guarded([this] { commands_->Print(); }); }
void TDocExplorer::FOPENClick() { ui::Guarded([this] { commands_->Open(); }); }
void TDocExplorer::UndoClick() { ui::Guarded([this] { commands_->Undo(); }); }
void TDocExplorer::FNEWFOLDERClick() { ui::Guarded([this] { commands_->NewFolder(); }); }
void TDocExplorer::MNU_DELETEClick() { ui::Guarded([this] { commands_->Delete(); }); }

}  // namespace explorer
