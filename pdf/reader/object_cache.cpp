#include "pdf/reader/object_cache.h"

namespace pdf {

bool TObjectCache::Find(std::int32_t objNum, std::int32_t generation, TPDFObject *&obj) const {
    for (const Entry &e : entries_)
        if (e.objNum == objNum && e.generation == generation) {
            obj = e.obj;
            return true;
        }
    return false;
}

TPDFObject *TObjectCache::Insert(std::int32_t objNum, std::int32_t generation, std::unique_ptr<TPDFStructure> arena,
                                 TPDFObject *obj) {
    while (entries_.size() >= capacity_) {
        if (scopes_ > 0 && entries_.front().arena)
            retired_.push_back(std::move(entries_.front().arena));
        entries_.pop_front();
    }
    entries_.push_back(Entry{objNum, generation, std::move(arena), obj});
    return obj;
}

}  // namespace pdf
