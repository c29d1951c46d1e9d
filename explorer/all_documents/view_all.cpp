/*
 * Builds and runs a modal dialog that lists every regular file below a set of document folders in
 * one dataset-backed tree, with a preview pane beside it and copy, print and open commands. The
 * constructor defines and opens the in-memory dataset before the tree is bound to it through a
 * data link, so each move of the current record (AfterScroll) reaches the preview through
 * DataRecordChanged. The list is filled once, on the first show, through the BeginFill, AppendRow,
 * EndFill sequence that derived views reuse with their own rows. Key presses from both the dialog
 * and the tree go through formKey, and the destructor frees the pane, drag handler, formatters and
 * link in a fixed order while the dataset still exists.
 */
#include "explorer/all_documents/view_all.h"

#include "explorer/base/orvik_common.h"
#include "explorer/list/doc_explorer_folders.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/list/vt_handler.h"
#include "foundation/dataset/field.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "ui/blend_wait.h"
#include "ui/html_label.h"
#include "ui/look_and_feel.h"
#include "ui/shell_services.h"
#include "ui/size_grip.h"
#include "ui/splitter_x.h"
#include "ui/system_image_list.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace explorer {

namespace {

// Row markup handed to the link's SetTemplate; the bracketed FILENAME part is filled for each row.
constexpr const char *kRowTemplate = "<FONT  size=\"2\" FONT><b>[FILENAME=FileDrawAllDocs]</b></b>";
// Markup the link uses for the rows while they are dragged (DragTemplate).
constexpr const char *kDragTemplate = "<FONT color=\"#0B0B0B\"</b>[FILENAME=FileDrawAllDocs2]   </b><br></FONT>";
// Name under which the window placement is restored in the constructor and saved in done.
constexpr const char *kPlacementName = "Orvik3";
// Room for any Linux path: a row's name and folder are never cut.
constexpr int kPathFieldSize = 4096;

// Reads a field of the dataset's current record; used both on the view's own dataset and on the
// records ForEachSelected hands over.
QString fieldText(foundation::TDataSet &ds, const char *name) { return platform::toQString(ds.FieldByName(name).AsString()); }

// After a drag out of the list the view comes back to the front.
class TViewAllVTHandler final : public TCustomVTHandler {
public:
    // The same widget goes to the base class and is kept so that EndDrag can bring it to the
    // front.
    explicit TViewAllVTHandler(QWidget *view) : TCustomVTHandler(view), view_(view) {}

protected:
    void EndDrag() override { ForeGround(view_); }

private:
    QWidget *view_;
};

}  // namespace

// The page-count budget is read from its setting on each call, that is, each time a
// TViewAllOptions is default-constructed.
TPreviewPaneOptions TViewAllOptions::DefaultPaneOptions()
{
    TPreviewPaneOptions options;
    options.KeepCache = true;
    options.SpinnerColor = platform::RGB(255, 204, 0);
    options.EmptyText = QStringLiteral("Leer!");
    options.WholePageKey = kWholePageSettingsKey;
    options.ContinuousPagesKey = kContinuousPagesSettingsKey;
    options.PageCountBudget = PageCountBudgetSetting();
    return options;
}

