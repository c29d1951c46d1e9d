/*
 * Follows a chain of indirect references to a non-reference object, giving up with nullptr after
 * eight steps so that reference loops end.
 */
#include "pdf/render/object_lookup.h"

#include "pdf/objects/objects.h"

namespace pdf {

TPDFObject *ResolveThrough(TPDFObject *obj, const TPDFObjectResolver &resolve) {
    for (int step = 0; step < 8; ++step) {
        const auto *ref = pdf_cast<TPDFIndRef>(obj);
        if (!ref)
            return obj;
        obj = resolve ? resolve(*ref) : ref->Resolve();
    }
    return nullptr;
}

}  // namespace pdf
