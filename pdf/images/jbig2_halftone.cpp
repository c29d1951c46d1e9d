/*
 * Decodes the two halftone segments. A pattern dictionary is coded as one wide bitmap of all its
 * patterns side by side and then cut apart. A halftone region decodes a grid of gray values as bit
 * planes through the generic procedure, then stamps the pattern each value selects at that cell's
 * position on the region. Rows, work and memory are charged to the resources as they are used.
 */
#include "pdf/images/jbig2_halftone.h"

#include <limits>
#include <string>

#include "pdf/images/jbig2_generic.h"

namespace pdf {

TJBIG2Patterns DecodeJBIG2PatternDictionary(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size) {
    TJBIG2FieldReader r(data, size);
    const unsigned flags = r.U8();
    TJBIG2Patterns out;
    out.width = r.U8();
    out.height = r.U8();
    // The field holds the count less one, so 0 means one pattern; it is widened to 64 bits so the
    // largest field cannot wrap. With width 8 and a field of 99 there are 100 patterns, and the
    // collective bitmap is 800 pixels wide.
    const std::uint64_t count = std::uint64_t{r.U32()} + 1;
    const std::uint64_t total = count * static_cast<std::uint64_t>(out.width);
    if (out.width == 0 || total > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        JBIG2Damaged("JBIG2 pattern dictionary of " + std::to_string(count) + " patterns");
    // All patterns side by side in one bitmap, each pixel predicted from the same pixel of the
    // pattern before it.
    TJBIG2Bitmap collective;
    if (flags & 1) {
        collective = DecodeJBIG2GenericMMR(resources, static_cast<int>(total), out.height, r.Here(), r.Left());
    } else {
        TJBIG2GenericParams p;
        p.templ = static_cast<int>((flags >> 1) & 3);
        // The first adaptive pixel sits one pattern to the left on the same row. With width 8 it
        // lies at dx -8, beyond the windows, so placeAdaptive reads it from the bitmap; with width
        // 3 it comes from the row's decoded pixels.
        p.at[0] = -out.width;
        p.at[1] = 0;
        TJBIG2ArithDecoder decoder(r.Here(), r.Left());
        TJBIG2Contexts contexts(kJBIG2GenericContexts);
        collective = DecodeJBIG2Generic(resources, static_cast<int>(total), out.height, p, decoder, contexts);
    }
    resources.Spend(static_cast<std::int64_t>(count) * kJBIG2InstanceWork);
    resources.Take(static_cast<std::size_t>(count) * sizeof(TJBIG2Bitmap));
    out.patterns.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        out.patterns.push_back(collective.Crop(static_cast<int>(i) * out.width, 0, out.width, out.height));
    return out;
}

TJBIG2Bitmap DecodeJBIG2HalftoneRegion(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size,
                                       const TJBIG2Patterns &patterns, TJBIG2RegionInfo &info) {
    TJBIG2FieldReader r(data, size);
    info = ReadJBIG2RegionInfo(r);
    const unsigned flags = r.U8();
    // An MMR grid is thrown as Unsupported, which the page walk records so the stream is handed
    // on.
    if (flags & 1)
        throw TJBIG2Error(TJBIG2Error::Kind::Unsupported, "JBIG2 halftone region coded with MMR");
    const std::uint32_t gridWidth = r.U32(), gridHeight = r.U32();
    const std::int64_t gridX = r.S32(), gridY = r.S32();
    // Grid origin and steps carry 8 fractional bits, as cell's shift right by 8 shows; they are
    // kept in 64 bits so the sums cannot overflow.
    const std::int64_t stepX = r.U16(), stepY = r.U16();
    if (gridWidth > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        gridHeight > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        JBIG2Damaged("JBIG2 halftone grid of " + std::to_string(gridWidth) + " x " + std::to_string(gridHeight));
    const int gw = static_cast<int>(gridWidth), gh = static_cast<int>(gridHeight);
    // Cell m is the grid row and n the column: with origin 0, stepX 1024 and stepY 0, cell (0, 3)
    // lies at x = 3072 >> 8 = 12, y = 0.
    const auto cell = [&](int m, int n, std::int64_t &x, std::int64_t &y) {
        x = (gridX + m * stepY + n * stepX) >> 8;
        y = (gridY + m * stepX - n * stepY) >> 8;
    };

    // The region's rows are made, and the grid walked row by row, whatever the cells hold: a grid
    // of no columns can claim a billion rows on a few bytes.
    resources.SpendRows(info.width, info.height);
    resources.SpendRows(gw, gh);
    TJBIG2Bitmap region(resources, info.width, info.height, flags & 0x80);
    if (patterns.patterns.empty())
        return region;
    // Cells whose pattern would fall wholly outside the region are not coded.
    TJBIG2Bitmap skip;
    TJBIG2GenericParams p;
    p.templ = static_cast<int>((flags >> 1) & 3);
    p.at[0] = p.templ <= 1 ? 3 : 2;
    p.at[1] = -1;
    if (flags & 8) {
        resources.SpendRows(gw, gh);
        skip = TJBIG2Bitmap(resources, gw, gh);
        for (int m = 0; m < gh; ++m)
            for (int n = 0; n < gw; ++n) {
                std::int64_t x, y;
                cell(m, n, x, y);
                // The negation of the drawing test below, so only cells that would never be drawn
                // are skipped; with patterns 4 wide, a cell at x = -4 is skipped.
                if (x + patterns.width <= 0 || x >= info.width || y + patterns.height <= 0 || y >= info.height)
                    skip.Set(n, m, 1);
            }
        p.skip = &skip;
    }
    // The gray values come as bit planes, most significant first, each Gray-coded against the
    // one above it.
    int planes = 0;
    // Enough planes to number every pattern: 5 patterns need 3, and one pattern needs none,
    // leaving every gray value 0.
    while ((std::size_t{1} << planes) < patterns.patterns.size())
        ++planes;
    TJBIG2ArithDecoder decoder(r.Here(), r.Left());
    TJBIG2Contexts contexts(kJBIG2GenericContexts);
    const std::size_t cells = static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh);
    resources.Take(cells * sizeof(std::uint32_t));
    std::vector<std::uint32_t> gray(cells, 0);
    TJBIG2Bitmap above;
    for (int j = planes - 1; j >= 0; --j) {
        TJBIG2Bitmap plane = DecodeJBIG2Generic(resources, gw, gh, p, decoder, contexts);
        for (int m = 0; m < gh; ++m)
            for (int n = 0; n < gw; ++n) {
                // Undoes the Gray code: each coded bit is XORed with the binary bit of the plane
                // above, and the plane is overwritten with that binary bit for the next plane.
                // Coded planes 1 then 1 give binary 1 then 0, a gray value of 2.
                const unsigned bit = plane.Get(n, m) ^ above.Get(n, m);
                plane.Set(n, m, bit);
                gray[static_cast<std::size_t>(m) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(n)] |= bit << j;
            }
        above = std::move(plane);
    }
    const auto op = static_cast<TJBIG2Op>(std::min((flags >> 4) & 7, 4u));
    for (int m = 0; m < gh; ++m)
        for (int n = 0; n < gw; ++n) {
            resources.Spend(kJBIG2InstanceWork);
            std::int64_t x, y;
            cell(m, n, x, y);
            // Gray values past the dictionary select its last pattern: with 5 patterns, a value of
            // 7 from 3 planes draws pattern 4.
            const std::size_t g = std::min<std::size_t>(gray[static_cast<std::size_t>(m) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(n)],
                                                        patterns.patterns.size() - 1);
            if (x > -patterns.width && x < info.width && y > -patterns.height && y < info.height) {
                // A pattern costs its rows (up to 255 of up to 255 pixels), as a symbol does.
                resources.SpendRows(std::min(patterns.width, info.width) / 8, std::min(patterns.height, info.height));
                region.Combine(patterns.patterns[g], static_cast<int>(x), static_cast<int>(y), op);
            }
        }
    resources.Give(gray.size() * sizeof(std::uint32_t));
    return region;
}

}  // namespace pdf
