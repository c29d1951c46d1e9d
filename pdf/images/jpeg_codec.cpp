#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/image_samples.h"
#include "pdf/images/jpeg_codec.h"

// libjpeg reports fatal errors through error_exit, which must not return. It jumps back to the
// setjmp of the step that called the library: each step below keeps only plain data in its frame,
// so the jump crosses no C++ destructor.

namespace pdf {

namespace {

// Progressive files with thousands of scans decode for minutes; real files have a few dozen.
constexpr long kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void jpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1); }

extern "C" void jpegSilent(j_common_ptr, int) {}
extern "C" void jpegSilentOutput(j_common_ptr) {}

extern "C" void jpegProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans)
            jpegErrorExit(cinfo);
    }
}

void installErrors(ErrorManager &err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegSilent;
    err.pub.output_message = jpegSilentOutput;
}

// Step 1: header and output set-up. Returns false on a fatal error.
bool readHeader(jpeg_decompress_struct *cinfo, ErrorManager *err, const unsigned char *data, unsigned long size,
                bool smoothing, jpeg_progress_mgr *progress, int minWidth = 0, int minHeight = 0) {
    if (setjmp(err->jump))
        return false;
    jpeg_create_decompress(cinfo);
    cinfo->progress = progress;
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    cinfo->do_block_smoothing = smoothing ? TRUE : FALSE;
    if (cinfo->num_components == 4)
        cinfo->out_color_space = JCS_CMYK;
    else if (cinfo->num_components == 3 || cinfo->jpeg_color_space == JCS_YCbCr || cinfo->jpeg_color_space == JCS_RGB)
        cinfo->out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(cinfo);
    // The DCT scaled to the smallest eighth, quarter or half that still covers the size asked for,
    // then smaller while the samples would pass the cap.
    const auto held = [&](unsigned denom) {
        return static_cast<double>((cinfo->image_width + denom - 1) / denom) *
               static_cast<double>((cinfo->image_height + denom - 1) / denom) * cinfo->output_components;
    };
    const double cap = static_cast<double>(DecodedImageCap(minWidth, minHeight, cinfo->output_components));
    for (const unsigned denom : {1u, 2u, 4u, 8u}) {
        cinfo->scale_denom = denom;
        const unsigned smaller = denom * 2;
        const bool covers = minWidth > 0 && minHeight > 0 &&
                            (cinfo->image_width + smaller - 1) / smaller >= static_cast<unsigned>(minWidth) &&
                            (cinfo->image_height + smaller - 1) / smaller >= static_cast<unsigned>(minHeight);
        if ((!covers && held(denom) <= cap) || denom == 8)
            break;
    }
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// Step 2: the scan lines into the rows. Returns the number of rows read before any fatal error.
// Rows are reported to progress as they come; when it stops the decode, stopped is set.
unsigned readRows(jpeg_decompress_struct *cinfo, ErrorManager *err, unsigned char **rows, unsigned height,
                  TPDFDecodeProgress *progress, volatile bool &stopped) {
    volatile unsigned done = 0;
    if (setjmp(err->jump))
        return done;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < height && cinfo->output_scanline < cinfo->output_height) {
        const unsigned got = jpeg_read_scanlines(cinfo, rows + cinfo->output_scanline, height - cinfo->output_scanline);
        if (got == 0)
            break;
        done = cinfo->output_scanline;
        if (!Advance(progress, static_cast<std::int64_t>(got) * cinfo->output_width)) {
            stopped = true;
            jpeg_abort_decompress(cinfo);
            return done;
        }
    }
    jpeg_finish_decompress(cinfo);
    return done;
}

