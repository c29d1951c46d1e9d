/*
 * Both widgets take a DocumentSignatures reply and only display it. The line reduces all the
 * signatures to one state, with Invalid above Untrusted above Valid, and colours itself by that
 * state. The panel builds one tree branch per signature and stores the signature's 0-based index
 * in the top row's user role, so clicks, the current row and the context menu can map any row back
 * to signatures_. Text from the file passes through shown() and plainTip so that control
 * characters and markup-like text are displayed, not interpreted. Column 1 is drawn by a delegate
 * that cuts values at word ends, and NeededWidth reports the width at which nothing would be cut.
 */
#include "explorer/preview/preview_signatures.h"

#include "platform/control_text.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace explorer {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Text from the file: its control characters written out, never acted on.
QString shown(const std::string &s) { return QString::fromStdString(platform::VisibleControls(s)); }

// A tip that shows its text as it is: Qt would take text that looks like markup for rich text.
QString plainTip(const QString &text) {
    // The paragraph makes Qt read the tip as rich text, so the escaped characters show literally
    // instead of being taken as tags; pre-wrap keeps the value's spaces and line breaks.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}


// Draws a value elided at a word end; the item keeps its whole text.
class TWordElidingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The width comes from the style's text rectangle when the option has a widget, so the cut
    // follows the real text area inside the cell; without a style it falls back to the whole cell.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QStyle *style = option->widget ? option->widget->style() : nullptr;
        const int width = style ? style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget).width()
                                : option->rect.width();
        // The text is cut 4 pixels narrower than the measured area.
        option->text = ElideAtWordEnd(option->fontMetrics, option->text, width - 4);
        // Qt's own elision is turned off so the already shortened text is not cut a second time,
        // in the middle of a word.
        option->textElideMode = Qt::ElideNone;
    }
};

// The line's colours by verdict: green, red, amber; a check that could not run is amber too.
const char *lineStyle(foundation::SignatureState state) {
    // There is no default: Untrusted, and any value outside the three listed, falls through to the
    // amber return below.
    switch (state) {
    case foundation::SignatureState::Valid: return "background:#dff0d8;color:#1e4620;";
    case foundation::SignatureState::Invalid: return "background:#f2dede;color:#6b1111;";
    case foundation::SignatureState::Untrusted: break;
    }
    return "background:#fcf3cf;color:#5c4400;";
}

QString partText(const foundation::SignaturePart &part) { return qs(part.text); }

}  // namespace

