/*
 * Keeps parsed objects in a bounded cache keyed by object number and generation, each handle
 * sharing its arena's ownership. Entries dropped while a Scope is open move into retired_ and live
 * until the last scope closes.
 */
#include "pdf/reader/object_cache.h"

namespace pdf {

// A capacity of zero is raised to one.
TObjectCache::TObjectCache(std::size_t capacity) : entries_({capacity > 0 ? capacity : 1, 0}) {
    entries_.OnDrop = [this](TPDFObjectHold &held) {
        // Empty handles, which come from failed loads, hold nothing and are not retired.
        if (scopes_ > 0 && held)
            retired_.push_back(std::move(held));
    };
}

bool TObjectCache::Find(std::int32_t objNum, std::int32_t generation, TPDFObjectHold &held) {
    const TPDFObjectHold *found = entries_.Find(KeyOf(objNum, generation));
    if (found)
        held = *found;
    return found != nullptr;
}

TPDFObjectHold TObjectCache::Insert(std::int32_t objNum, std::int32_t generation, std::shared_ptr<TPDFStructure> arena,
                                    TPDFObject *obj) {
    // The handle shares the structure's ownership but points at the object.
    return entries_.Insert(KeyOf(objNum, generation), obj ? TPDFObjectHold(std::move(arena), obj) : nullptr);
}

}  // namespace pdf
