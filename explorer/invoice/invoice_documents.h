#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

// The documents an e-invoice carries inside its XML (supporting documents with their bytes in
// Base64), opened from the readable invoice. Their names, types and bytes are the sender's: a
// document opens only as one of the types the standard allows for them, under a name of ours
// that ends as that type does, in a private file that can never run.
namespace explorer {

struct TInvoiceDocument {
    QString name;        // the file name the invoice gives ("" when none)
    QString mimeCode;    // as the invoice states it
    std::string base64;  // as written; empty when the document is only referenced
};

// The link the readable invoice puts beside a carried document, and the document it stands for.
QString InvoiceDocumentLink(int index);
// What every such link starts with, for the readable invoice's HTML.
std::string InvoiceDocumentLinkPrefix();
// The index of a document link; -1 for anything else.
int InvoiceDocumentIndex(const QString &link);

struct TWrittenDocument {
    std::string path;  // the private file; empty when refused
    QString refusal;   // why not, in German
};

// Writes the document's bytes to a private file (a new owner-only folder under folder, the file rw
// for the owner only) for opening. Refused with the reason: a type the standard does not allow
// for such documents, bytes that are no Base64, bytes that start as a program or script.
TWrittenDocument WriteInvoiceDocument(const TInvoiceDocument &document, const std::filesystem::path &folder);

}  // namespace explorer
