#include "ocr/page_forms.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <allheaders.h>

#include "ocr/pix_image.h"
#include "platform/exceptions.h"

namespace ocr {

namespace {

// A one-bit page from a one-bit Leptonica image (1 is ink): palette index 0 black, 1 white.
platform::Dib DibOfBinary(Pix *binary, int xDpi, int yDpi)
{
    const int w = pixGetWidth(binary), h = pixGetHeight(binary);
    platform::Dib dib;
    dib.NewImage(w, h, platform::dfBlackWhite, nullptr, xDpi, yDpi);
    const l_int32 wpl = pixGetWpl(binary);
    const l_uint32 *data = pixGetData(binary);
    for (int y = 0; y < h; ++y) {
        const l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        std::uint8_t *out = dib.ScanLine(y);
        for (int x = 0; x < w; x += 8) {
            std::uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (x + bit >= w || GET_DATA_BIT(line, x + bit) == 0) byte |= static_cast<std::uint8_t>(0x80 >> bit);
            out[x / 8] = byte;
        }
    }
    return dib;
}

}  // namespace

bool IsBilevel(const platform::Dib &page)
{
    if (page.Empty()) return false;
    if (page.BitCount() == 1) return true;
    if (page.Format() != platform::dfGray8) return false;
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t *row = page.ScanLine(y);
        if (!std::all_of(row, row + page.Width(), [](std::uint8_t v) { return v == 0 || v == 255; })) return false;
    }
    return true;
}

platform::Dib BilevelOf(const platform::Dib &page)
{
    PixPtr grey = GreyPix(page);
    PixPtr binary(pixThresholdToBinary(grey.get(), 128));
    if (!binary) throw platform::Exception("Seitenbild kann nicht umgewandelt werden");
    return DibOfBinary(binary.get(), page.XDpi(), page.YDpi());
}

std::string JpegOf(const platform::Dib &page, int quality, bool *grey)
{
    PixPtr pix = ToPix(page);
    *grey = pixGetDepth(pix.get()) == 8;
    l_uint8 *data = nullptr;
    std::size_t size = 0;
    // Progressive: its Huffman tables are made for the page, a sixth smaller at the same pixels.
    if (pixWriteMemJpeg(&data, &size, pix.get(), quality, 1) != 0 || data == nullptr)
        throw platform::Exception("Seitenbild kann nicht als JPEG geschrieben werden");
    std::string bytes(reinterpret_cast<const char *>(data), size);
    lept_free(data);
    return bytes;
}

TSmallerPicture SmallerPicture(const platform::Dib &page, int jpegQuality)
{
    TSmallerPicture picture;
    picture.Jpeg = JpegOf(page, jpegQuality, &picture.Grey);
    picture.Flate = pdfwriter::FlateEncodeImage(page);
    picture.Whole = picture.Flate.Data.size() <= picture.Jpeg.size();
    if (picture.Whole)
        picture.Jpeg.clear();
    else
        picture.Flate = {};
    return picture;
}

TMixedRaster MixedRasterOf(const platform::Dib &page)
{
    PixPtr grey = GreyPix(page);
    // Ink against the page's own background, which may darken towards an edge or under a stamp.
    Pix *found = pixOtsuThreshOnBackgroundNorm(grey.get(), nullptr, 10, 15, 100, 50, 255, 2, 2, 0.1f, nullptr);
    PixPtr binary(found);
    if (!binary) throw platform::Exception("Seitenbild kann nicht umgewandelt werden");
    // Single specks of noise are no ink; they would cost the mask more than they show.
    PixPtr ink(pixSelectBySize(binary.get(), 2, 2, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr));
    if (!ink) ink = std::move(binary);
    TMixedRaster result;
    result.Mask = DibOfBinary(ink.get(), page.XDpi(), page.YDpi());

    // Under the mask the background shows only the paper: letters left in it would cost bytes and
    // blur the mask's edges from below.
    PixPtr background = ToPix(page);
    PixPtr halo(pixDilateBrick(nullptr, ink.get(), 3, 3));
    const l_uint32 paper = static_cast<l_uint32>(PaperLevel(grey.get()));
    const l_uint32 fill = pixGetDepth(background.get()) == 8 ? paper : (paper << 24 | paper << 16 | paper << 8);
    if (halo) pixPaintThroughMask(background.get(), halo.get(), 0, 0, fill);
    const float scale = 1.0f / kBackgroundShrink;
    PixPtr small(pixScaleAreaMap(background.get(), scale, scale));
    if (!small) throw platform::Exception("Seitenbild kann nicht verkleinert werden");
    result.Background = FromPix(small.get());
    result.Background.SetXDpi(std::max(1, page.XDpi() / kBackgroundShrink));
    result.Background.SetYDpi(std::max(1, page.YDpi() / kBackgroundShrink));
    return result;
}

}  // namespace ocr
