#pragma once

#include "pdf/document/signature_fields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TFileClock;
class TSmartPDFLink;

// What the revisions after a signed one changed, judged on what a reader sees: the signed
// revision's cross-reference entries against the file's, entry by entry (an entry that differs is
// a changed object, wherever its body lies), and what both resolve for the catalog, the pages
// and their content. New objects alone change nothing a reader sees; what references them (a
// page's Annots, the form's Fields, the catalog) tells what they are. Anything that cannot be
// sorted into the kinds below is "other", never nothing.
struct TPDFChangesAfterSigning {
    bool any = false;  // some bytes follow the signed range
    bool formFilled = false;  // field values and their appearances
    bool signaturesAdded = false;  // further signatures in new or empty signature fields
    bool visibleSignatureAdded = false;  // a new signature field whose widget shows on its page
    bool fieldsAdded = false;  // new form fields other than signatures
    bool annotations = false;  // annotations other than widgets added, changed or removed
    bool securityData = false;  // document security data (DSS) and document timestamps
    std::vector<std::string> filledFields;  // the fields filled, fully qualified
    // A change outside these, described (German), e.g. "Seite 2 neu gezeichnet".
    std::string other;
    // What the signature's permissions do not allow of the changes above (German), or "".
    std::string refused;

    bool Allowed() const { return other.empty() && refused.empty(); }
    // "keine", "nur Formularfelder, Anmerkungen oder Sicherheitsdaten" or "andere Änderungen: ...".
    std::string Describe() const;
};

// Compares the file (open in link, whose bytes fileBytes are) with its prefix up to signedEnd
// (opened with password); the permissions are not yet applied (refused stays empty), so one
// comparison serves every signature that ends there. A budget that runs out stops it, and the
// comparison then says it could not judge the changes.
TPDFChangesAfterSigning RevisionChanges(TSmartPDFLink &link, std::string_view fileBytes, std::int64_t signedEnd,
                                        std::string_view password = {}, const TFileClock *budget = nullptr);

// The changes held against a signature's permissions (DocMDP P 1 to 3, FieldMDP).
TPDFChangesAfterSigning HeldAgainst(TPDFChangesAfterSigning changes, const TPDFSignaturePermissions &permissions);

}  // namespace pdf
