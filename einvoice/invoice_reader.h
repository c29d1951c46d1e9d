#pragma once
// An e-invoice from its XML bytes: recognised by the root element and its namespace (never by the
// file name), read into the model, its specification and profile worked out from BT-24.
#include "einvoice/invoice.h"

#include <string>
#include <string_view>
#include <vector>

namespace einvoice {

struct Profile {
    std::string specification;  // "XRechnung 3.0", "EN 16931", "Factur-X", "ZUGFeRD 2.0", ...
    std::string profile;        // "EN 16931", "MINIMUM", "BASIC WL", "BASIC", "EXTENDED", "XRechnung", ...
    // MINIMUM and BASIC WL carry too little to be an invoice under the standard.
    bool complete = true;
    // ZUGFeRD 1.0 predates the standard: its business rules do not apply (and are not run).
    bool standardRules = true;
};

Profile ProfileOf(std::string_view specificationId);

// The note for a profile that is not a full e-invoice, e.g. "Kein vollständiger E-Rechnungsinhalt (Profil MINIMUM)".
std::string IncompleteProfileNote(const Profile &profile);
// "Prüfung nach EN 16931 nicht anwendbar (ZUGFeRD 1.0 ist älter als die Norm)".
std::string RulesNotApplicableNote(const Profile &profile);
// The note that stands instead of a verdict, or "" where the rules judge the invoice.
std::string ProfileNote(const Profile &profile);

enum class ReadStatus {
    Invoice,     // read: invoice and profile are set
    NotInvoice,  // well-formed XML of another kind
    Refused,     // not read, see reason
};

struct ReadResult {
    ReadStatus status = ReadStatus::Refused;
    std::string reason;
    Invoice invoice;
    Profile profile;
};

ReadResult ReadInvoice(std::string_view bytes);
// The same, letting go of the bytes (they are emptied) once parsed: what is held at the peak is the
// tree and the model, not the file too.
ReadResult ReadInvoiceTaking(std::string &&bytes);

// The file names ZUGFeRD (1.0: "ZUGFeRD-invoice.xml", 2.0: "zugferd-invoice.xml"), Factur-X and
// ZUGFeRD 2.1 on ("factur-x.xml") and XRechnung ("xrechnung.xml") give the invoice they embed in a
// PDF, told apart from their case.
bool IsInvoiceAttachmentName(std::string_view name);

// An attachment as a PDF lists it, for choosing which to read for an invoice.
struct AttachmentEntry {
    std::string_view name;
    std::string_view mimeType;
    long long size = -1;  // -1: not known
};

// A file may carry many attachments; at most this many are read for its invoice.
constexpr size_t kMaxInvoiceCandidates = 4;

// The attachments to read for an invoice, in order, at most kMaxInvoiceCandidates: those under a
// name the formats give the invoice, then any other XML (by name or type), none known to be past
// the reader's 16 MB. The command line, the index and Orvik all choose with it.
std::vector<size_t> InvoiceCandidates(const std::vector<AttachmentEntry> &attachments);

// "UBL-Rechnung", "UBL-Gutschrift", "CII-Rechnung", "ZUGFeRD-1.0-Rechnung".
std::string SyntaxName(Syntax syntax);

}  // namespace einvoice
