/*
 * Binds a tree view to a dataset. The model and delegate made here ask the link for the row count,
 * each row's text and its height, and the link evaluates the cell template by briefly moving the
 * dataset onto the row while LockState marks it busy. Heights are measured lazily into heights_
 * and forgotten on resizes, which an application-wide event filter shared through a static list of
 * links reports. Dataset events move the tree's focus, and focus changes in the tree move RecNo
 * through SyncRecNo; LockState keeps each side from echoing the other. User changes to the header
 * remeasure rows and can save the header layout to a file.
 */
#include "ui/tree/vts_data_link.h"

#include "foundation/dataset/data_set.h"
#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"
#include "ui/canvas.h"
#include "ui/handler_guard.h"
#include "ui/tree/cell_html.h"
#include "ui/tree/data_tree_model.h"
#include "ui/tree/header_popup_menu.h"
#include "ui/tree/image_list_scaling.h"
#include "ui/tree/virtual_string_tree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

namespace ui {

namespace {

// One wheel notch in angleDelta units; wheel() sums smaller deltas until a whole notch is reached.
constexpr int kWheelStep = 120;
// RemeasureRows(false) forgets heights only once more than this much time has passed since the
// first unhandled resize: with a first resize at tick 5000, a resize at 5999 does nothing and one
// at 6000 forgets.
constexpr std::int64_t kResizeQuietMs = 999;
// No Qt event marks the end of a window drag: a pause this long after the last resize of a
// window stands in for it.
constexpr int kResizeEndMs = 300;

// The default link clock, read from the monotonic steady clock so wall-clock changes cannot make
// the resize rule jump.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A function-local static, so the clock exists on first use whatever the static initialization
// order; SetDataTreeClock replaces it.
std::function<std::int64_t()> &clockFunc() {
    static std::function<std::int64_t()> clock = steadyMs;
    return clock;
}

// Registry of living links: the constructor appends, the destructor erases, and ResizeWatcher
// walks it.
std::vector<TVTSDataLink *> &links() {
    static std::vector<TVTSDataLink *> list;
    return list;
}

// A walk that only reads: the link counts as busy (LockState 4) until the dataset stands where it
// stood, so that the owner's record-change handlers can tell the walk's moves (and the change
// event of its end) from the user's.
class ReadingWalk {
public:
    // The previous LockState is saved before 4 is set, so a walk nested inside a busy state hands
    // that state back.
    ReadingWalk(TVTSCustomDataLink &link, foundation::TDataSet &dataSet) : link_(link), saved_(link.LockState) {
        link_.LockState = 4;
        walk_.emplace(dataSet);
    }
    // The walk is ended first, so the dataset's return to its record still happens under LockState
    // 4; only then does the saved state come back.
    ~ReadingWalk() {
        walk_.reset();
        link_.LockState = saved_;
    }
    ReadingWalk(const ReadingWalk &) = delete;
    ReadingWalk &operator=(const ReadingWalk &) = delete;

private:
    TVTSCustomDataLink &link_;
    int saved_;
    // Held in an optional so the destructor can end the walk explicitly, before LockState is
    // restored.
    std::optional<TDataSetWalk> walk_;
};

// Watches the whole application for resizes and for windows shown or hidden: bound trees
// measure their rows again once sizes settle.
class ResizeWatcher : public QObject {
public:
    // Each window resize restarts the single-shot timer, so it fires once, kResizeEndMs after the
    // last resize, with a forced remeasure of every link.
    ResizeWatcher() {
        settled_.setSingleShot(true);
        settled_.setInterval(kResizeEndMs);
        QObject::connect(&settled_, &QTimer::timeout, [] { remeasureAll(true); });
        qApp->installEventFilter(this);
    }
    ~ResizeWatcher() override { qApp->removeEventFilter(this); }

    // Iterates a copy, so a link created or destroyed during RemeasureRows cannot invalidate the
    // loop.
    static void remeasureAll(bool now) {
        for (TVTSDataLink *link : std::vector<TVTSDataLink *>(links()))
            link->RemeasureRows(now);
    }

protected:
    // Only observes and returns false in every branch, so events still reach their widgets. Any
    // widget resize gives the throttled remeasure, and a window resize also restarts the settle
    // timer. Showing or hiding a window remeasures at once; showing or hiding a child widget is
    // ignored.
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Resize && type != QEvent::Show && type != QEvent::Hide)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        if (type == QEvent::Resize) {
            remeasureAll(false);
            if (widget->isWindow())
                settled_.start();
        } else if (widget->isWindow()) {
            remeasureAll(true);
        }
        return false;
    }

private:
    QTimer settled_;
};

