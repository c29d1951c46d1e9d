#include "explorer/preview/preview_invoice_line.h"

#include "einvoice/xml_document.h"
#include "einvoice/iso_code_names.h"

#include <QFile>
#include <QMetaObject>

#include <utility>

namespace explorer {

namespace {

// The bytes of a file that may hold an invoice; nothing when it cannot be read, is larger than the
// reader takes, or (xmlOnly) does not start as XML does.
std::optional<QByteArray> invoiceFileBytes(const std::string &fileName, bool xmlOnly)
{
    constexpr qint64 kMax = static_cast<qint64>(einvoice::kMaxXmlBytes);
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMax) return std::nullopt;
    if (xmlOnly && !LooksLikeXml(file.peek(1024))) return std::nullopt;
    QByteArray bytes = file.read(kMax + 1);
    if (bytes.size() > kMax) return std::nullopt;
    return bytes;
}

}  // namespace

TPreviewInvoiceLine::TPreviewInvoiceLine(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("InvoiceLine"));
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

TPreviewInvoiceLine::~TPreviewInvoiceLine() = default;

void TPreviewInvoiceLine::ShowFrom(const std::string &attachmentFile, const std::string &attachmentName)
{
    if (!isHidden()) return;
    // Reading the local file is quick; reading the XML in it is what a hostile one makes slow.
    std::optional<QByteArray> bytes = invoiceFileBytes(attachmentFile, false);
    if (!bytes) return;
    read([bytes = std::move(*bytes)] { return std::optional<QByteArray>(bytes); }, attachmentName, true);
}

void TPreviewInvoiceLine::ReadFile(const std::string &file)
{
    read([file] { return invoiceFileBytes(file, true); }, {}, false);
}

void TPreviewInvoiceLine::read(std::function<std::optional<QByteArray>()> bytes, std::string attachmentName, bool line)
{
    const std::uint64_t generation = generation_;
    worker_.Run([this, generation, line, bytes = std::move(bytes), name = std::move(attachmentName)] {
        const std::optional<QByteArray> xml = bytes();
        TInvoiceReading reading;
        if (xml) {
            if (!names_) names_ = std::make_unique<einvoice::IsoCodeNames>("/usr/share");
            reading = ReadInvoiceXml(std::string_view(xml->constData(), static_cast<std::size_t>(xml->size())),
                                     names_.get(), name);
        }
        // An attachment without an invoice leaves the line as it is; a file's reader is told.
        if (!reading.invoice && line) return;
        // Queued to the line; the worker stops before the line goes, and a call still queued
        // when it goes is dropped with it.
        QMetaObject::invokeMethod(this, [this, generation, line, reading] { arrived(generation, line, reading); },
                                  Qt::QueuedConnection);
    });
}

void TPreviewInvoiceLine::Clear()
{
    hide();
    ++generation_;
    worker_.Drop();
}

void TPreviewInvoiceLine::arrived(std::uint64_t generation, bool line, const TInvoiceReading &reading)
{
    if (generation != generation_) return;
    if (!reading.invoice) {
        if (OnNoInvoice) OnNoInvoice();
        return;
    }
    if (line) {
        // The first invoice among the attachments read is the one shown.
        if (!isHidden()) return;
        setText(reading.line);
        show();
    }
    if (OnRead) OnRead(reading);
}

}  // namespace explorer
