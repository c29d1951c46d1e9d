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
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <utility>

namespace explorer {

namespace {

constexpr std::array<const char *, 3> kViewNames = {"Liste", "Details", "Symbole"};
constexpr std::array<TSortColumn, TFolderListModel::ColumnCount> kSortColumns = {
    TSortColumn::Name,         TSortColumn::Size,   TSortColumn::Modified, TSortColumn::Type,  TSortColumn::Check,
    TSortColumn::DocumentDate, TSortColumn::Sender, TSortColumn::Kind,     TSortColumn::Amount};

}  // namespace

TListViews::TListViews(const TFolderRows &rows, TFileListTree &list, QBoxLayout &layout, std::function<QString()> folder)
    : QObject(&list), rows_(rows), list_(list) {
    QWidget *parent = list.parentWidget();
    model_ = new TFolderListModel(rows, std::move(folder), this);

    filter_ = new QLineEdit(parent);
    filter_->setObjectName(QStringLiteral("FILTER"));
    filter_->setPlaceholderText(QStringLiteral("Filtern (Esc schließt)"));
    filter_->setClearButtonEnabled(true);
    filter_->hide();
    layout.insertWidget(layout.indexOf(&list), filter_);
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
    connect(header, &QHeaderView::sectionResized, this, [this, header](int column, int, int size) {
        if (fitting_)
            return;
        // A date is never cut, not even by hand.
        if (column == TFolderListModel::ModifiedColumn && size < dateWidth()) {
            fitting_ = true;
            size = dateWidth();
            header->resizeSection(column, size);
            fitting_ = false;
        }
        kept_[static_cast<std::size_t>(column)] = size;
        userResized_ = true;
    });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= static_cast<int>(kSortColumns.size())) {
            SetSortIndicator(sort_);
            return;
        }
        TSortOrder order{kSortColumns[static_cast<std::size_t>(section)], false};
        // The same column again: the other way round.
        if (order.Column == sort_.Column)
            order.Descending = !sort_.Descending;
        SetSortIndicator(order);
        if (OnSort)
            OnSort(order);
    });
    details_->hide();
    layout.addWidget(details_);
    details_->installEventFilter(this);
    details_->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    icons_ = new QListView(parent);
    icons_->setObjectName(QStringLiteral("ICONS"));
    icons_->setModel(model_);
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
        action->setChecked(i == 0);
        group->addAction(action);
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
    const bool hadFocus = Shown()->hasFocus();
    const bool listHidden = view_ != TListView::List || list_.isHidden();
    if (OnViewChanging)
        OnViewChanging(view);
    view_ = view;
    actions_[static_cast<int>(view)]->setChecked(true);
    list_.setVisible(view == TListView::List);
    details_->setVisible(view == TListView::Details);
    icons_->setVisible(view == TListView::Icons);
    model_->SetThumbnails(view == TListView::Icons);
    model_->Reset();
    followList();
    if (hadFocus || view != TListView::List)
        Shown()->setFocus();
    if (view == TListView::Icons)
        visible_.start();
    if (view == TListView::List && listHidden && OnListShownAgain)
        OnListShownAgain();
    fitDetails();
}

bool TListViews::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((watched == details_ && type == QEvent::Show) || (watched == details_->viewport() && type == QEvent::Resize))
        fitDetails();
    else if (watched == details_->header()->viewport() && type == QEvent::MouseButtonRelease && userResized_) {
        userResized_ = false;
        fitDetails();
    }
    return QObject::eventFilter(watched, event);
}

