#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/global_memory.h"

namespace platform::twain {

// One frame as SANE delivers it: its parameters and the bytes read until end of frame. For a
// hand scanner (lines -1) the line count comes from the bytes.
struct SaneFrame {
    SANE_Parameters params{};
    std::vector<std::uint8_t> bytes;
};

// The largest side a scanned page may have, in pixels (a 1.2 m page at 1200 dpi), so hostile
// parameters cannot ask for gigabytes.
inline constexpr int kMaxSaneSide = 60000;

// Builds the packed DIB of a native transfer from the frames of one image: header, colour table and
// rows bottom-up, each padded to 4 bytes. Line art and 1-bit gray become 1 bit with the table
// white, black (SANE's 1 is black); 8-bit gray 8 bits with a gray table; colour 24 bits (blue,
// green, red); 16-bit samples keep their high byte; three single-colour frames merge into one
// colour image. Pixels per metre from the dpi. Null when the frames do not form an image (unknown
// format or depth, lines or sizes that disagree, too little data for the lines announced).
std::unique_ptr<GlobalBlock> DibFromSaneFrames(const std::vector<SaneFrame> &frames, int xDpi, int yDpi);

// The bytes a frame must bring for its parameters; -1 when they are invalid.
long long SaneFrameBytes(const SANE_Parameters &p);

}  // namespace platform::twain
