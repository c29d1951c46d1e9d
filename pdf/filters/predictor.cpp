#include "pdf/filters/predictor.h"

#include "pdf/filters/flate.h"

#include <zlib.h>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pdf {

namespace {

// Bits per component a predictor row layout can have.
bool ValidDepth(std::int32_t bpc) { return bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16; }

// One PNG-filtered row (its tag byte given apart) decoded into row; up is the decoded row above,
// nullptr for the first. bpp: bytes per complete pixel, the distance to the "left" byte.
void UndoPngRow(std::uint8_t type, const std::uint8_t *in, std::uint8_t *row, const std::uint8_t *up, std::size_t width,
                std::size_t bpp) {
    const std::size_t lead = std::min(bpp, width);
    switch (type) {
    case 1:
        std::memcpy(row, in, lead);
        for (std::size_t j = lead; j < width; ++j)
            row[j] = static_cast<std::uint8_t>(in[j] + row[j - bpp]);
        break;
    case 2:
        if (!up) {
            std::memcpy(row, in, width);
            break;
        }
        for (std::size_t j = 0; j < width; ++j)
            row[j] = static_cast<std::uint8_t>(in[j] + up[j]);
        break;
    case 3:
        for (std::size_t j = 0; j < lead; ++j)
            row[j] = static_cast<std::uint8_t>(in[j] + (up ? up[j] : 0) / 2);
        for (std::size_t j = lead; j < width; ++j)
            row[j] = static_cast<std::uint8_t>(in[j] + (row[j - bpp] + (up ? up[j] : 0)) / 2);
        break;
    case 4:
        // Without a row above, Paeth picks the left byte.
        for (std::size_t j = 0; j < lead; ++j)
            row[j] = static_cast<std::uint8_t>(in[j] + (up ? up[j] : 0));
        for (std::size_t j = lead; j < width; ++j)
            row[j] = static_cast<std::uint8_t>(
                in[j] + (up ? PaethSelect(row[j - bpp], up[j], up[j - bpp]) : row[j - bpp]));
        break;
    default: std::memcpy(row, in, width); break;
    }
}

std::size_t BytesPerPixel(const TPDFPredictorParams &p) {
    return std::max<std::size_t>(1, (std::size_t(p.Colors) * std::size_t(p.BitsPerComponent) + 7) / 8);
}

std::string UndoPng(const std::string &data, const TPDFPredictorParams &p) {
    const std::size_t width = PredictorRowBytes(p);
    if (width == 0)
        return data;
    const std::size_t bpp = BytesPerPixel(p);
    const std::size_t rows = data.size() / (width + 1);
    std::string out(rows * width, '\0');
    auto *dst = reinterpret_cast<std::uint8_t *>(out.data());
    const auto *src = reinterpret_cast<const std::uint8_t *>(data.data());
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t *in = src + r * (width + 1);
        std::uint8_t *row = dst + r * width;
        UndoPngRow(in[0], in + 1, row, r > 0 ? row - width : nullptr, width, bpp);
    }
    return out;
}

// TIFF predictor 2 on one row: each sample is stored as the difference to the same component of
// the pixel before it in the row.
void UndoTiffRow(std::uint8_t *row, const TPDFPredictorParams &p) {
    const std::size_t samples = std::size_t(p.Columns) * std::size_t(p.Colors);
    const auto colors = static_cast<std::size_t>(p.Colors);
    const int bpc = p.BitsPerComponent;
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

// Bytes after the last whole row stay as they are.
std::string UndoTiff(std::string data, const TPDFPredictorParams &p) {
    const std::size_t width = PredictorRowBytes(p);
    if (width == 0)
        return data;
    const std::size_t rows = data.size() / width;
    auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
    for (std::size_t r = 0; r < rows; ++r)
        UndoTiffRow(bytes + r * width, p);
    return data;
}

}  // namespace

std::size_t PredictorRowBytes(const TPDFPredictorParams &p) {
    if (p.Colors < 1 || p.Colors > 64 || p.Columns < 1 || !ValidDepth(p.BitsPerComponent))
        return 0;
    const std::uint64_t bits = std::uint64_t(p.Columns) * std::uint64_t(p.Colors) * std::uint64_t(p.BitsPerComponent);
    return static_cast<std::size_t>((bits + 7) / 8);
}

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

