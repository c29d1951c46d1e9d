/*
 * Shows a document outline as a tree that chooses pages, marks the entry of the shown page and
 * asks for branches whose targets are not known yet. SetOutline builds the items from a flat entry
 * list in tree order, and entries_ and items_ share indices. An entry with a negative page has no
 * target yet. Opening a visible branch that lacks targets emits branchWanted, once per entry, and
 * SetBranch later fills in the pages and tops. MarkPage bolds the entry for the shown page, and
 * choose emits chosen or remembers an entry whose target is still unknown.
 */
#include "explorer/preview/preview_outline.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace explorer {

namespace {

// Each item stores its index into entries_ and items_ under this role.
constexpr int kEntryRole = Qt::UserRole + 1;

}  // namespace

TPreviewOutline::TPreviewOutline(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Outline"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("OutlineTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setUniformRowHeights(true);
    tree_->setExpandsOnDoubleClick(false);
    tree_->header()->setStretchLastSection(true);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("OutlineNote"));
    note_->setWordWrap(true);
    note_->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tree_, 1);
    layout->addWidget(note_);
    // A click chooses; Return and Enter do the same through eventFilter.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { choose(item); });
    // Opening or closing a branch moves the mark between it and its entries.
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { opened(item); });
    // Collapsing can hide the marked entry, so the mark is worked out again for the same page.
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this] { MarkPage(markedPage_); });
    tree_->installEventFilter(this);
}

bool TPreviewOutline::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is consumed, so the tree does not act on it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose(tree_->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPreviewOutline::ShowReading()
{
    Clear();
    note_->setText(QString::fromUtf8(kReading));
    note_->show();
}

void TPreviewOutline::ShowError(const QString &text)
{
    Clear();
    note_->setText(text);
    note_->show();
}

void TPreviewOutline::Clear()
{
    tree_->clear();
    entries_.clear();
    items_.clear();
    marked_ = nullptr;
    // Forgetting the asked branches lets a new outline ask for them again.
    branchesAsked_.clear();
    chosenUnread_ = -1;
    note_->clear();
    note_->hide();
}

void TPreviewOutline::SetOutline(const foundation::DocumentOutline &outline)
{
    Clear();
    entries_ = outline.entries;
    // Each entry's parent is the last entry one level up: the reply holds the tree in its order.
    std::vector<QTreeWidgetItem *> parents;
    items_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const foundation::OutlineEntry &entry = entries_[i];
        // Cutting parents to the entry's depth leaves its ancestors: depths 0,1,2,1 put the fourth
        // item under the first.
        parents.resize(static_cast<std::size_t>(entry.depth));
        auto *item = parents.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
        item->setText(0, QString::fromStdString(entry.title));
        item->setData(0, kEntryRole, static_cast<int>(i));
        if (entry.page > 0) item->setToolTip(0, QStringLiteral("Seite %1").arg(entry.page));
        items_.push_back(item);
        parents.push_back(item);
    }
    // Opened once the tree stands: an item opens only with children.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].open) items_[i]->setExpanded(true);
    if (!outline.cut.empty()) {
        note_->setText(QString::fromStdString(outline.cut));
        note_->show();
    } else if (entries_.empty()) {
        note_->setText(QString::fromUtf8(kNone));
        note_->show();
    }
    // A page marked before the outline arrived is marked in the new tree.
    if (markedPage_ > 0) MarkPage(markedPage_);
}

void TPreviewOutline::SetBranch(int entry, const foundation::DocumentOutline &below)
{
    if (entry < 0 || entry >= static_cast<int>(entries_.size())) return;
    // The branch is the run of entries after entry that are deeper than it: for entry 3 at depth
    // 1, followed by depths 2,3,2,1, first is 4 and end stops at 7.
    const std::size_t first = static_cast<std::size_t>(entry) + 1;
    const int depth = entries_[static_cast<std::size_t>(entry)].depth + 1;
    std::size_t end = first;
    while (end < entries_.size() && entries_[end].depth >= depth) ++end;
    // The reply is taken only if it matches the known branch entry by entry, with the same count,
    // titles and depths counted from the branch; otherwise it is dropped.
    if (below.entries.size() != end - first) return;
    for (std::size_t i = 0; i < below.entries.size(); ++i)
        if (below.entries[i].title != entries_[first + i].title || below.entries[i].depth + depth != entries_[first + i].depth)
            return;
    for (std::size_t i = 0; i < below.entries.size(); ++i) {
        foundation::OutlineEntry &known = entries_[first + i];
        known.page = below.entries[i].page;
        known.top = below.entries[i].top;
        if (known.page > 0) items_[first + i]->setToolTip(0, QStringLiteral("Seite %1").arg(known.page));
    }
    MarkPage(markedPage_);
    // A click on an entry of this branch, made before its target was known, is carried out now,
    // and only once.
    if (chosenUnread_ >= static_cast<int>(first) && chosenUnread_ < static_cast<int>(end))
        choose(items_[static_cast<std::size_t>(std::exchange(chosenUnread_, -1))]);
}

void TPreviewOutline::opened(QTreeWidgetItem *item)
{
    // An entry opened inside a closed branch (as the file opens it) shows nothing yet.
    bool shown = true;
    // shown stays true only if every ancestor is expanded.
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent()) shown = shown && up->isExpanded();
    const int index = item->data(0, kEntryRole).toInt();
    // insert's second is false for an entry asked before, so each branch is asked for at most once
    // until Clear.
    if (shown && lacksTargets(item) && branchesAsked_.insert(index).second) emit branchWanted(index);
    MarkPage(markedPage_);
}

bool TPreviewOutline::lacksTargets(const QTreeWidgetItem *item) const
{
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        const int index = child->data(0, kEntryRole).toInt();
        // The check goes down only into expanded children, so a closed sub-branch without targets
        // does not count.
        if (entries_[static_cast<std::size_t>(index)].page < 0 || (child->isExpanded() && lacksTargets(child))) return true;
    }
    return false;
}

void TPreviewOutline::MarkPage(int page)
{
    markedPage_ = page;
    QTreeWidgetItem *found = nullptr;
    int foundPage = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].page > 0 && entries_[i].page <= page && entries_[i].page >= foundPage) {
            found = items_[i];
            foundPage = entries_[i].page;
        }
    // Inside a closed branch the mark goes to the branch's entry that is shown.
    for (QTreeWidgetItem *up = found ? found->parent() : nullptr; up; up = up->parent())
        if (!up->isExpanded()) found = up;
    mark(found);
}

void TPreviewOutline::mark(QTreeWidgetItem *item)
{
    // An unchanged mark does nothing, so repeated MarkPage calls do not scroll again.
    if (marked_ == item) return;
    if (marked_) {
        QFont font = marked_->font(0);
        font.setBold(false);
        marked_->setFont(0, font);
    }
    marked_ = item;
    if (!item) return;
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    // Scrolling keeps the marked entry in view as the pages change.
    tree_->scrollToItem(item);
}

void TPreviewOutline::choose(QTreeWidgetItem *item)
{
    if (!item) return;
    const int index = item->data(0, kEntryRole).toInt();
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    const foundation::OutlineEntry &entry = entries_[static_cast<std::size_t>(index)];
    if (entry.page > 0) emit chosen(entry.page, entry.top);
    // A page of 0 does nothing; only a negative page waits for SetBranch.
    if (entry.page < 0) chosenUnread_ = index;
}

}  // namespace explorer
