#pragma once

#include "pdf/objects/structure.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace pdf {

// Parsed objects kept by (object number, generation), each in a structure of its own, so that
// an evicted object is freed together with everything it holds. The oldest-loaded entry goes
// first (a hit does not move it). A pointer handed out stays valid while its entry is cached; an
// open Scope keeps evicted entries alive until the last scope closes, so a render pass may hold
// every object it resolved.
class TObjectCache {
public:
    explicit TObjectCache(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
    TObjectCache(const TObjectCache &) = delete;
    TObjectCache &operator=(const TObjectCache &) = delete;

    // True when the key is cached; obj is then the cached object (nullptr for a failed load).
    bool Find(std::int32_t objNum, std::int32_t generation, TPDFObject *&obj) const;
    // Caches obj (which lives in arena, or is nullptr) and returns it; the oldest entry makes room.
    TPDFObject *Insert(std::int32_t objNum, std::int32_t generation, std::unique_ptr<TPDFStructure> arena,
                       TPDFObject *obj);
    std::size_t Size() const { return entries_.size(); }
    std::size_t Capacity() const { return capacity_; }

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
    struct Entry {
        std::int32_t objNum;
        std::int32_t generation;
        std::unique_ptr<TPDFStructure> arena;
        TPDFObject *obj;
    };
    std::size_t capacity_;
    std::deque<Entry> entries_;
    std::vector<std::unique_ptr<TPDFStructure>> retired_;
    int scopes_ = 0;
};

}  // namespace pdf
