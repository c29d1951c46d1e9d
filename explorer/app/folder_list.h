#pragma once

#include "explorer/files/file_commands.h"
#include "explorer/list/folder_rows.h"
#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class TVTSDataLink;
struct TFormatFuncItem;
}  // namespace ui

namespace explorer {

class TCustomVTHandler;
class TExplorerWindow;
class TFileDrawHandler;
class TFileListTree;

// The current folder's rows in the main window's list: the rows as the file system has them, the
// dataset the list is bound to, its link to the tree with the cells' formatters, the drag handler,
// and the watch on the folder, so that files other programs add, remove or rename show up. It is
// the file commands' view of the window too.
class TFolderList : public QObject, public TFileCommandHost {
public:
    TFolderList(TExplorerWindow &window, TFileListTree &tree);
    ~TFolderList() override;

    // The rows of folder read, and the folder watched from now on.
    void Read(const QString &folder);
    // The dataset filled with the shown rows in their order, selectName focused (else the first).
    void Fill(const QString &selectName);
    // The rows' sizes and dates read again; the views show them when one changed (a file saved).
    void ShowNewStats();
    // The focused row's FILENAME; empty for an empty list.
    QString FocusedFileName();
    TFolderRows &Rows() { return rows_; }
    // Called when the folder's names changed on disk (a burst of changes once, a moment after).
    std::function<void()> OnNamesChanged;
    // Called before the rows are filled in (the files shown and those the filter hides too), and
    // when the file commands removed files: the status line's counts follow.
    std::function<void(std::int64_t shown, std::int64_t unfiltered)> OnListed;
    std::function<void(int removed)> OnRemoved;
    // What the list's cells are drawn with (a marked folder's word on its row).
    TFileDrawHandler &DrawHandler() { return *drawHandler_; }

    // The file commands' view of the window.
    QWidget *Window() override;
    platform::HWND PrintReplyWindow() override;
    QString CurrentFolder() override;
    foundation::TVirtualDataSet &DataSet() override { return dataSet_; }
    ui::TVTSDataLink &DataLink() override { return *link_; }
    void ListFolder(const QString &selectName) override;
    void StartSummary() override;
    void FilesDeleted(int removedFiles) override;
    void RefreshList() override;

private:
    TExplorerWindow &window_;
    TFileListTree &tree_;
    std::unique_ptr<TFileDrawHandler> drawHandler_;
    std::vector<ui::TFormatFuncItem *> formatters_;
    QFileSystemWatcher folderWatch_;
    QTimer folderChanged_;
    TFolderRows rows_;
    foundation::TVirtualDataSet dataSet_;
    foundation::TDataSource dataSource_;
    std::unique_ptr<ui::TVTSDataLink> link_;
    TCustomVTHandler *dragHandler_ = nullptr;
};

}  // namespace explorer