// Header, command bar, splitter with list and pane, and status line are stacked in one vertical
// layout, and the saved placement is restored; no rows are listed until showEvent.
TViewAll::TViewAll(TDocumentFolders folders, TViewAllOptions options, QWidget *parent)
    : QDialog(parent), folders_(std::move(folders)), options_(std::move(options))
{
    setWindowTitle(QStringLiteral("Explorer"));
    resize(900, 640);

    // Dataset before the list: the link binds to an open dataset.
    dataSet_.FieldDefs().Add("ID", foundation::ftAutoInc);
    // Each text field holds up to kPathFieldSize characters.
    dataSet_.FieldDefs().Add("FILENAME", foundation::ftString, kPathFieldSize);
    dataSet_.FieldDefs().Add("CurrentDir", foundation::ftString, kPathFieldSize);
    dataSet_.FieldDefs().Add("Location", foundation::ftString, kPathFieldSize);
    dataSet_.Open();
    // AfterScroll is set only after Open, and DataRecordChanged itself ignores moves while
    // controls are off, the link is busy or the pane does not exist yet.
    dataSet_.AfterScroll = [this](foundation::TDataSet &) { DataRecordChanged(); };
    dataSource_.SetDataSet(&dataSet_);

    // Header: black with the amber title.
    auto *header = header_ = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, Qt::black);
    header->setPalette(headerPalette);
    auto *title = new ui::TSBHTM(header);
    title->SetColor(platform::clBlack);
    title->SetFontColor(platform::RGB(255, 204, 0));
    QFont titleFont = title->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->SetHTMLText(options_.Title);
    title->setMinimumHeight(34);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    headerLayout->addWidget(title, 1);

    // Commands.
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    fCopy_ = new QPushButton(QStringLiteral("Kopieren"), bar);
    fPrint_ = new QPushButton(QStringLiteral("Drucken"), bar);
    fPrint_->setToolTip(QStringLiteral("F7"));
    fOpen_ = new QPushButton(QStringLiteral("Öffnen"), bar);
    fOpen_->setToolTip(QStringLiteral("F8"));
    // No button takes the focus or acts as the default button, so keys stay with the list and the
    // pane and reach formKey.
    for (QPushButton *b : {fCopy_, fPrint_, fOpen_}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        barLayout->addWidget(b);
    }
    barLayout->addStretch(1);
    connect(fCopy_, &QPushButton::clicked, this, &TViewAll::FCOPYClick);
    connect(fPrint_, &QPushButton::clicked, this, &TViewAll::FPRINTClick);
    connect(fOpen_, &QPushButton::clicked, this, &TViewAll::FOPENClick);

    // The list and the pane.
    auto *splitter = new ui::TSplitterX(Qt::Horizontal, this);
    auto *tree = new TFileListTree(splitter);
    // Type-to-find in the tree searches the link's rows for the text, beginning at the given row.
    tree->OnIncrementalSearch = [this](const QString &text, int start) {
        return IncrementalSearchRow(*link_, text, start);
    };
    tree_ = tree;
    ui::TVTSDataLink::SetupTree(tree_);
    tree_->header()->setStretchLastSection(true);  // one column as wide as the list
    link_ = std::make_unique<ui::TVTSDataLink>(&dataSource_, tree_);
    link_->SetImages(&ui::SystemImageList::Instance().Small());
    link_->DragTemplate = QString::fromUtf8(kDragTemplate);
    // The draw handler asks for the current row's folder while drawing; the formatters registered
    // on the link are kept so the destructor can unregister them.
    drawHandler_ = std::make_unique<TFileDrawHandler>([this] { return rowFolder(); });
    formatters_ = RegisterFormatters(link_.get(), *drawHandler_);
    link_->SetTemplate(QString::fromUtf8(kRowTemplate));
    // A double click opens only the current row's file; the buttons act on the whole selection.
    connect(tree_, &QAbstractItemView::doubleClicked, this, [this] { openCurrent(); });
    // Rows are dragged out as files (each from its own folder); nothing is dropped in.
    tree_->setDragDropMode(QAbstractItemView::DragOnly);
    // A child of the dialog, yet deleted explicitly in the destructor before the link it is given
    // here.
    auto *drag = new TViewAllVTHandler(this);
    drag->FolderOfCurrentRow = [this] { return rowFolder(); };
    drag->SetDataLink(link_.get());
    dragHandler_ = drag;
    // The filter lets formKey see the tree's key presses before the tree handles them.
    tree_->installEventFilter(this);

    // The pane pulls the current row through currentRow whenever it needs it instead of being
    // handed values.
    pane_ = new TPreviewPane([this] { return currentRow(); }, options_.Pane, splitter);
    pane_->OnOpen = [this] { FOPENClick(); };
    // repaint draws the new status text at once instead of waiting for the event loop.
    pane_->OnStatusText = [this](const QString &html) {
        statusLabel_->SetHTMLText(html);
        statusLabel_->repaint();
    };
    splitter->addWidget(tree_);
    splitter->addWidget(pane_);
    // The pane takes any extra width as the dialog grows; it starts at 300 to 600.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 600});

    // Status line with the size grip.
    auto *statusLine = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(statusLine);
    // The right margin of 20 keeps the labels clear of the size grip created below, which is
    // outside the layout.
    statusLayout->setContentsMargins(4, 2, 20, 2);
    statusLabel_ = new ui::TSBHTM(statusLine);
    statusLabel_->SetFontColor(platform::clGray);
    statusLabel_->SetHTMLText(QStringLiteral("Vorschau"));
    countLabel_ = new ui::TSBHTM(statusLine);
    statusLayout->addWidget(statusLabel_, 1);
    statusLayout->addWidget(countLabel_, 1);
    statusLine->setMinimumHeight(24);
    new ui::TSizeGripXP(statusLine);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusLine);

    ui::SetupForm(this, 1);
    // Restores under kPlacementName from placementFolder; done saves under the same name and
    // folder.
    ui::RestoreFormPlacement(this, placementFolder(), QString::fromLatin1(kPlacementName), false);
}

