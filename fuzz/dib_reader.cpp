// Packed DIBs come from scanner drivers and metafiles: any block must load or be refused with
// EDibError, and what loads must save and load back to the same image.
#include "platform/dib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    platform::Dib dib;
    try {
        dib = platform::LoadPackedDib(std::span(data, size));
    } catch (const platform::EDibError &) {
        return 0;
    }
    for (int y = 0; y < dib.Height(); y += 1 + dib.Height() / 4)
        for (int x = 0; x < dib.Width(); x += 1 + dib.Width() / 4) dib.SetPixel(x, y, dib.GetPixel(x, y));
    if (platform::LoadPackedDib(platform::SavePackedDib(dib)) != dib)
        std::abort();
    return 0;
}
