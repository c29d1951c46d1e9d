#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pdf {

// What the headers of a JPEG 2000 codestream say, read before the library sees it.
struct TJPXCodestream {
    std::size_t size = 0;     // bytes of the codestream (within a JP2 file: of its "jp2c" box)
    std::uint64_t tiles = 0;  // tiles the image and tile sizes make; 0 when they make none
    // The fewest resolution levels that any coding style segment names: the default and
    // per-component segments of the main header and those of every tile-part header; 0 when none
    // is found.
    int fewestResolutions = 0;
    // The code-blocks of the largest tile, all components, at full resolution: the library sets up
    // each of them for the tile, however few levels are decoded. The smallest code-block (or
    // precinct) any coding style segment names counts; 0 when the headers do not tell.
    std::uint64_t tileCodeBlocks = 0;
};

// Bytes the library takes per code-block of a tile (its code-block, precinct and tag-tree
// records over every resolution level), as measured on large single-tile images.
constexpr std::uint64_t kJPXBytesPerCodeBlock = 400;

// Every tile has at least one tile-part: its start segment and the start of its data.
constexpr std::size_t kJPXSmallestTilePart = 14;

// Reads the main header and the tile-part headers of a bare codestream or of a JP2 file's
// codestream. False when there is none. The scan follows the segments' lengths and stops at the
// first one that does not fit, keeping what it found before.
//
// The library checks a resolution reduction against the main header alone; a tile with fewer
// levels than the reduction ends the decode in an error, found only after the tiles before it were
// decoded, so the reduction is kept below fewestResolutions before it is asked for. And it sets up
// every tile the size marker makes while it reads the main header, even tiles no byte is left for.
bool ScanJPXCodestream(const std::string &data, TJPXCodestream &out);

}  // namespace pdf
