#include "ocr/pix_image.h"

#include <allheaders.h>

namespace ocr {

void PixDeleter::operator()(Pix *pix) const { pixDestroy(&pix); }

namespace {

bool IsGrey(const platform::Dib &dib)
{
    return dib.Format() == platform::dfGray8 || dib.Format() == platform::dfGray4 ||
           (dib.Format() != platform::dfTrueColor && platform::IsGrayPalette(dib.Palette()));
}

}  // namespace

PixPtr ToPix(const platform::Dib &dib)
{
    const bool grey = IsGrey(dib);
    PixPtr pix(pixCreate(dib.Width(), dib.Height(), grey ? 8 : 32));
    if (!pix) throw platform::Exception("Kein Speicher für das Seitenbild");
    const l_int32 wpl = pixGetWpl(pix.get());
    l_uint32 *data = pixGetData(pix.get());
    for (int y = 0; y < dib.Height(); ++y) {
        l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        if (dib.Format() == platform::dfTrueColor) {
            const std::uint8_t *row = dib.ScanLine(y);
            for (int x = 0; x < dib.Width(); ++x, row += 3)
                composeRGBPixel(row[2], row[1], row[0], line + x);
        } else {
            for (int x = 0; x < dib.Width(); ++x) {
                const std::uint32_t rgb = dib.GetPixel(x, y);
                const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                if (grey)
                    SET_DATA_BYTE(line, x, r);
                else
                    composeRGBPixel(r, g, b, line + x);
            }
        }
    }
    pixSetResolution(pix.get(), dib.XDpi(), dib.YDpi());
    return pix;
}

platform::Dib FromPix(Pix *source)
{
    PixPtr converted;
    Pix *pix = source;
    if (pixGetColormap(pix) != nullptr) {
        converted.reset(pixRemoveColormap(pix, REMOVE_CMAP_BASED_ON_SRC));
        pix = converted.get();
    }
    if (pix != nullptr && pixGetDepth(pix) != 8 && pixGetDepth(pix) != 32) {
        converted.reset(pixGetDepth(pix) == 24 ? pixConvertTo32(pix) : pixConvertTo8(pix, 0));
        pix = converted.get();
    }
    if (pix == nullptr) throw platform::Exception("Seitenbild kann nicht umgewandelt werden");
    const bool grey = pixGetDepth(pix) == 8;
    platform::Dib dib;
    dib.NewImage(pixGetWidth(pix), pixGetHeight(pix), grey ? platform::dfGray8 : platform::dfTrueColor);
    l_int32 xres = 0, yres = 0;
    pixGetResolution(source, &xres, &yres);
    dib.SetXDpi(xres);
    dib.SetYDpi(yres);
    const l_int32 wpl = pixGetWpl(pix);
    const l_uint32 *data = pixGetData(pix);
    for (int y = 0; y < dib.Height(); ++y) {
        const l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        std::uint8_t *row = dib.ScanLine(y);
        for (int x = 0; x < dib.Width(); ++x) {
            if (grey) {
                row[x] = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
            } else {
                l_int32 r, g, b;
                extractRGBValues(line[x], &r, &g, &b);
                row[3 * x] = static_cast<std::uint8_t>(b);
                row[3 * x + 1] = static_cast<std::uint8_t>(g);
                row[3 * x + 2] = static_cast<std::uint8_t>(r);
            }
        }
    }
    return dib;
}

}  // namespace ocr
