#pragma once

#include "pdf/objects/structure.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pdf {

// One page-tree node on the path of the last page lookup: its Kids array, read once into a
// structure of its own that lives while the node stays on the path, and what weighing its kids
// found so far. Looking up the next page, or any page further on in the same node, then reads no
// Kids array again and weighs no kid twice: a walk through every page of a node with a million
// kids stays linear, where reading the node again for each page made it quadratic.
struct TPageTreeNode {
    enum Kind : std::uint8_t { kNone, kPage, kNode };  // kNone: a kid that is no dictionary

    std::int32_t objNum = 0;  // 0 for a node written straight into its parent's Kids
    int via = -1;             // its place in the parent's Kids (-1 for the root)
    // The nearest indirect node at or above it (the Parent of a page written straight into Kids).
    const TPDFIndRef *ref = nullptr;
    std::unique_ptr<TPDFStructure> arena = std::make_unique<TPDFStructure>();
    const TPDFArray *kids = nullptr;
    std::vector<std::int64_t> ends;  // the running total of weights after each kid weighed so far
    std::vector<Kind> kinds;         // and what each of them is
    int lastAt = -1;                 // the kid last handed out as a page
};

}  // namespace pdf
