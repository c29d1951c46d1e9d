/*
 * Works out, per path, whether a listed file is an e-invoice, and keeps the answer as long as the
 * file's size and time stay the same. Kind records a pending entry and runs a job on the serial
 * worker. There, a file whose head looks like XML is read whole, while a file whose head holds
 * "%PDF-" is handed back to the object's thread, which asks the document service for its
 * attachment list. replied turns that list into ordered candidates, and askNextCandidate requests
 * each one's bytes in turn; each is read on the worker until one yields a kind or none are left.
 * Every result passes through arrived, which drops it when the entry is gone or its version
 * changed meanwhile.
 */
#include "explorer/invoice/invoice_kinds.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/xml_document.h"

#include <QFile>
#include <QMetaObject>

#include <utility>

namespace explorer {

namespace {

constexpr qint64 kMaxXml = static_cast<qint64>(einvoice::kMaxXmlBytes);
// Where a PDF's header may stand, as readers allow.
constexpr qint64 kHeadBytes = 1024;

// A reading without an invoice maps to an empty kind, whose empty string callers take as "no
// e-invoice".
TInvoiceKind kindOf(const TInvoiceReading &reading) {
    return reading.invoice ? TInvoiceKind{reading.kind, reading.verdict} : TInvoiceKind{};
}

// The seek is needed because Kind has already read the file's head. A file over the limit, or one
// that cannot be rewound, gives an empty kind. attachmentName lets the reader tell the family from
// an embedded file's name.
TInvoiceKind readXmlFile(QFile &file, const std::string &attachmentName = {}) {
    if (file.size() > kMaxXml || !file.seek(0))
        return {};
    // Passing no code names skips the readable HTML and the documents, which only the kind needs
    // not.
    return kindOf(ReadInvoiceXml(file.read(kMaxXml + 1).toStdString(), nullptr, attachmentName));
}

// The attachments to read for the invoice, in order, as the command line chooses them.
std::vector<std::size_t> invoiceCandidates(const std::vector<foundation::AttachmentInfo> &attachments) {
    // Entries are pushed in the same order as attachments, so the indexes InvoiceCandidates
    // returns are valid indexes into attachments too.
    std::vector<einvoice::AttachmentEntry> entries;
    for (const foundation::AttachmentInfo &a : attachments)
        entries.push_back({a.name, a.mimeType, static_cast<long long>(a.size)});
    return einvoice::InvoiceCandidates(entries);
}

}  // namespace

TInvoiceKinds::TInvoiceKinds(Options options, QObject *parent) : QObject(parent), options_(std::move(options)) {}

TInvoiceKinds::~TInvoiceKinds() = default;

// A pending entry has the same version but no kind, so a second call while the kind is being
// worked out returns nothing without starting another job.
std::optional<TInvoiceKind> TInvoiceKinds::Kind(const QString &path, std::int64_t size, const QDateTime &modified) {
    const Version version{size, modified};
    const auto known = entries_.constFind(path);
    if (known != entries_.constEnd() && known->version == version)
        return known->kind;
    // A changed size or time overwrites the old entry, so a late result for the old version fails
    // the version check in arrived.
    entries_.insert(path, Entry{version, std::nullopt});
    worker_.Run([this, path, version] {
        QFile file(path);
        TInvoiceKind kind;
        bool pdf = false;
        if (file.open(QIODevice::ReadOnly)) {
            // Only these first bytes decide. "%PDF-" anywhere in them marks a PDF; otherwise an
            // XML-looking head is read whole. A file that is neither keeps the empty kind.
            const QByteArray head = file.read(kHeadBytes);
            pdf = head.contains("%PDF-");
            if (!pdf && LooksLikeXml(head))
                kind = readXmlFile(file);
        }
        // The result is posted back with a queued call because entries_, service_ and serverAsks_
        // are used on the object's thread, not on the worker.
        QMetaObject::invokeMethod(
            this,
            [this, path, version, kind, pdf] {
                if (pdf)
                    askServer(path, version);
                else
                    arrived(path, version, kind);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void TInvoiceKinds::ClearPending() {
    worker_.Drop();
    if (service_)
        service_->ClearPending();
    // With the requests forgotten, replies to them are not found in replied, which then only
    // releases their attachment files.
    serverAsks_.clear();
    // What was asked and not answered is asked again when shown again.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->kind ? std::next(it) : entries_.erase(it);
}

// A stale result, for a cleared entry or an older version, is dropped without emitting kindReady.
void TInvoiceKinds::arrived(const QString &path, const Version &version, const TInvoiceKind &kind) {
    const auto entry = entries_.find(path);
    if (entry == entries_.end() || entry->version != version)
        return;
    entry->kind = kind;
    emit kindReady(path);
}

void TInvoiceKinds::askServer(const QString &path, const Version &version) {
    if (!service_) {
        service_ = new TDocumentService(this, options_.transport, {}, TDocumentService::Lanes{0, 1, 0});
        if (options_.restart)
            service_->SetServerRestart(options_.restart);
        connect(service_, &TDocumentService::replied, this, &TInvoiceKinds::replied);
    }
    // The request id keys serverAsks_, so replied can match the reply to this path and version;
    // the candidates stay empty until the list arrives.
    serverAsks_[service_->RequestAttachments(path.toStdString())] = {path, version, {}};
}

void TInvoiceKinds::replied(const TDocumentReply &reply) {
    const auto found = serverAsks_.find(reply.Id);
    if (found == serverAsks_.end()) {
        // Asked before the folder changed, and running then.
        if (const TAskAttachment *bytes = reply.As<TAskAttachment>(); bytes && !bytes->File.empty())
            service_->ForgetFile(bytes->File);
        return;
    }
    // This is a copy, because erasing found would invalidate it; path and version refer into the
    // copy.
    const ServerAsk asked = found->second;
    const QString &path = asked.path;
    const Version &version = asked.version;
    serverAsks_.erase(found);
    const TAskAttachment *bytes = reply.As<TAskAttachment>();
    // A failed reply, or one carrying neither a list nor bytes, settles the file as no invoice.
    if (!reply.Ok() || (!bytes && !reply.As<TAskAttachments>())) {
        arrived(path, version, {});
        return;
    }
    if (const TAskAttachments *list = reply.As<TAskAttachments>()) {
        ServerAsk next{path, version, {}};
        // The index is kept to request the bytes, and the name so the reader can tell the family
        // from it.
        for (const std::size_t i : invoiceCandidates(list->List))
            next.candidates.push_back({static_cast<int>(i), list->List[i].name});
        askNextCandidate(std::move(next));
        return;
    }
    // The attachment's bytes, in a file of the service's that goes once they are read.
    const std::string file = bytes->File;
    worker_.Run([this, asked, file] {
        QFile bytes(QString::fromStdString(file));
        const TInvoiceKind kind =
            bytes.open(QIODevice::ReadOnly) ? readXmlFile(bytes, asked.candidates.front().name) : TInvoiceKind{};
        QMetaObject::invokeMethod(
            this,
            [this, asked, kind, file] {
                // The service's file is released after reading, whether or not it held an invoice.
                service_->ForgetFile(file);
                // A non-empty kind ends the search. Otherwise the front candidate is dropped and
                // the next one is requested, so three candidates take up to three requests.
                if (!kind.kind.isEmpty()) {
                    arrived(asked.path, asked.version, kind);
                    return;
                }
                ServerAsk rest = asked;
                rest.candidates.erase(rest.candidates.begin());
                askNextCandidate(std::move(rest));
            },
            Qt::QueuedConnection);
    });
}

void TInvoiceKinds::askNextCandidate(ServerAsk ask) {
    if (ask.candidates.empty()) {
        arrived(ask.path, ask.version, {});
        return;
    }
    const int index = ask.candidates.front().index;
    serverAsks_[service_->RequestAttachment(ask.path.toStdString(), index)] = std::move(ask);
}

// A given transport is used without a restart hook. Only without one does the default transport
// get the program's restart.
TInvoiceKinds *MakeInvoiceKinds(QObject *parent, TRenderTransport transport) {
    TInvoiceKinds::Options options;
    if (transport)
        options.transport = std::move(transport);
    else
        options.restart = ProgramServerRestart();
    return new TInvoiceKinds(std::move(options), parent);
}

}  // namespace explorer
