/*
 * Encodes 32-bit bitmap rows as an LZW-compressed 8-bit RGB TIFF through libtiff's client-open
 * interface, whose callbacks read, write and seek inside a string rather than a file. TState keeps
 * the open TIFF, that string, the next row number and a one-row RGB buffer. Calls must run Start,
 * then WriteBand for every row in order, then Finish; any failure sets failed, which later
 * WriteBand and Finish calls check.
 */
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
    // Writing past the end grows the string, and a gap left by an earlier seek past the end is
    // filled with zero bytes by resize.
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
// Returning 0 tells libtiff the file cannot be mapped, so all reads go through readProc.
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

struct TTIFFRowWriter::TState {
    MemoryFile file;
    // Declared after file so it is destroyed first: closing the TIFF, which may still write
    // through writeProc, happens while file exists.
    std::unique_ptr<TIFF, TiffDeleter> tif;
    std::uint32_t width = 0, height = 0, row = 0;
    std::vector<std::uint8_t> samples;
    bool failed = false;
};

TTIFFRowWriter::TTIFFRowWriter() : state_(std::make_unique<TState>()) {}
TTIFFRowWriter::~TTIFFRowWriter() = default;

bool TTIFFRowWriter::Start(int width, int height, int dpi) {
    TState &s = *state_;
    // A second Start or a size below 1 fails; the assignment inside the return marks the writer
    // failed and yields false.
    if (s.tif || width < 1 || height < 1)
        return !(s.failed = true);
    // Without the library the options are null; the setter wrappers skip null options and the open
    // then returns null.
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietHandler, nullptr);
    s.tif.reset(TIFFClientOpenExt("page.tif", "w", &s.file, readProc, writeProc, seekProc, closeProc, sizeProc,
                                  mapProc, unmapProc, options.get()));
    if (!s.tif)
        return !(s.failed = true);
    TIFF *tif = s.tif.get();
    s.width = static_cast<std::uint32_t>(width);
    s.height = static_cast<std::uint32_t>(height);
    // This gives about 64 KB of RGB per strip: 1000 pixels make 3000-byte rows, so 21 rows a
    // strip; rows wider than 65536 bytes get one row each.
    const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(1, 65536 / (s.width * 3));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
    s.samples.resize(static_cast<std::size_t>(s.width) * 3);
    return true;
}

bool TTIFFRowWriter::WriteBand(const TPDFBitmap &band) {
    TState &s = *state_;
    if (s.failed || !s.tif || band.Width() != static_cast<int>(s.width) ||
        s.row + static_cast<std::uint32_t>(band.Height()) > s.height)
        return !(s.failed = true);
    for (int y = 0; y < band.Height(); ++y, ++s.row) {
        const std::uint8_t *src = band.Row(y);
        for (std::uint32_t x = 0; x < s.width; ++x) {
            // Source bytes 2, 1 and 0 of each four-byte pixel become R, G and B; the fourth byte
            // is dropped.
            s.samples[x * 3] = src[x * 4 + 2];
            s.samples[x * 3 + 1] = src[x * 4 + 1];
            s.samples[x * 3 + 2] = src[x * 4];
        }
        // Rows are numbered by s.row across bands, so bands must arrive top to bottom.
        if (TIFFWriteScanline(s.tif.get(), s.samples.data(), s.row, 0) < 0)
            return !(s.failed = true);
    }
    return true;
}

bool TTIFFRowWriter::Finish(std::string &out) {
    TState &s = *state_;
    // Every row must be written and the strips flushed; on any failure out is left untouched.
    if (s.failed || !s.tif || s.row != s.height || !TIFFFlush(s.tif.get()))
        return !(s.failed = true);
    // Closing before copying lets libtiff finish with file; a later Finish then fails because tif
    // is null.
    s.tif.reset();
    out += s.file.bytes;
    return true;
}

bool SaveBitmapAsTIFF(const TPDFBitmap &bitmap, std::string &out, const TGDIPlusSettings &, int dpi) {
    TTIFFRowWriter tiff;
    // The whole bitmap is a single band; an empty bitmap fails before libtiff is touched.
    return !bitmap.Empty() && tiff.Start(bitmap.Width(), bitmap.Height(), dpi) && tiff.WriteBand(bitmap) &&
           tiff.Finish(out);
}

}  // namespace pdf
