/*
 * Follows indirect references to the objects they name: Hold walks a chain through a subclass's
 * Fetch, refusing loops and overlong chains, and ResolveObject uses the reference's own structure
 * when no resolver is given.
 */
#include "pdf/objects/resolver.h"

#include "pdf/objects/structure.h"

#include <array>
#include <utility>

namespace pdf {

TPDFObjectHold TPDFResolver::Hold(TPDFObject *obj) {
    const auto *ref = pdf_cast<TPDFIndRef>(obj);
    if (!ref)
        return Unowned(obj);
    // Each (number, generation) is checked against the earlier steps: 1 0 R pointing to 2 0 R
    // pointing back to 1 0 R finds (1,0) already seen at the third step and gives nullptr.
    std::array<std::pair<std::int32_t, std::int32_t>, kMaxChain> seen{};
    for (int step = 0; step < kMaxChain; ++step) {
        const std::pair<std::int32_t, std::int32_t> key{ref->ObjNum(), ref->Generation()};
        for (int i = 0; i < step; ++i)
            if (seen[static_cast<std::size_t>(i)] == key)
                return nullptr;
        seen[static_cast<std::size_t>(step)] = key;
        TPDFObjectHold held = Fetch(key.first, key.second);
        ref = pdf_cast<TPDFIndRef>(held.get());
        if (!ref)
            return held;
    }
    return nullptr;
}

TPDFObject *TPDFResolver::Resolve(std::int32_t objNum, std::int32_t generation) {
    TPDFObjectHold held = Fetch(objNum, generation);
    return pdf_cast<TPDFIndRef>(held.get()) ? Resolve(held.get()) : held.get();
}

TPDFObject *ResolveObject(TPDFObject *obj, TPDFResolver *resolver) {
    if (resolver)
        return resolver->Resolve(obj);
    const auto *ref = pdf_cast<TPDFIndRef>(obj);
    if (!ref)
        return obj;
    TPDFOwnerResolver owner(ref->Owner());
    return owner.Resolve(obj);
}

TPDFObjectHold TPDFOwnerResolver::Fetch(std::int32_t objNum, std::int32_t generation) {
    // A temporary reference with the same numbers resolves itself through the structure; the
    // handle owns nothing.
    const TPDFIndRef probe(structure_, objNum, generation);
    return Unowned(probe.Resolve());
}

}  // namespace pdf
