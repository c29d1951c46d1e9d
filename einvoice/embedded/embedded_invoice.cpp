/*
 * Locates the e-invoice that a PDF embeds, and reads the PDF's page words line by line. The path
 * overload opens the file and hands its document to the document overload. That overload lists the
 * attachments, lets InvoiceCandidates choose which to read, and keeps the first one that
 * ReadInvoice accepts.
 */
#include "einvoice/embedded/embedded_invoice.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/xml_document.h"
#include "pdf/document/attachments.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/text/page_text.h"

#include <algorithm>
#include <fstream>

namespace einvoice {

// Only the first 1024 bytes are searched, for "%PDF-" anywhere in them. A file that cannot be
// opened reads as empty and gives false.
bool LooksLikePdf(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(1024, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    return head.find("%PDF-") != std::string::npos;
}

EmbeddedStatus FindEmbeddedInvoice(const std::filesystem::path &pdf, EmbeddedInvoice &invoice, std::string &reason) {
    pdf::TSmartPDFLink link(pdf, "", true);
    if (!link.OK()) {
        reason = "PDF nicht lesbar";
        return EmbeddedStatus::Error;
    }
    return FindEmbeddedInvoice(*link.Document(), invoice, reason);
}

EmbeddedStatus FindEmbeddedInvoice(pdf::TSmartPDFDocument &document, EmbeddedInvoice &invoice, std::string &reason,
                                   const pdf::TFileClock *budget) {
    // Listed without decoding any: the names and types choose the few that are read.
    const auto attachments = pdf::ListAttachments(document, 0, budget);
    std::vector<AttachmentEntry> entries;
    for (const pdf::TAttachmentInfo &a : attachments)
        entries.push_back({a.name, a.mimeType, a.size});
    // The indices returned are valid for attachments too, because entries was built from it in the
    // same order.
    for (const size_t i : InvoiceCandidates(entries)) {
        const std::string &name = attachments[i].name;
        const bool named = IsInvoiceAttachmentName(name);
        bool tooLarge = false;
        auto bytes = pdf::AttachmentBytes(document, int(i), kMaxXmlBytes, tooLarge, budget);
        // Only an oversized attachment under an invoice file name stops the search. Any attachment
        // that yields no bytes is passed over.
        if (tooLarge && named) {
            reason = name + ": größer als 16 MB";
            return EmbeddedStatus::Error;
        }
        if (!bytes)
            continue;
        const ReadResult read = ReadInvoice(*bytes);
        // A named attachment is taken even when the reader refuses it, so the search does not go
        // on to other XML. Unnamed XML counts only when it reads as an invoice.
        if (read.status == ReadStatus::Invoice || (named && read.status == ReadStatus::Refused)) {
            invoice = EmbeddedInvoice{name, std::move(*bytes)};
            return EmbeddedStatus::Found;
        }
    }
    return EmbeddedStatus::None;
}

bool ReadPageLines(const std::filesystem::path &pdf, PageLines &lines, std::string &reason, int maxPages) {
    pdf::TSmartPDFLink link(pdf, "", true);
    if (!link.OK()) {
        reason = "PDF nicht lesbar";
        return false;
    }
    pdf::TSmartPDFDocument &document = *link.Document();
    const int count = std::min(document.GetPageCount(), maxPages);
    for (int page = 1; page <= count; ++page) {
        // A page without a reference ends the loop, and the lines already read are kept.
        const pdf::TPDFIndRef *ref = document.GetPageRef(page);
        if (!ref)
            break;
        std::string error;  // the words read up to a fault still count
        // Resetting to -1 for each page makes a page's first word open a new line.
        int line = -1;
        for (pdf::TPDFTextWord &word : pdf::ReadWordsOfPage(document, *ref, error)) {
            if (word.line != line || lines.empty())
                lines.emplace_back();
            line = word.line;
            lines.back().push_back(std::move(word.text));
        }
    }
    return true;
}

}  // namespace einvoice
