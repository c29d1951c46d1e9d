#pragma once

#include "pdf/base/bounded_cache.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/structure.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pdf {

// Parsed objects kept by (object number, generation), each in a structure of its own, so that an
// evicted object goes together with everything it holds. The oldest-loaded entry goes first (a hit
// does not move it). The cache shares ownership of each structure with the handles it hands out:
// an evicted object stays alive while any handle to it remains, and is freed with the last one.
// An open Scope is such a holder for everything evicted while it is open, so a render pass may use
// plain pointers to every object it resolved.
class TObjectCache {
public:
    explicit TObjectCache(std::size_t capacity);
    TObjectCache(const TObjectCache &) = delete;
    TObjectCache &operator=(const TObjectCache &) = delete;

    // True when the key is cached; held is then the cached object (empty for a failed load).
    bool Find(std::int32_t objNum, std::int32_t generation, TPDFObjectHold &held);
    // Caches obj (which lives in arena, or is nullptr) and returns it held; the oldest entry makes room.
    TPDFObjectHold Insert(std::int32_t objNum, std::int32_t generation, std::shared_ptr<TPDFStructure> arena,
                          TPDFObject *obj);
    // Drops every entry (into the open scopes, if any).
    void Clear() { entries_.Clear(); }
    std::size_t Size() const { return entries_.Count(); }

    class Scope {
    public:
        explicit Scope(TObjectCache &cache) : cache_(cache) { ++cache_.scopes_; }
        ~Scope() {
            if (--cache_.scopes_ == 0)
                cache_.retired_.clear();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        TObjectCache &cache_;
    };

private:
    static std::uint64_t KeyOf(std::int32_t objNum, std::int32_t generation) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(objNum)) << 32 | static_cast<std::uint32_t>(generation);
    }

    TBoundedCache<std::uint64_t, TPDFObjectHold> entries_;
    // What the open scopes hold: the entries evicted while one is open.
    std::vector<TPDFObjectHold> retired_;
    int scopes_ = 0;
};

}  // namespace pdf
