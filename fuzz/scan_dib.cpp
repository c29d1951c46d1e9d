// The two ways a scanned page becomes a DIB: SANE frames (parameters and bytes from a backend)
// built into a packed DIB, and a packed DIB of any compression (RLE included) loaded as the DIB
// graphic loads a scanner's handle. The first byte picks the way. A DIB built from frames must
// always load; a block must load or be refused with EDibError.
#include "platform/dib.h"
#include "platform/dib_handle.h"
#include "platform/twain/sane_dib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

constexpr std::size_t kParamBytes = 12;

// Parameters of small images only: the builder's limits are tested, not the machine's memory.
SANE_Parameters ParamsOf(const std::uint8_t *p) {
    static constexpr SANE_Frame kFormats[] = {SANE_FRAME_GRAY, SANE_FRAME_RGB, SANE_FRAME_RED, SANE_FRAME_GREEN,
                                              SANE_FRAME_BLUE};
    static constexpr int kDepths[] = {1, 8, 16, 12};
    SANE_Parameters params{};
    params.format = kFormats[p[0] % 5];
    params.last_frame = p[1] & 1;
    params.depth = kDepths[p[1] >> 1 & 3];
    params.pixels_per_line = static_cast<std::int16_t>(p[2] | p[3] << 8) % 300;
    params.lines = static_cast<std::int16_t>(p[4] | p[5] << 8) % 300;
    params.bytes_per_line = static_cast<std::int16_t>(p[6] | p[7] << 8) % 2000;
    return params;
}

void FromFrames(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return;
    const int count = 1 + data[0] % 3;
    ++data;
    --size;
    std::vector<platform::twain::SaneFrame> frames;
    for (int i = 0; i < count && size >= kParamBytes; ++i) {
        platform::twain::SaneFrame f;
        f.params = ParamsOf(data);
        const std::size_t take = std::min<std::size_t>(size - kParamBytes, data[8] | data[9] << 8);
        f.bytes.assign(data + kParamBytes, data + kParamBytes + take);
        data += kParamBytes + take;
        size -= kParamBytes + take;
        frames.push_back(std::move(f));
    }
    const auto dib = platform::twain::DibFromSaneFrames(frames, 200, 200);
    if (!dib)
        return;
    try {
        platform::LoadDibBlock(dib->bytes);
    } catch (const platform::EDibError &) {
        std::abort();  // what the builder makes is always a valid DIB
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        FromFrames(data + 1, size - 1);
        return 0;
    }
    try {
        platform::LoadDibBlock(std::span(data + 1, size - 1));
    } catch (const platform::EDibError &) {
    }
    return 0;
}
