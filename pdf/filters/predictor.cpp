#include "pdf/filters/predictor.h"

#include "pdf/filters/flate.h"

#include <cstdlib>
#include <cstring>

namespace pdf {

namespace {

// Bits per component a predictor row layout can have.
bool ValidDepth(std::int32_t bpc) { return bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16; }

// Packed bytes of one row, 0 when the layout is invalid or absurdly large.
std::size_t RowBytes(const TPDFPredictorParams &p) {
    if (p.Colors < 1 || p.Colors > 64 || p.Columns < 1 || !ValidDepth(p.BitsPerComponent))
        return 0;
    const std::uint64_t bits = std::uint64_t(p.Columns) * std::uint64_t(p.Colors) * std::uint64_t(p.BitsPerComponent);
    return static_cast<std::size_t>((bits + 7) / 8);
}

std::string UndoPng(const std::string &data, const TPDFPredictorParams &p) {
    const std::size_t width = RowBytes(p);
    if (width == 0)
        return data;
    // Bytes per complete pixel, at least one: the distance to the "left" byte.
    const std::size_t bpp = std::max<std::size_t>(1, (std::size_t(p.Colors) * std::size_t(p.BitsPerComponent) + 7) / 8);
    const std::size_t rows = data.size() / (width + 1);
    std::string out(rows * width, '\0');
    auto *dst = reinterpret_cast<std::uint8_t *>(out.data());
    const auto *src = reinterpret_cast<const std::uint8_t *>(data.data());
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t type = src[r * (width + 1)];
        const std::uint8_t *in = src + r * (width + 1) + 1;
        std::uint8_t *row = dst + r * width;
        const std::uint8_t *up = r > 0 ? row - width : nullptr;
        for (std::size_t j = 0; j < width; ++j) {
            const std::uint8_t a = j >= bpp ? row[j - bpp] : 0;
            const std::uint8_t b = up ? up[j] : 0;
            const std::uint8_t c = up && j >= bpp ? up[j - bpp] : 0;
            std::uint8_t pred = 0;
            switch (type) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = static_cast<std::uint8_t>((a + b) / 2); break;
            case 4: pred = PaethSelect(a, b, c); break;
            default: break;
            }
            row[j] = static_cast<std::uint8_t>(in[j] + pred);
        }
    }
    return out;
}

// TIFF predictor 2: each sample is stored as the difference to the same component of the pixel
// before it in the row. Bytes after the last whole row stay as they are.
std::string UndoTiff(std::string data, const TPDFPredictorParams &p) {
    const std::size_t width = RowBytes(p);
    if (width == 0)
        return data;
    const std::size_t rows = data.size() / width;
    const std::size_t samples = std::size_t(p.Columns) * std::size_t(p.Colors);
    const auto colors = static_cast<std::size_t>(p.Colors);
    auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
    const int bpc = p.BitsPerComponent;
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint8_t *row = bytes + r * width;
        if (bpc == 8) {
            for (std::size_t i = colors; i < samples; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - colors]);
        } else if (bpc == 16) {
            for (std::size_t i = colors; i < samples; ++i) {
                const unsigned v = ((row[2 * i] << 8) | row[2 * i + 1]) + ((row[2 * (i - colors)] << 8) | row[2 * (i - colors) + 1]);
                row[2 * i] = static_cast<std::uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<std::uint8_t>(v);
            }
        } else {
            const unsigned mask = (1u << bpc) - 1;
            auto get = [&](std::size_t i) {
                const std::size_t bit = i * std::size_t(bpc);
                return (row[bit / 8] >> (8 - bpc - bit % 8)) & mask;
            };
            for (std::size_t i = colors; i < samples; ++i) {
                const std::size_t bit = i * std::size_t(bpc);
                const unsigned shift = 8 - bpc - bit % 8;
                const unsigned v = (get(i) + get(i - colors)) & mask;
                row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~(mask << shift)) | (v << shift));
            }
        }
    }
    return data;
}

}  // namespace

std::uint8_t PaethSelect(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft) {
    const int p = int(left) + int(above) - int(upperLeft);
    const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc)
        return left;
    return pb <= pc ? above : upperLeft;
}

std::string DecodePredictedRows(std::string data, const TPDFPredictorParams &params) {
    if (params.Predictor == 2)
        return UndoTiff(std::move(data), params);
    if (params.Predictor >= 10)
        return UndoPng(data, params);
    return data;
}

void UndoPredictor(std::string_view data, TPDFPredictorParams &params, std::string &out, std::size_t limit) {
    params.expanded = false;
    out = DecodePredictedRows(FlateDecode(data, limit), params);
}

}  // namespace pdf
