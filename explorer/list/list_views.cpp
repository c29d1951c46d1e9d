/*
 * Adds a details table and an icon view as alternatives to the bound file list tree, all three
 * reading the same rows. The two new views share one selection model over TFolderListModel;
 * followList copies the list's selection into them and passToList copies theirs back, so commands
 * that read the list see whichever view the user works in. In the details table, measure gives
 * each column a content, wanted and least width; fitDetails first decides whether the fact columns
 * have room, then fits the widths to the pane. The user's column choices (chosen_) and hand-set
 * widths (kept_) are kept here, turned into strings for the settings, and restored from them. The
 * owner learns of views, sorting, filter text and widths through the On* callbacks.
 */
#include "explorer/list/list_views.h"

#include "explorer/list/details_columns.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/thumbnails/thumbnail_source.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <utility>

namespace explorer {

namespace {

// The index is cast to TListView, so the order must follow that enum's values.
constexpr std::array<const char *, 3> kViewNames = {"Liste", "Details", "Symbole"};
using M = TFolderListModel;
// The columns as the settings name them, and their widths in the fit.
constexpr std::array<const char *, M::ColumnCount> kColumnKeys = {"name", "size",   "modified", "type",  "check",
                                                                  "date", "sender", "kind",     "amount"};
// Indexed by model column, in the same order as kColumnKeys and kSortColumns, so that one column
// number selects the matching width field.
constexpr std::array<int TDetailsWidths::*, M::ColumnCount> kWidthOf = {
    &TDetailsWidths::name,  &TDetailsWidths::size,         &TDetailsWidths::modified,
    &TDetailsWidths::type,  &TDetailsWidths::check,        &TDetailsWidths::documentDate,
    &TDetailsWidths::sender, &TDetailsWidths::kind,        &TDetailsWidths::amount};
// A name this many letters wide is read whole before the table begins to scroll; beside the facts'
// columns it may become as narrow as the shorter width, its beginning still telling one from another.
constexpr int kReadableLetters = 40;
// With 12 letters of "n" plus the icon, this is the narrowest a name may get while the fact
// columns show, unless its caption is wider.
constexpr int kNameFloorLetters = 12;
// The facts' cells measured for their columns' room, shown or not (the table measures only the
// columns it shows).
constexpr int kMeasuredRows = 1000;

// Relies on the fact columns being contiguous, from DocumentDate to Amount.
bool isFactColumn(int column) { return column >= M::DocumentDateColumn && column <= M::AmountColumn; }
// The columns whose text may be cut (details_columns.h); the name has a rule of its own.
bool isTextColumn(int column) {
    return column == M::TypeColumn || column == M::CheckColumn || column == M::SenderColumn || column == M::KindColumn;
}

// The widths of the columns that show; the others take no room.
TDetailsWidths onlyShown(TDetailsWidths widths, const std::array<bool, M::ColumnCount> &shown) {
    // A zero width tells the fitting functions that a hidden column takes no room.
    for (std::size_t column = 0; column < shown.size(); ++column)
        if (!shown[column])
            widths.*kWidthOf[column] = 0;
    return widths;
}
// Maps a header section to the sort it asks for; SetSortIndicator searches this array in the other
// direction.
constexpr std::array<TSortColumn, TFolderListModel::ColumnCount> kSortColumns = {
    TSortColumn::Name,         TSortColumn::Size,   TSortColumn::Modified, TSortColumn::Type,  TSortColumn::Check,
    TSortColumn::DocumentDate, TSortColumn::Sender, TSortColumn::Kind,     TSortColumn::Amount};

}  // namespace

// The object is a child of the list, so it is deleted with it; the widgets are placed in the
// list's parent widget and layout beside it.
TListViews::TListViews(const TFolderRows &rows, TFileListTree &list, QBoxLayout &layout, std::function<QString()> folder)
    : QObject(&list), rows_(rows), list_(list) {
    QWidget *parent = list.parentWidget();
    model_ = new TFolderListModel(rows, std::move(folder), this);

    filter_ = new QLineEdit(parent);
    filter_->setObjectName(QStringLiteral("FILTER"));
    filter_->setPlaceholderText(QStringLiteral("Filtern (Esc schließt)"));
    filter_->setClearButtonEnabled(true);
    filter_->hide();
    // Inserted at the list's index, which places the filter just above the list.
    layout.insertWidget(layout.indexOf(&list), filter_);
    // The text is only handed on; whoever handles OnFilter does the narrowing.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (OnFilter)
            OnFilter(text);
    });

    details_ = new QTreeView(parent);
    details_->setObjectName(QStringLiteral("DETAILS"));
    details_->setModel(model_);
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = details_->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    // Contents are measured on the rows shown: a row's type may be read from the file (an e-invoice),
    // which is done for the rows on screen only.
    header->setResizeContentsPrecision(0);
    // Resizes that the program makes itself run under fitting_ and are ignored; only the user's
    // drags are kept.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int column, int, int size) {
        if (fitting_)
            return;
        // A date or a number is never cut, not even by hand.
        if (const int floor = floorOf(column); size < floor) {
            // resizeSection emits sectionResized again, and fitting_ stops this handler from
            // treating that as a user resize.
            fitting_ = true;
            size = floor;
            header->resizeSection(column, size);
            fitting_ = false;
        }
        // The width the user chose is remembered and wins over the measured one in later fits; for
        // example, a Size column dragged to 90 keeps 90.
        kept_[static_cast<std::size_t>(column)] = size;
        userResized_ = true;
    });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // A section with no sort column keeps the current indicator, which the header's own click
        // handling would otherwise have moved.
        if (section >= static_cast<int>(kSortColumns.size())) {
            SetSortIndicator(sort_);
            return;
        }
        // A newly clicked column starts in ascending order.
        TSortOrder order{kSortColumns[static_cast<std::size_t>(section)], false};
        // The same column again: the other way round.
        if (order.Column == sort_.Column)
            order.Descending = !sort_.Descending;
        // The arrow is updated immediately; the rows are sorted by whoever handles OnSort.
        SetSortIndicator(order);
        if (OnSort)
            OnSort(order);
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // Built anew on each request, so the checks and enabled states match the header at that
    // moment.
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &at) {
        QMenu menu(header);
        FillColumnsMenu(menu);
        menu.exec(header->viewport()->mapToGlobal(at));
    });
    details_->hide();
    layout.addWidget(details_);
    // Show and viewport resizes trigger fits, and the header viewport's mouse release ends a user
    // drag.
    details_->installEventFilter(this);
    details_->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    icons_ = new QListView(parent);
    icons_->setObjectName(QStringLiteral("ICONS"));
    icons_->setModel(model_);
    // Sharing one selection model keeps details and icons selecting the same rows, so passToList
    // reads only the details model.
    icons_->setSelectionModel(details_->selectionModel());
    icons_->setViewMode(QListView::IconMode);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    icons_->setUniformItemSizes(true);
    icons_->setWordWrap(true);
    icons_->setIconSize(QSize(TFolderListModel::kThumbnailSize, TFolderListModel::kThumbnailSize));
    icons_->setGridSize(QSize(TFolderListModel::kThumbnailSize + 24, TFolderListModel::kThumbnailSize + 44));
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->hide();
    layout.addWidget(icons_);

    // A zero-interval single shot folds a burst of scroll steps into one tellVisible after the
    // event loop runs again.
    visible_.setSingleShot(true);
    visible_.setInterval(0);
    connect(&visible_, &QTimer::timeout, this, [this] { tellVisible(); });
    connect(icons_->verticalScrollBar(), &QScrollBar::valueChanged, &visible_, qOverload<>(&QTimer::start));

    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(details_), static_cast<QAbstractItemView *>(icons_)})
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            if (OnOpen)
                OnOpen();
        });
    QItemSelectionModel *shared = details_->selectionModel();
    connect(shared, &QItemSelectionModel::currentChanged, this, [this] { passToList(); });
    connect(shared, &QItemSelectionModel::selectionChanged, this, [this] { passToList(); });
    connect(list_.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { followList(); });
    connect(list_.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { followList(); });

    button_ = new QToolButton(parent);
    button_->setObjectName(QStringLiteral("FVIEW"));
    button_->setText(QStringLiteral("Ansicht"));
    button_->setToolTip(QStringLiteral("Liste, Details oder Symbole"));
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setFocusPolicy(Qt::NoFocus);
    auto *menu = new QMenu(button_);
    auto *group = new QActionGroup(menu);
    for (std::size_t i = 0; i < kViewNames.size(); ++i) {
        QAction *action = menu->addAction(QString::fromUtf8(kViewNames[i]));
        action->setCheckable(true);
        // The first action starts checked.
        action->setChecked(i == 0);
        group->addAction(action);
        // The same action both switches the view and reports the user's choice; SetView alone does
        // not call OnViewChosen.
        connect(action, &QAction::triggered, this, [this, view = static_cast<TListView>(i)] {
            SetView(view);
            if (OnViewChosen)
                OnViewChosen(view);
        });
        actions_[i] = action;
    }
    button_->setMenu(menu);
}

