#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pdf {

class TSmartPDFReader;

// Two revisions of one file as the reader sees them: an object is what its cross-reference entry
// says (in use at an offset, or the index inside an object stream, with its generation), whatever
// bytes lie where. An entry that differs is a change even when it points at a body inside the
// signed bytes; an object inside an object stream whose own entry differs is changed with it.
struct TPDFEntryChange {
    std::int32_t objNum = 0;
    bool before = false, after = false;  // in use (or compressed) in the earlier and the later revision
    bool generationChanged = false;
};

struct TPDFEntryChanges {
    std::vector<TPDFEntryChange> changes;  // in object-number order
    // Non-empty: the later revision cannot be compared entry by entry (German, for the user).
    std::string fault;
};

// earlier: the signed revision (the file's bytes up to its end); later: the whole file. At most max
// changed objects are listed; more is a fault.
TPDFEntryChanges ChangedEntries(const TSmartPDFReader &earlier, const TSmartPDFReader &later, std::size_t max);

}  // namespace pdf
