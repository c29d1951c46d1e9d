#pragma once

#include "pdf/objects/objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace pdf {

// An object kept alive for whoever holds the handle: a cache that lets go of the object does not
// free it while a handle remains. A handle to an object nobody owns apart (a direct object inside
// a held container, an object of a structure that outlives the reader) owns nothing.
using TPDFObjectHold = std::shared_ptr<TPDFObject>;

// A handle that owns nothing: obj lives as long as its owner keeps it.
inline TPDFObjectHold Unowned(TPDFObject *obj) { return TPDFObjectHold(TPDFObjectHold(), obj); }

// The one way objects are reached through their references. A chain of references is followed up
// to kMaxChain steps; a chain that comes back to a reference on it, or runs longer, gives nullptr.
class TPDFResolver {
public:
    static constexpr int kMaxChain = 8;

    virtual ~TPDFResolver() = default;

    // The object stored under (objNum, generation), held; nullptr when it cannot be read. The
    // object may itself be a reference (Hold and Resolve follow it).
    virtual TPDFObjectHold Fetch(std::int32_t objNum, std::int32_t generation) = 0;

    // obj with its reference chain followed, held; obj itself (owning nothing) when it is no reference.
    TPDFObjectHold Hold(TPDFObject *obj);
    // The same without the hold: the object lives as long as the resolver's cache or an open scope
    // keeps it.
    TPDFObject *Resolve(TPDFObject *obj) { return Hold(obj).get(); }
    TPDFObject *Resolve(std::int32_t objNum, std::int32_t generation);
};

// obj with its reference chain followed through resolver, or, when resolver is nullptr, through
// the OnResolve event of the structure that owns the reference (a writable document, a table of
// objects); obj itself when it is no reference. The chain rule is TPDFResolver's either way.
TPDFObject *ResolveObject(TPDFObject *obj, TPDFResolver *resolver);

// Resolves through a structure's OnResolve event: the objects live as long as whoever serves the
// event keeps them (a writable document's own structure, a table of objects).
class TPDFOwnerResolver final : public TPDFResolver {
public:
    explicit TPDFOwnerResolver(TPDFStructure &structure) : structure_(structure) {}
    TPDFObjectHold Fetch(std::int32_t objNum, std::int32_t generation) override;

private:
    TPDFStructure &structure_;
};

// Resolves through a lookup function (number, generation) that returns objects its caller keeps.
class TPDFLookupResolver final : public TPDFResolver {
public:
    using Lookup = std::function<TPDFObject *(std::int32_t objNum, std::int32_t generation)>;
    explicit TPDFLookupResolver(Lookup lookup) : lookup_(std::move(lookup)) {}
    TPDFObjectHold Fetch(std::int32_t objNum, std::int32_t generation) override {
        return Unowned(lookup_ ? lookup_(objNum, generation) : nullptr);
    }

private:
    Lookup lookup_;
};

}  // namespace pdf