TViewAll::~TViewAll()
{
    // Cleared first, so record moves while members are torn down no longer reach
    // DataRecordChanged.
    dataSet_.AfterScroll = nullptr;
    // The pane asks for the current row until it goes: it goes while the dataset is here. The
    // drag handler, the link and its functions go before the tree and the dataset they use.
    delete pane_;
    delete dragHandler_;
    // The formatters are unregistered before the link they were registered on is freed; the tree
    // is freed later as a Qt child and the dataset as a member.
    UnregisterFormatters(formatters_);
    link_.reset();
}

QString TViewAll::placementFolder() const
{
    // An empty PlacementFolder falls back to the client root folder, looked up on each call.
    return options_.PlacementFolder.isEmpty() ? platform::toQString(foundation::GetClientRootFolder())
                                              : options_.PlacementFolder;
}

void TViewAll::done(int result)
{
    // Accept, reject and Escape (through reject) all end here, so every close saves the placement
    // before QDialog closes.
    ui::SaveFormPlacement(this, placementFolder(), QString::fromLatin1(kPlacementName));
    QDialog::done(result);
}

void TViewAll::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // filled_ keeps FillList to the first show; showing the view again after hiding it keeps its
    // rows.
    if (filled_) return;
    filled_ = true;
    FillList();
    countLabel_->SetHTMLText(CountText());
    // Rows measured before the list had its width are measured again once it has it.
    QMetaObject::invokeMethod(this, [this] { link_->RemeasureRows(true); }, Qt::QueuedConnection);
}

QString TViewAll::CountText() const
{
    // The const_cast lets this const method call RecordCount; the count is formatted with
    // thousands separators.
    return QStringLiteral(" | <b>") + FormatThousands(const_cast<foundation::TVirtualDataSet &>(dataSet_).RecordCount()) +
           QStringLiteral("</b> Dateien        <P align=\"right\">  </P>");
}

// Walks each folder recursively, collects one key per regular file, sorts all keys of all folders
// together case-insensitively, and appends a row for each; rows from different folders therefore
// interleave by relative name.
void TViewAll::FillList()
{
    struct Entry {
        QString relative;
        int folder;
    };
    // Relative name and folder index travel together through the sort: a NUL cannot occur in a
    // file name.
    QStringList keys;
    for (qsizetype i = 0; i < folders_.size(); ++i) {
        const std::filesystem::path root = platform::toPath(folders_[i].Path);
        // An error opening a root leaves that folder out; an error while stepping ends only that
        // folder's walk, as the loop tests ec.
        std::error_code ec;
        // Symlinked folders are not entered, so a link loop cannot hold the walk.
        auto it = std::filesystem::recursive_directory_iterator(
            root, std::filesystem::directory_options::skip_permission_denied, ec);
        for (const auto end = std::filesystem::recursive_directory_iterator(); !ec && it != end; it.increment(ec)) {
            // A hidden name skips the entry and, when it is a folder, everything below it.
            if (IsHiddenName(platform::toQString(it->path().filename()))) {
                it.disable_recursion_pending();
                continue;
            }
            std::error_code typeEc;
            // A failed status check counts as not a regular file: the entry is skipped without
            // ending the walk.
            if (!it->is_regular_file(typeEc)) continue;
            const QString relative = platform::toQString(it->path().lexically_relative(root));
            // For example "a/b.pdf" in folder 2 becomes "a/b.pdf", a NUL, then "2"; the folder
            // index brings back the root after the sort.
            keys << relative + QChar(0) + QString::number(i);
        }
    }
    // Sorts the whole list by inclusive indices, first to last.
    SortStringsCI(0, static_cast<int>(keys.size()) - 1, keys);
    BeginFill();
    for (const QString &key : keys) {
        // For the key above, cut is 7: left(7) gives "a/b.pdf" and mid(8) gives "2".
        const qsizetype cut = key.lastIndexOf(QChar(0));
        const TDocumentFolder &folder = folders_[key.mid(cut + 1).toLongLong()];
        QString location = folder.Title;
        // The title's line breaks become spaces, so the location is a single line.
        location.replace(QStringLiteral("<br>"), QStringLiteral(" "));
        // FILENAME is relative to the folder; CurrentDir is the folder's Path, followed directly
        // by FILENAME in SelectedPaths.
        AppendRow(key.left(cut), folder.Path, location);
    }
    EndFill();
}

void TViewAll::BeginFill()
{
    // Controls go off before emptying, so neither the emptying nor the appends move the tree or
    // reach the preview.
    dataSet_.DisableControls();
    dataSet_.EmptyDataSet();
}

void TViewAll::AppendRow(const QString &fileName, const QString &currentDir, const QString &location)
{
    dataSet_.Append();
    dataSet_.FieldByName("FILENAME").SetAsString(platform::toStdString(fileName));
    dataSet_.FieldByName("CurrentDir").SetAsString(platform::toStdString(currentDir));
    dataSet_.FieldByName("Location").SetAsString(platform::toStdString(location));
    dataSet_.Post();
}

