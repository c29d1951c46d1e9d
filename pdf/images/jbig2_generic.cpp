#include "pdf/images/jbig2_generic.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/images/ccitt_decoder.h"

namespace pdf {

namespace {

// The context of the pixel at (x, y) under each generic template, bits in the standard's order:
// the typical-prediction contexts below are written in it.
unsigned genericContext(const TJBIG2Bitmap &b, int x, int y, int templ, const int *at) {
    const auto p = [&](int dx, int dy) { return b.Get(x + dx, y + dy); };
    switch (templ) {
    case 0:
        return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 | p(2, -1) << 5 |
               p(1, -1) << 6 | p(0, -1) << 7 | p(-1, -1) << 8 | p(-2, -1) << 9 | p(at[2], at[3]) << 10 |
               p(at[4], at[5]) << 11 | p(1, -2) << 12 | p(0, -2) << 13 | p(-1, -2) << 14 | p(at[6], at[7]) << 15;
    case 1:
        return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(at[0], at[1]) << 3 | p(2, -1) << 4 | p(1, -1) << 5 |
               p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(2, -2) << 9 | p(1, -2) << 10 | p(0, -2) << 11 |
               p(-1, -2) << 12;
    case 2:
        return p(-1, 0) | p(-2, 0) << 1 | p(at[0], at[1]) << 2 | p(1, -1) << 3 | p(0, -1) << 4 | p(-1, -1) << 5 |
               p(-2, -1) << 6 | p(1, -2) << 7 | p(0, -2) << 8 | p(-1, -2) << 9;
    default:
        return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 | p(1, -1) << 5 |
               p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(-3, -1) << 9;
    }
}

// The context that codes whether a row repeats the one above, per template.
constexpr unsigned kTypicalGeneric[4] = {0x9b25, 0x0795, 0x00e5, 0x0195};

// The refinement contexts: pixels of the bitmap being decoded, then of the reference around the
// pixel under (x, y). Their order is the decoder's own, except for the one context the typical
// prediction bit shares: a neighbourhood where only the reference pixel under the current one is
// black.
unsigned refinementContext(const TJBIG2Bitmap &b, const TJBIG2RefinementParams &p, int x, int y) {
    const auto c = [&](int dx, int dy) { return b.Get(x + dx, y + dy); };
    const auto r = [&](int dx, int dy) { return p.reference->Get(x - p.dx + dx, y - p.dy + dy); };
    if (p.templ == 0)
        return c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(p.at[0], p.at[1]) << 3 | r(1, 1) << 4 | r(0, 1) << 5 |
               r(-1, 1) << 6 | r(1, 0) << 7 | r(0, 0) << 8 | r(-1, 0) << 9 | r(1, -1) << 10 | r(0, -1) << 11 |
               r(p.at[2], p.at[3]) << 12;
    return c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(-1, -1) << 3 | r(1, 1) << 4 | r(0, 1) << 5 | r(1, 0) << 6 |
           r(0, 0) << 7 | r(-1, 0) << 8 | r(0, -1) << 9;
}
constexpr unsigned kTypicalRefinement[2] = {1u << 8, 1u << 7};

}  // namespace

TJBIG2Bitmap DecodeJBIG2Generic(TJBIG2Resources &resources, int width, int height, const TJBIG2GenericParams &params,
                                TJBIG2ArithDecoder &decoder, TJBIG2Contexts &contexts) {
    resources.Spend(std::int64_t{width} * height);
    TJBIG2Bitmap b(resources, width, height);
    const int templ = params.templ & 3;
    bool typical = false;
    for (int y = 0; y < height; ++y) {
        if (params.tpgdon) {
            typical ^= decoder.Decode(contexts, kTypicalGeneric[templ]) != 0;
            if (typical) {
                if (y > 0)
                    std::memcpy(b.Row(y), b.Row(y - 1), b.Stride());
                continue;
            }
        }
        for (int x = 0; x < width; ++x) {
            if (params.skip && params.skip->Get(x, y))
                continue;
            if (decoder.Decode(contexts, genericContext(b, x, y, templ, params.at)))
                b.Set(x, y, 1);
        }
    }
    return b;
}

TJBIG2Bitmap DecodeJBIG2GenericMMR(TJBIG2Resources &resources, int width, int height, const std::uint8_t *data,
                                   std::size_t size) {
    resources.Spend(std::int64_t{width} * height);
    TJBIG2Bitmap b(resources, width, height);
    TCCITTParams fax;
    fax.K = -1;
    fax.Columns = width;
    fax.Rows = height;
    fax.BlackIs1 = true;
    int y = 0;
    DecodeCCITTFaxRows(std::string(reinterpret_cast<const char *>(data), size), fax, [&](const std::uint8_t *row) {
        if (y < height)
            std::memcpy(b.Row(y++), row, b.Stride());
    });
    return b;
}

TJBIG2Bitmap DecodeJBIG2Refinement(TJBIG2Resources &resources, int width, int height, const TJBIG2RefinementParams &params,
                                   TJBIG2ArithDecoder &decoder, TJBIG2Contexts &contexts) {
    resources.Spend(std::int64_t{width} * height);
    TJBIG2Bitmap b(resources, width, height);
    const int templ = params.templ & 1;
    bool typical = false;
    for (int y = 0; y < height; ++y) {
        if (params.tpgron)
            typical ^= decoder.Decode(contexts, kTypicalRefinement[templ]) != 0;
        for (int x = 0; x < width; ++x) {
            if (typical) {
                // Where the reference around the pixel is of one colour, the pixel is that colour.
                const int rx = x - params.dx, ry = y - params.dy;
                const unsigned v = params.reference->Get(rx, ry);
                bool uniform = true;
                for (int j = -1; j <= 1 && uniform; ++j)
                    for (int i = -1; i <= 1 && uniform; ++i)
                        uniform = params.reference->Get(rx + i, ry + j) == v;
                if (uniform) {
                    if (v)
                        b.Set(x, y, 1);
                    continue;
                }
            }
            if (decoder.Decode(contexts, refinementContext(b, params, x, y)))
                b.Set(x, y, 1);
        }
    }
    return b;
}

}  // namespace pdf
