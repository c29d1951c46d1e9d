#include "pdf/images/png_writer.h"

#include "pdf/filters/flate_stream.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters the row with filter Type into out (the filter byte first) and returns the sum of the
// filtered bytes read as signed values; stops early once the sum passes limit, since such a row
// is not chosen.
template <int Type>
std::uint64_t filterRow(const std::uint8_t *row, const std::uint8_t *prior, std::size_t size, std::size_t bpp,
                        std::uint8_t *out, std::uint64_t limit) {
    out[0] = Type;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        int predicted = 0;
        if constexpr (Type == 1)
            predicted = a;
        else if constexpr (Type == 2)
            predicted = prior[i];
        else if constexpr (Type == 3)
            predicted = (a + prior[i]) >> 1;
        else if constexpr (Type == 4)
            predicted = paeth(a, prior[i], i >= bpp ? prior[i - bpp] : 0);
        const auto v = static_cast<std::uint8_t>(row[i] - predicted);
        out[i + 1] = v;
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(v))));
        if (sum >= limit)
            return sum;
    }
    return sum;
}

// A predicting filter replaces None only where it brings the row's sum of absolute values under
// a tenth of None's. Rows of anti-aliased text on a flat ground compress best unfiltered, where
// deflate finds the glyphs' repeated bytes (the plain smallest sum made rendered text pages 7 %
// larger); rows of photographs and gradients still get their predictor (such pages shrink by a
// third against None).
constexpr std::uint64_t kNoneGain = 10;

// The filtered row (filter byte first) with the smallest sum of absolute values, None's divided by
// kNoneGain; candidates holds one buffer of 1 + size bytes per filter.
const std::uint8_t *bestFilteredRow(const std::uint8_t *row, const std::uint8_t *prior, std::size_t size,
                                    std::size_t bpp, std::vector<std::uint8_t> (&candidates)[5]) {
    using Filter = std::uint64_t (*)(const std::uint8_t *, const std::uint8_t *, std::size_t, std::size_t,
                                     std::uint8_t *, std::uint64_t);
    static constexpr Filter kFilters[5] = {filterRow<0>, filterRow<1>, filterRow<2>, filterRow<3>, filterRow<4>};
    const std::uint8_t *best = nullptr;
    std::uint64_t bestSum = ~std::uint64_t{0};
    for (int type = 0; type < 5; ++type) {
        const std::uint64_t sum = kFilters[type](row, prior, size, bpp, candidates[type].data(), bestSum);
        const std::uint64_t weighed = type == 0 ? sum / kNoneGain : sum;
        if (weighed < bestSum) {
            bestSum = weighed;
            best = candidates[type].data();
        }
    }
    return best;
}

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
    for (auto &c : candidates_)
        c.resize(size_ + 1);
    zlib_ = std::make_unique<TFlateStreamEncoder>(TPNGWriter::kLevel);
}

void TPNGRowEncoder::WriteRow(const std::uint8_t *samples) {
    // The row before is kept for the predictors.
    std::vector<std::uint8_t> &row = rows_[rowsWritten_ & 1];
    std::copy(samples, samples + size_, row.begin());
    zlib_->Write(bestFilteredRow(row.data(), rows_[(rowsWritten_ + 1) & 1].data(), size_, channels_, candidates_),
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
