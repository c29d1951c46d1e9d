// The picture records of the metafile player: bit blits and stretched device-independent
// bitmaps, their raster operations, masks and alpha blends placed as page images.
#include "pdf/writer/emw_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/exceptions.h"
#include "platform/metafile/blit.h"
#include "platform/stream.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"

namespace pdfwriter {

using namespace platform::metafile;

namespace {

// A part of the bitmap: the rectangle clipped to the bitmap, true colour.
// Record fields are any 32-bit values: the sums are taken in 64 bits.
platform::Dib Crop(const platform::Dib &src, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    const auto clampTo = [](std::int64_t v, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, hi)); };
    const int x0 = clampTo(x, src.Width()), y0 = clampTo(y, src.Height());
    const int x1 = clampTo(x + std::max<std::int64_t>(w, 0), src.Width());
    const int y1 = clampTo(y + std::max<std::int64_t>(h, 0), src.Height());
    if (x0 == 0 && y0 == 0 && x1 == src.Width() && y1 == src.Height()) return src;
    platform::Dib out;
    if (x1 <= x0 || y1 <= y0) return out;
    // A one-bit part stays one-bit, so that it is written as the fax image it is.
    if (src.BitCount() == 1) {
        out.NewImage(x1 - x0, y1 - y0, platform::dfBlackWhite, &src.Palette());
        for (int r = y0; r < y1; ++r)
            for (int c = x0; c < x1; ++c) out.SetPixelIndex(c - x0, r - y0, src.GetPixelIndex(c, r));
        return out;
    }
    out.NewImage(x1 - x0, y1 - y0, platform::dfTrueColor);
    for (int r = y0; r < y1; ++r)
        for (int c = x0; c < x1; ++c) out.SetPixel(c - x0, r - y0, src.GetPixel(c, r));
    return out;
}

// A one-bit picture of black and white only: its colours survive a fax encoding.
bool BlackAndWhite(const platform::Dib &dib) {
    if (dib.BitCount() != 1) return false;
    for (std::uint32_t c : dib.Palette())
        if (c != 0 && c != 0xFFFFFF) return false;
    return true;
}

// The bit blits' raster operations that are played; any other makes the record draw nothing.
constexpr std::uint32_t kBitBltOps[] = {BLACKNESS, NOTSRCERASE, NOTSRCCOPY, SRCERASE, DSTINVERT, PATINVERT, SRCINVERT,
                                        SRCAND, MERGEPAINT, MERGECOPY, SRCCOPY, SRCPAINT, PATCOPY, PATPAINT, WHITENESS};

// A raster operation's truth table, its third byte: bit 4p + 2s + d is the result for pattern p,
// source s and destination d.
constexpr std::uint32_t Table(std::uint32_t rop) { return (rop >> 16) & 0xFF; }

// The inputs of a raster operation, by the bit each sets in the table's index.
enum RopInput { kDestination = 1, kSource = 2, kPattern = 4 };

// Whether the operation's result depends on the input: the table differs between the entries
// where it is 0 and those where it is 1.
bool Uses(std::uint32_t rop, RopInput input) {
    constexpr std::uint32_t kWhereZero[] = {0, 0x55, 0x33, 0, 0x0F};
    return ((Table(rop) >> input) ^ Table(rop)) & kWhereZero[input];
}

// The raster operation of a record that carries one (a device-independent stretch has its own
// code for the plain copy); none for the others.
std::optional<std::uint32_t> RecordRop(const TEmfRecord &r) {
    if (r.type == EMR_STRETCHDIBITS) return r.U32(68) == 0x00B8074A ? SRCCOPY : r.U32(68);
    if (r.type == EMR_BITBLT || r.type == EMR_STRETCHBLT || r.type == EMR_MASKBLT) return r.U32(40);
    return std::nullopt;
}

}  // namespace

