#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/dib.h"

namespace platform {

// A packed DIB as a scanner or the clipboard hands it over, whatever its compression: BI_RGB and
// bit fields load through LoadPackedDib; 8-bit and 4-bit run-length DIBs are expanded first. Every
// run is checked against the rows and the block, and a run-length bitmap far larger than its runs
// could describe is refused; any fault raises EDibError "Invalid HDIB".
Dib LoadDibBlock(std::span<const std::uint8_t> block);

// The same block expanded to BI_RGB (unchanged when it is not run-length encoded).
std::vector<std::uint8_t> ExpandRleDib(std::span<const std::uint8_t> block);

}  // namespace platform