void TViewAll::EndFill()
{
    // Record moves made while controls were off were skipped, so the first row is reported to the
    // preview by hand once controls are back on.
    dataSet_.First();
    dataSet_.EnableControls();
    DataRecordChanged();
    link_->Reload();
    // RecNo counts from 1 and nodes from 0: after First, RecNo 1 focuses node 0; an empty list
    // focuses -1.
    link_->FocusNode(dataSet_.IsEmpty() ? -1 : dataSet_.RecNo() - 1);
    // Brings the view to the front only when shown, as it is during showEvent.
    if (isVisible()) ForeGround(this);
}

void TViewAll::DataRecordChanged()
{
    // A busy link moved the dataset itself (a drag, a hint, a cell read) and put it back.
    if (dataSet_.ControlsDisabled() || !pane_ || (link_ && link_->LockState != 0)) return;
    pane_->DataRecordChanged();
}

QString TViewAll::rowFolder()
{
    // Empty for an empty list; the draw handler, the drag handler and currentRow all get the
    // folder here.
    if (dataSet_.IsEmpty()) return {};
    return fieldText(dataSet_, "CurrentDir");
}

TPreviewRow TViewAll::currentRow()
{
    TPreviewRow row;
    // listEmpty is always set; folder and name only when there is a row.
    row.listEmpty = dataSet_.IsEmpty();
    if (!row.listEmpty) {
        row.folder = rowFolder();
        row.fileName = fieldText(dataSet_, "FILENAME");
    }
    return row;
}

QString TViewAll::CurrentPath() { return currentRow().Path(); }

QStringList TViewAll::SelectedPaths()
{
    QStringList paths;
    // The full path is CurrentDir followed directly by FILENAME, one per selected record.
    link_->ForEachSelected(
        [&](foundation::TDataSet &ds) { paths << fieldText(ds, "CurrentDir") + fieldText(ds, "FILENAME"); });
    return paths;
}

void TViewAll::FCOPYClick()
{
    const QStringList paths = SelectedPaths();
    // An empty selection puts nothing on the clipboard.
    if (!paths.isEmpty()) CopyFilesToClipboard(paths);
}

// The views show no print progress: the job reports to no window.
void TViewAll::FPRINTClick() { PrintFilesOf(SelectedPaths(), this, 0, options_.Services); }

// Opens every selected row, unlike the double click, which opens the current row.
void TViewAll::FOPENClick() { OpenFiles(SelectedPaths()); }

void TViewAll::openCurrent()
{
    if (dataSet_.IsEmpty()) return;
    // The shell opens the current row's full path; an empty list opens nothing.
    ui::Shell().ShellOpen(QStringLiteral("open"), CurrentPath(), true);
}

bool TViewAll::formKey(QKeyEvent *event)
{
    // Only the Control bit is tested, so Ctrl+Shift+C copies as well; F7 and F8 act whatever the
    // modifiers.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // The preview's own keys first while it has the focus (its find bar, its selected words).
    if (QWidget *focus = QApplication::focusWidget();
        focus && pane_->isAncestorOf(focus) && pane_->TakeKey(event->key(), event->modifiers())) {
        event->accept();
        return true;
    }
    // Returns true and accepts the event only for a key it handled: Escape rejects (and so saves
    // the placement), Ctrl+C copies, F7 prints, F8 opens.
    if (event->key() == Qt::Key_Escape)
        reject();
    else if (ctrl && event->key() == Qt::Key_C)
        FCOPYClick();
    else if (event->key() == Qt::Key_F7)
        FPRINTClick();
    else if (event->key() == Qt::Key_F8)
        FOPENClick();
    else
        return false;
    event->accept();
    return true;
}

void TViewAll::keyPressEvent(QKeyEvent *event)
{
    // Keys formKey leaves go on to QDialog's own handling.
    if (!formKey(event)) QDialog::keyPressEvent(event);
}

bool TViewAll::eventFilter(QObject *watched, QEvent *event)
{
    // The form's keys come before the list's own (its Ctrl+C copies cell text).
    if (event->type() == QEvent::KeyPress && formKey(static_cast<QKeyEvent *>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

int ShowViewAll(QWidget *owner, const TDocumentFolders &documentFolders)
{
    // Folders with an empty Path are left out; the view gets default options, lives on the stack
    // and is freed when the modal run returns.
    TDocumentFolders folders;
    for (const TDocumentFolder &folder : documentFolders)
        if (!folder.Path.isEmpty()) folders.push_back(folder);
    TViewAll view(std::move(folders), {}, owner);
    return ui::ShowModalDimmed(&view, false);
}

}  // namespace explorer
