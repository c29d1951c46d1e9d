#pragma once

#include "pdf/document/signature_fields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

class TSmartPDFLink;

// What the revisions after a signed one changed, judged object by object: an object whose
// definition lies after the signed range's end is new or changed. New objects alone change
// nothing a reader sees; what references them (a page's Annots, the form's Fields, the catalog)
// tells what they are.
struct TPDFChangesAfterSigning {
    bool any = false;  // some object was added or changed after the signed range
    bool formFilled = false;  // field values and their appearances
    bool signaturesAdded = false;  // further signatures in new or empty signature fields
    bool annotations = false;  // annotations other than widgets added, changed or removed
    bool securityData = false;  // document security data (DSS) and document timestamps
    // A change outside these, described (German), e.g. "Seitenbaum geändert".
    std::string other;
    // What the signature's permissions do not allow of the changes above (German), or "".
    std::string refused;

    bool Allowed() const { return other.empty() && refused.empty(); }
    // "keine", "nur Formularfelder, Anmerkungen oder Sicherheitsdaten" or "andere Änderungen: ...".
    std::string Describe() const;
};

// Compares the file (open in link, whose bytes fileBytes are) with its prefix up to signedEnd.
TPDFChangesAfterSigning ChangesAfterSigning(TSmartPDFLink &link, std::string_view fileBytes, std::int64_t signedEnd,
                                            const TPDFSignaturePermissions &permissions);

}  // namespace pdf
