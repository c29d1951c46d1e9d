/*
 * Implements the file list's drag-and-drop handler and the registering of the draw handler's
 * formatters. A drag builds full paths by putting the folder callback's answer in front of each
 * selected row's FILENAME, while GetDragData empties the data object. A drop goes to
 * OnFilesDropped only when the handler is not Busy(). Each registered formatter builds a FileRow
 * from the field and the row's Location and hands it to the handler under its own name.
 */
#include "explorer/list/vt_handler.h"

#include "platform/qt/qstr.h"

namespace explorer {

void TCustomVTHandler::GetDragData(ui::TDragDropDataObject &data) {
    // All three parts are emptied, so no record data travels with the drag.
    data.FileName.clear();
    data.DataObject.clear();
    data.AnyInfos.clear();
}

void TCustomVTHandler::FilesDropped(const QStringList &files, const QByteArray * /*payload*/) {
    if (!Busy() && OnFilesDropped)
        OnFilesDropped(files, DropMoves());
}

QString TCustomVTHandler::SetDragText(QStringList &files) {
    // Without a data link or a folder callback no paths are added, and the base class gets the
    // list as it was passed in.
    if (DataLink() != nullptr && FolderOfCurrentRow) {
        DataLink()->ForEachSelected([&](foundation::TDataSet &dataSet) {
            // The callback is asked once per selected row; its folder ends in "/", so joining the
            // two gives the full path.
            files << FolderOfCurrentRow() + platform::toQString(dataSet.FieldByName("FILENAME").AsString());
        });
    }
    return ui::TVTSCustomTextDragDrop::SetDragText(files);
}

std::unique_ptr<ui::TCustomClipBoardStorage> TCustomVTHandler::ClipBoardStorageClass() {
    return std::make_unique<ui::TClipBoardStorage>();
}

std::vector<ui::TFormatFuncItem *> RegisterFormatters(ui::TVTSCustomDataLink *link, const TFileDrawHandler &handler) {
    std::vector<ui::TFormatFuncItem *> items;
    for (const QString &name : TFileDrawHandler::FormatterNames()) {
        items.push_back(ui::RegisterFormatFunc(
            link, name, [&handler, name](ui::TVTSCustomDataLink *, foundation::TField &field, int width, int, QString &text) {
                FileRow row{platform::toQString(field.AsString()), {}};
                if (foundation::TDataSet *dataSet = field.DataSet()) {
                    // Datasets without a Location field leave row.location empty.
                    if (foundation::TField *location = dataSet->FindField("Location"))
                        row.location = platform::toQString(location->AsString());
                }
                handler.Format(name, row, width, text);
            }));
    }
    return items;
}

void UnregisterFormatters(std::vector<ui::TFormatFuncItem *> &items) {
    for (ui::TFormatFuncItem *item : items)
        ui::UnregisterFormatFunc(item);
    // Emptied so the same items are not unregistered a second time.
    items.clear();
}

}  // namespace explorer
