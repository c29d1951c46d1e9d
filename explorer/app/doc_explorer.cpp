#include "explorer/app/doc_explorer.h"

#include "explorer/app/status_line.h"
#include "explorer/base/hyphen_wrapper.h"
#include "explorer/base/instance_name.h"
#include "explorer/files/import_files.h"
#include "explorer/filing/filing_panel.h"
#include "explorer/invoice/invoice_kinds.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/list/list_views.h"
#include "explorer/list/vt_handler.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/recognition/recognition_settings_dialog.h"
#include "explorer/search/explorer_index.h"
#include "explorer/thumbnails/thumbnail_maker.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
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
#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>

#include <optional>
#include <utility>

#ifndef ORVIK_VERSION
#define ORVIK_VERSION "Unbekannt"
#endif

namespace explorer {

namespace {

// A burst of changes (a copy of many files) is read once, this long after its last change.
constexpr int kFolderChangeSettleMs = 300;
const char *const kNoFiles = "Keine Dateien hier!";
const char *const kPlacementName = "Orvik";
constexpr int kFileNameFieldSize = 1024;

}  // namespace

TDocExplorer::TDocExplorer(const QStringList &args, TDocExplorerSeams seams, QWidget *parent)
    : QWidget(parent), args_(args), seams_(std::move(seams)) {
    thumbnails_ = MakeThumbnailSource(this, seams_.Transport);
    invoiceKinds_ = MakeInvoiceKinds(this, seams_.Transport);
    BuildForm();
    FormCreate();
}

TDocExplorer::~TDocExplorer() {
    qApp->removeEventFilter(this);
    index_.reset();
    // The pane asks for the focused row until it goes: it goes while the dataset is still here.
    delete form_.pane;
    dataSource_.OnDataChange = nullptr;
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
    paneOptions.ContinuousPagesKey = kContinuousPagesSettingsKey;
    paneOptions.PageCountBudget = PageCountBudgetSetting();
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
    connect(form_.tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        SetListMenuOnRow(form_.tree->indexAt(point).isValid());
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
    form_.pane->OnFileSaved = [this](const QString &) { ShowNewStats(); };
    connect(form_.mnuDelete, &QAction::triggered, this, [this] { MNU_DELETEClick(); });
    connect(form_.mnuRecognise, &QAction::triggered, this, [this] { MNU_RECOGNISEClick(); });
    connect(form_.mnuRecognitionSettings, &QAction::triggered, this, [this] { ShowRecognitionSettings(this); });
    connect(form_.mnuSaveInvoicePdf, &QAction::triggered, this, [this] { MNU_SAVEINVOICEPDFClick(); });
    connect(form_.mnuNewFolder, &QAction::triggered, this, [this] { FNEWFOLDERClick(); });
    const std::pair<QPushButton *, void (TDocExplorer::*)()> buttons[] = {
        {form_.fcopy, &TDocExplorer::FCOPYClick},   {form_.fpaste, &TDocExplorer::FPASTEClick},
        {form_.frename, &TDocExplorer::FRENAMEClick}, {form_.fdir, &TDocExplorer::FDIRClick},
        {form_.fprint, &TDocExplorer::FPRINTClick}, {form_.fopen, &TDocExplorer::FOPENClick},
        {form_.fscan, &TDocExplorer::FSCANClick},   {form_.fnewfolder, &TDocExplorer::FNEWFOLDERClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, click = handler] { (this->*click)(); });
    connect(form_.fnewtaskfor, &QPushButton::clicked, this, [this] { FNEWTASKFORClick(); });
    form_.fnewtaskfor->installEventFilter(this);
    qApp->installEventFilter(this);
}

void TDocExplorer::FormCreate() {
    folderChanged_.setSingleShot(true);
    folderChanged_.setInterval(kFolderChangeSettleMs);
    connect(&folderWatch_, &QFileSystemWatcher::directoryChanged, &folderChanged_, qOverload<>(&QTimer::start));
    connect(&folderChanged_, &QTimer::timeout, this, [this] {
        // Only a change of the folder's names lists it again; a file renamed over (a save)
        // keeps its row with its new size and time.
        TFolderRows now;
        now.Read(nav_.Current());
        QStringList names = now.AllNames(), listed = rows_.AllNames();
        names.sort();
        listed.sort();
        if (listed != names)
            ReadFolder(FocusedFileName());
        else
            ShowNewStats();
    });
    if (seams_.HyphenateInBackground) {
        Hyphenation().LoadInBackground(
            [window = Handle()] { platform::PostMessage(window, WM_HYPHENATIONLOADED, 0, 0); });
    }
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

    dataSet_.FieldDefs().Add("ID", foundation::ftAutoInc);
    // Room for a whole Linux name in UTF-8 (255 bytes) and a folder's slash, and then some: a
    // shorter field would cut a name and lead to another file or folder.
    dataSet_.FieldDefs().Add("FILENAME", foundation::ftString, kFileNameFieldSize);
    dataSet_.Open();
    dataSource_.SetDataSet(&dataSet_);
    dataSource_.OnDataChange = [this](foundation::TDataSource &, foundation::TField *) { DataRecordChanged(); };

    link_ = std::make_unique<ui::TVTSDataLink>(&dataSource_, form_.tree);
    link_->SetImages(&ui::SystemImageList::Instance().Small());
    link_->SetTemplate(QString::fromLatin1(FileRowTemplate));
    link_->DragTemplate = QString::fromLatin1(FileDragTemplate);
    drawHandler_ = std::make_unique<TFileDrawHandler>([this] { return nav_.Current(); });
    formatters_ = RegisterFormatters(link_.get(), *drawHandler_);
    ui::TVTSDataLink::SetupTree(form_.tree);
    // The one column spans the list, so a selected row is marked across its whole width.
    form_.tree->header()->setStretchLastSection(true);
    form_.tree->setDragDropMode(QAbstractItemView::DragDrop);
    form_.tree->setDefaultDropAction(Qt::CopyAction);

    ui::SetupForm(this, 0);
    platform::PostMessage(Handle(), platform::WM_AFTERCREATE, 0, 0);
    ui::RestoreFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()),
                             QString::fromLatin1(kPlacementName), false);

