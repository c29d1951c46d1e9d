#pragma once

#include <string>

namespace pdf {

// The fewest resolution levels that any coding style segment of a JPEG 2000 file (JP2 or a bare
// codestream) names: the default and per-component segments of the main header and those of every
// tile-part header. 0 when none is found. The scan follows the segments' lengths and stops at the
// first one that does not fit, keeping what it found before.
//
// The library checks a resolution reduction against the main header alone; a tile with fewer
// levels than the reduction ends the decode in an error, found only after the tiles before it were
// decoded, so the reduction is kept below this count before it is asked for.
int JPXFewestResolutions(const std::string &data);

}  // namespace pdf