void TListViews::SetView(TListView view) {
    // Read before the views are switched, because hiding the focused widget takes its focus away.
    const bool hadFocus = Shown()->hasFocus();
    // True when the list was not on screen before, which decides whether OnListShownAgain fires.
    const bool listHidden = view_ != TListView::List || list_.isHidden();
    // Called before view_ changes, so the callee still sees the old view.
    if (OnViewChanging)
        OnViewChanging(view);
    view_ = view;
    actions_[static_cast<int>(view)]->setChecked(true);
    list_.setVisible(view == TListView::List);
    details_->setVisible(view == TListView::Details);
    icons_->setVisible(view == TListView::Icons);
    // Thumbnails are requested only while icons are shown.
    model_->SetThumbnails(view == TListView::Icons);
    // The model is reset before the selection is copied, so the new view shows the list's current
    // selection.
    model_->Reset();
    followList();
    // The list takes focus only if the old view had it; the other views always take it.
    if (hadFocus || view != TListView::List)
        Shown()->setFocus();
    if (view == TListView::Icons)
        visible_.start();
    if (view == TListView::List && listHidden && OnListShownAgain)
        OnListShownAgain();
    fitDetails();
    if (OnWidthWanted)
        OnWidthWanted();
}

bool TListViews::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // The widths depend on the pane's width, so they are fitted whenever the table shows or its
    // viewport changes size.
    if ((watched == details_ && type == QEvent::Show) || (watched == details_->viewport() && type == QEvent::Resize))
        fitDetails();
    else if (watched == details_->header()->viewport() && type == QEvent::MouseButtonRelease && userResized_) {
        userResized_ = false;
        fitDetails();
    }
    return QObject::eventFilter(watched, event);
}