void TListViews::fitDetails() {
    if (fitting_ || !details_->isVisible())
        return;
    QHeaderView *header = details_->header();
    using M = TFolderListModel;
    const QAbstractItemView &view = *details_;
    const auto content = [&](int column) { return std::max(header->sectionSizeHint(column), view.sizeHintForColumn(column)); };
    const auto wanted = [&](int column, int contentWidth) {
        const int kept = kept_[static_cast<std::size_t>(column)];
        return kept > 0 ? kept : contentWidth;
    };
    const int date = dateWidth();
    // A hidden column (the facts of a folder that has none) takes no room.
    const auto shown = [&](int column, int width) { return header->isSectionHidden(column) ? 0 : width; };
    const TDetailsWidths contents{content(M::NameColumn),
                                  content(M::SizeColumn),
                                  std::max(date, content(M::ModifiedColumn)),
                                  content(M::TypeColumn),
                                  content(M::CheckColumn),
                                  shown(M::DocumentDateColumn, content(M::DocumentDateColumn)),
                                  shown(M::SenderColumn, content(M::SenderColumn)),
                                  shown(M::KindColumn, content(M::KindColumn)),
                                  shown(M::AmountColumn, content(M::AmountColumn))};
    const int cut = cellWidth(QStringLiteral("PDF…"));
    const TDetailsWidths fitted = FitDetailsWidths(
        details_->viewport()->width(),
        {kept_[M::NameColumn], wanted(M::SizeColumn, contents.size), wanted(M::ModifiedColumn, contents.modified),
         wanted(M::TypeColumn, contents.type), wanted(M::CheckColumn, contents.check),
         shown(M::DocumentDateColumn, wanted(M::DocumentDateColumn, contents.documentDate)),
         shown(M::SenderColumn, wanted(M::SenderColumn, contents.sender)),
         shown(M::KindColumn, wanted(M::KindColumn, contents.kind)),
         shown(M::AmountColumn, wanted(M::AmountColumn, contents.amount))},
        contents,
        {cellWidth(QStringLiteral("Rechnung…")), cut, date, cut, cut, shown(M::DocumentDateColumn, cut),
         shown(M::SenderColumn, cut), shown(M::KindColumn, cut), shown(M::AmountColumn, cut)});
    fitting_ = true;
    const std::pair<int, int> widths[] = {
        {M::NameColumn, fitted.name},     {M::SizeColumn, fitted.size},   {M::ModifiedColumn, fitted.modified},
        {M::TypeColumn, fitted.type},     {M::CheckColumn, fitted.check}, {M::DocumentDateColumn, fitted.documentDate},
        {M::SenderColumn, fitted.sender}, {M::KindColumn, fitted.kind},   {M::AmountColumn, fitted.amount}};
    for (const auto &[column, width] : widths)
        if (!header->isSectionHidden(column))
            header->resizeSection(column, width);
    fitting_ = false;
}

int TListViews::cellWidth(const QString &text) const {
    QStyleOptionViewItem option;
    option.initFrom(details_);
    option.font = details_->font();
    option.fontMetrics = details_->fontMetrics();
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return details_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), details_).width();
}

int TListViews::dateWidth() const {
    QString text = FormatModified(QDateTime(QDate(2026, 12, 14), QTime(14, 5)));
    // Digits need not be alike in width: the widest stands for each.
    const QFontMetrics metrics = details_->fontMetrics();
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    for (QChar &c : text)
        if (c.isDigit())
            c = widest;
    return cellWidth(text);
}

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

void TListViews::Reset() {
    if (model_->ThumbnailSource())
        model_->ThumbnailSource()->ClearPending();
    if (model_->InvoiceKinds())
        model_->InvoiceKinds()->ClearPending();
    model_->Reset();
    showFactColumns();
    followList();
    if (view_ == TListView::Icons)
        visible_.start();
    fitDetails();
}

void TListViews::SetInvoiceKinds(TInvoiceKinds *kinds) { model_->SetInvoiceKinds(kinds); }

void TListViews::SetFolderFacts(TFolderFacts *facts) {
    model_->SetFolderFacts(facts);
    showFactColumns();
    if (facts)
        connect(facts, &TFolderFacts::factsReady, this, [this] {
            showFactColumns();
            fitDetails();
        });
}

void TListViews::showFactColumns() {
    const bool any = model_->FolderFacts() && model_->FolderFacts()->Any();
    QHeaderView *header = details_->header();
    fitting_ = true;
    for (int column = TFolderListModel::DocumentDateColumn; column <= TFolderListModel::AmountColumn; ++column)
        header->setSectionHidden(column, !any);
    fitting_ = false;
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
    const bool restored = !state.isEmpty() && header->restoreState(state);
    fitting_ = false;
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
    if (passing_ || view_ == TListView::List)
        return;
    passing_ = true;
    QItemSelectionModel *shared = details_->selectionModel();
    QItemSelection selection;
    for (const QItemSelectionRange &range : list_.selectionModel()->selection())
        selection.select(model_->index(range.top(), 0), model_->index(range.bottom(), TFolderListModel::ColumnCount - 1));
    shared->select(selection, QItemSelectionModel::ClearAndSelect);
    const QModelIndex current = list_.currentIndex();
    if (current.isValid() && current.row() < model_->rowCount()) {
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
    if (current.isValid() && current.row() < listModel->rowCount())
        list_.selectionModel()->setCurrentIndex(listModel->index(current.row(), 0), QItemSelectionModel::NoUpdate);
    QItemSelection selection;
    for (const QItemSelectionRange &range : details_->selectionModel()->selection())
        if (range.bottom() < listModel->rowCount())
            selection.select(listModel->index(range.top(), 0), listModel->index(range.bottom(), listModel->columnCount() - 1));
    list_.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    passing_ = false;
}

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
