#include "explorer/preview/preview_page_strip.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace explorer {

namespace {

constexpr int kPageRole = Qt::UserRole + 1;
constexpr int kHasPictureRole = Qt::UserRole + 2;

// The blank page an entry shows until its picture comes: a page's shape at the picture's size.
QPixmap blankPage()
{
    QPixmap blank(TPreviewPageStrip::kPictureSize * 3 / 4, TPreviewPageStrip::kPictureSize);
    blank.fill(Qt::white);
    QPainter painter(&blank);
    painter.setPen(Qt::lightGray);
    painter.drawRect(blank.rect().adjusted(0, 0, -1, -1));
    return blank;
}

// A page's picture with a thin frame: a white page on the strip's white ground is otherwise only
// its number, as if it had not come.
QPixmap framedPage(const QImage &picture)
{
    QPixmap framed = QPixmap::fromImage(picture);
    QPainter painter(&framed);
    painter.setPen(Qt::gray);
    painter.drawRect(framed.rect().adjusted(0, 0, -1, -1));
    return framed;
}

}  // namespace

TPreviewPageStrip::TPreviewPageStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageStrip"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("PageStripList"));
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    list_->setIconSize(QSize(kPictureSize, kPictureSize));
    list_->setSpacing(4);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    setMinimumWidth(kPictureSize + 32);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { emit chosen(item->data(kPageRole).toInt()); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { emit chosen(item->data(kPageRole).toInt()); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { AskVisible(); });
}

void TPreviewPageStrip::SetPages(int pages)
{
    list_->clear();
    asked_.clear();
    askedSet_.clear();
    pages_ = std::max(0, pages);
    const QIcon blank(blankPage());
    for (int page = 1; page <= pages_; ++page) {
        auto *item = new QListWidgetItem(blank, QString::number(page), list_);
        item->setData(kPageRole, page);
        item->setToolTip(QStringLiteral("Seite ") + QString::number(page));
    }
    // Laid out now, so that what is in view is known before the event loop turns.
    if (isVisible()) list_->doItemsLayout();
    AskVisible();
}

void TPreviewPageStrip::SetPicture(int page, const QImage &picture)
{
    if (page < 1 || page > pages_ || picture.isNull()) return;
    QListWidgetItem *item = list_->item(page - 1);
    item->setIcon(QIcon(framedPage(picture)));
    item->setData(kHasPictureRole, true);
}

bool TPreviewPageStrip::HasPicture(int page) const
{
    return page >= 1 && page <= pages_ && list_->item(page - 1)->data(kHasPictureRole).toBool();
}

void TPreviewPageStrip::MarkPage(int page)
{
    if (page < 1 || page > pages_) return;
    QListWidgetItem *item = list_->item(page - 1);
    list_->setCurrentItem(item);
    list_->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

int TPreviewPageStrip::Marked() const
{
    const QListWidgetItem *item = list_->currentItem();
    return item ? item->data(kPageRole).toInt() : 0;
}

std::pair<int, int> TPreviewPageStrip::rowsInView() const
{
    if (pages_ == 0 || isHidden()) return {1, 0};
    const QRect view = list_->viewport()->rect();
    // The rows stand in one column in order: those in view are one run. Not laid out yet, none is.
    int first = -1, last = -1;
    for (int row = 0; row < pages_; ++row) {
        const QRect rect = list_->visualItemRect(list_->item(row));
        if (rect.isValid() && rect.intersects(view)) {
            if (first < 0) first = row;
            last = row;
        } else if (first >= 0) {
            break;
        }
    }
    return first < 0 ? std::pair(1, 0) : std::pair(first, last);
}

void TPreviewPageStrip::AskVisible()
{
    if (!Ask) return;
    const auto [first, last] = rowsInView();
    if (first > last) return;
    // What is in view first, then a screen below it, so that a scroll finds them there.
    const int screen = last - first + 1;
    const int after = std::min(pages_ - 1, last + screen);
    for (int row = first; row <= after; ++row) {
        const int page = row + 1;
        if (!askedSet_.insert(page).second) continue;
        asked_.push_back(page);
        Ask(page);
    }
}

void TPreviewPageStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Laid out once the event loop has turned.
    QTimer::singleShot(0, this, [this] { AskVisible(); });
}

void TPreviewPageStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    AskVisible();
}

}  // namespace explorer
