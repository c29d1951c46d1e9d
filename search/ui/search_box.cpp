#include "search/ui/search_box.h"

#include "search/index/field_query.h"
#include "search/index/index_opener.h"

#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace search {

namespace {

// The pause after a key before the query runs: typing a word asks once, not once per letter.
constexpr int kTypingPauseMs = 150;
// The results take this much of the list's height at most; the list stays in sight below them.
constexpr int kResultsHeight = 260;
// The field asks on the main thread: a database kept busy longer says so instead of freezing it.
constexpr int kBusyWaitMs = 500;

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

TSearchBox::~TSearchBox() = default;

void TSearchBox::Open() {
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
    if (OnUsed)
        OnUsed();
}

void TSearchBox::Close() {
    typing_.stop();
    field_->clear();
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
    typing_.stop();
    results_->hide();
    about_->hide();
    field_->setFocus(Qt::OtherFocusReason);
}

void TSearchBox::SearchNow() {
    typing_.stop();
    results_->clear();
    hits_.clear();
    shown_.clear();
    queryText_ = field_->text();
    query_ = ParseQuery(queryText_.toStdString());
    TSearchQuery query = query_;
    if (query.Empty()) {
        results_->hide();
        about_->hide();
        return;
    }
    bool more = false;
    try {
        // What the user corrected and joined counts as the index's own; a store that cannot be
        // read leaves the index's facts as they are.
        std::optional<facts::TFactCorrections> corrections;
        try {
            corrections.emplace(CorrectionsFileOf(indexFile_));
        } catch (const std::runtime_error &) {
        }
        if (corrections)
            JoinSenderFilters(query.fields, corrections->SenderAliases());
        // Opened for each query (a millisecond): an index the indexer built anew is seen at once.
        const std::unique_ptr<TSearchIndex> index = OpenIndexForReading(indexFile_, kBusyWaitMs);
        std::vector<TSearchHit> hits = index->SearchFiles(query, kLimit + 1);
        more = static_cast<int>(hits.size()) > kLimit;
        if (more)
            hits.resize(kLimit);
        shown_ = DescribeHits(*index, hits, corrections ? &*corrections : nullptr);
    } catch (const TIndexError &e) {
        results_->addItem(QString::fromUtf8(e.what()));
        results_->show();
        about_->hide();
        return;
    }
    count_->setText(ResultCountText(static_cast<int>(shown_.size()), more));
    about_->show();
    showHits();
    if (shown_.empty())
        results_->addItem(QStringLiteral("Nichts gefunden"));
    results_->show();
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
    // Results closed by Escape come back with the field's Enter or Down.
    if (watched == field_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (typing_.isActive() || results_->isHidden())
            SearchNow();
        openRow(results_->currentRow() < 0 ? 0 : results_->currentRow());
        return true;
    }
    if (watched == field_ && key->key() == Qt::Key_Down) {
        if (results_->isHidden())
            SearchNow();
        if (results_->isHidden() || results_->count() == 0)
            return QWidget::eventFilter(watched, event);
        results_->setFocus();
        if (results_->currentRow() < 0)
            results_->setCurrentRow(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace search
