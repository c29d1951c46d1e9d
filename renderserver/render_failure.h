#pragma once

#include "renderserver/page_renderer.h"

#include <string>

namespace pdf {
enum class TRenderStatus;
}

namespace renderserver {

// The outcome of a page the file opened for, by how the PDF library's render ended.
RenderOutcome RenderOutcomeOf(pdf::TRenderStatus status);

// The server's own words for a page the renderer would not draw at one of its limits; nullptr for
// any other outcome.
const char *RenderLimitText(RenderOutcome outcome);

// Why page (1-based) of a file of pageCount pages (its page tree's Count) was not found: past the
// last page, or a page tree that does not lead to it (damaged, looping or too large to walk).
std::string PageNotFoundText(int page, int pageCount);

}  // namespace renderserver
