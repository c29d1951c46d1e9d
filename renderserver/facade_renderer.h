#pragma once

#include "renderserver/page_renderer.h"

namespace renderserver {

// The page renderer of the program: a new facade of the PDF library for every page, so nothing of
// a document is kept between requests. Installs the QPainter canvas the renderer draws on.
PageRenderer FacadePageRenderer();

}  // namespace renderserver
