#include "explorer/list/preview_facts_line.h"

#include "explorer/list/folder_facts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <utility>

namespace explorer {

namespace {

// The captions of the shown facts, as the Details view's columns name them.
constexpr std::array<const char *, TPreviewFactsLine::kShown.size()> kCaptions = {"Belegdatum", "Absender", "Art",
                                                                                  "Betrag"};
constexpr int kMargin = 3;

}  // namespace

TPreviewFactsLine::TPreviewFactsLine(MarkCallback mark, QWidget *parent) : QWidget(parent), mark_(std::move(mark))
{
    setObjectName(QStringLiteral("FactsLine"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, kMargin, 6, kMargin);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        dots_[i] = new QLabel(QStringLiteral(" \u00B7 "), this);
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QStringLiteral("Fact_") + QString::fromUtf8(facts::FieldKey(kShown[i])));
        labels_[i]->setTextFormat(Qt::RichText);
        // A long sender is cut at the pane's edge rather than widening the pane.
        labels_[i]->setMinimumWidth(1);
        labels_[i]->installEventFilter(this);
        for (QLabel *part : {dots_[i], labels_[i]}) {
            part->hide();
            layout->addWidget(part);
        }
    }
    layout->addStretch(1);
    // One height whatever it shows, so that the page view above never moves by it.
    setFixedHeight(fontMetrics().height() + 2 * kMargin);
    hide();
}

void TPreviewFactsLine::SetRoom(bool room) { setVisible(room); }

void TPreviewFactsLine::Show(const QString &path, const facts::TDocumentFacts *facts)
{
    // A mark of the file shown before goes with it.
    if (marking_ && (path != path_ || !facts)) {
        marking_ = false;
        if (mark_) mark_(path_, std::nullopt, false);
    }
    path_ = path;
    facts_ = facts ? *facts : facts::TDocumentFacts{};
    bool first = true;
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        const std::optional<facts::TFact> &fact = facts_[kShown[i]];
        labels_[i]->setVisible(fact.has_value());
        dots_[i]->setVisible(fact && !first);
        if (!fact) continue;
        first = false;
        labels_[i]->setText(QStringLiteral("<span style=\"color:gray\">%1</span> %2")
                                .arg(QString::fromUtf8(kCaptions[i]), FactText(kShown[i], *fact).toHtmlEscaped()));
        labels_[i]->setCursor(markOf(labels_[i]) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

QString TPreviewFactsLine::Text() const
{
    QString text;
    for (std::size_t i = 0; i < kShown.size(); ++i)
        if (const std::optional<facts::TFact> &fact = facts_[kShown[i]])
            text += (text.isEmpty() ? QString() : QStringLiteral(" \u00B7 ")) + QString::fromUtf8(kCaptions[i]) + u' ' +
                    FactText(kShown[i], *fact);
    return text;
}

QLabel *TPreviewFactsLine::FactLabel(facts::TField field) const
{
    for (std::size_t i = 0; i < kShown.size(); ++i)
        if (kShown[i] == field) return facts_[field] ? labels_[i] : nullptr;
    return nullptr;
}

std::optional<TFactMark> TPreviewFactsLine::markOf(const QLabel *label) const
{
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        if (labels_[i] != label) continue;
        const std::optional<facts::TFact> &fact = facts_[kShown[i]];
        return fact ? FactMarkOf(*fact) : std::nullopt;
    }
    return std::nullopt;
}

bool TPreviewFactsLine::eventFilter(QObject *watched, QEvent *event)
{
    const auto *label = qobject_cast<QLabel *>(watched);
    if (!label || !mark_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (const std::optional<TFactMark> mark = markOf(label)) {
            marking_ = true;
            mark_(path_, mark, false);
        }
        break;
    case QEvent::Leave:
        if (std::exchange(marking_, false)) mark_(path_, std::nullopt, false);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) break;
        if (const std::optional<TFactMark> mark = markOf(label)) {
            marking_ = true;
            mark_(path_, mark, true);
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace explorer
