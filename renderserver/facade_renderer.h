#pragma once

#include "pdf/document/tarnwell0716.h"
#include "renderserver/open_files.h"
#include "renderserver/page_renderer.h"

#include <memory>

namespace renderserver {

// A file opened by a facade of the PDF library, for the page renderer.
struct OpenFacade {
    OpenFacade();
    pdf::TTarnwell0716 facade;
    pdf::TPDFHandle file = 0;
};
using OpenFacades = TOpenFiles<OpenFacade>;

// The page renderer of the program, on the QPainter canvas. The file it opens for a page is kept in
// kept for the next page of it (none given: a set of its own), so that scrolling through a manual
// does not read its cross-reference and fonts again for every page.
PageRenderer FacadePageRenderer(std::shared_ptr<OpenFacades> kept = nullptr);

}  // namespace renderserver
