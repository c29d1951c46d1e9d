/*
 * Builds the list of every find hit as the pages' words arrive. Start resets it for a document's
 * page count. Each PageSearched call inserts that page's hits at their place by page number,
 * keeping hits_ and the list widget's rows at the same indices. Stop ends the reading early.
 * showCount rewrites the count line and shows "Abbrechen" only while reading goes on. A click or
 * activation on a row emits chosen with the hit's page and its index among that page's hits, both
 * taken from hits_ by the row number.
 */
#include "explorer/preview/find_hit_list.h"

#include "explorer/preview/preview_buttons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace explorer {

namespace {

// Every row kLines lines high, its text wrapped and cut with "…" past them: rows of one height let
// the list place thousands of them without measuring each again as more arrive.
class HitRowDelegate : public QStyledItemDelegate {
public:
    // The row height is kLines line spacings plus 4 pixels: with a line spacing of 16 a row is 52
    // pixels high; the width of 1 leaves the width to the list.
    static constexpr int kLines = 3;
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {1, kLines * option.fontMetrics.lineSpacing() + 4};
    }
};

}  // namespace

// Checked first: with no words, last would be -1 and the clamp's bounds would cross. For a page of
// 20 words and a hit on words 2..3, from clamps -3 to 0 and to is 8, so there is no leading "…"
// and a trailing " …" because 8 < 19.
QString TFindHitList::Snippet(const foundation::PageWords &page, const TTextHit &hit)
{
    if (page.words.empty()) return {};
    const int last = static_cast<int>(page.words.size()) - 1;
    const int from = std::clamp(hit.first - kSnippetWords, 0, last);
    const int to = std::clamp(hit.last + kSnippetWords, 0, last);
    QString text = QString::fromStdString(foundation::WordsText(page, static_cast<std::size_t>(from), static_cast<std::size_t>(to)));
    // Line breaks between the words become spaces, so the snippet stays on one line.
    text.replace(u'\n', u' ');
    return (from > 0 ? QStringLiteral("… ") : QString()) + text + (to < last ? QStringLiteral(" …") : QString());
}

TFindHitList::TFindHitList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindHitList"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindHitCount"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("FindHitCancel"));
    cancel_->setFocusPolicy(Qt::NoFocus);
    close_ = MakePreviewButton(this, QStringLiteral("✕"), QStringLiteral("Trefferliste schließen"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FindHits"));
    list_->setWordWrap(true);
    list_->setUniformItemSizes(true);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new HitRowDelegate(list_));
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(count_, 1);
    top->addWidget(cancel_);
    top->addWidget(close_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        Stop();
        emit cancelled();
    });
    connect(close_, &QToolButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    const auto choose = [this](QListWidgetItem *item) {
        // A null item or a row beyond hits_ emits nothing; otherwise the row indexes hits_
        // directly because both are filled at the same positions.
        const int row = item ? list_->row(item) : -1;
        if (row >= 0 && row < static_cast<int>(hits_.size()))
            emit chosen(hits_[static_cast<std::size_t>(row)].page, hits_[static_cast<std::size_t>(row)].index);
    };
    connect(list_, &QListWidget::itemClicked, this, choose);
    connect(list_, &QListWidget::itemActivated, this, choose);
}

void TFindHitList::Start(int pageCount)
{
    list_->clear();
    hits_.clear();
    pagesRead_.clear();
    pageCount_ = pageCount;
    // With a page count of 0 or less the list is never reading, so PageSearched ignores every page
    // and the count shows "Keine Treffer".
    reading_ = pageCount > 0;
    stopped_ = false;
    showCount();
}

void TFindHitList::PageSearched(const foundation::PageWords &page, const std::vector<TTextHit> &hits)
{
    // A page already read is ignored, so one that arrives twice adds no duplicate rows; so is any
    // page after Stop or after the last page came.
    if (!reading_ || !pagesRead_.insert(page.page).second) return;
    // Pages arrive in bunches from the page shown on: each goes to its place among the others.
    auto at = std::lower_bound(hits_.begin(), hits_.end(), page.page, [](const Hit &h, int p) { return h.page < p; });
    // This page is not in hits_ yet, so lower_bound lands on the first hit of a later page. With
    // pages [1,1,4] and two hits on page 3, the row starts at 2 and the result is [1,1,3,3,4], the
    // page's hits kept in their order.
    int row = static_cast<int>(at - hits_.begin());
    for (std::size_t i = 0; i < hits.size(); ++i, ++row) {
        Hit hit{page.page, static_cast<int>(i), Snippet(page, hits[i])};
        auto *item = new QListWidgetItem(QStringLiteral("S. %1: %2").arg(hit.page).arg(hit.snippet));
        item->setToolTip(item->text());
        list_->insertItem(row, item);
        at = hits_.insert(at, std::move(hit)) + 1;
    }
    // Reading ends once as many distinct pages as the document has were read.
    if (static_cast<int>(pagesRead_.size()) >= pageCount_) reading_ = false;
    showCount();
}

void TFindHitList::Stop()
{
    // After reading ended on its own, Stop changes nothing, so the count never reports a
    // cancellation that did not happen.
    if (!reading_) return;
    reading_ = false;
    stopped_ = true;
    showCount();
}

void TFindHitList::showCount()
{
    const int n = static_cast<int>(hits_.size());
    // "Keine Treffer" appears only once reading is over; while pages are still read, zero hits
    // shows "0 Treffer" with the progress.
    QString text = n == 0 && !reading_ ? QStringLiteral("Keine Treffer") : QStringLiteral("%1 Treffer").arg(n);
    const QString pages = pageCount_ == 1 ? QStringLiteral("Seite") : QStringLiteral("Seiten");
    if (reading_)
        text += QStringLiteral(" (%1 von %2 %3 gelesen …)").arg(pagesRead_.size()).arg(pageCount_).arg(pages);
    else if (stopped_)
        text += QStringLiteral(" (abgebrochen nach %1 von %2 %3)").arg(pagesRead_.size()).arg(pageCount_).arg(pages);
    count_->setText(text);
    cancel_->setVisible(reading_);
}

}  // namespace explorer
