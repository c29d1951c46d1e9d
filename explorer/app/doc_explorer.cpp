/*
 * Runs the explorer's main window: the constructor builds the form, wires menus, buttons and pane
 * callbacks, and ends in FormCreate, which makes the helper objects in the order they need one
 * another. nav_ holds the current folder; ReadFolder reads the list, filing rows and folder facts
 * for it, and each record move goes through DataRecordChanged to the pane, facts, filing panel,
 * buttons and status line. Posted messages arrive in event(): the total file count, the
 * after-create step and the loaded hyphenation dictionary. The first show lists the start folder
 * and offers handed-over files for import; closing saves pane fit, view choices and placement.
 */
#include "explorer/app/doc_explorer.h"

#include "explorer/app/explorer_facts.h"
#include "explorer/app/explorer_search.h"
#include "explorer/app/folder_list.h"
#include "explorer/app/inbox_filing.h"
#include "explorer/app/list_menu_commands.h"
#include "explorer/app/list_pane_fit.h"
#include "explorer/app/paths_menu.h"
#include "explorer/app/status_line.h"
#include "explorer/app/view_choices.h"
#include "explorer/app/window_keys.h"
#include "explorer/base/hyphen_wrapper.h"
#include "explorer/base/orvik_common.h"
#include "explorer/base/instance_name.h"
#include "explorer/files/import_files.h"
#include "explorer/filing/filing_panel.h"
#include "explorer/invoice/invoice_kinds.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/recognition/recognition_settings_dialog.h"
#include "explorer/search/explorer_index.h"
#include "explorer/thumbnails/thumbnail_maker.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "ui/html_label.h"
#include "ui/image_list.h"
#include "ui/look_and_feel.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/shell_services.h"
#include "ui/size_grip.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

#include <optional>
#include <utility>

#ifndef ORVIK_VERSION
// The version text appended to the title in FormShow when the build defines none.
#define ORVIK_VERSION "Unbekannt"
#endif

namespace explorer {

namespace {

// Placement name restored in FormCreate and saved in closeEvent.
const char *const kPlacementName = "Orvik";

// The dictionary is there: every bound list measures its rows again, now hyphenated.
void RemeasureHyphenatedRows() {
    // Every bound data link measures its rows again, not only this window's list.
    for (ui::TVTSDataLink *link : ui::DataTreeLinks())
        link->RemeasureRows(true);
}

}  // namespace

TDocExplorer::TDocExplorer(const QStringList &args, TDocExplorerSeams seams, QWidget *parent)
    : QWidget(parent), args_(args), seams_(std::move(seams)) {
    // Thumbnail source and invoice kinds are made before the form is built.
    thumbnails_ = MakeThumbnailSource(this, seams_.Transport);
    invoiceKinds_ = MakeInvoiceKinds(this, seams_.Transport);
    TPreviewPaneOptions paneOptions;
    paneOptions.Transport = seams_.Transport;
    paneOptions.CacheFolder = seams_.PreviewCacheFolder;
    paneOptions.WholePageKey = kWholePageSettingsKey;
    paneOptions.ContinuousPagesKey = kContinuousPagesSettingsKey;
    paneOptions.PageCountBudget = PageCountBudgetSetting();
    BuildDocExplorerForm(
        *this, form_, InstanceIdOf(args_) != 0,
        [this] {
            // The pane's current row: the folder from navigation and the focused entry's name.
            TPreviewRow row;
            row.listEmpty = list_->DataSet().IsEmpty();
            row.folder = nav_.Current();
            row.fileName = FocusedFileName();
            return row;
        },
        std::move(paneOptions));
    form_.listMenu->OnPopup = [this] { oxPopupMenu1Popup(); };
    form_.pathsMenu->OnPopup = [this] { oxPopupMenuPathsPopup(); };
    form_.tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form_.tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        // The filing part learns whether the click hit a row before the menu pops up at the screen
        // position.
        filing_->SetListMenuOnRow(form_.tree->indexAt(point).isValid());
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
    form_.pane->OnFileSaved = [this](const QString &) { list_->ShowNewStats(); };
    connect(form_.mnuDelete, &QAction::triggered, this, [this] { MNU_DELETEClick(); });
    connect(form_.mnuRecognise, &QAction::triggered, this, [this] { menuCommands_->Recognise(); });
    connect(form_.mnuRecognitionSettings, &QAction::triggered, this, [this] { ShowRecognitionSettings(this); });
    connect(form_.mnuSaveInvoicePdf, &QAction::triggered, this, [this] { menuCommands_->SaveInvoicePdf(); });
    connect(form_.mnuNewFolder, &QAction::triggered, this, [this] { FNEWFOLDERClick(); });
    const std::pair<QPushButton *, void (TDocExplorer::*)()> buttons[] = {
        {form_.fcopy, &TDocExplorer::FCOPYClick},   {form_.fpaste, &TDocExplorer::FPASTEClick},
        {form_.frename, &TDocExplorer::FRENAMEClick}, {form_.fdir, &TDocExplorer::FDIRClick},
        {form_.fprint, &TDocExplorer::FPRINTClick}, {form_.fopen, &TDocExplorer::FOPENClick},
        {form_.fscan, &TDocExplorer::FSCANClick},   {form_.fnewfolder, &TDocExplorer::FNEWFOLDERClick},
    };
    // Each button calls its member handler through a pointer to member; the new-task button is
    // wired separately.
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, click = handler] { (this->*click)(); });
    connect(form_.fnewtaskfor, &QPushButton::clicked, this, [this] { FNEWTASKFORClick(); });
    // Runs from the constructor, after every connection is made.
    FormCreate();
}

