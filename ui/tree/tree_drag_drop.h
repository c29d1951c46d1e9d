#pragma once

// A bound tree as drag source and drop target. A drag of selected rows offers at once the private
// block (the rows as a small dataset), the rows' files, their text, their rich text and a drag
// image; a drop hands text, files, shortcuts' URLs and rich text to the virtual operations that
// the explorer's handlers override.

#include "foundation/dataset/virtual_data_set.h"
#include "ui/tree/virtual_files.h"
#include "ui/tree/vts_data_link.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <memory>
#include <vector>

class QDropEvent;
class QMimeData;

namespace ui {

// The rows of a drag as a dataset (what the private block carries).
class TCustomClipBoardStorage {
public:
    TCustomClipBoardStorage();
    virtual ~TCustomClipBoardStorage() = default;
    virtual void AddRecord(const TDragDropDataObject & /*data*/) {}
    // The dataset's record stream, positioned at 0.
    virtual void SaveToStream(platform::TStream &stream);

    foundation::TVirtualDataSet DataSet;
    TVTSCustomDataLink *Link = nullptr;
};

// Fields "ID", "RecNo", "DataObject" (memo), "FileName" and "AnyInfos" (strings of 100).
class TClipBoardStorage : public TCustomClipBoardStorage {
public:
    TClipBoardStorage();
    void AddRecord(const TDragDropDataObject &data) override;
};

// What a drag offers, built before the drag runs.
struct TDragData {
    std::unique_ptr<QMimeData> Mime;
    QImage Image;
};

class TVTSCustomDragDrop : public QObject {
    Q_OBJECT

public:
    explicit TVTSCustomDragDrop(QObject *owner = nullptr);
    ~TVTSCustomDragDrop() override;

    // Takes over the link's drags and makes its tree a drop target.
    void SetDataLink(TVTSDataLink *link);
    TVTSDataLink *DataLink() const { return link_; }
    // Set while a drag of this handler's own rows is being built and run.
    bool Busy() const { return busy_; }

    // Drop target: whether a drop is welcome (rows of a bound tree of this program are not),
    // and the drop itself.
    bool DoDragOver(const QMimeData &mime);
    void DoDrop(const QMimeData &mime, const QPoint &point);
    // During a drop: whether the user asked to move (Shift held) rather than copy.
    bool DropMoves() const { return dropMoves_; }

    // Everything a drag of the selected rows offers; the dataset stands where it stood.
    TDragData BuildDragData();
    // Runs a drag of the selected rows (modal until dropped or cancelled).
    void CreateDataObject();

    // Virtual files of a drop; browser links arrive as Internet shortcuts. Tests set their own.
    std::function<std::vector<TVirtualFile>(const QMimeData &)> VirtualFileSource;

protected:
    virtual void ReadDroppedText(QStringList &lines, const QMimeData &mime) = 0;
    // Full file names (or URLs); Payload: the rows of a drag from a bound tree (else null).
    virtual void FilesDropped(const QStringList & /*files*/, const QByteArray * /*payload*/) {}
    virtual void RtfDropped(const QByteArray & /*rtf*/) {}
    virtual void ForeignDropAt(const QPoint & /*point*/) {}
    virtual void GetDragData(TDragDropDataObject &data);
    virtual void GetDragRtf(QByteArray &rtf);
    virtual void MergeRtf(const std::vector<QByteArray> &streams, QByteArray &rtf);
    // Receives the dragged file names (may add to them); gives the drag's plain text.
    virtual QString SetDragText(QStringList &files) = 0;
    virtual std::unique_ptr<TCustomClipBoardStorage> ClipBoardStorageClass();
    virtual void EndDrag() {}

private:
    void fileStep(const QMimeData &mime, const QByteArray *payload);

    TVTSDataLink *link_ = nullptr;
    bool dropMoves_ = false;
    bool busy_ = false;
};

// The handler the explorer's handlers derive from: dropped text is the drop's plain text, the
// drag's text is the dragged names, one per line.
class TVTSCustomTextDragDrop : public TVTSCustomDragDrop {
    Q_OBJECT

public:
    using TVTSCustomDragDrop::TVTSCustomDragDrop;

protected:
    void ReadDroppedText(QStringList &lines, const QMimeData &mime) override;
    QString SetDragText(QStringList &files) override;
};

// Browser links of a drop (URLs that are no local files) as Internet shortcut files.
std::vector<TVirtualFile> LinksAsShortcuts(const QMimeData &mime);
// The virtual files of a drop that names no file: its links as shortcuts; without links, a
// document offered only as contents (a mail attachment: a PDF, a picture, any format that is no
// text) as one file "Anhang" with its type's extension.
std::vector<TVirtualFile> DroppedVirtualFiles(const QMimeData &mime);

}  // namespace ui
