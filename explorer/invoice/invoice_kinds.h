#pragma once

#include "platform/serial_worker.h"
#include "explorer/invoice/invoice_reading.h"
#include "explorer/service/document_service.h"
#include "explorer/service/document_service_restart.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Which of the list's files are e-invoices, for the Details view's "Typ" and "Prüfung": a bare XML
// one (told by its root element, whatever its name) or a PDF that carries one among its attachments
// (the names ZUGFeRD, Factur-X and XRechnung give it first, then any XML). Asked only for the rows
// the view shows, worked out on a worker thread of its own (a PDF's attachments asked of the render
// server), and kept by path for as long as the file keeps its size and time.
namespace explorer {

struct TInvoiceKind {
    QString kind;  // "E-Rechnung (XRechnung, UBL)"; empty: no e-invoice
    TInvoiceVerdict verdict = TInvoiceVerdict::Valid;
};

class TInvoiceKinds : public QObject {
    Q_OBJECT

public:
    struct Options {
        TRenderTransport transport = PipeTransport();
        TRenderServerRestart restart;  // null: a server that is gone stays gone
    };
    explicit TInvoiceKinds(Options options, QObject *parent = nullptr);
    ~TInvoiceKinds() override;

    // What the file is, as it was at this size and time; nothing while it is worked out (then it
    // is asked for, and kindReady follows).
    std::optional<TInvoiceKind> Kind(const QString &path, std::int64_t size, const QDateTime &modified);
    // Drops what is still waiting (the folder changed); what is known stays.
    void ClearPending();

signals:
    void kindReady(const QString &path);

private:
    struct Version {
        std::int64_t size = 0;
        QDateTime modified;
        bool operator==(const Version &) const = default;
    };
    struct Entry {
        Version version;
        std::optional<TInvoiceKind> kind;  // nothing while asked
    };
    // On the GUI thread.
    void arrived(const QString &path, const Version &version, const TInvoiceKind &kind);
    void askServer(const QString &path, const Version &version);
    void replied(const TDocumentReply &reply);

    Options options_;
    QHash<QString, Entry> entries_;
    TDocumentService *service_ = nullptr;  // made with the first PDF
    struct Candidate {
        int index = 0;
        std::string name;
    };
    struct ServerAsk {
        QString path;
        Version version;
        std::vector<Candidate> candidates;  // still to read, the one asked for first
    };
    // Asks for the first candidate's bytes; with none left, the file carries no invoice.
    void askNextCandidate(ServerAsk ask);
    std::map<std::uint64_t, ServerAsk> serverAsks_;
    platform::TSerialWorker worker_;  // last: it stops before the rest goes
};

// The list's source of invoice kinds, a child of parent: PDFs' attachments through transport, or
// when null the program's render server (started again when it ended), as the preview has it.
TInvoiceKinds *MakeInvoiceKinds(QObject *parent, TRenderTransport transport = {});

}  // namespace explorer
