#pragma once

// Where a fact of a document was read, as the preview frames it: its page and its box in the
// page's user space (points, y up), as the index keeps it.
namespace explorer {

struct TFactMark {
    int page = 0;
    double left = 0, bottom = 0, right = 0, top = 0;
};

}  // namespace explorer
