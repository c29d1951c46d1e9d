#include "ocr/pix_image.h"

#include <array>
#include <cstdint>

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
    // Grey bytes that are their own levels are copied as they are.
    const bool plainGrey =
        dib.Format() == platform::dfGray8 && dib.Palette() == platform::DefaultDibPalette(platform::dfGray8);
    for (int y = 0; y < dib.Height(); ++y) {
        l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        if (dib.Format() == platform::dfTrueColor) {
            const std::uint8_t *row = dib.ScanLine(y);
            for (int x = 0; x < dib.Width(); ++x, row += 3)
                composeRGBPixel(row[2], row[1], row[0], line + x);
        } else if (plainGrey) {
            const std::uint8_t *row = dib.ScanLine(y);
            for (int x = 0; x < dib.Width(); ++x) SET_DATA_BYTE(line, x, row[x]);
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

PixPtr GreyPix(const platform::Dib &page)
{
    if (page.Format() != platform::dfTrueColor) {
        PixPtr pix = ToPix(page);
        if (pixGetDepth(pix.get()) == 8) return pix;
        return PixPtr(pixConvertRGBToLuminance(pix.get()));
    }
    // Colour straight to grey by Leptonica's luminance (its weights, its float sums and rounding:
    // the bytes pixConvertRGBToLuminance makes), without a 32-bit copy of the page between.
    PixPtr grey(pixCreate(page.Width(), page.Height(), 8));
    if (!grey) throw platform::Exception("Kein Speicher für das Seitenbild");
    const l_float32 red = L_RED_WEIGHT, green = L_GREEN_WEIGHT, blue = L_BLUE_WEIGHT;
    const l_int32 wpl = pixGetWpl(grey.get());
    l_uint32 *data = pixGetData(grey.get());
    for (int y = 0; y < page.Height(); ++y) {
        l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        const std::uint8_t *row = page.ScanLine(y);
        for (int x = 0; x < page.Width(); ++x, row += 3) {
            const l_int32 r = row[2], g = row[1], b = row[0];
            SET_DATA_BYTE(line, x, static_cast<l_int32>(red * r + green * g + blue * b + 0.5));
        }
    }
    pixSetResolution(grey.get(), page.XDpi(), page.YDpi());
    return grey;
}

int PaperLevel(Pix *grey)
{
    std::array<std::uint64_t, 256> histogram{};
    const int w = pixGetWidth(grey), h = pixGetHeight(grey);
    const l_int32 wpl = pixGetWpl(grey);
    const l_uint32 *data = pixGetData(grey);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ++histogram[GET_DATA_BYTE(data + static_cast<std::ptrdiff_t>(y) * wpl, x)];
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * h;
    std::uint64_t below = 0;
    for (int level = 0; level < 256; ++level) {
        below += histogram[static_cast<std::size_t>(level)];
        if (below * 10 >= pixels * 9) return level;
    }
    return 255;
}

}  // namespace ocr
