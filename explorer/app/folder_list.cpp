#include "explorer/app/folder_list.h"

#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/explorer_window.h"
#include "explorer/base/orvik_common.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/list/list_views.h"
#include "explorer/list/vt_handler.h"
#include "platform/qt/qstr.h"
#include "ui/system_image_list.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QHeaderView>
#include <QSet>

namespace explorer {

namespace {

// A burst of changes (a copy of many files) is read once, this long after its last change.
constexpr int kFolderChangeSettleMs = 300;
constexpr int kFileNameFieldSize = 1024;

}  // namespace

TFolderList::TFolderList(TExplorerWindow &window, TFileListTree &tree) : window_(window), tree_(tree) {
    folderChanged_.setSingleShot(true);
    folderChanged_.setInterval(kFolderChangeSettleMs);
    connect(&folderWatch_, &QFileSystemWatcher::directoryChanged, &folderChanged_, qOverload<>(&QTimer::start));
    connect(&folderChanged_, &QTimer::timeout, this, [this] {
        // Only a change of the folder's names lists it again; a file renamed over (a save)
        // keeps its row with its new size and time.
        TFolderRows now;
        now.Read(CurrentFolder());
        QStringList names = now.AllNames(), listed = rows_.AllNames();
        names.sort();
        listed.sort();
        if (listed != names) {
            if (OnNamesChanged)
                OnNamesChanged();
        } else {
            ShowNewStats();
        }
    });

    dragHandler_ = new TCustomVTHandler(this);

    dataSet_.FieldDefs().Add("ID", foundation::ftAutoInc);
    // Room for a whole Linux name in UTF-8 (255 bytes) and a folder's slash, and then some: a
    // shorter field would cut a name and lead to another file or folder.
    dataSet_.FieldDefs().Add("FILENAME", foundation::ftString, kFileNameFieldSize);
    dataSet_.Open();
    dataSource_.SetDataSet(&dataSet_);
    dataSource_.OnDataChange = [this](foundation::TDataSource &, foundation::TField *) { window_.DataRecordChanged(); };

    link_ = std::make_unique<ui::TVTSDataLink>(&dataSource_, &tree_);
    link_->SetImages(&ui::SystemImageList::Instance().Small());
    link_->SetTemplate(QString::fromLatin1(FileRowTemplate));
    link_->DragTemplate = QString::fromLatin1(FileDragTemplate);
    drawHandler_ = std::make_unique<TFileDrawHandler>([this] { return CurrentFolder(); });
    formatters_ = RegisterFormatters(link_.get(), *drawHandler_);
    ui::TVTSDataLink::SetupTree(&tree_);
    // The one column spans the list, so a selected row is marked across its whole width.
    tree_.header()->setStretchLastSection(true);
    tree_.setDragDropMode(QAbstractItemView::DragDrop);
    tree_.setDefaultDropAction(Qt::CopyAction);

    dragHandler_->FolderOfCurrentRow = [this] { return CurrentFolder(); };
    dragHandler_->SetDataLink(link_.get());
    dragHandler_->OnFilesDropped = [this](const QStringList &files, bool move) {
        if (move)
            window_.MoveFiles(files);
        else
            window_.ImportFiles(files);
    };
}

TFolderList::~TFolderList() {
    dataSource_.OnDataChange = nullptr;
    UnregisterFormatters(formatters_);
    // The drag handler lets go of the link before the link goes.
    delete dragHandler_;
    link_.reset();
}

void TFolderList::Read(const QString &folder) {
    if (const QStringList watched = folderWatch_.directories(); watched != QStringList{folder}) {
        if (!watched.isEmpty())
            folderWatch_.removePaths(watched);
        folderWatch_.addPath(folder);
    }
    rows_.Read(folder);
}

void TFolderList::Fill(const QString &selectName) {
    if (OnListed)
        OnListed(rows_.ShownFiles(), rows_.VisibleFiles());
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
    window_.Views().Reset();
    window_.DataRecordChanged();
    window_.UpdateStatusLine();
    link_->Reload();
    link_->FocusNode(dataSet_.IsEmpty() ? -1 : dataSet_.RecNo() - 1);
}

void TFolderList::ShowNewStats() {
    if (rows_.ReadStatsAgain())
        Fill(FocusedFileName());
}

QString TFolderList::FocusedFileName() {
    if (dataSet_.IsEmpty())
        return {};
    return platform::toQString(dataSet_.FieldByName("FILENAME").AsString());
}

QWidget *TFolderList::Window() { return &window_.Widget(); }
platform::HWND TFolderList::PrintReplyWindow() { return window_.Handle(); }
QString TFolderList::CurrentFolder() { return window_.CurrentFolder(); }
void TFolderList::ListFolder(const QString &selectName) { window_.ListFolder(selectName); }
void TFolderList::StartSummary() { window_.StartSummary(); }

// What the file commands changed, shown.
void TFolderList::FilesDeleted(int removedFiles) {
    if (OnRemoved)
        OnRemoved(removedFiles);
    // The rows the other views show follow the dataset row for row.
    ui::TSelectionList listed;
    link_->GetAllRecords(listed, QStringLiteral("FILENAME"));
    QSet<QString> names;
    for (int i = 0; i < listed.Count(); ++i)
        names.insert(listed.GetItem(i).Text);
    QStringList gone;
    for (int i = 0; i < rows_.ShownCount(); ++i)
        if (!names.contains(rows_.Shown(i).Name))
            gone << rows_.Shown(i).Name;
    rows_.Remove(gone);
    window_.Views().Reset();
    window_.UpdateStatusLine();
    window_.StartSummary();
    window_.UpdateButtons();
}

void TFolderList::RefreshList() {
    tree_.viewport()->update();
    window_.Views().Shown()->setFocus();
}

}  // namespace explorer
