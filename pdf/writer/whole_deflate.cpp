#include "pdf/writer/whole_deflate.h"

#include <libdeflate.h>

#include <memory>
#include <stdexcept>

#include "platform/large_block.h"

namespace pdfwriter {

namespace {

struct TFreeCompressor {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// On rendered pages level 7 gives streams of the size other writers' zlib-default ones have
// (tiff2pdf -z's, to the byte), in about half the time zlib's level 6 takes; 8 saves another
// per cent for twice the time.
constexpr int kLevel = 7;

// Room for the output left untouched until the coder writes it: the bound is about the input's
// size, of which a drawn page's stream takes a few per cent.
struct TFreeLarge {
    std::size_t size;
    void operator()(std::uint8_t *p) const { platform::TLargeBlockAllocator<std::uint8_t>().deallocate(p, size); }
};

}  // namespace

std::string DeflateWhole(const std::uint8_t *data, std::size_t size)
{
    const std::unique_ptr<libdeflate_compressor, TFreeCompressor> compressor(libdeflate_alloc_compressor(kLevel));
    if (!compressor) throw std::bad_alloc();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    const std::unique_ptr<std::uint8_t, TFreeLarge> out(platform::TLargeBlockAllocator<std::uint8_t>().allocate(bound),
                                                        TFreeLarge{bound});
    const std::size_t used = libdeflate_zlib_compress(compressor.get(), data, size, out.get(), bound);
    // The bound always suffices; a zero would be a stream cut short.
    if (used == 0) throw std::runtime_error("Flate: the compressed stream does not fit its bound");
    return std::string(reinterpret_cast<const char *>(out.get()), used);
}

}  // namespace pdfwriter