void TEMWParser::Image(const platform::Dib &dib, const std::vector<std::uint8_t> &alpha, double x, double y,
                       double w, double h, int transparent) {
    if (dib.Empty() || w == 0 || h == 0) return;
    TPDFPageDocument &doc = page_.Document();
    const TPDFImageCompression compression = BlackAndWhite(dib) ? icFaxGroup4 : doc.EMFImageAsJpeg ? icDCT : icFlate;
    int mask = -1;
    if (transparent >= 0) mask = doc.AddImage(dib, compression, transparent, true, -1);
    const int index = doc.AddImage(dib, compression, -1, false, mask);
    // Partial alpha stays partial: the image gets a soft mask (none when every pixel is opaque).
    if (std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 255; }))
        doc.Images().GetImage(index).SetSoftMask(alpha);
    // The image's unit square goes to the transformed destination: rotation and shear included.
    const PointD tl = Map({x, y}), tr = Map({x + w, y}), bl = Map({x, y + h});
    auto pdf = [&](PointD p) { return PointD{page_.DevToPdfX(p.x), page_.DevToPdfY(p.y)}; };
    const PointD ptl = pdf(tl), ptr = pdf(tr), pbl = pdf(bl);
    page_.GStateSave();
    page_.ConcatMatrix(ptr.x - ptl.x, ptr.y - ptl.y, ptl.x - pbl.x, ptl.y - pbl.y, pbl.x, pbl.y);
    page_.ShowImage(index, 0, 0, 1, 1, 0);
    page_.GStateRestore();
}

void TEMWParser::BlendAlpha(std::uint32_t blend, const platform::Dib &dib, std::int64_t xs, std::int64_t ys,
                            std::int64_t cxs, std::int64_t cys, platform::Dib &part, std::vector<std::uint8_t> &alpha) {
    // The blend function: the constant alpha in its third byte, "the source has alpha" in its fourth.
    const int constant = static_cast<int>((blend >> 16) & 0xFF);
    const bool perPixel = (blend >> 24) & 1;
    std::vector<std::uint8_t> cut;
    if (perPixel && !alpha.empty()) {
        const std::int64_t x0 = std::max<std::int64_t>(0, xs), x1 = std::min<std::int64_t>(dib.Width(), xs + cxs);
        for (std::int64_t row = std::max<std::int64_t>(0, ys); row < std::min<std::int64_t>(dib.Height(), ys + cys); ++row)
            for (std::int64_t col = x0; col < x1; ++col)
                cut.push_back(alpha[static_cast<std::size_t>(row) * dib.Width() + col]);
    }
    const std::size_t pixels = static_cast<std::size_t>(part.Width()) * part.Height();
    if (cut.size() == pixels) {
        // The source's colours are premultiplied by its alpha: the image takes them undivided.
        for (int row = 0; row < part.Height(); ++row)
            for (int col = 0; col < part.Width(); ++col) {
                const int a = cut[static_cast<std::size_t>(row) * part.Width() + col];
                if (a == 0 || a == 255) continue;
                const std::uint32_t c = part.GetPixel(col, row);
                const auto undo = [a](std::uint32_t v) { return std::min<std::uint32_t>(255, (v & 0xFF) * 255 / a); };
                part.SetPixel(col, row, undo(c >> 16) << 16 | undo(c >> 8) << 8 | undo(c));
            }
    } else {
        cut.assign(pixels, 255);
    }
    for (std::uint8_t &a : cut) a = static_cast<std::uint8_t>(a * constant / 255);
    alpha = std::move(cut);
}

void TEMWParser::Paint(platform::Dib &part, std::uint32_t rop) const {
    // The page cannot be read back: a bitmap mixed with it is drawn as the plain copy.
    if (Table(rop) == Table(SRCCOPY) || Uses(rop, kDestination)) return;
    if (Uses(rop, kPattern) && dc_.Brush().null) return part.FreeImage();
    const auto paint = [&](std::uint32_t s) { return Rop3(rop, dc_.Brush().color, s, 0); };
    platform::Dib out;
    if (part.BitCount() == 1) {
        // A one-bit part keeps its pixels and gets its two colours computed: black and white
        // stays a fax image.
        std::vector<std::uint32_t> palette;
        for (std::uint32_t c : part.Palette()) palette.push_back(paint(c));
        out.NewImage(part.Width(), part.Height(), platform::dfBlackWhite, &palette);
        for (int row = 0; row < part.Height(); ++row)
            std::copy_n(part.ScanLine(row), part.ScanLineSize(), out.ScanLine(row));
    } else {
        out.NewImage(part.Width(), part.Height(), platform::dfTrueColor);
        for (int row = 0; row < part.Height(); ++row)
            for (int col = 0; col < part.Width(); ++col) out.SetPixel(col, row, paint(part.GetPixel(col, row)));
    }
    part = std::move(out);
}

