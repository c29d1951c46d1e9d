#pragma once

#include "platform/serial_worker.h"
#include "einvoice/iso_code_names.h"
#include "explorer/invoice/invoice_reading.h"

#include <QLabel>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The line under a previewed PDF that carries an e-invoice: seller, number, date and amount, read
// from the invoice's XML; hidden while there is none. The XML comes from the document, so it is
// read on a worker thread of the line's own and the result comes back queued: a hostile one never
// holds up the window. The whole reading (the readable invoice and the check) goes on to whoever
// shows it: the preview's "Rechnungsdaten".
namespace explorer {


class TPreviewInvoiceLine : public QLabel {
public:
    explicit TPreviewInvoiceLine(QWidget *parent);
    // Waits for a reading under way.
    ~TPreviewInvoiceLine() override;

    // Reads an attachment's bytes for an invoice, unless one is shown already; the line shows it
    // once it is read. The file may go as soon as this returns.
    void ShowFrom(const std::string &attachmentFile, const std::string &attachmentName = {});
    // Reads a file that may itself be an e-invoice (a bare XML one) on the worker; only OnRead
    // hears of it, the line stays as it is.
    void ReadFile(const std::string &file);
    // Hidden; an invoice still being read is no longer shown.
    void Clear();

    // An invoice read, with its readable form, for the file shown now.
    std::function<void(const TInvoiceReading &reading)> OnRead;
    // The file ReadFile read holds no invoice (or none the reader takes).
    std::function<void()> OnNoInvoice;

private:
    // bytes runs on the worker; line: the line shows what it reads.
    void read(std::function<std::optional<QByteArray>()> bytes, std::string attachmentName, bool line);
    void arrived(std::uint64_t generation, bool line, const TInvoiceReading &reading);

    // GUI thread.
    std::uint64_t generation_ = 0;
    // The worker's alone; made there with the first invoice.
    std::unique_ptr<einvoice::IsoCodeNames> names_;
    platform::TSerialWorker worker_;  // last: it stops before the rest goes
};

}  // namespace explorer