    dragHandler_->FolderOfCurrentRow = [this] { return nav_.Current(); };
    dragHandler_->SetDataLink(link_.get());
    dragHandler_->OnFilesDropped = [this](const QStringList &files, bool move) {
        if (move)
            MoveFiles(files);
        else
            ImportFiles(files);
    };

    ShowHeaderColours(form_);
    SetUpViews();
    commands_ = std::make_unique<TFileCommands>(*this, seams_.Commands);
    SetUpSearch();
    SetUpFiling();

    if (args_.size() - 1 > 4) {
        StartSummary();
        form_.tree->OnIncrementalSearch = [this](const QString &text, int start) { return TreeIncrementalSearch(text, start); };
    } else {
        // The host always passes more; a start by hand without them ends at once.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

QString TDocExplorer::FocusedFileName() {
    if (dataSet_.IsEmpty())
        return {};
    return platform::toQString(dataSet_.FieldByName("FILENAME").AsString());
}

bool TDocExplorer::FocusedIsFolder() { return dataSet_.IsEmpty() || FocusedFileName().endsWith(u'/'); }

void TDocExplorer::RefreshFolder() { ListFolder(FocusedFileName()); }

void TDocExplorer::GoToParentFolder() {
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
    fileCount_ = 0;
    index_->ForgetReasons();
    if (const QStringList watched = folderWatch_.directories(); watched != QStringList{nav_.Current()}) {
        if (!watched.isEmpty())
            folderWatch_.removePaths(watched);
        folderWatch_.addPath(nav_.Current());
    }
    rows_.Read(nav_.Current());
    inboxRows_.clear();
    folderFacts_->Read(nav_.Current());
    nav_.Arrive();
    FillList(selectName);

    form_.hldirs->SetHTMLText(BreadcrumbText());
    form_.tree->viewport()->update();
}

void TDocExplorer::FillList(const QString &selectName) {
    fileCount_ = rows_.ShownFiles();
    unfilteredFileCount_ = rows_.VisibleFiles();
    {
        const foundation::TControlsDisabler controls(dataSet_);
        dataSet_.EmptyDataSet();
        foundation::TField &name = dataSet_.FieldByName("FILENAME");
        for (int i = 0; i < rows_.ShownCount(); ++i) {
            dataSet_.Append();
            name.SetAsString(platform::toStdString(rows_.Shown(i).Name));
            dataSet_.Post();
        }
        if (selectName.isEmpty() || !dataSet_.Locate("FILENAME", platform::toStdString(selectName), 0))
            dataSet_.First();
    }
    views_->Reset();
    DataRecordChanged();
    UpdateStatusLine();
    link_->Reload();
    link_->FocusNode(dataSet_.IsEmpty() ? -1 : dataSet_.RecNo() - 1);
}

void TDocExplorer::ShowNewStats() {
    if (rows_.ReadStatsAgain())
        FillList(FocusedFileName());
}

void TDocExplorer::BreadcrumbAnchorClick(const QString &anchor) {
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
        ui::Shell().ShellOpen(QStringLiteral("open"), nav_.Current() + name, true);
    }
}

void TDocExplorer::FormShow() {
    ListFolder(QString());
    setWindowTitle(windowTitle() + QStringLiteral(" Version: ") + QStringLiteral(ORVIK_VERSION));

    const QStringList offered =
        FilesToOffer(TakeHandOverLines(Param(args_, ArgDocumentRoot), QStringLiteral(".INTERN")), nav_.Current());
    if (!offered.isEmpty() && dialogs().AskQuestion(ImportQuestion(static_cast<int>(offered.size()))))
        ImportFiles(offered);
}

void TDocExplorer::StartSummary() {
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
    ShowFactsLine();
    if (filingPanel_)
        filingPanel_->ShowFor(FocusedIsFolder() ? QString() : FocusedPath());
    UpdateButtons();
    UpdateStatusLine();
}

void TDocExplorer::UpdateButtons() {
    const bool folder = FocusedIsFolder();
    form_.pane->UpdatePageButtons();
    if (folder)
        form_.pane->DisablePageControls();
    form_.fpaste->setEnabled(dataSet_.IsEmpty() || !FocusedFileName().endsWith(u'/'));
    for (QPushButton *button : {form_.fopen, form_.frename, form_.fcopy, form_.fprint})
        button->setEnabled(!folder);
}

void TDocExplorer::UpdateStatusLine() {
    TStatusLineFacts facts{fileCount_, form_.pane->Preview().TimeCount() > 0, index_->Status(), {},
                           rows_.Filter().isEmpty() ? -1 : unfilteredFileCount_};
    if (!FocusedIsFolder() && FocusedFileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        facts.FocusedPdfReason = index_->ReasonOf(FocusedPath());
    form_.htmLabel3->SetHTMLText(StatusLineText(facts));
}

void TDocExplorer::HTMLabel3AnchorClick(const QString &anchor) {
    if (anchor == QString::fromUtf8(kRecogniseAnchor)) {
        MNU_RECOGNISEClick();
        return;
    }
    form_.pane->Preview().ClearTimes();
    UpdateStatusLine();
}

void TDocExplorer::WMFileCount(std::int64_t count) {
    if (count <= 0)
        return;
    totalFileCount_ = count;
    if (dataSet_.IsEmpty()) {
        emptyListText_ = EmptyListTextWithTotal(count);
        form_.pane->SetEmptyText(emptyListText_);
    }
}

void TDocExplorer::WMAfterCreate() { ShowAllHeaderColours(form_); }

void TDocExplorer::WMHyphenationLoaded() {
    for (ui::TVTSDataLink *link : ui::DataTreeLinks())
        link->RemeasureRows(true);
}

bool TDocExplorer::event(QEvent *event) {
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
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

void TDocExplorer::closeEvent(QCloseEvent *event) {
    SaveViewSettings();
    ui::SaveFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()), QString::fromLatin1(kPlacementName));
    event->accept();
}

}  // namespace explorer