TListViews::TMeasures TListViews::measure() const {
    const QAbstractItemView &view = *details_;
    // Measured alike whether a column shows or not, so that showing one changes no measure.
    TMeasures m;
    // No column is narrowed below the width of a short cut-off text or below its caption.
    const int cut = cellWidth(QStringLiteral("PDF…"));
    const int icon = details_->iconSize().isValid() ? details_->iconSize().width()
                                                    : details_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, details_);
    // For example, 40 letters of "n" plus the icon width is the cap for text columns and for the
    // name's least width.
    const int readable = cellWidth(QString(kReadableLetters, u'n')) + icon;
    for (int column = 0; column < M::ColumnCount; ++column) {
        const auto at = kWidthOf[static_cast<std::size_t>(column)];
        // Fact columns are measured over the model's rows even while hidden, since the table sizes
        // only the columns it shows; other columns use the table's own hint.
        m.contents.*at = std::max(captionWidth(column), isFactColumn(column) ? cellsWidth(column) : view.sizeHintForColumn(column));
        // A text column asks for no more than a readable width (a longer text is cut, its tip
        // shows it whole): one overlong cell, a whole line read as a sender, would otherwise
        // leave no room for the facts at any width.
        if (isTextColumn(column))
            m.contents.*at = std::min(m.contents.*at, readable);
        const int kept = kept_[static_cast<std::size_t>(column)];
        // A width the user kept wins over the measured one; 0 means none was kept.
        m.wanted.*at = kept > 0 ? kept : m.contents.*at;
        // No caption is cut.
        m.least.*at = std::max(cut, captionWidth(column));
    }
    // The date is measured with its widest possible digits, so the Modified column never cuts a
    // time.
    const int date = dateWidth();
    m.contents.modified = std::max(m.contents.modified, date);
    m.least.modified = std::max(m.least.modified, date);
    // The name's wanted width comes only from a hand-set width; if there is none it is 0 and the
    // fit decides.
    m.wanted.name = kept_[M::NameColumn];
    m.least.name = std::min(m.contents.name, readable);
    // Never wider than the name's least width, and never narrower than its caption or 12 letters
    // plus the icon.
    m.nameFloor = std::min(m.least.name, std::max(captionWidth(M::NameColumn), cellWidth(QString(kNameFloorLetters, u'n')) + icon));

    // The facts' room is what the columns the user keeps leave them.
    for (int column = 0; column < M::ColumnCount; ++column)
        m.kept[static_cast<std::size_t>(column)] =
            column == M::NameColumn || (!isFactColumn(column) && chosen_[static_cast<std::size_t>(column)].value_or(true));
    m.withFacts = m.kept;
    for (int column = M::DocumentDateColumn; column <= M::AmountColumn; ++column)
        m.withFacts[static_cast<std::size_t>(column)] = true;
    return m;
}