// Tells when the user has finished resizing or dragging header columns: a mouse press on the
// header that changed a section, at its release. Changes made by code are not the user's. While
// the user drags a column's edge, the edge stays inside the tree's client width.
class HeaderTracker : public QObject {
public:
    // Parented to owner, so it is deleted with it; the filter sits on the header's viewport
    // because mouse presses arrive there.
    HeaderTracker(QHeaderView *header, const QWidget *client, QObject *owner, std::function<void()> done)
        : QObject(owner), done_(std::move(done)) {
        header->viewport()->installEventFilter(this);
        // Counts only while a press is active, and clamps the edge. Example: a client 500 wide and
        // a section starting at 380 give room 120, so a drag to 200 becomes 120. The re-emitted
        // resize of 120 is not above room, so it does not loop. No clamp happens when room is
        // below the minimum section size.
        QObject::connect(header, &QHeaderView::sectionResized, this, [this, header, client](int section, int, int size) {
            if (!pressed_)
                return;
            changed_ = true;
            const int room = client->width() - header->sectionViewportPosition(section);
            if (size > room && room >= header->minimumSectionSize())
                header->resizeSection(section, room);
        });
        // A move counts only during a press; the OR keeps an earlier change of the same gesture.
        QObject::connect(header, &QHeaderView::sectionMoved, this, [this] { changed_ = changed_ || pressed_; });
    }

protected:
    // A press starts a fresh gesture with no change recorded yet.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = true;
            changed_ = false;
        } else if (event->type() == QEvent::MouseButtonRelease && pressed_) {
            // After the header has handled the release (a drag moves the section then).
            QTimer::singleShot(0, this, [this] {
                pressed_ = false;
                // The exchange clears the flag, so one gesture reports done_ at most once.
                if (std::exchange(changed_, false))
                    done_();
            });
        }
        return false;
    }

private:
    std::function<void()> done_;
    bool pressed_ = false;
    bool changed_ = false;
};

// Created by the first link's constructor and dropped by the destructor of the last link.
std::unique_ptr<ResizeWatcher> &watcher() {
    static std::unique_ptr<ResizeWatcher> instance;
    return instance;
}

// Gives 0 when the dataset has no such field or the field is null.
int fieldInteger(foundation::TDataSet &ds, const char *name) {
    foundation::TField *field = ds.FindField(name);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// The header layout file: LayoutName without one leading and one trailing separator, in the
// client-root folder.
std::string layoutFile(const QString &layoutName) {
    // Example: "\Grids\Main\" becomes "Grids\Main", which is then appended to the client-root
    // folder as is. Only one separator is removed from each end, so "//a//" becomes "/a/".
    QString name = layoutName;
    auto separator = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    if (!name.isEmpty() && separator(name.front()))
        name.remove(0, 1);
    if (!name.isEmpty() && separator(name.back()))
        name.chop(1);
    return foundation::GetClientRootFolder() + platform::toStdString(name);
}

}  // namespace

// A null clock falls back to steadyMs.
void SetDataTreeClock(std::function<std::int64_t()> clock) { clockFunc() = clock ? std::move(clock) : steadyMs; }

const std::vector<TVTSDataLink *> &DataTreeLinks() { return links(); }

// Rejects any index outside 0..Count-1 with EListError, naming the index.
const TVTSelection &TSelectionList::GetItem(int index) const {
    if (index < 0 || index >= Count())
        throw platform::EListError(platform::FormatMessage(platform::msg::SListIndexError, std::to_string(index)));
    return items_[static_cast<std::size_t>(index)];
}

// dataSet_ is read after the source is set; ActiveChanged and DataEvent compare against it to
// notice a swapped dataset and drop the parsed template pieces.
TVTSCustomDataLink::TVTSCustomDataLink(foundation::TDataSource *source, TVirtualStringTree *tree) : tree_(tree) {
    VisualControl = true;
    SetDataSource(source);
    dataSet_ = DataSet();
}

TVTSCustomDataLink::~TVTSCustomDataLink() = default;

// The base offers no drag data: both fields are emptied and AnyInfos is left as it is.
void TVTSCustomDataLink::GetDragData(TDragDropDataObject &data) {
    data.FileName.clear();
    data.DataObject.clear();
}

