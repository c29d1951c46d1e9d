#pragma once

#include "explorer/files/file_commands.h"
#include "explorer/list/doc_explorer_folders.h"
#include "explorer/preview/preview_pane.h"
#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;

namespace ui {
class TSBHTM;
class TVirtualStringTree;
class TVTSDataLink;
struct TFormatFuncItem;
}  // namespace ui

// The view "Alle Dokumente": every file below the document folders in one read-only list, the
// preview pane beside it, and the commands copy, print and open. The orders view derives from it
// and fills the list its own way.
namespace explorer {

class TFileDrawHandler;

using TDocumentFolders = QList<TDocumentFolder>;

struct TViewAllOptions {
    TPreviewPaneOptions Pane = DefaultPaneOptions();
    QString Title = QStringLiteral("Alle Dokumente  ");
    // Dialogs, print pool and spooler of copy, print and open; empty members take the program's own.
    TFileCommandServices Services;
    // The folder of the window placement ("UserMode.INI"); empty: the client root folder.
    QString PlacementFolder;

    // The views' pane: page images kept, amber spinner, "Leer!" for an empty list.
    static TPreviewPaneOptions DefaultPaneOptions();
};

class TViewAll : public QDialog {
    Q_OBJECT
public:
    TViewAll(TDocumentFolders folders, TViewAllOptions options = {}, QWidget *parent = nullptr);
    ~TViewAll() override;

    // Commands on the selected rows (each with its own folder).
    void FCOPYClick();
    void FPRINTClick();
    void FOPENClick();
    // The full paths of the selected rows, in list order.
    QStringList SelectedPaths();
    // The full path of the current row; empty for an empty list.
    QString CurrentPath();

    // " | <b>" + count + "</b> Dateien" ...: the status text after filling.
    QString CountText() const;

    TPreviewPane *Pane() const { return pane_; }
    foundation::TVirtualDataSet &DataSet() { return dataSet_; }
    ui::TVirtualStringTree *Tree() const { return tree_; }
    ui::TVTSDataLink &DataLink() { return *link_; }
    ui::TSBHTM *CountLabel() const { return countLabel_; }
    const TDocumentFolders &Folders() const { return folders_; }
    // The black header panel with the title (the orders view adds its link there).
    QWidget *HeaderPanel() const { return header_; }

protected:
    // Fills the dataset; runs once when the view is first shown. The orders view overrides it.
    virtual void FillList();
    // For FillList: controls off and the dataset emptied; rows appended; then the first row,
    // controls on, the preview following, the tree refreshed.
    void BeginFill();
    void AppendRow(const QString &fileName, const QString &currentDir, const QString &location);
    void EndFill();

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void DataRecordChanged();
    bool formKey(QKeyEvent *event);
    TPreviewRow currentRow();
    QString rowFolder();
    QString placementFolder() const;
    void openCurrent();

    TDocumentFolders folders_;
    TViewAllOptions options_;
    foundation::TVirtualDataSet dataSet_;
    foundation::TDataSource dataSource_;
    QWidget *header_ = nullptr;
    ui::TVirtualStringTree *tree_ = nullptr;
    std::unique_ptr<ui::TVTSDataLink> link_;
    std::unique_ptr<TFileDrawHandler> drawHandler_;
    QObject *dragHandler_ = nullptr;  // a child, freed before the link it uses
    std::vector<ui::TFormatFuncItem *> formatters_;
    TPreviewPane *pane_ = nullptr;
    ui::TSBHTM *statusLabel_ = nullptr;
    ui::TSBHTM *countLabel_ = nullptr;
    QPushButton *fCopy_ = nullptr, *fPrint_ = nullptr, *fOpen_ = nullptr;
    bool filled_ = false;
};

// Opens the view over the non-empty document folders modally over the dimmed main window and frees
// it afterwards; the modal result.
int ShowViewAll(QWidget *owner, const TDocumentFolders &documentFolders);

}  // namespace explorer
