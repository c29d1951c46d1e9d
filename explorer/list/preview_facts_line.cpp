/*
 * Shows up to four facts of one document as a row of rich-text labels with a dot before every
 * visible one but the first, at one fixed height. Show() keeps a copy of the facts and the path,
 * and fit() then lays the values into the width there is, again on every resize: it measures each
 * part as a label would lay it out, drops the captions first and then cuts values at a word's end.
 * Hovering over or left-clicking a fact that has a mark calls the mark callback, and a right click
 * offers the correction callback. marking_ records whether a mark is out, so that leaving the
 * label or showing another file takes it back.
 */
#include "explorer/list/preview_facts_line.h"

#include "explorer/list/folder_facts.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <utility>

namespace explorer {

namespace {

// The captions of the shown facts, as the Details view's columns name them.
constexpr std::array<const char *, TPreviewFactsLine::kShown.size()> kCaptions = {"Belegdatum", "Absender", "Art",
                                                                                  "Betrag"};
// The vertical margin, which also counts twice in the fixed height.
constexpr int kMargin = 3;
const QString kEllipsis = QStringLiteral("\u2026");

// value whole when it fits, else cut after its last word that fits with an ellipsis; empty when
// not even the first word does.
QString cutAtWord(const QString &value, const std::function<bool(const QString &)> &fits)
{
    // The whole value is tried without an ellipsis and every shorter one with it. For example,
    // "Muster Handel GmbH" may come back as "Muster Handel…", and runs of spaces between the kept
    // words shrink to one.
    if (fits(value)) return value;
    const QStringList words = value.split(u' ', Qt::SkipEmptyParts);
    QString kept;
    for (const QString &word : words) {
        const QString longer = kept.isEmpty() ? word : kept + u' ' + word;
        if (!fits(longer + kEllipsis)) break;
        kept = longer;
    }
    return kept.isEmpty() ? QString() : kept + kEllipsis;
}

// The width a label takes for rich text html in font, laid out as the label lays it out.
int richTextWidth(const QString &html, const QFont &font)
{
    // With no document margin and the width rounded up, the measure is the label's text alone and
    // never falls short by a fraction.
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(html);
    return qCeil(document.idealWidth());
}

}  // namespace

TPreviewFactsLine::TPreviewFactsLine(MarkCallback mark, CorrectCallback correct, QWidget *parent)
    : QWidget(parent), mark_(std::move(mark)), correct_(std::move(correct))
{
    setObjectName(QStringLiteral("FactsLine"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, kMargin, 6, kMargin);
    layout->setSpacing(0);
    // Each fact gets a separator and a label, both hidden until Show(). The filter on the label
    // catches hover and clicks for marks and the menu.
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        dots_[i] = new QLabel(QStringLiteral(" \u00B7 "), this);
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QStringLiteral("Fact_") + QString::fromUtf8(facts::FieldKey(kShown[i])));
        labels_[i]->setTextFormat(Qt::RichText);
        // A long sender is cut at a word's end rather than widening the pane (fit()).
        labels_[i]->setMinimumWidth(1);
        labels_[i]->setContextMenuPolicy(Qt::PreventContextMenu);
        labels_[i]->installEventFilter(this);
        for (QLabel *part : {dots_[i], labels_[i]}) {
            part->hide();
            layout->addWidget(part);
        }
    }
    // The stretch keeps the labels packed to the left when they take less than the width.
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
        // The old path_ is told before it is replaced, so the mark is taken back from the file
        // that had it.
        marking_ = false;
        if (mark_) mark_(path_, std::nullopt, false);
    }
    path_ = path;
    // A copy is kept, so the caller's facts need not outlive this call.
    facts_ = facts ? *facts : facts::TDocumentFacts{};
    bool first = true;
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        const std::optional<facts::TFact> &fact = facts_[kShown[i]];
        labels_[i]->setVisible(fact.has_value());
        dots_[i]->setVisible(fact && !first);
        if (!fact) continue;
        first = false;
        // The pointing hand appears only where the fact has a mark to show.
        labels_[i]->setCursor(markOf(labels_[i]) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    fit();
}

void TPreviewFactsLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void TPreviewFactsLine::fit()
{
    const QString line = Text();
    // The tooltip always holds the whole line with captions, however much is cut below.
    setToolTip(line);
    std::array<QString, kShown.size()> values{};
    std::array<bool, kShown.size()> unsure{};
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        const std::optional<facts::TFact> &fact = facts_[kShown[i]];
        if (!fact) continue;
        values[i] = FactText(kShown[i], *fact);
        // A value counts as unsure only when it has no term and its confidence is below both
        // kUnsure and 1.
        unsure[i] = fact->term.empty() && fact->confidence < kUnsure && fact->confidence < 1;
    }
    const auto html = [&](std::size_t i, bool captions, const QString &part) {
        QString text;
        if (captions) text = QStringLiteral("<span style=\"color:gray\">%1</span> ").arg(QString::fromUtf8(kCaptions[i]));
        text += part.toHtmlEscaped();
        if (unsure[i]) text += QStringLiteral("<span style=\"color:#b35900\">?</span>");
        return text;
    };
    // Each part is measured as its label lays it out, so that the layout gives every label the
    // room its text takes and squeezes none.
    const QMargins margins = layout()->contentsMargins();
    const int room = contentsRect().width() - margins.left() - margins.right();
    const auto width = [&](bool captions, const std::array<QString, kShown.size()> &parts) {
        int sum = 0;
        bool first = true;
        for (std::size_t i = 0; i < kShown.size(); ++i) {
            if (parts[i].isEmpty()) continue;
            // A separator's width is added before every present part but the first.
            if (!std::exchange(first, false)) sum += dots_[i]->sizeHint().width();
            sum += richTextWidth(html(i, captions, parts[i]), labels_[i]->font());
        }
        return sum;
    };
    // Captions go before any value is cut; then the sender, the kind and the date are cut at a
    // word's end, in that order; the amount stays whole.
    const bool captions = width(true, values) <= room;
    std::array<QString, kShown.size()> parts = values;
    for (const facts::TField field : {facts::TField::Sender, facts::TField::Kind, facts::TField::Date}) {
        // With 300 of room and 340 needed, the sender is cut first. The kind is cut only if the
        // line is still over after that, and the date only after both.
        if (width(captions, parts) <= room) break;
        const std::size_t i = static_cast<std::size_t>(std::find(kShown.begin(), kShown.end(), field) - kShown.begin());
        // A fact that is not there has nothing to cut.
        if (values[i].isEmpty()) continue;
        parts[i] = cutAtWord(values[i], [&](const QString &part) {
            std::array<QString, kShown.size()> tried = parts;
            tried[i] = part;
            return width(captions, tried) <= room;
        });
    }
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        // shown_ is the plain text of what each label shows, caption included, for ShownText().
        shown_[i] = parts[i].isEmpty() ? QString() : (captions ? QString::fromUtf8(kCaptions[i]) + u' ' : QString()) + parts[i];
        if (values[i].isEmpty()) continue;
        if (unsure[i] && !parts[i].isEmpty()) shown_[i] += u'?';
        labels_[i]->setText(html(i, captions, parts[i]));
        labels_[i]->setToolTip(unsure[i] ? line + QStringLiteral("\n%1 unsicher gelesen: Rechtsklick \u2192 Angabe korrigieren\u2026").arg(QString::fromUtf8(kCaptions[i]))
                                         : line);
        // A value cut to nothing hides its label rather than showing an empty part.
        labels_[i]->setVisible(!parts[i].isEmpty());
    }
    // The separators are set again because cutting may have hidden labels, including the first
    // one.
    bool first = true;
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        const bool visible = !values[i].isEmpty() && !parts[i].isEmpty();
        dots_[i]->setVisible(visible && !first);
        first = first && !visible;
    }
}

QString TPreviewFactsLine::ShownText() const
{
    // Joins the parts as they show now, cut and with their marks, unlike Text().
    QString text;
    for (std::size_t i = 0; i < kShown.size(); ++i)
        if (facts_[kShown[i]] && !shown_[i].isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral(" \u00B7 ")) + shown_[i];
    return text;
}

void TPreviewFactsLine::FillMenu(QMenu &menu, facts::TField field)
{
    // A field outside kShown gives kShown.size(), which leaves the action disabled.
    const std::size_t index = static_cast<std::size_t>(std::find(kShown.begin(), kShown.end(), field) - kShown.begin());
    QAction *correct = menu.addAction(QStringLiteral("Angabe korrigieren\u2026"));
    correct->setObjectName(QStringLiteral("MNU_CORRECTFACT"));
    correct->setEnabled(index < kShown.size() && facts_[field].has_value() && correct_);
    if (!correct->isEnabled()) return;
    const QString shown = FactText(field, *facts_[field]);
    // The path and the text are captured when the menu opens, so the correction goes to that file
    // even if another is shown before the action fires.
    connect(correct, &QAction::triggered, this, [this, field, index, shown, path = path_] {
        correct_(path, field, QString::fromUtf8(kCaptions[index]), shown);
    });
}

QString TPreviewFactsLine::Text() const
{
    // The whole line with every caption and no cut, used as the tooltip.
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
    // Other objects, and every event when there is no mark callback, go on to the default
    // handling.
    if (!label || !mark_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (const std::optional<TFactMark> mark = markOf(label)) {
            marking_ = true;
            mark_(path_, mark, false);
        }
        break;
    case QEvent::Leave:
        // The mark is taken back only if one was set on entering.
        if (std::exchange(marking_, false)) mark_(path_, std::nullopt, false);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // A label that is not in labels_ gives an index past the end, and then no menu opens.
            const std::size_t index = static_cast<std::size_t>(std::find(labels_.begin(), labels_.end(), label) - labels_.begin());
            if (index < labels_.size()) {
                QMenu menu(this);
                FillMenu(menu, kShown[index]);
                menu.exec(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            }
            // A right press is consumed even without a menu, so it does nothing else.
            return true;
        }
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) break;
        if (const std::optional<TFactMark> mark = markOf(label)) {
            marking_ = true;
            // true tells the mark callback that this mark was clicked rather than hovered, and the
            // press is consumed.
            mark_(path_, mark, true);
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace explorer