void TListViews::fitDetails() {
    if (fitting_ || !details_->isVisible())
        return;
    QHeaderView *header = details_->header();
    const TMeasures m = measure();
    const int pane = details_->viewport()->width();
    // The room test treats every fact column as shown; showColumns then applies the result
    // together with the user's choices.
    showColumns(FactColumnsHaveRoom(pane, onlyShown(m.wanted, m.withFacts), onlyShown(m.contents, m.withFacts),
                                    onlyShown(m.least, m.withFacts), m.nameFloor));
    // The header is read back after showColumns, because a user choice may override the room test.
    std::array<bool, M::ColumnCount> shown{};
    bool facts = false;
    for (int column = 0; column < M::ColumnCount; ++column) {
        shown[static_cast<std::size_t>(column)] = !header->isSectionHidden(column);
        facts = facts || (isFactColumn(column) && !header->isSectionHidden(column));
    }
    // The name's floor applies only while fact columns show; otherwise the name may take the fit's
    // ordinary least width.
    const TDetailsWidths fitted = FitDetailsWidths(pane, onlyShown(m.wanted, shown), onlyShown(m.contents, shown),
                                                   onlyShown(m.least, shown), facts ? m.nameFloor : 0);
    // Guards the resizes so the sectionResized handler records none of them as user widths.
    fitting_ = true;
    for (int column = 0; column < M::ColumnCount; ++column)
        if (shown[static_cast<std::size_t>(column)])
            header->resizeSection(column, fitted.*kWidthOf[static_cast<std::size_t>(column)]);
    fitting_ = false;
    if (OnWidthWanted)
        OnWidthWanted();
}

