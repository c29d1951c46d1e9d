#include "pdf/images/png_writer.h"

#include "pdf/filters/flate_stream.h"

#include <algorithm>
#include <array>

#include <zlib.h>

namespace pdf {

namespace {

void putBE32(std::string &out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void writeChunk(std::string &out, const char type[4], const std::string &data) {
    putBE32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto *bytes = reinterpret_cast<const Bytef *>(out.data() + start);
    putBE32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - start))));
}

// A predicting filter replaces None only where it brings the row's sum of absolute values under
// a tenth of None's. Rows of anti-aliased text on a flat ground compress best unfiltered, where
// deflate finds the glyphs' repeated bytes (the plain smallest sum made rendered text pages 7 %
// larger); rows of photographs and gradients still get their predictor (such pages shrink by a
// third against None).
constexpr std::uint64_t kNoneGain = 10;

}  // namespace

TPNGWriter::TPNGWriter(const TPDFBitmap &bitmap) : bitmap_(bitmap) {}

void TPNGWriter::SetAlphaMask(const TPDFBitmap &mask, bool invert) {
    maskWidth_ = mask.Width();
    maskHeight_ = mask.Height();
    alpha_.resize(static_cast<std::size_t>(maskWidth_) * maskHeight_);
    for (int y = 0; y < maskHeight_; ++y) {
        const std::uint8_t *row = mask.Row(y);
        for (int x = 0; x < maskWidth_; ++x) {
            const std::uint8_t blue = row[x * 4];
            alpha_[static_cast<std::size_t>(y) * maskWidth_ + x] = invert ? 255 - blue : blue;
        }
    }
    hasAlpha_ = true;
}

// Samples the mask by index so that its first and last rows and columns meet the image's.
std::uint8_t TPNGWriter::AlphaAt(int x, int y) const {
    if (maskWidth_ == 0 || maskHeight_ == 0)
        return 255;
    const int w = bitmap_.Width(), h = bitmap_.Height();
    const std::int64_t my = h > 1 ? std::int64_t{y} * (maskHeight_ - 1) / (h - 1) : 0;
    const std::int64_t mx = w > 1 ? std::int64_t{x} * (maskWidth_ - 1) / (w - 1) : 0;
    return alpha_[static_cast<std::size_t>(my * maskWidth_ + mx)];
}

// The row's samples in PNG order: red, green, blue (and alpha).
void TPNGWriter::RowBytes(int y, std::uint8_t *out) const {
    const std::uint8_t *row = bitmap_.Row(y);
    const int w = bitmap_.Width();
    if (hasAlpha_) {
        for (int x = 0; x < w; ++x, out += 4, row += 4) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
            out[3] = AlphaAt(x, y);
        }
        return;
    }
    for (int x = 0; x < w; ++x, out += 3, row += 4) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
    }
}

void TPNGWriter::SaveToStream(std::string &out) const {
    TPNGRowEncoder png;
    png.Start(out, bitmap_.Width(), bitmap_.Height(), hasAlpha_, dpi_);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap_.Width()) * (hasAlpha_ ? 4 : 3));
    for (int y = 0; y < bitmap_.Height(); ++y) {
        RowBytes(y, row.data());
        png.WriteRow(row.data());
    }
    png.Finish(out);
}

TPNGRowEncoder::TPNGRowEncoder() = default;
TPNGRowEncoder::~TPNGRowEncoder() = default;

void TPNGRowEncoder::Start(std::string &out, int width, int height, bool alpha, int dpi) {
    static constexpr std::array<char, 8> kSignature{'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    out.append(kSignature.data(), kSignature.size());

    std::string header;
    putBE32(header, static_cast<std::uint32_t>(width));
    putBE32(header, static_cast<std::uint32_t>(height));
    header += '\x08';
    header += alpha ? '\x06' : '\x02';
    header.append(3, '\0');
    writeChunk(out, "IHDR", header);

    std::string phys;
    const std::uint32_t perMetre = static_cast<std::uint32_t>(static_cast<std::int64_t>(dpi) * 10000 / 254 + 1);
    putBE32(phys, perMetre);
    putBE32(phys, perMetre);
    phys += '\x01';
    writeChunk(out, "pHYs", phys);

    channels_ = alpha ? 4 : 3;
    size_ = static_cast<std::size_t>(width) * channels_;
    rowsWritten_ = 0;
    for (auto &r : rows_)
        r.assign(size_, 0);
    filter_.emplace(size_, kNoneGain);
    zlib_ = std::make_unique<TFlateStreamEncoder>(TPNGWriter::kLevel);
}

void TPNGRowEncoder::WriteRow(const std::uint8_t *samples) {
    // The row before is kept for the predictors.
    std::vector<std::uint8_t> &row = rows_[rowsWritten_ & 1];
    std::copy(samples, samples + size_, row.begin());
    zlib_->Write(filter_->Best(row.data(), rows_[(rowsWritten_ + 1) & 1].data(), channels_),
                 size_ + 1);
    ++rowsWritten_;
}

void TPNGRowEncoder::WriteBand(const TPDFBitmap &band) {
    std::vector<std::uint8_t> samples(size_);
    for (int y = 0; y < band.Height(); ++y) {
        const std::uint8_t *src = band.Row(y);
        for (std::size_t x = 0; x < size_ / 3; ++x, src += 4) {
            samples[x * 3] = src[2];
            samples[x * 3 + 1] = src[1];
            samples[x * 3 + 2] = src[0];
        }
        WriteRow(samples.data());
    }
}

void TPNGRowEncoder::Finish(std::string &out) {
    writeChunk(out, "IDAT", zlib_->Finish());
    writeChunk(out, "IEND", {});
    zlib_.reset();
}

}  // namespace pdf
