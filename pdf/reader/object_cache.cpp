#include "pdf/reader/object_cache.h"

namespace pdf {

bool TObjectCache::Find(std::int32_t objNum, std::int32_t generation, TPDFObjectHold &held) const {
    for (const Entry &e : entries_)
        if (e.objNum == objNum && e.generation == generation) {
            held = e.held;
            return true;
        }
    return false;
}

TPDFObjectHold TObjectCache::Insert(std::int32_t objNum, std::int32_t generation, std::shared_ptr<TPDFStructure> arena,
                                    TPDFObject *obj) {
    while (entries_.size() >= capacity_) {
        if (scopes_ > 0 && entries_.front().held)
            retired_.push_back(std::move(entries_.front().held));
        entries_.pop_front();
    }
    // The handle shares the structure's ownership but points at the object.
    TPDFObjectHold held = obj ? TPDFObjectHold(std::move(arena), obj) : nullptr;
    entries_.push_back(Entry{objNum, generation, held});
    return held;
}

}  // namespace pdf
