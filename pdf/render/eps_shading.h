#pragma once

#include <string>
#include <vector>

namespace pdf {

class TPDFDictionary;
class TPDFResolver;
class TPDFStream;

// A shading dictionary as the PostScript dictionary `shfill` paints (LanguageLevel 3), one line
// per item: types 1 to 7 in device colour spaces (ICCBased by its channel count, Indexed over a
// device space), their functions sampled into sampled functions (PostScript has no calculator
// functions) and the mesh data written out as a hex string. Empty when the shading cannot be
// written (another colour space, a function that cannot be evaluated, malformed entries).
std::vector<std::string> EPSShadingDictionary(const TPDFDictionary &shading, const TPDFStream *mesh,
                                              TPDFResolver *resolve);

}  // namespace pdf