// Each pass tries the text up to the next space further left. For example, "Max Muster GmbH" that
// is too wide tries "Max Muster …" and then "Max …", and returns the first that fits. The loop
// stops at index 0 and never runs without a space, so a leading space never yields a bare
// ellipsis. trimmed() drops spaces left before the cut. When no word prefix fits, Qt elides inside
// the first word instead.
QString ElideAtWordEnd(const QFontMetrics &fm, const QString &text, int width) {
    if (fm.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral(" …");
    for (qsizetype end = text.lastIndexOf(QLatin1Char(' ')); end > 0; end = text.lastIndexOf(QLatin1Char(' '), end - 1)) {
        const QString head = text.left(end).trimmed() + ellipsis;
        if (fm.horizontalAdvance(head) <= width)
            return head;
    }
    return fm.elidedText(text, Qt::ElideRight, width);
}

// The line starts hidden and only Show reveals it. WA_StyledBackground lets the #SignatureLine
// style sheet paint the background of this plain QWidget. The button is checkable so it can show
// whether the panel is open.
TPreviewSignatureLine::TPreviewSignatureLine(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SignatureLine"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("Signaturen"));
    button_->setCheckable(true);
    button_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(text_, 1);
    layout->addWidget(button_);
    hide();
}

// Without any signatures and without an error, there is nothing to report, so the line hides. In
// the loop, Invalid always wins, while Untrusted replaces only Valid. For example, the states
// Untrusted, Invalid, Valid give Untrusted, then Invalid, which then stays.
void TPreviewSignatureLine::Show(const foundation::DocumentSignatures &signatures) {
    if (signatures.signatures.empty() && signatures.error.empty()) {
        Clear();
        return;
    }
    auto worst = foundation::SignatureState::Valid;
    for (const foundation::DocumentSignature &s : signatures.signatures)
        if (s.state == foundation::SignatureState::Invalid ||
            (s.state == foundation::SignatureState::Untrusted && worst == foundation::SignatureState::Valid))
            worst = s.state;
    if (signatures.signatures.empty()) {
        // A check that failed outright has no signatures to list, so the error is shown and the
        // line turns amber.
        text_->setText(QStringLiteral("Signaturen nicht prüfbar: ") + qs(signatures.error));
        worst = foundation::SignatureState::Untrusted;
    } else {
        text_->setText(shown(foundation::SignatureLineText(signatures)));
        // Signatures left unchecked: never green.
        if (!signatures.unchecked.empty() && worst == foundation::SignatureState::Valid)
            worst = foundation::SignatureState::Untrusted;
    }
    // The object-name selector applies the colours to this widget only, not to the label and
    // button inside it.
    setStyleSheet(QStringLiteral("#SignatureLine{%1}").arg(QLatin1String(lineStyle(worst))));
    show();
}

void TPreviewSignatureLine::Clear() {
    text_->clear();
    // The button is unchecked so the next file's line starts with the panel shown as closed.
    button_->setChecked(false);
    hide();
}

TPreviewSignaturePanel::TPreviewSignaturePanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SignaturePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    // The names on the left take what the longest needs; the values wrap in the rest.
    tree_->setHeaderHidden(true);
    tree_->header()->setStretchLastSection(true);
    // Column 0 sizes itself to its longest name, and the last column stretches over the rest of
    // the width.
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The delegate is parented to the tree, so it is deleted with the tree.
    tree_->setItemDelegateForColumn(1, new TWordElidingDelegate(tree_));
    // The delegate already cuts column 1 at word ends. Column 0 always fits its contents.
    tree_->setTextElideMode(Qt::ElideNone);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    menu_ = new QMenu(this);
    // Rows that map to no signature get no menu.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const int index = SignatureOf(tree_->itemAt(at));
        if (index >= 0)
            MenuFor(index)->popup(tree_->viewport()->mapToGlobal(at));
    });
    note_ = new QLabel(this);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->hide();
    showSigned_ = new QPushButton(QString::fromUtf8(kShowSigned), this);
    showSigned_->setEnabled(false);
    layout->addWidget(tree_, 1);
    layout->addWidget(note_);
    layout->addWidget(showSigned_);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const int index = SignatureOf(item);
        // page is 1-based. A page of 0 or less means no field page is known, and nothing is
        // emitted.
        if (index >= 0 && signatures_.signatures[std::size_t(index)].page > 0)
            emit fieldChosen(signatures_.signatures[std::size_t(index)].page);
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        const int index = current();
        // The button works only for a signature with a positive signedEnd. Other signatures leave
        // it disabled.
        showSigned_->setEnabled(index >= 0 && signatures_.signatures[std::size_t(index)].signedEnd > 0);
    });
    connect(showSigned_, &QPushButton::clicked, this, [this] {
        // current() is read again at click time, so the signature is the one selected now.
        if (current() >= 0)
            emit signedVersionAsked(current());
    });
}