int TListViews::WantedWidth() const {
    // Outside the details view no width is asked for.
    if (view_ != TListView::Details)
        return 0;
    const TMeasures m = measure();
    // The facts' columns count where the folder's documents have facts, unless the user hid them.
    const bool anyFacts = model_->FolderFacts() && model_->FolderFacts()->Any();
    // Facts count once any document has them, unless the user has hidden that fact column.
    std::array<bool, M::ColumnCount> shown = anyFacts ? m.withFacts : m.kept;
    for (int column = M::DocumentDateColumn; column <= M::AmountColumn; ++column)
        if (const std::optional<bool> chosen = chosen_[static_cast<std::size_t>(column)]; chosen && !*chosen)
            shown[static_cast<std::size_t>(column)] = false;
    TDetailsWidths wanted = m.wanted;
    // The name is asked for at no less than its readable least width.
    wanted.name = std::max(wanted.name, m.least.name);
    // What lies around the columns: the frame and the scroll bar.
    const int around = details_->width() - details_->viewport()->width();
    return DetailsWidthWanted(onlyShown(wanted, shown), onlyShown(m.contents, shown), onlyShown(m.least, shown)) + around;
}

int TListViews::cellWidth(const QString &text) const {
    QStyleOptionViewItem option;
    option.initFrom(details_);
    option.font = details_->font();
    option.fontMetrics = details_->fontMetrics();
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Asks the style for the size of an item view cell holding this text, so margins and padding
    // are counted.
    return details_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), details_).width();
}

int TListViews::captionWidth(int column) const {
    const QHeaderView *header = details_->header();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    option.section = column;
    // A sort arrow is assumed for every caption, so a column does not grow when it becomes the
    // sorted one.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    option.fontMetrics = header->fontMetrics();
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

int TListViews::cellsWidth(int column) const {
    QStyleOptionViewItem option;
    option.initFrom(details_);
    option.font = details_->font();
    option.fontMetrics = details_->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    int widest = 0;
    // At most 1000 rows are measured, so a very large folder costs a bounded amount.
    const int rows = std::min(model_->rowCount(), kMeasuredRows);
    for (int row = 0; row < rows; ++row)
        widest = std::max(widest, details_->itemDelegate()->sizeHint(option, model_->index(row, column)).width());
    return widest;
}

// The least width a hand drag may leave: the full date for Modified, the on-screen content for
// size, date and amount, and none for the rest.
int TListViews::floorOf(int column) const {
    switch (column) {
    case M::ModifiedColumn: return dateWidth();
    case M::SizeColumn:
    case M::DocumentDateColumn:
    case M::AmountColumn: return static_cast<const QAbstractItemView *>(details_)->sizeHintForColumn(column);
    default: return 0;
    }
}

int TListViews::dateWidth() const {
    // A fixed sample time gives the format's layout; only its digits and separators matter, since
    // each digit is replaced below.
    QString text = FormatModified(QDateTime(QDate(2026, 12, 14), QTime(14, 5)));
    // Digits need not be alike in width: the widest stands for each.
    const QFontMetrics metrics = details_->fontMetrics();
    // The widest of the ten digits in this font stands for every digit, so any real time fits the
    // measured width.
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    for (QChar &c : text)
        if (c.isDigit())
            c = widest;
    return cellWidth(text);
}

// Falls back to the bound list for the list view.
QWidget *TListViews::Shown() const {
    switch (view_) {
    case TListView::Details: return details_;
    case TListView::Icons: return icons_;
    case TListView::List: break;
    }
    return &list_;
}

bool TListViews::IsView(const QObject *widget) const {
    return widget == details_ || widget == details_->viewport() || widget == icons_ || widget == icons_->viewport();
}

// Pending thumbnail and kind requests belong to the old rows and are dropped before the model
// resets.
void TListViews::Reset() {
    if (model_->ThumbnailSource())
        model_->ThumbnailSource()->ClearPending();
    if (model_->InvoiceKinds())
        model_->InvoiceKinds()->ClearPending();
    model_->Reset();
    followList();
    if (view_ == TListView::Icons)
        visible_.start();
    fitDetails();
}

void TListViews::SetInvoiceKinds(TInvoiceKinds *kinds) { model_->SetInvoiceKinds(kinds); }

void TListViews::SetFolderFacts(TFolderFacts *facts) {
    model_->SetFolderFacts(facts);
    fitDetails();
    if (facts)
        connect(facts, &TFolderFacts::factsReady, this, [this] { fitDetails(); });
}

void TListViews::showColumns(bool factsRoom) {
    // Fact columns can show only while the folder's facts report any; without a facts object none
    // show.
    const bool anyFacts = model_->FolderFacts() && model_->FolderFacts()->Any();
    QHeaderView *header = details_->header();
    fitting_ = true;
    for (int column = M::NameColumn + 1; column < M::ColumnCount; ++column) {
        const std::optional<bool> chosen = chosen_[static_cast<std::size_t>(column)];
        // The facts' columns only where the folder's documents have facts (none without an index).
        const bool shown = isFactColumn(column) ? anyFacts && chosen.value_or(factsRoom) : chosen.value_or(true);
        // Only columns whose state differs are changed.
        if (header->isSectionHidden(column) == shown)
            header->setSectionHidden(column, !shown);
    }
    // The name section is always kept visible, whatever a restored state said.
    header->setSectionHidden(M::NameColumn, false);
    fitting_ = false;
}

// Only explicit choices are written, as in "size=0,date=1"; columns left at their default are
// omitted.
QString TListViews::ChosenColumns() const {
    QStringList chosen;
    for (std::size_t column = 0; column < chosen_.size(); ++column)
        if (chosen_[column])
            chosen << QStringLiteral("%1=%2").arg(QLatin1String(kColumnKeys[column])).arg(*chosen_[column] ? 1 : 0);
    return chosen.join(u',');
}

void TListViews::RestoreChosenColumns(const QString &chosen) {
    // Choices not named in the string return to their defaults.
    chosen_.fill(std::nullopt);
    for (const QString &entry : chosen.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u'=');
        const auto key = std::find_if(kColumnKeys.begin(), kColumnKeys.end(),
                                      [&](const char *name) { return parts.front().trimmed() == QLatin1String(name); });
        // Unknown columns and values of a later version are left to their defaults.
        if (parts.size() != 2 || key == kColumnKeys.begin() || key == kColumnKeys.end() ||
            (parts[1] != u"0" && parts[1] != u"1"))
            continue;
        chosen_[static_cast<std::size_t>(key - kColumnKeys.begin())] = parts[1] == u"1";
    }
    fitDetails();
}

