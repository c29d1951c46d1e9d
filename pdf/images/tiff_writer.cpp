#include "pdf/images/tiff_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace pdf {

namespace {

// An in-memory file for libtiff's client interface.
struct MemoryFile {
    std::string bytes;
    toff_t position = 0;
};

MemoryFile &fileOf(thandle_t h) { return *static_cast<MemoryFile *>(h); }

tmsize_t readProc(thandle_t h, void *buf, tmsize_t size) {
    MemoryFile &f = fileOf(h);
    if (f.position >= f.bytes.size() || size <= 0)
        return 0;
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), f.bytes.size() - f.position);
    std::memcpy(buf, f.bytes.data() + f.position, n);
    f.position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t writeProc(thandle_t h, void *buf, tmsize_t size) {
    MemoryFile &f = fileOf(h);
    if (size <= 0)
        return 0;
    const toff_t end = f.position + static_cast<toff_t>(size);
    if (end > f.bytes.size())
        f.bytes.resize(end);
    std::memcpy(f.bytes.data() + f.position, buf, static_cast<std::size_t>(size));
    f.position = end;
    return size;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    MemoryFile &f = fileOf(h);
    const auto base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? f.bytes.size() : 0;
    f.position = base + offset;
    return f.position;
}

int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return fileOf(h).bytes.size(); }
int mapProc(thandle_t, void **, toff_t *) { return 0; }
void unmapProc(thandle_t, void *, toff_t) {}

// libtiff reports through these; the caller sees failure through the return values instead of
// messages on the server's stderr.
int quietHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct OptionsDeleter {
    void operator()(TIFFOpenOptions *o) const { TIFFOpenOptionsFree(o); }
};
struct TiffDeleter {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

}  // namespace

bool SaveBitmapAsTIFF(const TPDFBitmap &bitmap, std::string &out, const TGDIPlusSettings &, int dpi) {
    if (bitmap.Empty())
        return false;
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietHandler, nullptr);
    MemoryFile file;
    std::unique_ptr<TIFF, TiffDeleter> tif(TIFFClientOpenExt("page.tif", "w", &file, readProc, writeProc, seekProc,
                                                             closeProc, sizeProc, mapProc, unmapProc, options.get()));
    if (!tif)
        return false;
    const auto w = static_cast<std::uint32_t>(bitmap.Width());
    const auto h = static_cast<std::uint32_t>(bitmap.Height());
    const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(1, 65536 / (w * 3));
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t *src = bitmap.Row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            row[x * 3] = src[x * 4 + 2];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4];
        }
        if (TIFFWriteScanline(tif.get(), row.data(), y, 0) < 0)
            return false;
    }
    if (!TIFFFlush(tif.get()))
        return false;
    tif.reset();
    out += file.bytes;
    return true;
}

}  // namespace pdf
