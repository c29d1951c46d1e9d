#include "pdf/images/jbig2_generic.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pdf/images/ccitt_decoder.h"

namespace pdf {

namespace {

// Nine pixels of one row around the current column (x - 4 .. x + 4), slid one column at a time:
// a template's pixels are read from windows instead of from the bitmap one by one.
class Window {
public:
    Window(const TJBIG2Bitmap &b, int y, int shift) : shift_(shift) {
        if (y >= 0 && y < b.Height()) {
            row_ = b.Row(y);
            width_ = b.Width();
        }
    }
    // Positions the window at column x.
    void Start(int x) {
        bits_ = 0;
        for (int d = -4; d <= 4; ++d)
            bits_ = bits_ << 1 | pixel(x + d);
        x_ = x;
    }
    void Next() {
        ++x_;
        bits_ = ((bits_ << 1) | pixel(x_ + 4)) & 0x1ff;
    }
    // The pixel d columns from the current one, -4 <= d <= 4.
    unsigned At(int d) const { return (bits_ >> (4 - d)) & 1u; }
    unsigned Bits() const { return bits_; }

private:
    unsigned pixel(int x) const {
        const std::int64_t at = std::int64_t{x} - shift_;
        return row_ && at >= 0 && at < width_ ? (row_[at >> 3] >> (7 - (at & 7))) & 1u : 0u;
    }
    const std::uint8_t *row_ = nullptr;
    int width_ = 0, shift_, x_ = 0;
    unsigned bits_ = 0;
};

// Where an adaptive pixel is read: from a window (rows above and the current row's decoded
// pixels), or, when it lies farther out, from the bitmap itself.
struct AdaptivePixel {
    int dx, dy;
    int window;  // index into the windows, or -1
    unsigned Read(const Window *const *windows, unsigned current, const TJBIG2Bitmap &b, int x, int y) const {
        if (window >= 0)
            return windows[window]->At(dx);
        if (window == -2)
            return (current >> (-dx - 1)) & 1u;
        return b.Get(x + dx, y + dy);
    }
};

// windows[0] the row two above, windows[1] the row above; current holds the row's decoded pixels
// x - 1 (bit 0) to x - 4.
AdaptivePixel placeAdaptive(int dx, int dy) {
    if (dx >= -4 && dx <= 4 && (dy == -2 || dy == -1))
        return {dx, dy, dy + 2};
    if (dy == 0 && dx >= -4 && dx <= -1)
        return {dx, dy, -2};
    return {dx, dy, -1};
}

// The context that codes whether a row repeats the one above, per template, in the standard's
// order of the context bits, which genericContext follows.
constexpr unsigned kTypicalGeneric[4] = {0x9b25, 0x0795, 0x00e5, 0x0195};

}  // namespace

TJBIG2Bitmap DecodeJBIG2Generic(TJBIG2Resources &resources, int width, int height, const TJBIG2GenericParams &params,
                                TJBIG2ArithDecoder &decoder, TJBIG2Contexts &contexts) {
    resources.SpendRows(width, height);
    TJBIG2Bitmap b(resources, width, height);
    const int templ = params.templ & 3;
    AdaptivePixel at[4];
    for (int i = 0; i < (templ == 0 ? 4 : 1); ++i)
        at[i] = placeAdaptive(params.at[2 * i], params.at[2 * i + 1]);
    bool typical = false;
    for (int y = 0; y < height; ++y) {
        if (params.tpgdon) {
            typical ^= decoder.Decode(contexts, kTypicalGeneric[templ]) != 0;
            if (typical) {
                if (y > 0 && b.Stride() > 0)  // a region of no width has no rows to copy
                    std::memcpy(b.Row(y), b.Row(y - 1), b.Stride());
                continue;
            }
        }
        Window above2(b, y - 2, 0), above(b, y - 1, 0);
        const Window *windows[2] = {&above2, &above};
        above2.Start(0);
        above.Start(0);
        unsigned current = 0;
        for (int x = 0; x < width; ++x, above2.Next(), above.Next()) {
            if (params.skip && params.skip->Get(x, y)) {
                current = (current << 1) & 0xf;
                continue;
            }
            const auto a = [&](int i) { return at[i].Read(windows, current, b, x, y); };
            const Window &u = above, &v = above2;
            unsigned context;
            switch (templ) {
            case 0:
                context = current | a(0) << 4 | u.At(2) << 5 | u.At(1) << 6 | u.At(0) << 7 | u.At(-1) << 8 | u.At(-2) << 9 |
                          a(1) << 10 | a(2) << 11 | v.At(1) << 12 | v.At(0) << 13 | v.At(-1) << 14 | a(3) << 15;
                break;
            case 1:
                context = (current & 7) | a(0) << 3 | u.At(2) << 4 | u.At(1) << 5 | u.At(0) << 6 | u.At(-1) << 7 |
                          u.At(-2) << 8 | v.At(2) << 9 | v.At(1) << 10 | v.At(0) << 11 | v.At(-1) << 12;
                break;
            case 2:
                context = (current & 3) | a(0) << 2 | u.At(1) << 3 | u.At(0) << 4 | u.At(-1) << 5 | u.At(-2) << 6 |
                          v.At(1) << 7 | v.At(0) << 8 | v.At(-1) << 9;
                break;
            default:
                context = current | a(0) << 4 | u.At(1) << 5 | u.At(0) << 6 | u.At(-1) << 7 | u.At(-2) << 8 | u.At(-3) << 9;
                break;
            }
            const int d = decoder.Decode(contexts, context);
            if (d)
                b.Set(x, y, 1);
            current = ((current << 1) | static_cast<unsigned>(d)) & 0xf;
        }
    }
    return b;
}

TJBIG2Bitmap DecodeJBIG2GenericMMR(TJBIG2Resources &resources, int width, int height, const std::uint8_t *data,
                                   std::size_t size) {
    resources.SpendRows(width, height);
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
    resources.SpendRows(width, height);
    TJBIG2Bitmap b(resources, width, height);
    const TJBIG2Bitmap &reference = *params.reference;
    // An offset farther than any bitmap reaches reads blank all the same; clamped, the sums of rows
    // and columns with it stay within int.
    constexpr int kFar = 1 << 29;
    const int dx = std::clamp(params.dx, -kFar, kFar), dy = std::clamp(params.dy, -kFar, kFar);
    const int templ = params.templ & 1;
    // The typical-prediction bit shares the context of a neighbourhood where only the reference
    // pixel under the current one is black; the other context bits are in this decoder's own order.
    const unsigned typicalContext = templ == 0 ? 1u << 8 : 1u << 7;
    const AdaptivePixel own = placeAdaptive(params.at[0], params.at[1]);
    // The reference's adaptive pixel, relative to the reference pixel under the current one.
    const int rdx = params.at[2], rdy = params.at[3];
    const bool referenceAtNear = rdx >= -4 && rdx <= 4 && rdy >= -1 && rdy <= 1;
    bool typical = false;
    for (int y = 0; y < height; ++y) {
        if (params.tpgron)
            typical ^= decoder.Decode(contexts, typicalContext) != 0;
        // The reference's rows around the pixel under the current one, shifted by the offset.
        const int ry = y - dy;
        Window above2(b, y - 2, 0), above(b, y - 1, 0);
        Window r0(reference, ry - 1, dx), r1(reference, ry, dx), r2(reference, ry + 1, dx);
        const Window *windows[2] = {&above2, &above};
        Window *all[5] = {&above2, &above, &r0, &r1, &r2};
        for (Window *w : all)
            w->Start(0);
        unsigned current = 0;
        for (int x = 0; x < width; ++x) {
            int d = -1;
            if (typical) {
                // Where the reference around the pixel is of one colour, the pixel is that colour.
                const unsigned n = (r0.Bits() >> 3) & 7, m = (r1.Bits() >> 3) & 7, s = (r2.Bits() >> 3) & 7;
                if ((n & m & s) == 7)
                    d = 1;
                else if ((n | m | s) == 0)
                    d = 0;
            }
            if (d < 0) {
                const unsigned a = own.Read(windows, current, b, x, y);
                const unsigned ra = referenceAtNear ? (rdy < 0 ? r0 : rdy == 0 ? r1 : r2).At(rdx)
                                                    : reference.Get(x - dx + rdx, ry + rdy);
                const unsigned context =
                    templ == 0 ? (current & 1) | above.At(1) << 1 | above.At(0) << 2 | a << 3 | r2.At(1) << 4 | r2.At(0) << 5 |
                                     r2.At(-1) << 6 | r1.At(1) << 7 | r1.At(0) << 8 | r1.At(-1) << 9 | r0.At(1) << 10 |
                                     r0.At(0) << 11 | ra << 12
                               : (current & 1) | above.At(1) << 1 | above.At(0) << 2 | above.At(-1) << 3 | r2.At(1) << 4 |
                                     r2.At(0) << 5 | r1.At(1) << 6 | r1.At(0) << 7 | r1.At(-1) << 8 | r0.At(0) << 9;
                d = decoder.Decode(contexts, context);
            }
            if (d)
                b.Set(x, y, 1);
            current = ((current << 1) | static_cast<unsigned>(d)) & 0xf;
            for (Window *w : all)
                w->Next();
        }
    }
    return b;
}

}  // namespace pdf
