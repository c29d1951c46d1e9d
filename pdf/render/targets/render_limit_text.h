#pragma once

#include "pdf/render/targets/render_status.h"

namespace pdf {

// The words a user reads for a page not drawn at one of the render's limits (WorkBudget,
// TimeLimit, ContentCap, VectorCap, PageTooLarge), in German; nullptr for the other statuses.
// Every program that tells a user of such a page says it in these words.
const char *RenderLimitText(TRenderStatus status);

}  // namespace pdf
