/*
 * Turns an image's decoded sample bytes into a 32-bit blue, green, red, alpha bitmap, and supplies
 * the size limits checked before decoding. BuildImageBitmap sizes rows with RowBytesOf, unpacks
 * samples with SampleReader and maps them through per-component DecodeTables built from /Decode.
 * It then converts the colour space, and sets alpha only for stencils and colour keys.
 * ApplyAlphaMask and RemoveMatte work on finished bitmaps.
 */
#include "pdf/images/image_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pdf/filters/decode_limit.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// The depths RowBytesOf accepts; any other depth gives 0 bytes per row and so an empty bitmap.
constexpr int kDepths[] = {1, 2, 4, 8, 16};

// Out-of-range values clamp: 1.2 gives 306, then 255.
std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(platform::RoundToInt(v * 255.0), 0, 255));
}

// Reads samples of one depth from a row, most significant bits first.
class SampleReader {
public:
    SampleReader(const std::uint8_t *row, int bits) : row_(row), bits_(bits) {}
    // Depths below 8 sit at bit offset pos × bits, most significant first. At depth 2, sample 3 is
    // the low two bits of byte 0 and sample 4 the top two bits of byte 1. 16-bit samples are
    // big-endian byte pairs.
    unsigned Next() {
        unsigned v;
        if (bits_ == 8) {
            v = row_[pos_];
        } else if (bits_ == 16) {
            v = (row_[pos_ * 2] << 8) | row_[pos_ * 2 + 1];
        } else {
            const std::size_t bit = pos_ * bits_;
            v = (row_[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
        }
        ++pos_;
        return v;
    }

private:
    const std::uint8_t *row_;
    int bits_;
    std::size_t pos_ = 0;
};

// Per component, the decoded value of every raw sample (16-bit samples by their high byte).
struct DecodeTable {
    std::vector<double> value;
    int shift = 0;  // 8 for 16-bit samples
    // With shift 8 a 16-bit sample 0xFF00 reads entry 255, so only its high byte counts.
    double operator()(unsigned sample) const { return value[sample >> shift]; }
};

// Spreads dmin..dmax evenly over the entries: depth 4 with [0 1] maps 5 to 5/15 ≈ 0.333, depth 1
// yields just dmin and dmax, and a pair like [1 0] gives a falling table.
DecodeTable makeTable(int bits, double dmin, double dmax) {
    DecodeTable t;
    const int tableBits = std::min(bits, 8);
    t.shift = bits - tableBits;
    const unsigned maxv = (1u << tableBits) - 1;
    t.value.resize(maxv + 1);
    for (unsigned s = 0; s <= maxv; ++s)
        t.value[s] = dmin + s * (dmax - dmin) / maxv;
    return t;
}

enum class Space { Gray, RGB, CMYK, Indexed, Separation, Unsupported };

Space spaceOf(const std::string &name) {
    if (name == "DeviceGray" || name == "CalGray")
        return Space::Gray;
    if (name == "DeviceRGB" || name == "CalRGB")
        return Space::RGB;
    if (name == "DeviceCMYK")
        return Space::CMYK;
    if (name == "Indexed")
        return Space::Indexed;
    if (name == "Separation")
        return Space::Separation;
    return Space::Unsupported;
}

void put(std::uint8_t *px, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    px[0] = b;
    px[1] = g;
    px[2] = r;
}

}  // namespace

// Example: 10 encoded bytes allow 4,194,304 + 655,360 = 4,849,664 pixels, so 2200 × 2200 passes
// and 3000 × 3000 does not.
bool ImageSizeAllowed(std::int64_t width, std::int64_t height, std::size_t encodedBytes) {
    constexpr std::int64_t kBasePixels = std::int64_t{1} << 22, kPixelsPerByte = std::int64_t{1} << 16;
    const std::int64_t byBytes = kBasePixels + kPixelsPerByte * static_cast<std::int64_t>(std::min<std::size_t>(
                                                                     encodedBytes, TPDFBitmap::kMaxPixels));
    return TPDFBitmap::SizeAllowed(width, height) && width * height <= byBytes;
}

// 1000 × 800 shown at 3 bytes a pixel gives 9.6 MB, under the 64 MiB floor, so the floor is
// returned; 4000 × 3000 at 4 bytes gives 192,000,000. The 1e18 ceiling bounds the value before the
// cast.
std::size_t DecodedImageCap(std::int64_t shownWidth, std::int64_t shownHeight, double bytesPerPixel) {
    if (shownWidth <= 0 || shownHeight <= 0)
        return kMaxDecodedSize;
    const double covered = static_cast<double>(std::max<std::int64_t>(shownWidth, 0)) *
                           static_cast<double>(std::max<std::int64_t>(shownHeight, 0));
    const double bytes = 4 * covered * std::max(bytesPerPixel, 0.0);
    return bytes > static_cast<double>(kMinImageCap) ? static_cast<std::size_t>(std::min(bytes, 1e18)) : kMinImageCap;
}

int ComponentsOf(const std::string &colorSpace) {
    const Space s = spaceOf(colorSpace);
    return s == Space::RGB ? 3 : s == Space::CMYK ? 4 : 1;
}

// Rows pad to whole bytes: width 9, one component, depth 1 is 9 bits, so 2 bytes. An image mask
// counts one component whatever ColorSpace says.
std::size_t RowBytesOf(const TPDFImageFormat &f) {
    if (std::find(std::begin(kDepths), std::end(kDepths), f.BitsPerComponent) == std::end(kDepths) || f.Width <= 0)
        return 0;
    const int comps = f.ImageMask ? 1 : ComponentsOf(f.ColorSpace);
    return (static_cast<std::size_t>(f.Width) * comps * f.BitsPerComponent + 7) / 8;
}

TPDFBitmap BuildImageBitmap(const std::string &samples, const TPDFImageFormat &f, const TPDFColorManager &colors) {
    if (!TPDFBitmap::SizeAllowed(f.Width, f.Height))
        return {};
    // An ImageMask at a depth other than 1, or other than 8 with Coverage, is not a stencil and is
    // coloured by its ColorSpace.
    const bool stencil = f.ImageMask && (f.BitsPerComponent == 1 || (f.Coverage && f.BitsPerComponent == 8));
    const Space space = stencil ? Space::Gray : spaceOf(f.ColorSpace);
    const int comps = stencil ? 1 : ComponentsOf(f.ColorSpace);
    // Without a min/max pair for every component the key is ignored and the bitmap keeps no alpha.
    const bool keyed = !stencil && f.ColorKey.size() >= static_cast<std::size_t>(2 * comps);
    const std::size_t rowBytes = RowBytesOf(f);
    if (rowBytes == 0 || space == Space::Unsupported)
        return {};
    TPDFBitmap out(f.Width, f.Height, stencil || keyed);

    const int bits = f.BitsPerComponent;
    const double maxRaw = static_cast<double>((1u << std::min(bits, 8)) - 1);
    std::vector<DecodeTable> tables;
    for (int c = 0; c < comps; ++c) {
        // Decode counts only with a pair for every component. Indexed defaults to 0..maxRaw so the
        // decoded value is the index itself (8-bit sample 200 gives 200); other spaces default to
        // 0..1.
        const bool given = f.Decode.size() >= static_cast<std::size_t>(2 * comps);
        const double defaultMax = space == Space::Indexed ? maxRaw : 1.0;
        tables.push_back(makeTable(bits, given ? f.Decode[2 * c] : 0.0, given ? f.Decode[2 * c + 1] : defaultMax));
    }
    // paint 1, as with Decode [1 0], means samples of 1 paint; by default 0 paints.
    const std::uint8_t paint = stencil && !f.Decode.empty() && f.Decode[0] >= 0.5 ? 1 : 0;
    const unsigned maxStencil = (1u << std::min(bits, 8)) - 1;
    const auto lookup = reinterpret_cast<const std::uint8_t *>(f.Lookup.data());
    const int baseComps = ComponentsOf(f.Base);
    const Space base = spaceOf(f.Base);

    std::vector<std::uint8_t> row(rowBytes), previous(rowBytes);
    std::array<unsigned, 4> raw{};
    for (int y = 0; y < f.Height; ++y) {
        // Rows past the end of the data read as zeros.
        const std::size_t start = static_cast<std::size_t>(y) * rowBytes;
        // Zeroing first makes a short last row end in zeros, not in bytes left from the row
        // before.
        std::fill(row.begin(), row.end(), 0);
        if (start < samples.size())
            std::copy_n(samples.data() + start, std::min(rowBytes, samples.size() - start), row.begin());
        // A pixel depends only on its row's samples: a row like the one before (blank areas, rows
        // past the data) is copied, so a few bytes claiming a huge image cost no per-pixel work.
        if (y > 0 && row == previous) {
            std::memcpy(out.Row(y), out.Row(y - 1), static_cast<std::size_t>(f.Width) * 4);
            continue;
        }
        // After the swap previous holds this row's bytes, read now and compared with the next row.
        std::swap(row, previous);
        SampleReader reader(previous.data(), bits);
        std::uint8_t *px = out.Row(y);
        for (int x = 0; x < f.Width; ++x, px += 4) {
            for (int c = 0; c < comps; ++c)
                raw[c] = reader.Next();
            if (stencil) {
                put(px, platform::GetRValue(f.MaskColor), platform::GetGValue(f.MaskColor),
                    platform::GetBValue(f.MaskColor));
                // Alpha is the painting share: a 1-bit 0 by default gives 255; an 8-bit coverage
                // sample 64 gives 191.
                px[3] = static_cast<std::uint8_t>((paint ? raw[0] : maxStencil - raw[0]) * 255 / maxStencil);
                continue;
            }
            switch (space) {
            case Space::Gray: {
                const std::uint8_t v = toByte(tables[0](raw[0]));
                put(px, v, v, v);
                break;
            }
            case Space::Separation: {
                // Without evaluating the tint transform the tint shows as ink on white paper.
                const std::uint8_t v = toByte(1.0 - tables[0](raw[0]));
                put(px, v, v, v);
                break;
            }
            case Space::RGB:
                put(px, toByte(tables[0](raw[0])), toByte(tables[1](raw[1])), toByte(tables[2](raw[2])));
                break;
            case Space::CMYK: {
                const TPDFRGB rgb = colors.CMYKToRGB(
                    {tables[0](raw[0]), tables[1](raw[1]), tables[2](raw[2]), tables[3](raw[3])});
                put(px, toByte(rgb.r), toByte(rgb.g), toByte(rgb.b));
                break;
            }
            case Space::Indexed: {
                const double decoded = tables[0](raw[0]);
                // NaN or infinity becomes -1, and indexes above HighIndex are lowered to it. A
                // negative index, another base space, or an entry past the Lookup bytes draws
                // black.
                long index = std::isfinite(decoded) ? std::lround(decoded) : -1;
                if (index > f.HighIndex)
                    index = f.HighIndex;
                const std::size_t at = static_cast<std::size_t>(index) * baseComps;
                if (index < 0 || (base != Space::Gray && base != Space::RGB && base != Space::CMYK) ||
                    at + baseComps > f.Lookup.size()) {
                    put(px, 0, 0, 0);
                } else if (base == Space::Gray) {
                    put(px, lookup[at], lookup[at], lookup[at]);
                } else if (base == Space::RGB) {
                    put(px, lookup[at], lookup[at + 1], lookup[at + 2]);
                } else {
                    const TPDFRGB rgb = colors.CMYKToRGB({lookup[at] / 255.0, lookup[at + 1] / 255.0,
                                                          lookup[at + 2] / 255.0, lookup[at + 3] / 255.0});
                    put(px, toByte(rgb.r), toByte(rgb.g), toByte(rgb.b));
                }
                break;
            }
            case Space::Unsupported:
                break;
            }
            // Keys compare raw samples, not decoded values: with ColorKey [0 10] on gray, samples
            // 0 to 10 turn transparent and all others opaque.
            if (keyed) {
                bool inside = true;
                for (int c = 0; c < comps && inside; ++c)
                    inside = raw[c] >= f.ColorKey[2 * c] && raw[c] <= f.ColorKey[2 * c + 1];
                px[3] = inside ? 0 : 255;
            }
        }
    }
    return out;
}

// Alpha rounds to nearest: mask 128 over an opaque pixel gives (128 × 255 + 127) / 255 = 128, and
// over alpha 128 gives 64. A mask without alpha supplies byte 0, which equals its gray in a gray
// mask.
TPDFBitmap ApplyAlphaMask(const TPDFBitmap &image, const TPDFBitmap &mask) {
    if (image.Empty() || mask.Empty())
        return image;
    const int w = std::max(image.Width(), mask.Width()), h = std::max(image.Height(), mask.Height());
    if (!TPDFBitmap::SizeAllowed(w, h))
        return image;
    TPDFBitmap out = image.Scaled(w, h);
    const TPDFBitmap m = mask.Scaled(w, h);
    const bool maskAlpha = mask.HasAlpha(), ownAlpha = image.HasAlpha();
    out.SetHasAlpha(true);
    for (int y = 0; y < h; ++y) {
        std::uint8_t *px = out.Row(y);
        const std::uint8_t *mp = m.Row(y);
        for (int x = 0; x < w; ++x, px += 4, mp += 4) {
            const unsigned value = maskAlpha ? mp[3] : mp[0];
            const unsigned own = ownAlpha ? px[3] : 255;
            px[3] = static_cast<std::uint8_t>((value * own + 127) / 255);
        }
    }
    return out;
}

// Opaque and transparent pixels are skipped, which also keeps alpha nonzero in the division. Half
// of alpha rounds away from the matte: white matte, c' = 200, alpha 128 gives 255 + (−14025 − 64)
// / 128 = 145.
void RemoveMatte(TPDFBitmap &picture, platform::TColor matte) {
    if (!picture.HasAlpha())
        return;
    // The bitmap keeps blue, green, red, alpha.
    const int m[3] = {platform::GetBValue(matte), platform::GetGValue(matte), platform::GetRValue(matte)};
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t *px = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x, px += 4) {
            const int alpha = px[3];
            if (alpha == 0 || alpha == 255)
                continue;
            for (int c = 0; c < 3; ++c) {
                const int v = m[c] + ((px[c] - m[c]) * 255 + (px[c] >= m[c] ? alpha / 2 : -alpha / 2)) / alpha;
                px[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
}

}  // namespace pdf
