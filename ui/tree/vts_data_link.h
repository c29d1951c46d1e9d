#pragma once

// The binding of a tree view to a dataset: one row per record (row = RecNo - 1), each row the
// cell template evaluated on its record, painted by the mini-HTML painter and measured once.
// The link keeps the tree's current row and the dataset's RecNo in step.

#include "foundation/dataset/data_source.h"
#include "ui/tree/cell_template.h"
#include "ui/tree/virtual_string_tree.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QRect;

namespace ui {

class TImageList;
class THTMLPictureContainer;
class TDataTreeModel;
class TDataTreeDelegate;
class TVTHeaderPopupMenu;
struct TCanvas;

// One row's drag data (filled by the drag-and-drop handler's GetDragData).
struct TDragDropDataObject {
    QString FileName;
    QString DataObject;
    QString AnyInfos;
};

// One selected row: the record's "ID", its RecNo, the requested text, its row (-1: none).
struct TVTSelection {
    std::int32_t ID = 0;
    int RecNo = 0;
    QString Text;
    int Node = -1;
};

class TSelectionList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // The list's index error outside 0..Count-1.
    const TVTSelection &GetItem(int index) const;
    void Add(TVTSelection item) { items_.push_back(std::move(item)); }
    void Reserve(int count) { items_.reserve(static_cast<std::size_t>(std::max(count, 0))); }
    void Clear() { items_.clear(); }

private:
    std::vector<TVTSelection> items_;
};

// Decides whether a selected row is taken (the dataset stands on it).
using TSelectionFilter = std::function<bool(foundation::TDataSet &)>;

// The base of the binding: mostly empty operations that TVTSDataLink fills.
class TVTSCustomDataLink : public foundation::TDataLink {
public:
    TVTSCustomDataLink(foundation::TDataSource *source, TVirtualStringTree *tree);
    ~TVTSCustomDataLink() override;

    TVirtualStringTree *Tree() const { return tree_; }
    virtual void Reload() {}
    virtual void GetDragData(TDragDropDataObject &data);
    virtual void GetDragRtf(QByteArray &rtf) { rtf.clear(); }
    virtual void MergeRtf(const std::vector<QByteArray> & /*streams*/, QByteArray &rtf) { rtf.clear(); }
    virtual void Remeasure() {}
    virtual void GetSelection(TSelectionList & /*list*/, const QString & /*fieldOrTemplate*/,
                              const TSelectionFilter & /*filter*/ = {}) {}
    virtual void ForEachSelected(const std::function<void(foundation::TDataSet &)> & /*proc*/) {}
    virtual void CopySelectedTo(foundation::TDataSet & /*target*/) {}
    // Every record, first to last: "ID", RecNo and the field's text; no row.
    virtual void GetAllRecords(TSelectionList &list, const QString &fieldName);
    virtual void SavePositionBeforeDelete() {}
    virtual void RestorePositionAfterDelete() {}
    virtual void GetFieldTextAt(int /*x*/, int /*y*/, QString &text, const QString & /*fieldOrTemplate*/) {
        text.clear();
    }
    virtual bool AnchorAt(int /*x*/, int /*y*/, QString &href) {
        href.clear();
        return false;
    }

    // Cells and drag images without word wrap.
    bool SingleLineText = false;
    // The owner's object; the link does not use it.
    void *UserObject = nullptr;
    // Off: selected rows are painted with the selection gradient.
    bool SelectionStyle = false;
    // Template of one row in the drag image.
    QString DragTemplate;
    // Pictures for "IDX:" sources in cells.
    const TImageList *Images() const { return images_; }
    // 0 idle, 1 reloading, 2 following a record change, 3 following a scroll or restoring a
    // position, 4 reading or painting a cell or walking records to read them: only when idle does
    // the link follow the tree's focus and the dataset's moves, and the owner's record-change
    // handlers ignore moves made while it is not idle.
    int LockState = 0;
    // Set by the drag-and-drop handler: runs a drag of the selected rows.
    std::function<void()> DragCallback;

protected:
    QPointer<TVirtualStringTree> tree_;
    const TImageList *images_ = nullptr;
    foundation::TDataSet *dataSet_ = nullptr;  // the dataset the data source had last
};

class TVTSDataLink : public TVTSCustomDataLink {
public:
    TVTSDataLink(foundation::TDataSource *source, TVirtualStringTree *tree);
    ~TVTSDataLink() override;