// Compression from 32-bit rows. Returns false on a fatal error; *buffer may be set either way.
bool writeRows(jpeg_compress_struct *cinfo, ErrorManager *err, unsigned char **buffer, unsigned long *size,
               unsigned char **rows, unsigned width, unsigned height, int quality, bool gray, bool fast) {
    if (setjmp(err->jump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = width;
    cinfo->image_height = height;
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    if (gray)
        jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(cinfo, quality, TRUE);
    if (fast)
        cinfo->dct_method = JDCT_IFAST;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < height)
        jpeg_write_scanlines(cinfo, rows + cinfo->next_scanline, height - cinfo->next_scanline);
    jpeg_finish_compress(cinfo);
    return true;
}

// Rows of a started compression. Returns false on a fatal error.
bool writeScanlines(jpeg_compress_struct *cinfo, ErrorManager *err, unsigned char **rows, unsigned count) {
    if (setjmp(err->jump))
        return false;
    for (unsigned done = 0; done < count;)
        done += jpeg_write_scanlines(cinfo, rows + done, count - done);
    return true;
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    Decompressor() {
        installErrors(err);
        cinfo.err = &err.pub;
        progress.progress_monitor = jpegProgress;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

}  // namespace

bool DecodeJPEGSamples(const std::string &jpeg, TJPEGPixels &out, bool smoothing, int minWidth, int minHeight,
                       TPDFDecodeProgress *progress) {
    out = {};
    if (jpeg.empty())
        return false;
    Decompressor d;
    if (!readHeader(&d.cinfo, &d.err, reinterpret_cast<const unsigned char *>(jpeg.data()), jpeg.size(), smoothing,
                    &d.progress, minWidth, minHeight))
        return false;
    const unsigned w = d.cinfo.output_width, h = d.cinfo.output_height;
    const int comps = d.cinfo.output_components;
    if (!ImageSizeAllowed(w, h, jpeg.size()) || (comps != 1 && comps != 3 && comps != 4) ||
        static_cast<double>(w) * h * comps > static_cast<double>(DecodedImageCap(minWidth, minHeight, comps)))
        return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.components = comps;
    out.adobe = d.cinfo.saw_Adobe_marker;
    out.samples.assign(static_cast<std::size_t>(w) * h * comps, '\0');
    std::vector<unsigned char *> rows(h);
    for (unsigned y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<unsigned char *>(out.samples.data()) + static_cast<std::size_t>(y) * w * comps;
    volatile bool stopped = false;
    readRows(&d.cinfo, &d.err, rows.data(), h, progress, stopped);
    if (stopped)
        out = {};
    return !stopped;
}

namespace jpegcodec {

struct TRowEncoder::TState {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    bool started = false, failed = false;
    ~TState() {
        if (started) {
            // The memory destination names the block it grew into only when it ends: without this
            // an encoder given up halfway would free its first block twice and lose the last.
            if (cinfo.dest)
                cinfo.dest->term_destination(&cinfo);
            jpeg_destroy_compress(&cinfo);
        }
        std::free(buffer);
    }
};

TRowEncoder::TRowEncoder() : state_(std::make_unique<TState>()) {
    installErrors(state_->err);
    state_->cinfo.err = &state_->err.pub;
}

TRowEncoder::~TRowEncoder() = default;

// Each step sets its own return point for libjpeg's fatal errors: a jump may only land in a frame
// still running.
bool TRowEncoder::Start(int width, int height, int quality, bool gray, bool fast) {
    TState &s = *state_;
    if (s.started || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return !(s.failed = true);
    if (setjmp(s.err.jump))
        return !(s.failed = true);
    jpeg_create_compress(&s.cinfo);
    s.started = true;
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    s.cinfo.image_width = static_cast<unsigned>(width);
    s.cinfo.image_height = static_cast<unsigned>(height);
    s.cinfo.input_components = 4;
    s.cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&s.cinfo);
    if (gray)
        jpeg_set_colorspace(&s.cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    if (fast)
        s.cinfo.dct_method = JDCT_IFAST;
    jpeg_start_compress(&s.cinfo, TRUE);
    return true;
}

bool TRowEncoder::WriteRows(const TPDFBitmap &band) {
    TState &s = *state_;
    if (s.failed || !s.started || band.Width() != static_cast<int>(s.cinfo.image_width) ||
        s.cinfo.next_scanline + static_cast<unsigned>(band.Height()) > s.cinfo.image_height)
        return !(s.failed = true);
    std::vector<unsigned char *> rows(static_cast<std::size_t>(band.Height()));
    for (int y = 0; y < band.Height(); ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<unsigned char *>(band.Row(y));
    if (!writeScanlines(&s.cinfo, &s.err, rows.data(), static_cast<unsigned>(rows.size())))
        return !(s.failed = true);
    return true;
}

bool TRowEncoder::Finish(std::string &out) {
    TState &s = *state_;
    if (s.failed || !s.started || s.cinfo.next_scanline != s.cinfo.image_height)
        return !(s.failed = true);
    if (setjmp(s.err.jump))
        return !(s.failed = true);
    jpeg_finish_compress(&s.cinfo);
    out.assign(reinterpret_cast<const char *>(s.buffer), s.size);
    return true;
}

namespace {

// The luminance table the common encoder scales by quality (natural order; the standard's Annex K).
constexpr std::array<int, 64> kLuminanceTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64,  78,  87,  103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

// The encoder scales the table by 5000 / quality below 50 and by 200 - 2 quality above: the scale
// of the whole table read back gives the quality.
int estimatedQuality(const JQUANT_TBL *table) {
    if (table == nullptr)
        return 0;
    long stored = 0, standard = 0;
    for (std::size_t i = 0; i < kLuminanceTable.size(); ++i) {
        stored += std::max<int>(table->quantval[i], 1);
        standard += kLuminanceTable[i];
    }
    const double scale = 100.0 * static_cast<double>(stored) / static_cast<double>(standard);
    const double quality = scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
    return std::clamp(static_cast<int>(std::lround(quality)), 1, 100);
}

}  // namespace

bool ReadHeader(const std::string &jpeg, TJPEGHeader &header) {
    Decompressor d;
    if (jpeg.empty() || !readHeader(&d.cinfo, &d.err, reinterpret_cast<const unsigned char *>(jpeg.data()),
                                    jpeg.size(), true, &d.progress))
        return false;
    header.width = static_cast<int>(d.cinfo.image_width);
    header.height = static_cast<int>(d.cinfo.image_height);
    header.components = d.cinfo.num_components;
    header.grayscale = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    header.adobe = d.cinfo.saw_Adobe_marker;
    header.quality = estimatedQuality(d.cinfo.quant_tbl_ptrs[0]);
    return true;
}

bool Encode(const TPDFBitmap &bitmap, int quality, bool gray, bool fast, std::string &out) {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    installErrors(err);
    cinfo.err = &err.pub;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const unsigned h = static_cast<unsigned>(bitmap.Height());
    std::vector<unsigned char *> rows(h);
    for (unsigned y = 0; y < h; ++y)
        rows[y] = const_cast<unsigned char *>(bitmap.Row(static_cast<int>(y)));
    const bool ok = writeRows(&cinfo, &err, &buffer, &size, rows.data(), static_cast<unsigned>(bitmap.Width()), h,
                              quality, gray, fast);
    if (!ok && cinfo.dest)
        cinfo.dest->term_destination(&cinfo);  // as in TRowEncoder: the block it grew into
    jpeg_destroy_compress(&cinfo);
    if (ok)
        out.assign(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return ok;
}

}  // namespace jpegcodec

}  // namespace pdf