// Appends to list without clearing it. An empty fieldName gives empty text without looking up a
// field, and Node stays -1. Unlike walkRows' reading walk, LockState is not raised here, so
// handlers see these moves.
void TVTSCustomDataLink::GetAllRecords(TSelectionList &list, const QString &fieldName) {
    foundation::TDataSet *ds = DataSet();
    if (!ds)
        return;
    const TDataSetWalk walk(*ds);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString text =
            fieldName.isEmpty() ? QString() : platform::toQString(ds->FieldByName(platform::toStdString(fieldName)).AsString());
        list.Add({fieldInteger(*ds, "ID"), ds->RecNo(), text, -1});
    }
}

// Registers the link, creates the shared watcher if none exists, and wires the tree's callbacks to
// this link.
TVTSDataLink::TVTSDataLink(foundation::TDataSource *source, TVirtualStringTree *tree)
    : TVTSCustomDataLink(source, tree) {
    links().push_back(this);
    if (!watcher())
        watcher() = std::make_unique<ResizeWatcher>();
    // Created without a Qt parent; the destructor deletes both explicitly.
    model_ = new TDataTreeModel(*this, nullptr);
    delegate_ = new TDataTreeDelegate(*this, nullptr);
    if (tree_) {
        tree_->setModel(model_);
        tree_->setItemDelegate(delegate_);
        // Every wheel event is consumed and turned into arrow-key presses by wheel().
        tree_->OnMouseWheel = [this](QWheelEvent *event) {
            wheel(event->angleDelta().y());
            return true;
        };
        // Follows the tree's focus only when idle, so focus moves the link makes itself do not
        // drive the dataset back.
        tree_->OnFocusChanged = [this](int row) {
            if (LockState == 0)
                SyncRecNo(row);
        };
        // Never measures. An unmeasured row gives 0; otherwise the stored magnitude, capped, is
        // returned: a stored -180 with RowHeight 0 gives min(180, 150) = 150.
        tree_->OnKnownRowHeight = [this](int row) {
            if (row < 0 || row >= NodeCount() || heights_[static_cast<std::size_t>(row)] == 0)
                return 0;
            return std::min(std::abs(heights_[static_cast<std::size_t>(row)]), defaultHeight());
        };
        tree_->OnCreateDataObject = [this] {
            if (DragCallback)
                DragCallback();
        };
        // Parented to model_, so it is deleted along with the model. A user change of widths
        // alters how text wraps, so rows are remeasured at once and, if asked, the layout is
        // saved.
        new HeaderTracker(tree_->header(), tree_->viewport(), model_, [this] {
            Guarded([this] {
                RemeasureRows(true);
                if (AutoSaveLayout)
                    SaveLayout();
            });
        });
        // The model hears of the column change first; the auto-size column is then set again to
        // its own value.
        QObject::connect(tree_, &TVirtualStringTree::ColumnsChanged, model_, [this] {
            model_->ColumnsChanged();
            tree_->SetAutoSizeColumn(tree_->AutoSizeColumn());
        });
        // The menu is a child of the tree, which can delete it first; the QPointer then reads
        // null.
        headerPopup_ = new TVTHeaderPopupMenu(tree_);
        headerPopup_->SetLink(this);
        QHeaderView *header = tree_->header();
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        // headerPopup_ is the connection's context, so the connection ends when the menu is
        // destroyed.
        QObject::connect(header, &QWidget::customContextMenuRequested, headerPopup_,
                         [menu = headerPopup_.data(), header, tree = tree_.data()](const QPoint &pos) {
                             menu->SetPopupComponent(tree);
                             const QPoint at = header->mapToGlobal(pos);
                             menu->Popup(at.x(), at.y());
                         });
    }
    // A dataset that is already open gets its rows at once.
    if (Active())
        Reload();
}

// Must run before the tree goes: the tree is let go of first, then the model it showed.
TVTSDataLink::~TVTSDataLink() {
    // Detaching from the source first keeps dataset events from arriving during teardown.
    SetDataSource(nullptr);
    if (tree_) {
        // The callbacks capture this, so they are cleared before the link goes.
        tree_->OnMouseWheel = nullptr;
        tree_->OnFocusChanged = nullptr;
        tree_->OnKnownRowHeight = nullptr;
        tree_->OnCreateDataObject = nullptr;
        // The tree stops showing the model before it is deleted.
        tree_->setModel(nullptr);
        tree_->setItemDelegate(nullptr);
    }
    // data() is null if the tree already deleted the menu, and deleting null does nothing.
    delete headerPopup_.data();
    delete model_;
    delete delegate_;
    std::erase(links(), this);
    if (links().empty())
        watcher().reset();
}

