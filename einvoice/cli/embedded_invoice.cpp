/*
 * Finds the e-invoice XML that a PDF carries as an attachment. LooksLikePdf judges a file by its
 * first 1024 bytes. FindEmbeddedInvoice lists the attachments and reads them in two passes,
 * reserved invoice names first and then other XML attachments. It returns the first one accepted,
 * with its bytes as stored.
 */
#include "einvoice/cli/embedded_invoice.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/xml_document.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "renderserver/attachments.h"

#include <fstream>

namespace einvoicecli {

bool LooksLikePdf(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(1024, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    // The marker may stand anywhere in those bytes; an unreadable file leaves head empty and gives
    // false.
    return head.find("%PDF-") != std::string::npos;
}

EmbeddedStatus FindEmbeddedInvoice(const std::filesystem::path &pdf, EmbeddedInvoice &invoice, std::string &reason) {
    pdf::TSmartPDFLink link(pdf, "", true);
    if (!link.OK()) {
        reason = "PDF nicht lesbar";
        return EmbeddedStatus::Error;
    }
    pdf::TSmartPDFDocument &document = *link.Document();
    const auto attachments = renderserver::ListAttachments(document);
    // The names the formats give their invoice first, then any other XML attachment that is one.
    for (const bool namedOnly : {true, false}) {
        for (size_t i = 0; i < attachments.size(); ++i) {
            const std::string &name = attachments[i].name;
            const bool named = einvoice::IsInvoiceAttachmentName(name);
            const bool xml = name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".XML"));
            if (namedOnly != named || !(named || xml || attachments[i].mimeType.find("xml") != std::string::npos))
                continue;
            bool tooLarge = false;
            auto bytes = renderserver::AttachmentBytes(document, int(i), einvoice::kMaxXmlBytes, tooLarge);
            if (tooLarge && named) {
                reason = name + ": größer als 16 MB";
                return EmbeddedStatus::Error;
            }
            if (!bytes)
                continue;
            const einvoice::ReadResult read = einvoice::ReadInvoice(*bytes);
            // Refused counts only under a reserved name, so that the caller can report why; other
            // XML must read as an invoice.
            if (read.status == einvoice::ReadStatus::Invoice || (named && read.status == einvoice::ReadStatus::Refused)) {
                invoice = EmbeddedInvoice{name, std::move(*bytes)};
                return EmbeddedStatus::Found;
            }
        }
    }
    return EmbeddedStatus::None;
}

}  // namespace einvoicecli
