#pragma once

#include <QByteArray>
#include <QLabel>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// The line under a previewed PDF that carries an e-invoice: seller, number, date and amount, read
// from the invoice's XML; hidden while there is none. The XML comes from the document, so it is
// read on a worker thread of the line's own and the result comes back queued: a hostile one never
// holds up the window.
namespace explorer {

struct TEInvoice;

class TPreviewInvoiceLine : public QLabel {
public:
    explicit TPreviewInvoiceLine(QWidget *parent);
    // Stops the reading under way and waits for the worker.
    ~TPreviewInvoiceLine() override;

    // Reads an attachment's bytes for an invoice, unless one is shown already; the line shows it
    // once it is read. The file may go as soon as this returns.
    void ShowFrom(const std::string &attachmentFile);
    // Hidden; an invoice still being read is no longer shown.
    void Clear();

private:
    struct Job {
        std::uint64_t generation = 0;
        QByteArray bytes;
    };
    void work();
    void arrived(std::uint64_t generation, const TEInvoice &invoice);

    // GUI thread.
    std::uint64_t generation_ = 0;
    // Shared with the worker.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopReading_{false};
    bool stopping_ = false;
    std::thread worker_;  // started with the first reading
};

}  // namespace explorer
