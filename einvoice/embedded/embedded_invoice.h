#pragma once
// The e-invoice a PDF carries (ZUGFeRD, Factur-X, XRechnung in a PDF/A-3), read through the
// engine's attachment reader as the bytes the file holds. The command line and the indexer share it.
#include "einvoice/page_agreement.h"

#include <filesystem>
#include <string>

namespace pdf {
class TFileClock;
class TSmartPDFDocument;
}

namespace einvoice {

struct EmbeddedInvoice {
    std::string name;   // the attachment's file name
    std::string bytes;  // decoded, unchanged
};

enum class EmbeddedStatus { Found, None, Error };

// Found: invoice set. None: the PDF carries no e-invoice. Error: the PDF could not be read, or its
// named invoice is past the reader's size (reason). At most kMaxInvoiceCandidates attachments are
// read (InvoiceCandidates), each decoded to at most 16 MB. With a file's budget, attachments are searched
// for on the pages it allows and while its time lasts.
EmbeddedStatus FindEmbeddedInvoice(const std::filesystem::path &pdf, EmbeddedInvoice &invoice, std::string &reason);
EmbeddedStatus FindEmbeddedInvoice(pdf::TSmartPDFDocument &document, EmbeddedInvoice &invoice, std::string &reason,
                                   const pdf::TFileClock *budget = nullptr);

bool LooksLikePdf(const std::filesystem::path &file);

// The words of the PDF's pages as the engine's text model makes them (the words of the index and of
// find), line by line, pages one after another; at most maxPages pages. False with the reason when
// the PDF cannot be read.
bool ReadPageLines(const std::filesystem::path &pdf, PageLines &lines, std::string &reason, int maxPages = kPagesCompared);

}  // namespace einvoice
