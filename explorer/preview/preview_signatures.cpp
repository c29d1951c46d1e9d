#include "explorer/preview/preview_signatures.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace explorer {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

// The line's colours by verdict: green, red, amber; a check that could not run is amber too.
const char *lineStyle(foundation::SignatureState state) {
    switch (state) {
    case foundation::SignatureState::Valid: return "background:#dff0d8;color:#1e4620;";
    case foundation::SignatureState::Invalid: return "background:#f2dede;color:#6b1111;";
    case foundation::SignatureState::Untrusted: break;
    }
    return "background:#fcf3cf;color:#5c4400;";
}

QString partText(const foundation::SignaturePart &part) { return qs(part.text); }

}  // namespace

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
        text_->setText(QStringLiteral("Signaturen nicht prüfbar: ") + qs(signatures.error));
        worst = foundation::SignatureState::Untrusted;
    } else {
        text_->setText(qs(foundation::SignatureLineText(signatures)));
    }
    setStyleSheet(QStringLiteral("#SignatureLine{%1}").arg(QLatin1String(lineStyle(worst))));
    show();
}

void TPreviewSignatureLine::Clear() {
    text_->clear();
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
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->setWordWrap(true);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    note_->hide();
    showSigned_ = new QPushButton(QString::fromUtf8(kShowSigned), this);
    showSigned_->setEnabled(false);
    layout->addWidget(tree_, 1);
    layout->addWidget(note_);
    layout->addWidget(showSigned_);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const int index = SignatureOf(item);
        if (index >= 0 && signatures_.signatures[std::size_t(index)].page > 0)
            emit fieldChosen(signatures_.signatures[std::size_t(index)].page);
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        const int index = current();
        showSigned_->setEnabled(index >= 0 && signatures_.signatures[std::size_t(index)].signedEnd > 0);
    });
    connect(showSigned_, &QPushButton::clicked, this, [this] {
        if (current() >= 0)
            emit signedVersionAsked(current());
    });
}

void TPreviewSignaturePanel::SetSignatures(const foundation::DocumentSignatures &signatures) {
    Clear();
    signatures_ = signatures;
    note_->setVisible(!signatures.error.empty());
    note_->setText(QStringLiteral("Signaturen nicht prüfbar: ") + qs(signatures.error));
    for (std::size_t i = 0; i < signatures.signatures.size(); ++i) {
        const foundation::DocumentSignature &s = signatures.signatures[i];
        auto *top = new QTreeWidgetItem(tree_, {QStringLiteral("%1 %2")
                                                    .arg(s.documentTimestamp ? QStringLiteral("Dokumentzeitstempel")
                                                                             : QStringLiteral("Signatur"))
                                                    .arg(i + 1),
                                                s.signer.empty() ? QStringLiteral("unbekannt") : qs(s.signer)});
        top->setData(0, Qt::UserRole, int(i));
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        top->setFont(1, bold);
        // The panel is narrow: a value cut at its edge is whole in its tip.
        const auto row = [top](const QString &name, const QString &value) {
            auto *item = new QTreeWidgetItem(top, {name, value});
            item->setToolTip(1, value);
            return item;
        };
        QTreeWidgetItem *verdict = row(QStringLiteral("Ergebnis"), qs(s.verdict));
        verdict->setForeground(1, s.state == foundation::SignatureState::Valid     ? QColor(0x1e, 0x6b, 0x22)
                                  : s.state == foundation::SignatureState::Invalid ? QColor(0xa0, 0x10, 0x10)
                                                                                  : QColor(0x8a, 0x5a, 0x00));
        row(QStringLiteral("Feld"), qs(s.field));
        row(QStringLiteral("Unterzeichner"), qs(s.subject.empty() ? s.signer : s.subject));
        row(QStringLiteral("Zeit"), qs(s.time) + (s.timeSource.empty() ? QString() : " (" + qs(s.timeSource) + ")"));
        if (!s.reason.empty())
            row(QStringLiteral("Grund"), qs(s.reason));
        if (!s.location.empty())
            row(QStringLiteral("Ort"), qs(s.location));
        row(QStringLiteral("Prüfsumme"), partText(s.digest));
        row(QStringLiteral("Signatur"), partText(s.signature));
        QTreeWidgetItem *chain = row(QStringLiteral("Zertifikatskette"), partText(s.chain));
        for (const std::string &subject : s.chainSubjects)
            new QTreeWidgetItem(chain, {QString(), qs(subject)});
        row(QString::fromUtf8(kRevocation), QString())->setFirstColumnSpanned(true);
        row(QStringLiteral("Änderungen danach"), qs(s.changes));
        row(QStringLiteral("Revision"), s.revision > 0 ? QStringLiteral("%1 von %2").arg(s.revision).arg(s.revisions)
                                                        : QStringLiteral("keine"));
        top->setExpanded(true);
    }
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TPreviewSignaturePanel::Clear() {
    tree_->clear();
    signatures_ = {};
    note_->hide();
    showSigned_->setEnabled(false);
}

int TPreviewSignaturePanel::SignatureOf(QTreeWidgetItem *item) const {
    while (item && item->parent())
        item = item->parent();
    if (!item)
        return -1;
    const int index = item->data(0, Qt::UserRole).toInt();
    return index >= 0 && std::size_t(index) < signatures_.signatures.size() ? index : -1;
}

int TPreviewSignaturePanel::current() const { return SignatureOf(tree_->currentItem()); }

}  // namespace explorer
