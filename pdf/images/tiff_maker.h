#pragma once

#include <cstdint>
#include <string>

namespace pdf {

// Wraps CCITT fax data in a minimal single-strip TIFF file (what the image listing keeps of a
// fax-coded image).
class TPDFTIFFMaker {
public:
    enum TCoding : std::uint32_t { kGroup4 = 1, kGroup3OneD = 4, kGroup3TwoD = 5 };

    std::string Data;
    std::uint32_t Columns = 0, Rows = 0;
    TCoding Coding = kGroup4;
    bool ByteAligned = false;
    std::uint32_t XResolution = 96, YResolution = 96;

    // The TIFF file: header, strip at 128, resolutions and the directory each on a 32-byte boundary.
    std::string WriteTIFF() const;
};

}  // namespace pdf