void TEMWParser::Blit(const Record &r, std::uint32_t type) {
    // A bit blit plays only the listed operations; one that takes no source is played without
    // the bitmap the record may carry.
    const std::optional<std::uint32_t> rop = RecordRop(r);
    if (type == EMR_BITBLT && std::find(std::begin(kBitBltOps), std::end(kBitBltOps), *rop) == std::end(kBitBltOps))
        return;
    std::vector<std::uint8_t> alpha;
    if (type == EMR_STRETCHDIBITS || type == EMR_SETDIBITSTODEVICE) {
        const std::int64_t xs = r.I32(32), ys = r.I32(36), cxs = r.I32(40), cys = r.I32(44);
        const double w = type == EMR_STRETCHDIBITS ? r.I32(72) : static_cast<double>(cxs);
        const double h = type == EMR_STRETCHDIBITS ? r.I32(76) : static_cast<double>(cys);
        if (rop && !Uses(*rop, kSource)) return BlitWithoutSource(r.I32(24), r.I32(28), w, h, *rop);
        const std::size_t fixed = type == EMR_STRETCHDIBITS ? 80 : 76;
        // A copy onto the page: the fourth byte of 32-bit pixels is no alpha here (many writers
        // leave it 0), so the picture is opaque.
        const platform::Dib dib = ReadRecordDib(r, fixed, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
        // Source rows count from the bottom of the bitmap in these records.
        platform::Dib part = Crop(dib, xs, dib.Height() - ys - cys, cxs, cys);
        if (rop) Paint(part, *rop);
        Image(part, alpha, r.I32(24), r.I32(28), w, h, -1);
        return;
    }
    const double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
    const std::uint32_t cbBmi = r.U32(88);
    if (rop) {
        if (cbBmi == 0 || !Uses(*rop, kSource)) return BlitWithoutSource(x, y, w, h, *rop);
    } else if (cbBmi == 0) {
        // Transparent and alpha blits without a bitmap fill their rectangle with the brush.
        const PointD corners[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        page_.NewPath();
        Figure(corners, false);
        page_.ClosePath();
        WriteFill(dc_.Brush().color);
        page_.Fill();
        return;
    }
    const std::size_t fixed = type == EMR_BITBLT ? 100 : type == EMR_MASKBLT ? 128 : 108;
    const platform::Dib dib = ReadRecordDib(r, fixed, r.U32(84), cbBmi, r.U32(92), r.U32(96),
                                            type == EMR_ALPHABLEND ? &alpha : nullptr);
    const std::int64_t xs = r.I32(44), ys = r.I32(48);
    const bool stretch = type == EMR_STRETCHBLT || type == EMR_ALPHABLEND || type == EMR_TRANSPARENTBLT;
    const std::int64_t cxs = stretch ? r.I32(100) : static_cast<std::int64_t>(w);
    const std::int64_t cys = stretch ? r.I32(104) : static_cast<std::int64_t>(h);
    platform::Dib part = Crop(dib, xs, ys, cxs, cys);
    if (type == EMR_ALPHABLEND) BlendAlpha(r.U32(40), dib, xs, ys, cxs, cys, part, alpha);
    int transparent = -1;
    if (type == EMR_TRANSPARENTBLT) transparent = static_cast<int>(ColorRefToRgb(r.U32(40)));
    if (type == EMR_MASKBLT && r.U32(116) != 0) {
        // Mask pixels of 0 keep the destination: they become the transparent part.
        const platform::Dib mask = ReadRecordDib(r, fixed, r.U32(112), r.U32(116), r.U32(120), r.U32(124));
        alpha.assign(static_cast<std::size_t>(part.Width()) * part.Height(), 255);
        const std::int64_t xm = r.I32(100), ym = r.I32(104);
        for (int row = 0; row < part.Height(); ++row)
            for (int col = 0; col < part.Width(); ++col) {
                const std::int64_t mx = xm + col, my = ym + row;
                if (mx >= 0 && my >= 0 && mx < mask.Width() && my < mask.Height() &&
                    mask.GetPixel(static_cast<int>(mx), static_cast<int>(my)) == 0)
                    alpha[static_cast<std::size_t>(row) * part.Width() + col] = 0;
            }
    }
    if (rop) Paint(part, *rop);
    Image(part, alpha, x, y, w, h, transparent);
}

void TEMWParser::BlitWithoutSource(double x, double y, double w, double h, std::uint32_t rop) {
    // The operations that read the destination (inverting or keeping it) or a source that is not
    // there leave the page as it is, and so does a null brush; the others paint one colour.
    if (Uses(rop, kDestination) || Uses(rop, kSource) || (Uses(rop, kPattern) && dc_.Brush().null)) return;
    if (w == 0 || h == 0) return;
    const PointD corners[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    page_.NewPath();
    Figure(corners, false);
    page_.ClosePath();
    WriteFill(Rop3(rop, dc_.Brush().color, 0, 0));
    page_.Fill();
}

}  // namespace pdfwriter