namespace pdf {

std::size_t InflatePredictedRows(std::string_view data, const TPDFPredictorParams &params, std::size_t rowBytes,
                                 std::size_t maxRows, const std::function<bool(const std::uint8_t *row)> &take) {
    const bool png = params.Predictor >= 10, tiff = params.Predictor == 2;
    if ((png || tiff) && PredictorRowBytes(params) != rowBytes)
        return 0;
    if (rowBytes == 0 || maxRows == 0 || data.empty())
        return 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return 0;
    // Whole filtered rows (with their tag byte under a PNG predictor) are inflated into a window of
    // about 64 KiB and decoded from there; a partial row at its end moves to its front.
    const std::size_t record = rowBytes + (png ? 1 : 0);
    const std::size_t perWindow = std::max<std::size_t>(1, (std::size_t{64} << 10) / record);
    std::vector<std::uint8_t> window(perWindow * record), rows[2] = {std::vector<std::uint8_t>(rowBytes),
                                                                     std::vector<std::uint8_t>(rowBytes)};
    const std::size_t bpp = BytesPerPixel(params);
    std::size_t filled = 0, consumed = 0, done = 0;
    bool more = true;
    while (more && done < maxRows) {
        const std::size_t inSlice = std::min<std::size_t>(data.size() - consumed, UINT_MAX);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
        zs.avail_in = static_cast<uInt>(inSlice);
        zs.next_out = window.data() + filled;
        zs.avail_out = static_cast<uInt>(window.size() - filled);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        consumed += inSlice - zs.avail_in;
        const std::size_t produced = window.size() - filled - zs.avail_out;
        filled += produced;
        // The end, bad data, or no progress possible: the rows inflated so far are kept.
        more = rc == Z_OK && (produced > 0 || consumed < data.size());
        std::size_t at = 0;
        for (; at + record <= filled && done < maxRows; at += record, ++done) {
            std::uint8_t *row = rows[done % 2].data();
            const std::uint8_t *in = window.data() + at;
            if (png) {
                UndoPngRow(in[0], in + 1, row, done > 0 ? rows[(done + 1) % 2].data() : nullptr, rowBytes, bpp);
            } else {
                std::memcpy(row, in, rowBytes);
                if (tiff)
                    UndoTiffRow(row, params);
            }
            if (!take(row)) {
                more = false;
                ++done;
                break;
            }
        }
        std::memmove(window.data(), window.data() + at, filled - at);
        filled -= at;
    }
    inflateEnd(&zs);
    return done;
}

namespace {

#if defined(__SSE2__) && defined(__x86_64__)
// Sixteen bytes of a row filtered with filter Type at i (i >= bpp): the prediction from the bytes
// left (a), above (b) and above left (c), as the scalar filter below makes it.
template <int Type>
__m128i filterSixteen(const std::uint8_t *row, const std::uint8_t *prior, std::size_t i, std::size_t bpp) {
    const auto load = [](const std::uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const __m128i x = load(row + i);
    if constexpr (Type == 0)
        return x;
    else if constexpr (Type == 1)
        return _mm_sub_epi8(x, load(row + i - bpp));
    else if constexpr (Type == 2)
        return _mm_sub_epi8(x, load(prior + i));
    else if constexpr (Type == 3) {
        // The mean rounded down: the rounding-up mean less the odd bit.
        const __m128i a = load(row + i - bpp), b = load(prior + i);
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
        return _mm_sub_epi8(x, mean);
    } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a8 = load(row + i - bpp), b8 = load(prior + i), c8 = load(prior + i - bpp);
        // Paeth in 16 bits: pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; a where pa is least,
        // else b where pb <= pc, else c.
        const auto paeth = [zero](__m128i a, __m128i b, __m128i c) {
            const auto abs16 = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
            const __m128i pa = abs16(_mm_sub_epi16(b, c)), pb = abs16(_mm_sub_epi16(a, c));
            const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            const __m128i notB = _mm_cmpgt_epi16(pb, pc);
            const __m128i bc = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
            return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bc));
        };
        const __m128i low = paeth(_mm_unpacklo_epi8(a8, zero), _mm_unpacklo_epi8(b8, zero), _mm_unpacklo_epi8(c8, zero));
        const __m128i high = paeth(_mm_unpackhi_epi8(a8, zero), _mm_unpackhi_epi8(b8, zero), _mm_unpackhi_epi8(c8, zero));
        return _mm_sub_epi8(x, _mm_packus_epi16(low, high));
    }
}
#endif