TDocExplorer::~TDocExplorer() {
    // The window keys hold search's find keys, so they go before search; the pane goes while the
    // list is still there, then the list.
    keys_.reset();
    search_.reset();
    // The pane asks for the focused row until it goes: it goes while the list is still here.
    delete form_.pane;
    list_.reset();
}

ui::TVirtualStringTree *TDocExplorer::Tree() const { return form_.tree; }

void TDocExplorer::FormCreate() {
    if (seams_.HyphenateInBackground) {
        // The handle is captured instead of this; when loading ends, WM_HYPHENATIONLOADED arrives
        // in event(), which remeasures the rows.
        Hyphenation().LoadInBackground(
            [window = Handle()] { platform::PostMessage(window, WM_HYPHENATIONLOADED, 0, 0); });
    }
    // Orders are loaded from the document root before the paths menu is made with them.
    orders_.Load(Param(args_, ArgDocumentRoot));
    statusLine_ = std::make_unique<TExplorerStatusLine>(*this);

    AddBreadcrumb(form_);
    form_.hldirs->OnAnchorClick = [this](const QString &anchor) { BreadcrumbAnchorClick(anchor); };
    form_.htmLabel3->OnAnchorClick = [this](const QString &anchor) { HTMLabel3AnchorClick(anchor); };

    nav_.Start(Param(args_, ArgDocumentRoot));
    pathsMenu_ = std::make_unique<TPathsMenu>(*this, orders_);

    const QString caption = CleanCaption(Param(args_, ArgCaption));
    setWindowTitle(caption);
    QApplication::setApplicationName(caption);

    new ui::TSizeGripXP(form_.panel5);
    // The list comes after the status line, which its OnListed and OnRemoved callbacks feed.
    list_ = std::make_unique<TFolderList>(*this, *form_.tree);
    list_->OnNamesChanged = [this] { ReadFolder(FocusedFileName()); };
    list_->OnListed = [this](std::int64_t shown, std::int64_t unfiltered) { statusLine_->Listed(shown, unfiltered); };
    list_->OnRemoved = [this](int removed) { statusLine_->Removed(removed); };

    ui::SetupForm(this, 0);
    // Handled in event() once the event loop runs, after the form is set up.
    platform::PostMessage(Handle(), platform::WM_AFTERCREATE, 0, 0);
    ui::RestoreFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()),
                             QString::fromLatin1(kPlacementName), false);

    ShowHeaderColours(form_);
    SetUpViews();
    // Commands need the list, and the window keys need search and the view choices made by
    // SetUpViews.
    commands_ = std::make_unique<TFileCommands>(*list_, seams_.Commands);
    filing_ = std::make_unique<TInboxFiling>(*this, seams_);
    search_ = std::make_unique<TExplorerSearch>(*this, *pathsMenu_, seams_);
    if (seams_.Indexing)
        search_->Index().Start();
    keys_ = std::make_unique<TWindowKeys>(*this, search_->FindKeys(), *viewChoices_);
    menuCommands_ = std::make_unique<TListMenuCommands>(*this, seams_);

    // More than four entries after the first, that is six or more; only then does the summary
    // start and type-to-find get wired.
    if (args_.size() - 1 > 4) {
        StartSummary();
        form_.tree->OnIncrementalSearch = [this](const QString &text, int start) { return TreeIncrementalSearch(text, start); };
    } else {
        // The host always passes more; a start by hand without them ends at once.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

QString TDocExplorer::FocusedFileName() { return list_->FocusedFileName(); }

// An empty list counts as a folder; an entry name ending in "/" is a folder.
bool TDocExplorer::FocusedIsFolder() { return list_->DataSet().IsEmpty() || FocusedFileName().endsWith(u'/'); }

void TDocExplorer::RefreshFolder() { ListFolder(FocusedFileName()); }

void TDocExplorer::ListFolder(const QString &selectName) {
    ReadFolder(selectName);
    // The currently shown view takes the focus after reading, and the window comes to the front
    // only when visible.
    views_->Shown()->setFocus();
    if (isVisible())
        ForeGround(this);
}

void TDocExplorer::ReadFolder(const QString &selectName) {
    // Status reset and index reasons forgotten, then the list, filing rows and facts read for the
    // current folder, arrival noted, and only then the list filled with selectName focused.
    statusLine_->Listed(0, 0);
    search_->Index().ForgetReasons();
    list_->Read(nav_.Current());
    filing_->ForgetRows();
    facts_->Folder().Read(nav_.Current());
    nav_.Arrive();
    list_->Fill(selectName);

    form_.hldirs->SetHTMLText(filing_->BreadcrumbText());
    form_.tree->viewport()->update();
}

void TDocExplorer::BreadcrumbAnchorClick(const QString &anchor) {
    // Nothing is listed when GoUp returns no folder to select.
    if (const std::optional<QString> previous = nav_.GoUp(anchor))
        ListFolder(*previous);
}

void TDocExplorer::OpenFocusedEntry() {
    if (list_->DataSet().IsEmpty())
        return;
    const QString name = FocusedFileName();
    // A folder is entered and listed with nothing selected; a file is opened by the shell from the
    // current folder.
    if (name.endsWith(u'/')) {
        nav_.Enter(name);
        ListFolder(QString());
    } else {
        ui::Shell().ShellOpen(QStringLiteral("open"), nav_.Current() + name, true);
    }
}

void TDocExplorer::PathsMenuItemClick(ui::ToxMenuItem *item) { pathsMenu_->ItemClick(item); }
void TDocExplorer::FNEWTASKFORClick() { pathsMenu_->Drop(); }
void TDocExplorer::oxPopupMenuPathsPopup() { pathsMenu_->Prepare(statusLine_->TotalFileCount()); }
void TDocExplorer::oxPopupMenu1Popup() { menuCommands_->Prepare(); }

void TDocExplorer::FormShow() {
    ListFolder(QString());
    setWindowTitle(windowTitle() + QStringLiteral(" Version: ") + QStringLiteral(ORVIK_VERSION));

    // Handed-over lines from the document root with the ".INTERN" name; the question, with their
    // count, is asked only when there is something to offer.
    const QStringList offered =
        FilesToOffer(TakeHandOverLines(Param(args_, ArgDocumentRoot), QStringLiteral(".INTERN")), nav_.Current());
    if (!offered.isEmpty() && commands_->Dialogs().AskQuestion(ImportQuestion(static_cast<int>(offered.size()))))
        ImportFiles(offered);
}

void TDocExplorer::StartSummary() {
    // A summary is started only for more than one document folder.
    if (nav_.DocumentFolders().size() <= 1)
        return;
    QStringList folders;
    for (const TDocumentFolder &folder : nav_.DocumentFolders())
        folders << folder.Path;
    summary_.Start(Handle(), folders);
}

void TDocExplorer::DataRecordChanged() {
    // A busy link moved the dataset itself (a drag, a hint, a cell read) and put it back.
    if (list_->DataSet().ControlsDisabled() || list_->DataLink().LockState != 0)
        return;
    form_.pane->DataRecordChanged();
    // The list is filled before the window's parts are all there.
    if (facts_)
        facts_->Show();
    if (filing_)
        filing_->Panel()->ShowFor(FocusedIsFolder() ? QString() : FocusedPath());
    UpdateButtons();
    UpdateStatusLine();
}

void TDocExplorer::UpdateButtons() {
    const bool folder = FocusedIsFolder();
    form_.pane->UpdatePageButtons();
    // The pane sets its page buttons first; a folder then turns the whole page bar off.
    if (folder)
        form_.pane->PageBar()->Disable();
    // Paste is disabled only on a focused folder; open, rename, copy and print are disabled on a
    // folder and on an empty list.
    form_.fpaste->setEnabled(list_->DataSet().IsEmpty() || !FocusedFileName().endsWith(u'/'));
    for (QPushButton *button : {form_.fopen, form_.frename, form_.fcopy, form_.fprint})
        button->setEnabled(!folder);
}

void TDocExplorer::UpdateStatusLine() { statusLine_->Show(); }

void TDocExplorer::HTMLabel3AnchorClick(const QString &anchor) { statusLine_->AnchorClick(anchor); }

void TDocExplorer::WMAfterCreate() { ShowAllHeaderColours(form_); }

bool TDocExplorer::event(QEvent *event) {
    if (event->type() == platform::MessageEvent::eventType()) {
        auto *message = static_cast<platform::MessageEvent *>(event);
        if (message->message() == platform::WM_FILECOUNT)
            statusLine_->TotalCounted(static_cast<std::int64_t>(message->wParam()));
        else if (message->message() == platform::WM_AFTERCREATE)
            WMAfterCreate();
        else if (message->message() == WM_HYPHENATIONLOADED)
            RemeasureHyphenatedRows();
        // Every posted message event is taken here, also one of an unknown kind; for WM_FILECOUNT
        // the total arrives in wParam.
        return true;
    }
    return QWidget::event(event);
}

void TDocExplorer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // FormShow runs only on the first show.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

void TDocExplorer::closeEvent(QCloseEvent *event) {
    // Pane fit, view choices and placement are saved, and the close is always accepted.
    paneFit_->Save();
    viewChoices_->Save();
    ui::SaveFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()), QString::fromLatin1(kPlacementName));
    event->accept();
}

}  // namespace explorer
