/*
 * Shows an invoice reading as a coloured light above a read-only browser, and opens documents the
 * invoice carries. Show stores the reading in shown_, draws the light and puts the reading's HTML
 * and document list in place. AddPageCheck adds a page disagreement to shown_ and redraws the
 * light, and Clear resets all of it. A clicked link is never followed. It is mapped to a document
 * index, and that document is written by WriteInvoiceDocument into DocumentFolder and then handed
 * to OnOpen.
 */
#include "explorer/preview/preview_invoice_view.h"

#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "ui/shell_services.h"

#include <QLabel>
#include <QUrl>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace explorer {

namespace {

// The light's colours: a pale ground that keeps the text readable, a strong dot.
struct LightColours {
    const char *ground;
    const char *dot;
};

// Invalid, and any value the switch does not list, falls through to the red pair after it.
LightColours coloursOf(TInvoiceVerdict verdict) {
    switch (verdict) {
    case TInvoiceVerdict::Valid: return {"#d7f0d2", "#2e8b2e"};
    case TInvoiceVerdict::Warnings: return {"#fff3b0", "#c8a000"};
    case TInvoiceVerdict::NotChecked: return {"#e8e8e8", "#808080"};
    case TInvoiceVerdict::Invalid: break;
    }
    return {"#f8d0d0", "#c62828"};
}

}  // namespace

QString InvoiceLightHtml(const TInvoiceReading &reading) {
    // Only the dot's colour enters the markup unescaped, and it comes from coloursOf, not from the
    // reading.
    QString html = QStringLiteral("<span style=\"color:%1\">&#9679;</span> <b>Prüfung: %2</b> &nbsp;")
                       .arg(QLatin1String(coloursOf(reading.verdict).dot), VerdictName(reading.verdict)) +
                   reading.kind.toHtmlEscaped();
    for (const QString &problem : reading.problems)
        html += QStringLiteral("<br>") + problem.toHtmlEscaped();
    return html;
}

TPreviewInvoiceView::TPreviewInvoiceView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InvoiceData"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    light_ = new QLabel(this);
    light_->setObjectName(QStringLiteral("InvoiceCheck"));
    light_->setTextFormat(Qt::RichText);
    light_->setWordWrap(true);
    light_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    light_->setContentsMargins(6, 4, 6, 4);
    light_->setAutoFillBackground(true);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("InvoiceView"));
    browser_->setReadOnly(true);
    // The document's text is no place to go from: nothing in it is followed, here or outside.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    layout->addWidget(light_);
    layout->addWidget(browser_, 1);
    // Documents go where the attachments of a PDF go when opened, and open as they do.
    DocumentFolder = [] { return std::filesystem::path(foundation::GetTempDirFolder("Attachments")); };
    OnOpen = [](const QString &path) { ui::Shell().ShellOpen(QStringLiteral("open"), path, true); };
    // A link that InvoiceDocumentIndex cannot map gives a negative index and is ignored.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        const int index = InvoiceDocumentIndex(link.toString());
        if (index >= 0)
            OpenDocument(index);
    });
    hide();
}

void TPreviewInvoiceView::OpenDocument(int index)
{
    // Rejects an index beyond the documents of the current reading, such as one left from a link
    // after Clear emptied documents_.
    if (index < 0 || static_cast<std::size_t>(index) >= documents_.size()) return;
    const TWrittenDocument written = WriteInvoiceDocument(documents_[static_cast<std::size_t>(index)], DocumentFolder());
    // An empty path means nothing was written; the refusal is escaped and shown in bold through
    // OnStatus.
    if (written.path.empty()) {
        if (OnStatus) OnStatus(QStringLiteral("<b>") + written.refusal.toHtmlEscaped() + QStringLiteral("</b>"));
        return;
    }
    if (OnOpen) OnOpen(platform::toQString(written.path));
}

void TPreviewInvoiceView::Show(const TInvoiceReading &reading)
{
    hasInvoice_ = true;
    // A copy is kept so AddPageCheck can add problems and redraw later without the caller's
    // reading.
    shown_ = reading;
    showLight();
    browser_->setHtml(reading.html);
    documents_ = reading.documents;
}

void TPreviewInvoiceView::AddPageCheck(const std::optional<einvoice::Finding> &disagreement)
{
    // With no invoice, for example after Clear ran while the words were on their way, or with no
    // disagreement, the light stays as it is.
    if (!hasInvoice_ || !disagreement) return;
    shown_.problems << QString::fromStdString(disagreement->id) + QStringLiteral(": ") +
                           QString::fromStdString(disagreement->text) + QStringLiteral(" (") +
                           QString::fromStdString(disagreement->location) + QStringLiteral(")");
    // A disagreement only lowers Valid to Warnings; Warnings, Invalid and NotChecked keep their
    // verdict.
    if (shown_.verdict == TInvoiceVerdict::Valid) shown_.verdict = TInvoiceVerdict::Warnings;
    showLight();
}

void TPreviewInvoiceView::showLight()
{
    light_->setText(InvoiceLightHtml(shown_));
    // The verdict name also goes on the label as the property "verdict"; the palette below paints
    // the ground, with black text on every ground.
    light_->setProperty("verdict", VerdictName(shown_.verdict));
    QPalette palette = light_->palette();
    palette.setColor(QPalette::Window, QColor(QLatin1String(coloursOf(shown_.verdict).ground)));
    palette.setColor(QPalette::WindowText, Qt::black);
    light_->setPalette(palette);
}

void TPreviewInvoiceView::Clear()
{
    hide();
    hasInvoice_ = false;
    light_->clear();
    // An invalid QVariant removes the dynamic property again.
    light_->setProperty("verdict", QVariant());
    browser_->clear();
    documents_.clear();
    shown_ = {};
}

}  // namespace explorer