// Filters the row with filter Type into out (type byte first); returns the sum of the filtered
// bytes as signed values, stopping early once it reaches limit, since that row loses anyway.
template <int Type>
std::uint64_t filterRow(const std::uint8_t *row, const std::uint8_t *prior, std::size_t size, std::size_t bpp,
                        std::uint8_t *out, std::uint64_t limit) {
    out[0] = Type;
    ++out;
    std::uint64_t sum = 0;
    const auto put = [&](std::size_t i, int predicted) {
        const auto v = static_cast<std::int8_t>(static_cast<std::uint8_t>(row[i] - predicted));
        out[i] = static_cast<std::uint8_t>(v);
        sum += static_cast<std::uint64_t>(v < 0 ? -v : v);
    };
    const std::size_t head = std::min(bpp, size);
    for (std::size_t i = 0; i < head; ++i)
        put(i, Type == 2 || Type == 4 ? prior[i] : Type == 3 ? prior[i] >> 1 : 0);
    std::size_t i = head;
#if defined(__SSE2__) && defined(__x86_64__)
    // Sixteen bytes at a time, their absolute values summed as unsigned bytes (the least of v and
    // -v is |v| for a signed byte, -128 too); the limit checked every 256 bytes.
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= size) {
        __m128i sums = zero;
        for (const std::size_t end = std::min(size - 15, i + 256); i < end; i += 16) {
            const __m128i v = filterSixteen<Type>(row, prior, i, bpp);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
        }
        sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        if (sum >= limit)
            return sum;
    }
#endif
    // Whole rows of pixels between the checks against limit keep the inner loop tight.
    while (i < size) {
        const std::size_t end = std::min(size, i + 64 * bpp);
        for (; i < end; ++i) {
            if constexpr (Type == 0)
                put(i, 0);
            else if constexpr (Type == 1)
                put(i, row[i - bpp]);
            else if constexpr (Type == 2)
                put(i, prior[i]);
            else if constexpr (Type == 3)
                put(i, (row[i - bpp] + prior[i]) >> 1);
            else
                put(i, PaethSelect(row[i - bpp], prior[i], prior[i - bpp]));
        }
        if (sum >= limit)
            return sum;
    }
    return sum;
}

}  // namespace

TPNGRowFilter::TPNGRowFilter(std::size_t size, std::uint64_t noneGain)
    : size_(size), noneGain_(std::max<std::uint64_t>(noneGain, 1)) {
    for (auto &c : candidates_)
        c.resize(size + 1);
}

const std::uint8_t *TPNGRowFilter::Best(const std::uint8_t *row, const std::uint8_t *prior, std::size_t bpp) {
    using Filter = std::uint64_t (*)(const std::uint8_t *, const std::uint8_t *, std::size_t, std::size_t,
                                     std::uint8_t *, std::uint64_t);
    static constexpr std::array<Filter, 5> kFilters = {filterRow<0>, filterRow<1>, filterRow<2>, filterRow<3>,
                                                       filterRow<4>};
    const std::uint8_t *best = nullptr;
    std::uint64_t bestSum = ~std::uint64_t{0};
    for (std::size_t type = 0; type < kFilters.size(); ++type) {
        const std::uint64_t sum = kFilters[type](row, prior, size_, bpp, candidates_[type].data(), bestSum);
        const std::uint64_t weighed = type == 0 ? sum / noneGain_ : sum;
        if (weighed < bestSum) {
            bestSum = weighed;
            best = candidates_[type].data();
        }
    }
    return best;
}

}  // namespace pdf
