#include "search/ui/search_box.h"

#include "search/index/search_query.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace search {

namespace {

// The pause after a key before the query runs: typing a word asks once, not once per letter.
constexpr int kTypingPauseMs = 150;
// The results take this much of the list's height at most; the list stays in sight below them.
constexpr int kResultsHeight = 260;
// The worker waits this long for a database another program keeps busy (an indexer that holds it
// for a moment); then the field says so. The window goes on meanwhile.
constexpr int kBusyWaitMs = 5000;

QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

TSearchBox::TSearchBox(QWidget *parent)
    : QWidget(parent), field_(new QLineEdit(this)), settings_(new QToolButton(this)), menu_(new QMenu(this)),
      results_(new QListWidget(this)), about_(new QWidget(this)), count_(new QLabel(about_)), order_(new QComboBox(about_)) {
    setObjectName(QStringLiteral("SEARCHBOX"));
    field_->setObjectName(QStringLiteral("SEARCHFIELD"));
    field_->setPlaceholderText(QStringLiteral("In allen Dokumenten suchen"));
    field_->setClearButtonEnabled(true);
    // The same words as orvik-search's help: the two read a query alike.
    field_->setToolTip(QString::fromUtf8(kQuerySyntaxHelp));
    results_->setObjectName(QStringLiteral("SEARCHRESULTS"));
    results_->setWordWrap(true);
    results_->setMaximumHeight(kResultsHeight);
    results_->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    // Never taller than the field and the results' most: a box given half of a tall pane (the
    // shown results make it grow as the list does) would float the field down in it.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    settings_->setObjectName(QStringLiteral("SEARCHSETTINGS"));
    settings_->setText(QStringLiteral("…"));
    settings_->setToolTip(QStringLiteral("Index"));
    settings_->setMenu(menu_);
    settings_->setPopupMode(QToolButton::InstantPopup);
    auto *line = new QHBoxLayout;
    line->addWidget(field_, 1);
    line->addWidget(settings_);
    layout->addLayout(line);
    count_->setObjectName(QStringLiteral("SEARCHCOUNT"));
    order_->setObjectName(QStringLiteral("SEARCHORDER"));
    order_->addItem(QStringLiteral("Relevanz"));
    order_->addItem(QStringLiteral("Datum"));
    order_->setToolTip(QStringLiteral("Nach Relevanz oder nach dem Belegdatum, das neueste zuerst"));
    auto *aboutLine = new QHBoxLayout(about_);
    aboutLine->setContentsMargins(0, 0, 0, 0);
    aboutLine->addWidget(count_, 1);
    aboutLine->addWidget(order_);
    about_->hide();
    layout->addWidget(about_);
    layout->addWidget(results_, 1);
    connect(order_, &QComboBox::currentIndexChanged, this, [this] { showHits(); });
    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPauseMs);
    connect(&typing_, &QTimer::timeout, this, &TSearchBox::SearchNow);
    connect(field_, &QLineEdit::textChanged, &typing_, qOverload<>(&QTimer::start));
    connect(results_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { openRow(results_->row(item)); });
    connect(results_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openRow(results_->row(item)); });
    field_->installEventFilter(this);
    results_->installEventFilter(this);
    hide();
}

// A query waiting for a busy database stops at once: the worker is waited for next.
TSearchBox::~TSearchBox() { stop_.request_stop(); }

void TSearchBox::Open() {
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
    if (OnUsed)
        OnUsed();
}

void TSearchBox::Close() {
    dropQuery();
    // Emptied before the pause after a key is stopped: the empty field asks for nothing later.
    field_->clear();
    typing_.stop();
    results_->clear();
    results_->hide();
    about_->hide();
    hits_.clear();
    shown_.clear();
    hide();
    if (OnClosed)
        OnClosed();
}

void TSearchBox::BackToField() {
    dropQuery();
    typing_.stop();
    results_->hide();
    about_->hide();
    field_->setFocus(Qt::OtherFocusReason);
}

