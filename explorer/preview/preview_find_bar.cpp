#include "explorer/preview/preview_find_bar.h"

#include "explorer/preview/preview_buttons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <utility>

namespace explorer {

TPreviewFindBar::TPreviewFindBar(Host host, QWidget *parent) : QWidget(parent), host_(std::move(host))
{
    setObjectName(QStringLiteral("FindBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("FindBox"));
    box_->setPlaceholderText(QStringLiteral("Im Dokument suchen"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindCount"));
    QToolButton *prior = MakePreviewButton(this, QStringLiteral("▲"), QStringLiteral("Vorheriger Treffer (Umschalt+F3)"));
    QToolButton *next = MakePreviewButton(this, QStringLiteral("▼"), QStringLiteral("Nächster Treffer (F3)"));
    QToolButton *close = MakePreviewButton(this, QStringLiteral("✕"), QStringLiteral("Schließen (Esc)"));
    all_ = MakePreviewButton(this, QStringLiteral("Alle"), QStringLiteral("Alle Treffer auflisten (Alt+Eingabe)"));
    all_->setObjectName(QStringLiteral("FindAll"));
    layout->addWidget(box_, 1);
    layout->addWidget(count_);
    for (QToolButton *b : {prior, next, all_, close}) layout->addWidget(b);
    hide();
    connect(prior, &QToolButton::clicked, this, [this] { Next(true); });
    connect(next, &QToolButton::clicked, this, [this] { Next(false); });
    connect(close, &QToolButton::clicked, this, [this] { Close(); });
    connect(all_, &QToolButton::clicked, this, [this] { ListAll(); });
    box_->installEventFilter(this);
}

bool TPreviewFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != box_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto &key = static_cast<QKeyEvent &>(*event);
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && (key.modifiers() & Qt::AltModifier)) {
        ListAll();
        return true;
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_F3) {
        Next(key.modifiers() & Qt::ShiftModifier);
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    return false;
}

void TPreviewFindBar::Open()
{
    show();
    box_->setFocus();
    box_->selectAll();
    emit used();
    if (host_.marksChanged) host_.marksChanged();
}

void TPreviewFindBar::Close()
{
    hide();
    emit closed();
    if (host_.closed) host_.closed();
    if (host_.marksChanged) host_.marksChanged();
}

bool TPreviewFindBar::Next(bool backwards)
{
    if (host_.refresh) host_.refresh();
    const QString query = box_->text().simplified();
    if (host_.pageCount() < 1 || query.isEmpty()) return false;
    emit used();
    if (FoldGerman(query) != query_) start(query, {query});
    pending_ = backwards ? -1 : 1;
    resolve();
    showCount();
    return true;
}

bool TPreviewFindBar::ListAll()
{
    if (host_.refresh) host_.refresh();
    const QString query = box_->text().simplified();
    if (host_.pageCount() < 1 || query.isEmpty()) return false;
    emit used();
    emit listAll();
    if (FoldGerman(query) != query_) {
        start(query, {query});
    } else {
        // The same find: what it found so far, told again for the list.
        emit started();
        for (const auto &[page, words] : words_) emit pageSearched(words, HitsOn(page));
    }
    showCount();
    return true;
}

void TPreviewFindBar::ShowHit(int page, int index)
{
    const auto hits = hits_.find(page);
    if (hits == hits_.end() || index < 0 || index >= static_cast<int>(hits->second.size())) return;
    pending_ = 0;
    hitPage_ = page;
    hitIndex_ = index;
    showCount();
    if (page != host_.currentPage())
        host_.showPage(page);
    else
        host_.marksChanged();
}

void TPreviewFindBar::Mark(const QString &typed, const QStringList &terms)
{
    box_->setText(typed.simplified());
    show();
    start(box_->text(), terms);
    showCount();
}

void TPreviewFindBar::Restart(const Query &find)
{
    Forget();
    if (host_.pageCount() < 1) {
        hide();
    } else if (!find.folded.isEmpty()) {
        start(find.folded, find.terms);
        showCount();
    }
}

void TPreviewFindBar::Forget()
{
    emit started();
    query_.clear();
    terms_.clear();
    words_.clear();
    hits_.clear();
    hitPage_ = 0;
    hitIndex_ = -1;
    pending_ = 0;
    count_->clear();
}

void TPreviewFindBar::start(const QString &query, const QStringList &terms)
{
    query_ = FoldGerman(query);
    terms_ = terms;
    hits_.clear();
    hitPage_ = 0;
    hitIndex_ = -1;
    emit started();
    for (const auto &[page, words] : words_) hitsOf(words);
    // The pages not yet read, from the page shown on (then from the first), in bunches that grow
    // from that page alone to the most one request takes: the first hits wait for one page's
    // words, the rest for few requests.
    const int current = host_.currentPage(), count = host_.pageCount();
    int bunch = 1;
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? current : 1, to = pass == 0 ? count : current - 1;
        for (int first = from; first <= to; first += bunch, bunch = std::min(2 * bunch, foundation::MaxWordsPages)) {
            const int last = std::min(to, first + bunch - 1);
            bool known = true;
            for (int p = first; p <= last && known; ++p) known = words_.count(p) > 0;
            if (!known) host_.requestWords(first, last);
        }
    }
    host_.marksChanged();
}

void TPreviewFindBar::WordsArrived(const std::vector<foundation::PageWords> &pages)
{
    for (const foundation::PageWords &page : pages) {
        if (Active()) hitsOf(page);
        words_.emplace(page.page, page);
    }
    if (Active()) {
        resolve();
        showCount();
    }
}

const foundation::PageWords *TPreviewFindBar::KnownWords(int page) const
{
    const auto known = words_.find(page);
    return known == words_.end() ? nullptr : &known->second;
}

std::vector<TTextHit> TPreviewFindBar::HitsOn(int page) const
{
    // A closed bar leaves the pages unmarked; its find comes back when it opens again.
    if (!IsOpen()) return {};
    const auto hits = hits_.find(page);
    return hits == hits_.end() ? std::vector<TTextHit>() : hits->second;
}

void TPreviewFindBar::hitsOf(const foundation::PageWords &page)
{
    std::vector<TTextHit> hits;
    for (const QString &term : terms_) {
        const std::vector<TTextHit> more = FindInWords(page, term);
        hits.insert(hits.end(), more.begin(), more.end());
    }
    // The terms' hits in reading order, each place once.
    std::sort(hits.begin(), hits.end(), [](const TTextHit &a, const TTextHit &b) {
        return std::pair(a.first, a.last) < std::pair(b.first, b.last);
    });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    emit pageSearched(page, hits);
    if (hits.empty())
        hits_.erase(page.page);
    else
        hits_[page.page] = std::move(hits);
}

void TPreviewFindBar::resolve()
{
    const int pageCount = host_.pageCount();
    if (pending_ == 0 || pageCount < 1) return;
    const bool back = pending_ < 0;
    // Entering a page backwards starts at its last hit.
    constexpr int kLast = std::numeric_limits<int>::max();
    const int current = host_.currentPage();
    int page = hitPage_ ? hitPage_ : current;
    int index = hitPage_ ? hitIndex_ + (back ? -1 : 1) : (back ? kLast : 0);
    // Every page once, wrapping; an unknown page on the way waits for its words.
    for (int step = 0; step <= pageCount; ++step) {
        if (words_.count(page) == 0) return;
        const auto hits = hits_.find(page);
        const int count = hits == hits_.end() ? 0 : static_cast<int>(hits->second.size());
        if (index == kLast) index = count - 1;
        if (index >= 0 && index < count) {
            pending_ = 0;
            hitPage_ = page;
            hitIndex_ = index;
            if (page != current)
                host_.showPage(page);
            else
                host_.marksChanged();
            return;
        }
        page = back ? (page > 1 ? page - 1 : pageCount) : (page < pageCount ? page + 1 : 1);
        index = back ? kLast : 0;
    }
    pending_ = 0;  // no hit anywhere
}

QString TPreviewFindBar::Count() const
{
    int total = 0, number = 0;
    for (const auto &[page, hits] : hits_) {
        if (page < hitPage_) number += static_cast<int>(hits.size());
        total += static_cast<int>(hits.size());
    }
    if (query_.isEmpty()) return {};
    const bool reading = static_cast<int>(words_.size()) < host_.pageCount();
    if (total == 0) return reading ? QStringLiteral("Suche …") : QStringLiteral("Nicht gefunden");
    const QString shown = hitPage_ ? QString::number(number + hitIndex_ + 1) + QStringLiteral(" von ") : QString();
    return shown + QString::number(total) + (reading ? QStringLiteral("+") : QString()) +
           (hitPage_ ? QString() : QStringLiteral(" Treffer"));
}

void TPreviewFindBar::showCount() { count_->setText(Count()); }

}  // namespace explorer
