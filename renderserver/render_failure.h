#pragma once

#include "renderserver/page_renderer.h"

namespace pdf {
enum class TRenderStatus;
}

namespace renderserver {

// The outcome of a page the file opened for, by how the PDF library's render ended.
RenderOutcome RenderOutcomeOf(pdf::TRenderStatus status);

// The server's own words for a page the renderer would not draw at one of its limits; nullptr for
// any other outcome.
const char *RenderLimitText(RenderOutcome outcome);

}  // namespace renderserver
