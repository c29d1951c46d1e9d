#pragma once

#include "explorer/base/orvik_common.h"
#include "ui/tree/cell_template.h"
#include "ui/tree/tree_drag_drop.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace explorer {

// The drag-and-drop handler of the explorer's file lists: a drag offers the full paths of the
// selected rows (each row's folder comes from the form's callback, so rows of different folders
// get their own), the private block carries no record data, and drops from other programs are not
// taken at a position.
class TCustomVTHandler : public ui::TVTSCustomTextDragDrop {
    Q_OBJECT

public:
    using FolderCallback = std::function<QString()>;
    explicit TCustomVTHandler(QObject *owner = nullptr) : ui::TVTSCustomTextDragDrop(owner) {}

    // The folder (ending in "/") of the dataset's current row.
    FolderCallback FolderOfCurrentRow;
    // Files (or addresses) dropped on the list from elsewhere, move when Shift was held; a drag of
    // the list's own rows dropped back on it brings nothing.
    std::function<void(const QStringList &files, bool move)> OnFilesDropped;

protected:
    void ForeignDropAt(const QPoint & /*point*/) override {}
    void FilesDropped(const QStringList &files, const QByteArray *payload) override;
    void GetDragData(ui::TDragDropDataObject &data) override;
    QString SetDragText(QStringList &files) override;
    std::unique_ptr<ui::TCustomClipBoardStorage> ClipBoardStorageClass() override;
};

// Registers the handler's four template functions for the link; each reads the row's "FILENAME"
// (and "Location" where the dataset has one). The caller unregisters the items before the handler
// goes.
std::vector<ui::TFormatFuncItem *> RegisterFormatters(ui::TVTSCustomDataLink *link, const TFileDrawHandler &handler);
void UnregisterFormatters(std::vector<ui::TFormatFuncItem *> &items);

}  // namespace explorer
