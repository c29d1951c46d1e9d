#pragma once

#include <string>
#include <vector>

#include "pdf/render/paint/shading.h"

namespace pdf {

class TPDFDictionary;
class TPDFResolver;
class TPDFStream;

// A shading dictionary as the PostScript dictionary `shfill` paints (LanguageLevel 3), one line
// per item: types 1 to 7 in device colour spaces (ICCBased by its channel count, Indexed over a
// device space), Separation and DeviceN (with their tint transforms as PostScript procedures),
// their functions sampled into sampled functions (PostScript has no calculator functions) and the
// mesh data written out as a hex string. Empty when the shading cannot be written (another colour
// space, a function that cannot be evaluated, malformed entries). The functions evaluated are
// counted through work.
std::vector<std::string> EPSShadingDictionary(const TPDFDictionary &shading, const TPDFStream *mesh,
                                              TPDFResolver *resolve, const TPDFShadingWork &work = {});

// The PostScript that sets the shading's Background as the current colour ("<space> setcolorspace
// <values> setcolor"); empty when it has none or its space cannot be written. shfill leaves the
// Background out, so a shading pattern paints it first.
std::string EPSShadingBackground(const TPDFDictionary &shading, TPDFResolver *resolve);

}  // namespace pdf
