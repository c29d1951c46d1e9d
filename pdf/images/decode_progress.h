#pragma once

#include <cstdint>

namespace pdf {

// Where a long decode reports how far it got (per segment, tile or band of rows), so that whoever
// started it can stop it: a render at its work budget or time limit. The decoders know nothing of
// who listens.
class TPDFDecodeProgress {
public:
    virtual ~TPDFDecodeProgress() = default;
    // Work done since the last report, in decoded pixels (a pixel of every component together);
    // false when the decode is to stop. A stopped decode gives no picture.
    virtual bool Advance(std::int64_t pixels) = 0;
};

// Reports to progress when there is one; true to go on.
inline bool Advance(TPDFDecodeProgress *progress, std::int64_t pixels) {
    return !progress || progress->Advance(pixels);
}

}  // namespace pdf