void TPreviewSignaturePanel::SetSignatures(const foundation::DocumentSignatures &signatures) {
    // Clear first removes the old rows and disables the button. signatures_ is then replaced, so
    // SignatureOf checks indices against the new list.
    Clear();
    signatures_ = signatures;
    note_->setVisible(!signatures.error.empty() || !signatures.unchecked.empty());
    // When both an error and an unchecked note are present, the error takes the note's place.
    note_->setText(signatures.error.empty() ? qs(signatures.unchecked)
                                            : QStringLiteral("Signaturen nicht prüfbar: ") + qs(signatures.error));
    for (std::size_t i = 0; i < signatures.signatures.size(); ++i) {
        const foundation::DocumentSignature &s = signatures.signatures[i];
        // The label counts from 1 ("Signatur 1" for i = 0), while the user role below keeps the
        // 0-based index.
        auto *top = new QTreeWidgetItem(tree_, {QStringLiteral("%1 %2")
                                                    .arg(s.documentTimestamp ? QStringLiteral("Dokumentzeitstempel")
                                                                             : QStringLiteral("Signatur"))
                                                    .arg(i + 1),
                                                s.signer.empty() ? QStringLiteral("unbekannt") : shown(s.signer)});
        top->setToolTip(1, plainTip(top->text(1)));
        // Only top rows carry the index. SignatureOf climbs to them from any row.
        top->setData(0, Qt::UserRole, int(i));
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        top->setFont(1, bold);
        // A value cut at the panel's edge is whole in its tip, as plain text.
        const auto row = [top](const QString &name, const QString &value) {
            auto *item = new QTreeWidgetItem(top, {name, value});
            item->setToolTip(1, plainTip(value));
            return item;
        };
        // A summary is preferred over the bare verdict, and the value is coloured by the
        // signature's state.
        QTreeWidgetItem *verdict = row(QStringLiteral("Ergebnis"), shown(s.summary.empty() ? s.verdict : s.summary));
        verdict->setForeground(1, s.state == foundation::SignatureState::Valid     ? QColor(0x1e, 0x6b, 0x22)
                                  : s.state == foundation::SignatureState::Invalid ? QColor(0xa0, 0x10, 0x10)
                                                                                  : QColor(0x8a, 0x5a, 0x00));
        row(QStringLiteral("Feld"), shown(s.field));
        row(QStringLiteral("Unterzeichner"), shown(s.subject.empty() ? s.signer : s.subject));
        // An already formatted timeShown is used as it is; otherwise the raw time from the file
        // goes through shown(). A time source, when present, follows after a dash.
        row(QStringLiteral("Zeit"), (s.timeShown.empty() ? shown(s.time) : qs(s.timeShown)) +
                                        (s.timeSource.empty() ? QString() : QStringLiteral(" – ") + qs(s.timeSource)));
        if (!s.reason.empty())
            row(QStringLiteral("Grund"), shown(s.reason));
        if (!s.location.empty())
            row(QStringLiteral("Ort"), shown(s.location));
        row(QStringLiteral("Prüfsumme"), partText(s.digest));
        row(QStringLiteral("Signatur"), partText(s.signature));
        QTreeWidgetItem *chain = row(QStringLiteral("Zertifikatskette"), partText(s.chain));
        // Each subject of the chain becomes a child row under the chain row, with an empty name
        // column.
        for (const std::string &subject : s.chainSubjects)
            new QTreeWidgetItem(chain, {QString(), shown(subject)});
        // The revocation row has its text in column 0 and spans both columns.
        row(QString::fromUtf8(kRevocation), QString())->setFirstColumnSpanned(true);
        row(QStringLiteral("Änderungen danach"), qs(s.changes));
        // For example, revision 2 of 3 reads "2 von 3"; 0 or less reads "keine".
        row(QStringLiteral("Revision"), s.revision > 0 ? QStringLiteral("%1 von %2").arg(s.revision).arg(s.revisions)
                                                        : QStringLiteral("keine"));
        top->setExpanded(true);
    }
    // Making the first signature current fires currentItemChanged, which enables the button when
    // that signature qualifies.
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TPreviewSignaturePanel::Clear() {
    tree_->clear();
    // Resetting signatures_ makes every stale index map to -1 in SignatureOf.
    signatures_ = {};
    note_->hide();
    showSigned_->setEnabled(false);
}

// A null item, or an index outside signatures_, gives -1, so callers can index signatures_
// directly after a check for >= 0.
int TPreviewSignaturePanel::SignatureOf(QTreeWidgetItem *item) const {
    while (item && item->parent())
        item = item->parent();
    if (!item)
        return -1;
    const int index = item->data(0, Qt::UserRole).toInt();
    return index >= 0 && std::size_t(index) < signatures_.signatures.size() ? index : -1;
}

int TPreviewSignaturePanel::current() const { return SignatureOf(tree_->currentItem()); }

// The widest name and the widest value are measured separately, possibly on different rows, and
// added together, because the columns line up. Names include one indentation per level, counting
// top rows as level 1. For example, with an indentation of 20 and a child name 80 px wide, the
// name width is 120. The spanned revocation row counts as a name.
int TPreviewSignaturePanel::NeededWidth() const {
    int names = 0, values = 0;
    const int indent = tree_->indentation();
    const auto measure = [&](auto &self, QTreeWidgetItem *item, int depth) -> void {
        const QFontMetrics names0(item->font(0)), values1(item->font(1));
        names = std::max(names, indent * (depth + 1) + names0.horizontalAdvance(item->text(0)));
        values = std::max(values, values1.horizontalAdvance(item->text(1)));
        for (int i = 0; i < item->childCount(); ++i)
            self(self, item->child(i), depth + 1);
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        measure(measure, tree_->topLevelItem(i), 0);
    // The cells' own margins, the frame and room for a scroll bar.
    const int margins = 6 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    return names + values + margins + 2 * tree_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

QMenu *TPreviewSignaturePanel::MenuFor(int signature) {
    // The one menu is reused. clear() drops the actions of the previous signature, together with
    // their connections.
    menu_->clear();
    if (signature < 0 || std::size_t(signature) >= signatures_.signatures.size())
        return menu_;
    const foundation::DocumentSignature &s = signatures_.signatures[std::size_t(signature)];
    // Whether the chain's top certificate counts as trusted depends only on the trust folder,
    // which is checked anew each time the menu opens.
    if (SignatureAnchorTrusted(s.anchor))
        connect(menu_->addAction(QString::fromUtf8(kDistrust)), &QAction::triggered, this,
                [this, signature] { emit distrustAsked(signature); });
    else
        connect(menu_->addAction(QString::fromUtf8(kTrust)), &QAction::triggered, this,
                [this, signature] { emit trustAsked(signature); });
    return menu_;
}

}  // namespace explorer