void TListViews::FillColumnsMenu(QMenu &menu) {
    const QHeaderView *header = details_->header();
    const bool anyFacts = model_->FolderFacts() && model_->FolderFacts()->Any();
    for (int column = 0; column < M::ColumnCount; ++column) {
        QAction *action = menu.addAction(model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setObjectName(QStringLiteral("MNU_COLUMN_") + QLatin1String(kColumnKeys[static_cast<std::size_t>(column)]));
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        // The name always shows; facts can show only where the documents have some.
        action->setEnabled(column != M::NameColumn && (!isFactColumn(column) || anyFacts));
        connect(action, &QAction::toggled, this, [this, column](bool on) { ChooseColumn(column, on); });
    }
}

void TListViews::ChooseColumn(int column, bool shown) {
    // The name column and numbers outside the columns are ignored.
    if (column <= M::NameColumn || column >= M::ColumnCount)
        return;
    chosen_[static_cast<std::size_t>(column)] = shown;
    if (OnColumnsChosen)
        OnColumnsChosen(ChosenColumns());
    fitDetails();
}

void TListViews::SetThumbnailSource(TThumbnailSource *source) {
    model_->SetThumbnailSource(source);
    followList();
    if (view_ == TListView::Icons)
        visible_.start();
}

void TListViews::SetSortIndicator(TSortOrder order) {
    sort_ = order;
    const auto column = std::find(kSortColumns.begin(), kSortColumns.end(), order.Column) - kSortColumns.begin();
    details_->header()->setSortIndicator(static_cast<int>(column), order.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TListViews::OpenFilter() {
    filter_->show();
    filter_->setFocus();
    filter_->selectAll();
}

void TListViews::CloseFilter() {
    filter_->clear();
    filter_->hide();
    Shown()->setFocus();
}

QByteArray TListViews::HeaderState() const { return details_->header()->saveState(); }

QString TListViews::KeptWidths() const {
    QStringList widths;
    for (const int width : kept_)
        widths << QString::number(width);
    return widths.join(u',');
}

void TListViews::RestoreHeaderState(const QByteArray &state, const QString &keptWidths) {
    QHeaderView *header = details_->header();
    fitting_ = true;
    // Restoring emits sectionResized for each section; fitting_ keeps those from being recorded as
    // user widths.
    const bool restored = !state.isEmpty() && header->restoreState(state);
    fitting_ = false;
    // Kept widths are cleared, then read in column order; a value that is not a number or is
    // negative becomes 0, meaning none kept.
    kept_.fill(0);
    if (!keptWidths.isEmpty()) {
        const QStringList widths = keptWidths.split(u',');
        for (int column = 0; column < static_cast<int>(kept_.size()) && column < widths.size(); ++column)
            kept_[static_cast<std::size_t>(column)] = std::max(0, widths[column].toInt());
    } else if (restored) {
        // The name's width in such a state was the program's own.
        for (int column = TFolderListModel::NameColumn + 1; column < static_cast<int>(kept_.size()); ++column)
            if (header->sectionSize(column) != header->defaultSectionSize())
                kept_[static_cast<std::size_t>(column)] = header->sectionSize(column);
    }
    fitDetails();
}

// The bound list's current row and selection, shown by the other views.
void TListViews::followList() {
    // passing_ stops the copy from echoing back through passToList; in the list view there is
    // nothing to mirror.
    if (passing_ || view_ == TListView::List)
        return;
    passing_ = true;
    QItemSelectionModel *shared = details_->selectionModel();
    QItemSelection selection;
    for (const QItemSelectionRange &range : list_.selectionModel()->selection())
        selection.select(model_->index(range.top(), 0), model_->index(range.bottom(), TFolderListModel::ColumnCount - 1));
    shared->select(selection, QItemSelectionModel::ClearAndSelect);
    const QModelIndex current = list_.currentIndex();
    // The current row is copied only if the model has it, since the two row counts may differ
    // while they update.
    if (current.isValid() && current.row() < model_->rowCount()) {
        // NoUpdate moves the current row without touching the selection just set.
        shared->setCurrentIndex(model_->index(current.row(), 0), QItemSelectionModel::NoUpdate);
        if (QAbstractItemView *view = qobject_cast<QAbstractItemView *>(Shown()))
            view->scrollTo(model_->index(current.row(), 0));
    }
    passing_ = false;
}

// The other view's current row and selection, passed on to the bound list the commands read.
void TListViews::passToList() {
    if (passing_ || view_ == TListView::List)
        return;
    passing_ = true;
    QAbstractItemModel *listModel = list_.model();
    const QModelIndex current = details_->selectionModel()->currentIndex();
    // Rows beyond the list's row count are dropped, so the list is never given indices it lacks.
    if (current.isValid() && current.row() < listModel->rowCount())
        list_.selectionModel()->setCurrentIndex(listModel->index(current.row(), 0), QItemSelectionModel::NoUpdate);
    QItemSelection selection;
    for (const QItemSelectionRange &range : details_->selectionModel()->selection())
        if (range.bottom() < listModel->rowCount())
            selection.select(listModel->index(range.top(), 0), listModel->index(range.bottom(), listModel->columnCount() - 1));
    list_.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    passing_ = false;
}

// Model row numbers are the rows' shown indices, so rows_.Shown(row) is the same entry; only files
// in the viewport are reported.
void TListViews::tellVisible() {
    TThumbnailSource *source = model_->ThumbnailSource();
    if (source == nullptr || view_ != TListView::Icons)
        return;
    QStringList paths;
    const QRect area = icons_->viewport()->rect();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (icons_->visualRect(index).intersects(area) && !rows_.Shown(row).Folder)
            paths << model_->PathOf(row);
    }
    source->SetVisible(paths, TFolderListModel::kThumbnailSize);
}

}  // namespace explorer