void TVTSDataLink::SetupTree(TVirtualStringTree *tree) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    tree->setFont(font);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAllColumnsShowFocus(true);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    // Non-uniform heights make the view ask MeasuredHeight per row.
    tree->setUniformRowHeights(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per row: scrolling per pixel would have to measure every row of a long list first.
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // No horizontal scrolling: template text is wrapped to the viewport's width instead.
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDefaultDropAction(Qt::CopyAction);
    tree->setDropIndicatorShown(true);
    QHeaderView *header = tree->header();
    QFont headerFont(QStringLiteral("Tahoma"));
    headerFont.setPixelSize(12);
    header->setFont(headerFont);
    header->setMinimumHeight(17);
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A hidden header puts CellText and PaintRow in template mode; showing it changes what
    // CellText returns.
    tree->setHeaderHidden(true);
}

void TVTSDataLink::SetImages(const TImageList *images) {
    // The same pointer again changes nothing and causes no repaint.
    if (images == images_)
        return;
    images_ = images;
    if (tree_)
        tree_->viewport()->update();
}

void TVTSDataLink::SetTemplate(const QString &templ) {
    // Clearing the pieces makes the next CellText parse the new template.
    template_ = templ;
    pieces_.clear();
}

void TVTSDataLink::Reload() {
    if (!tree_)
        return;
    // LockState 1 during the reset keeps focus callbacks and cell reads out; the ScopeExit returns
    // it to 0 even if the reset throws.
    LockState = 1;
    {
        const platform::ScopeExit unlock([this] { LockState = 0; });
        model_->BeginReset();
        foundation::TDataSet *ds = DataSet();
        // One zero (unknown) height per record; an unknown negative RecordCount such as -1 gives
        // an empty tree.
        heights_.assign(static_cast<std::size_t>(ds && Active() ? std::max(ds->RecordCount(), 0) : 0), 0);
        model_->EndReset();
        // The first row gets the focus, or none when empty.
        FocusNode(NodeCount() > 0 ? 0 : -1);
    }
    // The reset's layout ran while busy, when rows cannot be measured and take the cap: laid out
    // again, each row gets the height of its own text.
    tree_->doItemsLayout();
    if (tree_->currentIndex().isValid())
        tree_->scrollTo(tree_->currentIndex());
    tree_->viewport()->update();
}