    // The standard look and behaviour of a bound tree.
    static void SetupTree(TVirtualStringTree *tree);
    void SetImages(const TImageList *images);
    // Takes a new cell template (parsed on first use).
    void SetTemplate(const QString &templ);

    void Reload() override;
    void Remeasure() override;
    void GetSelection(TSelectionList &list, const QString &fieldOrTemplate,
                      const TSelectionFilter &filter = {}) override;
    void ForEachSelected(const std::function<void(foundation::TDataSet &)> &proc) override;
    void CopySelectedTo(foundation::TDataSet &target) override;
    void SavePositionBeforeDelete() override;
    void RestorePositionAfterDelete() override;
    void GetFieldTextAt(int x, int y, QString &text, const QString &fieldOrTemplate) override;
    bool AnchorAt(int x, int y, QString &href) override;

    // Makes a row the current (focused) one, selects it and scrolls it into view; -1: none.
    void FocusNode(int row);
    // The dataset follows a row: RecNo := row + 1, AfterScroll when controls are enabled.
    void SyncRecNo(int row);
    // Forgets measured heights: now, or (a resize) once more than 999 ms passed since the first.
    void RemeasureRows(bool now);

    // The header layout as a file in the client-root folder (LayoutName).
    void SaveLayout();
    void RestoreLayout();
    // The column chooser on the tree's header (owned by the tree; gone with the link).
    TVTHeaderPopupMenu *HeaderPopup() const;

    // Row heights are capped here; 0 means 150.
    int RowHeight = 0;
    std::function<void(const QString &)> OnRecNoChanged;
    // Pixels above a row's text (the dataset stands on the row).
    std::function<int(foundation::TDataSet &, TCanvas &)> OnGetExtraHeight;
    // Runs before (AfterBackground false) and after the selection background of a cell.
    std::function<void(TVirtualStringTree &, foundation::TDataSet &, int column, bool afterBackground,
                       const QRect &cellRect, int row, QPainter &painter)>
        OnPaintCell;
    bool AutoSaveLayout = false;
    bool HeaderPopupDisabled = false;
    QString LayoutName;
    int LastRecNo = 0;

    // For the model and the delegate.
    int NodeCount() const { return static_cast<int>(heights_.size()); }
    QString CellText(int row);
    // The measured height (measuring now when not yet measured), capped at the row height.
    int MeasuredHeight(int row);
    // Whether the row's text was measured taller than the row (its hint then shows it whole).
    bool TextCut(int row) const;
    void PaintRow(QPainter &painter, const QRect &rect, int row, bool selected);

protected:
    void ActiveChanged() override;
    void DataEvent(foundation::TDataEvent event, const foundation::TDataEventInfo &info) override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(foundation::TField *field) override;
    void EditingChanged() override;

private:
    int defaultHeight() const { return RowHeight > 0 ? RowHeight : 150; }
    int textWidth() const;
    int extraHeight(int row, TCanvas &canvas);
    void repaintRow(int row);
    void wheel(int delta);
    // Runs body with the dataset on Row, controls disabled and LockState 4; RecNo and LastRecNo
    // are restored afterwards, so a later dataset move to this row still moves the focus.
    void onRecord(int row, const std::function<void()> &body);
    // False while another record is edited: reading row would move the dataset off it.
    bool canRead(int row);
    std::vector<int> selectedRows() const;
    // Runs each on the rows with the dataset on the row; the dataset returns where it stood. A
    // reading walk keeps the link busy (LockState 4) throughout.
    void walkRows(const std::vector<int> &rows, const std::function<void(int row)> &each, bool reading);
    QString expandFieldText(const QString &fieldOrTemplate);

    QString template_;
    TTemplatePieces pieces_;
    std::vector<std::int32_t> heights_;  // per row: measured height, negative when capped; 0 unknown
    std::int64_t resizeTick_ = 0;        // ms on the link clock of the first unhandled resize; 0 none
    bool shownOnce_ = false;
    int wheelAngle_ = 0;
    struct {
        int row = -1, recNo = 0, count = 0;
        bool valid = false;
    } saved_;
    TDataTreeModel *model_ = nullptr;
    TDataTreeDelegate *delegate_ = nullptr;
    QPointer<TVTHeaderPopupMenu> headerPopup_;
};

// The clock of the resize rule (ms); tests set their own. Null restores the steady clock.
void SetDataTreeClock(std::function<std::int64_t()> clock);
// Every living TVTSDataLink, in creation order.
const std::vector<TVTSDataLink *> &DataTreeLinks();

}  // namespace ui