void TSearchBox::SearchNow() {
    typing_.stop();
    dropQuery();
    const QString text = field_->text();
    TSearchQuery query = ParseQuery(text.toStdString());
    if (query.Empty()) {
        showAnswer(text, std::move(query), {});
        return;
    }
    searching_ = true;
    stop_ = std::stop_source();
    worker_.Run([this, asked = asked_, text, query = std::move(query), indexFile = indexFile_, stop = stop_.get_token()]() mutable {
        TSearchAnswer answer = AnswerQuery(indexFile, query, kLimit, kBusyWaitMs, std::move(stop));
        QMetaObject::invokeMethod(
            this,
            [this, asked, text, query = std::move(query), answer = std::move(answer)]() mutable {
                if (asked == asked_)
                    showAnswer(text, std::move(query), std::move(answer));
            },
            Qt::QueuedConnection);
    });
}

void TSearchBox::dropQuery() {
    ++asked_;
    searching_ = false;
    then_ = TThen::Show;
    stop_.request_stop();
    worker_.Drop();
}

void TSearchBox::showAnswer(const QString &text, TSearchQuery query, TSearchAnswer answer) {
    searching_ = false;
    queryText_ = text;
    query_ = std::move(query);
    results_->clear();
    hits_.clear();
    shown_.clear();
    if (query_.Empty()) {
        results_->hide();
        about_->hide();
    } else if (answer.error) {
        results_->addItem(fromStd(*answer.error));
        results_->show();
        about_->hide();
    } else {
        shown_ = std::move(answer.hits);
        count_->setText(ResultCountText(static_cast<int>(shown_.size()), answer.more));
        about_->show();
        showHits();
        if (shown_.empty())
            results_->addItem(QStringLiteral("Nichts gefunden"));
        results_->show();
    }
    switch (std::exchange(then_, TThen::Show)) {
    case TThen::OpenHit: openCurrentRow(); break;
    case TThen::FocusResults: focusResults(); break;
    case TThen::Show: break;
    }
    emit resultsShown();
}

void TSearchBox::SetOrder(TResultOrder order) { order_->setCurrentIndex(order == TResultOrder::Date ? 1 : 0); }

void TSearchBox::showHits() {
    OrderHits(shown_, order_->currentIndex() == 1 ? TResultOrder::Date : TResultOrder::Relevance);
    results_->clear();
    hits_.clear();
    for (const TShownHit &shown : shown_) {
        hits_.push_back(shown.hit);
        results_->addItem(ResultRowText(shown, SizeText));
    }
}

bool TSearchBox::FindNext(bool backwards) {
    if (hits_.empty())
        return false;
    const int count = static_cast<int>(hits_.size());
    const int current = results_->currentRow();
    const int row = current < 0 ? (backwards ? count - 1 : 0) : (current + (backwards ? count - 1 : 1)) % count;
    results_->setCurrentRow(row);
    openRow(row);
    if (OnUsed)
        OnUsed();
    return true;
}

void TSearchBox::openCurrentRow() { openRow(results_->currentRow() < 0 ? 0 : results_->currentRow()); }

bool TSearchBox::focusResults() {
    if (results_->isHidden() || results_->count() == 0)
        return false;
    results_->setFocus();
    if (results_->currentRow() < 0)
        results_->setCurrentRow(0);
    return true;
}

void TSearchBox::openRow(int row) {
    if (row < 0 || row >= static_cast<int>(hits_.size()))
        return;
    results_->setCurrentRow(row);
    if (OnOpenHit)
        OnOpenHit(fromStd(hits_[static_cast<std::size_t>(row)].path), hits_[static_cast<std::size_t>(row)].page);
}

bool TSearchBox::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        if (watched == field_)
            Close();
        else
            BackToField();
        return true;
    }
    // Results closed by Escape come back with the field's Enter or Down; pressed while the
    // newest query runs, they wait for its results.
    if (watched == field_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (typing_.isActive() || results_->isHidden())
            SearchNow();
        if (searching_)
            then_ = TThen::OpenHit;
        else
            openCurrentRow();
        return true;
    }
    if (watched == field_ && key->key() == Qt::Key_Down) {
        if (results_->isHidden())
            SearchNow();
        if (searching_)
            then_ = TThen::FocusResults;
        else if (!focusResults())
            return QWidget::eventFilter(watched, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace search