void TVTSDataLink::FocusNode(int row) {
    if (!tree_)
        return;
    QItemSelectionModel *selection = tree_->selectionModel();
    const QModelIndex old = tree_->currentIndex();
    // The old current row is deselected first, so refocusing does not pile up selected rows.
    if (old.isValid())
        selection->select(old, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (row < 0 || row >= NodeCount()) {
        // Out of range: no current row, and NoUpdate leaves the rest of the selection as it is.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree_->scrollTo(index);
}

void TVTSDataLink::SyncRecNo(int row) {
    // LastRecNo follows the row even when the dataset already stands there. Row 4 gives RecNo 5
    // and the message "DataSet.RecNo=5".
    LastRecNo = row + 1;
    foundation::TDataSet *ds = DataSet();
    if (!ds || ds->RecNo() == LastRecNo)
        return;
    ds->SetRecNo(LastRecNo);
    // AfterScroll is raised here only while the dataset's controls are enabled.
    if (!ds->ControlsDisabled() && ds->AfterScroll)
        ds->AfterScroll(*ds);
    if (OnRecNoChanged)
        OnRecNoChanged(QStringLiteral("DataSet.RecNo=%1").arg(LastRecNo));
}

void TVTSDataLink::ActiveChanged() {
    if (!tree_)
        return;
    // A swapped dataset drops the parsed pieces, so the template is parsed again on next use.
    if (DataSet() != dataSet_) {
        dataSet_ = DataSet();
        pieces_.clear();
    }
    if (Active()) {
        Reload();
    } else {
        // An inactive dataset leaves the tree with no rows.
        model_->BeginReset();
        heights_.clear();
        model_->EndReset();
    }
}

void TVTSDataLink::DataEvent(foundation::TDataEvent event, const foundation::TDataEventInfo &info) {
    // The base handling runs first, before the dataset swap check.
    TVTSCustomDataLink::DataEvent(event, info);
    if (event == foundation::deUpdateState && DataSet() != dataSet_) {
        dataSet_ = DataSet();
        pieces_.clear();
    }
    // Only a whole-dataset change while idle is followed.
    if (event != foundation::deDataSetChange || LockState != 0 || !tree_ || !Active())
        return;
    foundation::TDataSet *ds = DataSet();
    // An unchanged row count, or an unknown count with no rows, means at most a move, which
    // DataSetScrolled follows.
    if (ds->RecordCount() == NodeCount() || (ds->RecordCount() < 0 && NodeCount() == 0)) {
        if (ds->RecNo() != LastRecNo)
            DataSetScrolled(0);
        return;
    }
    // Example: 10 rows, RecordCount 11 and RecNo 11 reload to 11 rows; row 10 then gets the focus
    // and is centered.
    const int recNo = ds->RecNo();
    Reload();
    FocusNode(recNo - 1);
    if (recNo >= 1 && recNo <= NodeCount())
        tree_->scrollTo(model_->index(recNo - 1, 0), QAbstractItemView::PositionAtCenter);
}

// The focus follows a dataset move. LastRecNo follows too, so that a later move back to the row
// the link itself last moved to is still seen as a move.
void TVTSDataLink::DataSetScrolled(int /*distance*/) {
    // Skipped while busy, so moves made by the link's own reads are not followed.
    if (LockState != 0 || !tree_ || !DataSet())
        return;
    LockState = 3;
    const int recNo = DataSet()->RecNo();
    if (recNo != LastRecNo) {
        FocusNode(recNo - 1);
        LastRecNo = recNo;
    }
    // A tree with rows but no current row falls back to row 0.
    if (!tree_->currentIndex().isValid() && NodeCount() > 0)
        FocusNode(0);
    LockState = 0;
}

void TVTSDataLink::RecordChanged(foundation::TField *field) {
    // Only a change naming a field, while idle, repaints, and only the dataset's current row; its
    // stored height is kept.
    if (LockState != 0 || !field || !DataSet())
        return;
    LockState = 2;
    repaintRow(DataSet()->RecNo() - 1);
    LockState = 0;
}

void TVTSDataLink::EditingChanged() {
    // Row -1, with no current row, is dropped by repaintRow's range check.
    if (tree_)
        repaintRow(tree_->currentIndex().row());
}

void TVTSDataLink::repaintRow(int row) {
    if (tree_ && row >= 0 && row < NodeCount())
        tree_->update(model_->index(row, 0));
}

// Three deltas of 40 add up to 120 and give one Key_Up; a delta of -240 gives two Key_Down. Any
// remainder stays in wheelAngle_. Key events let the tree's own keyboard navigation move the
// current row.
void TVTSDataLink::wheel(int delta) {
    if (!DataSet() || !tree_)
        return;
    // Touchpads and fine wheels send small steps: a row per notch of 120, summed up.
    wheelAngle_ += delta;
    while (wheelAngle_ >= kWheelStep || wheelAngle_ <= -kWheelStep) {
        const bool down = wheelAngle_ < 0;
        wheelAngle_ += down ? kWheelStep : -kWheelStep;
        QKeyEvent key(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(tree_, &key);
    }
}

int TVTSDataLink::textWidth() const {
    // A viewport 500 wide gives 400.
    return tree_ ? platform::RoundToInt(0.8 * tree_->viewport()->width()) : 0;
}

bool TVTSDataLink::canRead(int row) {
    // Moving off a record being edited would post or cancel the edit under its editor's feet:
    // other rows wait for the next paint.
    foundation::TDataSet *ds = DataSet();
    const bool editing = ds->State() == foundation::dsEdit || ds->State() == foundation::dsInsert;
    // RecNo equal to row + 1 means the row is the record being edited, and reading it moves
    // nothing.
    return !editing || ds->RecNo() == row + 1;
}

// A row that cannot be read is skipped without running body.
void TVTSDataLink::onRecord(int row, const std::function<void()> &body) {
    if (!canRead(row))
        return;
    foundation::TDataSet *ds = DataSet();
    const int savedRecNo = ds->RecNo();
    const int savedLast = LastRecNo;
    const int savedLock = LockState;
    ds->DisableControls();
    LockState = 4;
    // A failing SetRecNo is swallowed so the rest still runs; LastRecNo comes back because
    // SyncRecNo overwrote it.
    auto restore = [&] {
        try {
            if (ds->RecNo() != savedRecNo)
                ds->SetRecNo(savedRecNo);
        } catch (...) {
        }
        LastRecNo = savedLast;
        ds->EnableControls();
        LockState = savedLock;
    };
    {
        // Restoring raises the dataset's events, and a handler's exception must reach the caller,
        // so the normal way out restores outside the guard.
        const platform::ScopeFail restoreOnError(restore);
        SyncRecNo(row);
        body();
    }
    restore();
}

QString TVTSDataLink::CellText(int row) {
    // Empty while busy, which also keeps a cell read from nesting inside another onRecord, and for
    // an inactive dataset or an out-of-range row.
    if (LockState != 0 || !tree_ || !Active() || !DataSet() || row < 0 || row >= NodeCount())
        return {};
    QString text;
    onRecord(row, [&] {
        if (tree_->isHeaderHidden())
            // Wrapped for the width the text is drawn in, not the whole row: a name wrapped for
            // the wider row ran past the drawn width and was cut off there.
            text = EvaluateTemplate(this, pieces_, template_, DataSet(), {}, tree_->CharsPerWidth(textWidth()));
        else if (RowHeight == 0)
            text = QStringLiteral("Unassigned");
    });
    return text;
}

int TVTSDataLink::extraHeight(int row, TCanvas &canvas) {
    // 0 without a handler or while busy.
    if (!OnGetExtraHeight || LockState != 0)
        return 0;
    int extra = 0;
    onRecord(row, [&] { extra = OnGetExtraHeight(*DataSet(), canvas); });
    return extra;
}

int TVTSDataLink::MeasuredHeight(int row) {
    // Rows out of range get the cap.
    if (row < 0 || row >= NodeCount())
        return defaultHeight();
    std::int32_t &height = heights_[static_cast<std::size_t>(row)];
    // Measured only when unknown, idle and readable; otherwise the cap is returned without
    // storing, so a later call tries again.
    if (height == 0 && tree_ && LockState == 0 && canRead(row)) {
        const QString text = CellText(row);
        TCanvas canvas;
        canvas.Font = tree_->font();
        const QSize size = MeasureCellHtml(images_, nullptr, canvas, text, defaultHeight(), textWidth());
        const int extra = extraHeight(row, canvas);
        // The sign is kept and extra widens the magnitude: -160 with extra 10 stores -170, read
        // back as min(170, 150); 40 with extra 10 stores 50.
        height = size.height() < 0 ? size.height() - extra : size.height() + extra;
    }
    return height == 0 ? defaultHeight() : std::min(std::abs(height), defaultHeight());
}

bool TVTSDataLink::TextCut(int row) const {
    // Only stored heights count, so an unmeasured row is never cut.
    if (row < 0 || row >= NodeCount())
        return false;
    const std::int32_t height = heights_[static_cast<std::size_t>(row)];
    return height < 0 || height > defaultHeight();
}

// Order: cell event before the background, then for selected rows with SelectionStyle off the
// gradient and the after event below the extra pixels, then the HTML text.
void TVTSDataLink::PaintRow(QPainter &painter, const QRect &rect, int row, bool selected) {
    if (!tree_ || !DataSet())
        return;
    TCanvas canvas;
    canvas.Painter = &painter;
    canvas.Font = tree_->font();
    canvas.FontColor = platform::clWindowText;
    const int extra = extraHeight(row, canvas);
    auto paintEvent = [&](bool after, const QRect &cell) {
        if (OnPaintCell && LockState == 0)
            onRecord(row, [&] { OnPaintCell(*tree_, *DataSet(), 0, after, cell, row, painter); });
    };
    paintEvent(false, rect);
    if (selected && !SelectionStyle) {
        DrawGradientSelection(canvas, rect);
        paintEvent(true, rect.adjusted(0, extra, 0, 0));
    }
    QRect area = rect.adjusted(0, extra, 0, 0);
    // Template text is drawn in the same width it was measured and wrapped for.
    if (tree_->isHeaderHidden())
        area.setWidth(textWidth());
    // Text is single-line when SingleLineText is set or the header is shown.
    DrawCellHtml(images_, nullptr, canvas, CellText(row), area, SingleLineText || !tree_->isHeaderHidden());
}

void TVTSDataLink::RemeasureRows(bool now) {
    if (!tree_)
        return;
    // The first call that finds the tree visible repaints it once.
    if (!shownOnce_ && tree_->isVisible()) {
        shownOnce_ = true;
        tree_->viewport()->update();
    }
    const auto forget = [this] {
        std::fill(heights_.begin(), heights_.end(), 0);
        tree_->doItemsLayout();
        tree_->viewport()->update();
    };
    if (now) {
        resizeTick_ = 0;
        forget();
        const int client = tree_->viewport()->width();
        // Columns wider than the viewport are cut to it: a viewport 400 wide turns a 600 column
        // into 400.
        for (int c = 0; c < tree_->header()->count(); ++c)
            if (tree_->header()->sectionSize(c) > client)
                tree_->header()->resizeSection(c, client);
        return;
    }
    const std::int64_t tick = clockFunc()();
    if (resizeTick_ == 0)
        resizeTick_ = std::max<std::int64_t>(tick, 1);
    else if (tick - resizeTick_ > kResizeQuietMs)
        forget();
}

void TVTSDataLink::Remeasure() {
    // Ends with the forced pass, which resets resizeTick_ to 0 whatever the first call stored.
    RemeasureRows(false);
    RemeasureRows(true);
}

QString TVTSDataLink::expandFieldText(const QString &fieldOrTemplate) {
    foundation::TDataSet *ds = DataSet();
    // With brackets, each "[name]" is replaced by that field's text: "[Name] ([City])" becomes the
    // name, then the city in parentheses.
    if (fieldOrTemplate.contains(QLatin1Char('['))) {
        QString out;
        for (qsizetype i = 0; i < fieldOrTemplate.size(); ++i) {
            if (fieldOrTemplate[i] != QLatin1Char('[')) {
                out += fieldOrTemplate[i];
                continue;
            }
            // The search starts at i + 2, so "[]" is not closed by its own "]". An unclosed
            // bracket takes the rest of the string as the field name and ends the loop.
            const qsizetype end = fieldOrTemplate.indexOf(QLatin1Char(']'), i + 2);
            const QString name = fieldOrTemplate.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += platform::toQString(ds->FieldByName(platform::toStdString(name)).AsString());
            if (end < 0)
                break;
            i = end;
        }
        return out;
    }
    // Without brackets the whole string is one field name; an empty one gives empty text.
    if (fieldOrTemplate.isEmpty())
        return {};
    return platform::toQString(ds->FieldByName(platform::toStdString(fieldOrTemplate)).AsString());
}

std::vector<int> TVTSDataLink::selectedRows() const {
    // No rows without a tree or a dataset.
    return tree_ && DataSet() ? tree_->SelectedRows() : std::vector<int>();
}

// Row r puts the dataset on RecNo r + 1. A reading walk raises LockState to 4; a plain one leaves
// it, so handlers see the moves. Both walks end when the function returns, exceptions included.
void TVTSDataLink::walkRows(const std::vector<int> &rows, const std::function<void(int row)> &each, bool reading) {
    foundation::TDataSet *ds = DataSet();
    if (!ds || rows.empty())
        return;
    std::optional<TDataSetWalk> walk;
    std::optional<ReadingWalk> readingWalk;
    if (reading)
        readingWalk.emplace(*this, *ds);
    else
        walk.emplace(*ds);
    for (int row : rows) {
        ds->SetRecNo(row + 1);
        each(row);
    }
}

void TVTSDataLink::GetSelection(TSelectionList &list, const QString &fieldOrTemplate, const TSelectionFilter &filter) {
    const std::vector<int> rows = selectedRows();
    // Appends after existing items; the text is built before the filter is asked, also for rows
    // the filter turns down.
    list.Reserve(list.Count() + static_cast<int>(rows.size()));
    walkRows(rows, [&](int row) {
        foundation::TDataSet &ds = *DataSet();
        const QString text = expandFieldText(fieldOrTemplate);
        if (!filter || filter(ds))
            list.Add({fieldInteger(ds, "ID"), row + 1, text, row});
    }, true);
}

void TVTSDataLink::ForEachSelected(const std::function<void(foundation::TDataSet &)> &proc) {
    // A plain walk: proc may change records, and the link's handlers see the moves.
    walkRows(selectedRows(), [&](int) { proc(*DataSet()); }, false);
}

void TVTSDataLink::CopySelectedTo(foundation::TDataSet &target) {
    walkRows(selectedRows(), [&](int) {
        foundation::TDataSet &source = *DataSet();
        target.Insert();
        // Fields are copied by position, up to the smallest of the three counts: 5 target
        // definitions and 3 source fields copy the first 3.
        for (int i = 0; i < target.FieldDefs().Count() && i < source.FieldCount() && i < target.FieldCount(); ++i)
            target.Fields(i).AssignValue(source.Fields(i));
        target.Post();
    }, true);
}

void TVTSDataLink::SavePositionBeforeDelete() {
    foundation::TDataSet *ds = DataSet();
    // Invalid unless the current RecNo maps to a row; the guard returns then leave LockState as it
    // is.
    saved_.valid = false;
    if (!ds)
        return;
    const int recNo = ds->RecNo();
    if (recNo < 1 || recNo > NodeCount())
        return;
    saved_ = {recNo - 1, recNo, ds->RecordCount(), true};
    // Stays busy until RestorePositionAfterDelete, which is what returns LockState to 0.
    LockState = 3;
}

void TVTSDataLink::RestorePositionAfterDelete() {
    if (!saved_.valid)
        return;
    foundation::TDataSet *ds = DataSet();
    // Example: RecNo 8 of 20 saved, then 3 deletions leave 17, so the shift is -3, giving row 4
    // and RecNo 5.
    const int shift = ds->RecordCount() - saved_.count;
    const int row = saved_.row + shift;
    const int recNo = saved_.recNo + shift;
    saved_.valid = false;
    {
        const platform::ScopeExit unlock([this] { LockState = 0; });
        // The deletes happened while the link looked away: the rows follow the records first.
        if (NodeCount() != std::max(ds->RecordCount(), 0)) {
            model_->BeginReset();
            heights_.assign(static_cast<std::size_t>(std::max(ds->RecordCount(), 0)), 0);
            model_->EndReset();
        }
        FocusNode(row);
    }
    // LastRecNo is set first, so DataSetScrolled, finding RecNo equal to it, does not refocus.
    if (recNo >= 1 && ds->RecNo() != recNo) {
        LastRecNo = recNo;
        ds->SetRecNo(recNo);
    }
    // An emptied dataset gets a full reload.
    if (ds->RecordCount() <= 0)
        Reload();
}

void TVTSDataLink::GetFieldTextAt(int x, int y, QString &text, const QString &fieldOrTemplate) {
    text.clear();
    foundation::TDataSet *ds = DataSet();
    const int row = tree_ ? tree_->RowAt(QPoint(x, y)) : -1;
    // No row under the point, or no dataset, leaves text empty.
    if (!ds || row < 0)
        return;
    // The reading walk keeps the link busy and returns the dataset to its record afterwards.
    const ReadingWalk walk(*this, *ds);
    ds->SetRecNo(row + 1);
    text = expandFieldText(fieldOrTemplate);
}

bool TVTSDataLink::AnchorAt(int x, int y, QString &href) {
    href.clear();
    const int row = tree_ ? tree_->RowAt(QPoint(x, y)) : -1;
    if (row < 0) {
        if (tree_)
            tree_->viewport()->unsetCursor();
        return false;
    }
    TCanvas canvas;
    canvas.Font = tree_->font();
    QRect rect = tree_->visualRect(model_->index(row, 0));
    rect.setRight(1000);
    href = HtmlAnchorAt(x, y, images_, nullptr, canvas, CellText(row), rect, SingleLineText);
    // The cursor becomes a pointing hand over a link and is reset everywhere else, rows without a
    // link included.
    if (href.isEmpty())
        tree_->viewport()->unsetCursor();
    else
        tree_->viewport()->setCursor(Qt::PointingHandCursor);
    return !href.isEmpty();
}

TVTHeaderPopupMenu *TVTSDataLink::HeaderPopup() const { return headerPopup_.data(); }

void TVTSDataLink::SaveLayout() {
    // Without a layout name or a tree nothing is written.
    if (LayoutName.isEmpty() || !tree_)
        return;
    // The header's own saved state is written byte for byte.
    const QByteArray state = tree_->header()->saveState();
    platform::TMemoryStream stream(std::string(state.constData(), static_cast<std::size_t>(state.size())));
    foundation::SaveStreamRetry(stream, layoutFile(LayoutName));
}

void TVTSDataLink::RestoreLayout() {
    if (LayoutName.isEmpty() || !tree_)
        return;
    const std::string file = layoutFile(LayoutName);
    // A missing file leaves the header as it is.
    if (!foundation::SafeFileExists(file))
        return;
    platform::TMemoryStream stream;
    foundation::LoadStreamRetry(stream, file);
    const std::string bytes = stream.Bytes();
    // Painting is off while the state is applied, so no in-between layout is drawn.
    tree_->setUpdatesEnabled(false);
    QHeaderView *header = tree_->header();
    header->restoreState(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Whatever the file said, every column is visible and resizable again.
    header->setMinimumSectionSize(20);
    header->setMaximumSectionSize(2000);
    for (int c = 0; c < header->count(); ++c)
        header->showSection(c);
    // Every column resizable, the auto-size column again taking the width left.
    tree_->SetAutoSizeColumn(tree_->AutoSizeColumn());
    tree_->setUpdatesEnabled(true);
    tree_->viewport()->update();
}

}  // namespace ui
