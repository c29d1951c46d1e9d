#include "explorer/preview_invoice_line.h"

#include "explorer/e_invoice.h"

#include <QMetaObject>

#include <optional>
#include <utility>

namespace explorer {

TPreviewInvoiceLine::TPreviewInvoiceLine(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("InvoiceLine"));
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

TPreviewInvoiceLine::~TPreviewInvoiceLine()
{
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        jobs_.clear();
        stopReading_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void TPreviewInvoiceLine::ShowFrom(const std::string &attachmentFile)
{
    if (!isHidden()) return;
    // Reading the local file is quick; reading the XML in it is what a hostile one makes slow.
    std::optional<QByteArray> bytes = EInvoiceFileBytes(attachmentFile);
    if (!bytes) return;
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back({generation_, std::move(*bytes)});
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    changed_.notify_all();
}

void TPreviewInvoiceLine::Clear()
{
    hide();
    std::lock_guard guard(mutex_);
    ++generation_;
    jobs_.clear();
    stopReading_ = true;
}

void TPreviewInvoiceLine::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            stopReading_ = false;
        }
        const std::optional<TEInvoice> invoice = ReadEInvoice(job.bytes, nullptr, &stopReading_);
        if (!invoice) continue;
        // Queued to the line; the destructor joins this thread first, so the line is still there,
        // and a call still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, generation = job.generation, read = *invoice] { arrived(generation, read); },
            Qt::QueuedConnection);
    }
}

void TPreviewInvoiceLine::arrived(std::uint64_t generation, const TEInvoice &invoice)
{
    if (generation != generation_ || !isHidden()) return;
    setText(EInvoiceLine(invoice));
    show();
}

}  // namespace explorer
