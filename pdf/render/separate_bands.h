#pragma once

#include <cstdint>

#include "pdf/render/interpret/render_context.h"
#include "pdf/render/outputs/display_list.h"
#include "pdf/render/targets/render_target.h"

namespace pdf {

class TWorkerPool;

// How the bands drawn apart ended.
struct TPDFSeparateBandsEnd {
    // Every band reached the target.
    bool drawn = false;
    // A band ran out of work or time (its status), or the target refused a band (problem).
    bool outOfWork = false, timeLimit = false;
    TRenderProblem problem;
};

// Replays a page's display list onto its bands from row top down, bandRows each, on the workers of
// pool, each band on an output of its own, and hands them to the target in the page's order on
// the calling thread. At most a few bands wait finished, so the memory stays bounded. Each band
// counts the work of the reading on a budget of its own, a copy of budget (which holds the work
// before the reading), and the CPU time of its thread on the page's time, which every band shares:
// a band that runs out stops the others, and the page ends as the first such band in the page's
// order, as bands drawn one after another would.
TPDFSeparateBandsEnd DrawSeparateBands(const TPDFDisplayList &list, TPDFRenderTarget &target, const TPDFPageFrame &frame,
                                       std::int64_t top, std::int64_t bandRows, const TPDFWorkBudget &budget,
                                       TWorkerPool &pool);

}  // namespace pdf
