#include "pdf/render/outputs/eps_export.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/predictor.h"
#include "pdf/images/dither.h"
#include "pdf/render/outputs/eps_numbers.h"

// The pictures of an EPS page: their rows (RGB samples, a dithered alpha mask) through a PNG
// predictor, Flate and ASCII85, written once per name as reusable streams.
namespace pdf {

namespace {

// The 1-bit rows of a mask from the picture's alpha (white where it is opaque), dithered at the
// size given; rows of whole bytes, the first pixel in the high bit.
std::string maskRows(const TPDFBitmap &picture, int width, int height) {
    TPDFBitmap alpha(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *from = picture.Row(y);
        std::uint8_t *to = alpha.Row(y);
        for (int x = 0; x < picture.Width(); ++x, from += 4, to += 4)
            to[0] = to[1] = to[2] = from[3];
    }
    const std::vector<std::uint8_t> bits = DitherToMonochrome(alpha.Scaled(width, height));
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::string rows(rowBytes * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[static_cast<std::size_t>(y) * width + x])
                rows[y * rowBytes + x / 8] = static_cast<char>(rows[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
    return rows;
}

// The rows behind PNG filter bytes, each row's filter (None, Sub, Up, Average, Paeth) the one whose
// bytes, taken as signed, sum smallest: Flate packs the differences of a smooth picture far
// tighter than its samples. bpp: bytes per pixel, at least 1.
std::string pngPredictedRows(std::string_view rows, std::size_t rowBytes, std::size_t bpp) {
    if (rowBytes == 0)
        return {};
    const std::size_t count = rows.size() / rowBytes;
    std::string out;
    out.reserve(count * (rowBytes + 1));
    const std::string zeros(rowBytes, '\0');
    std::array<std::string, 5> filtered;
    for (std::string &f : filtered)
        f.resize(rowBytes);
    for (std::size_t y = 0; y < count; ++y) {
        const auto *row = reinterpret_cast<const std::uint8_t *>(rows.data() + y * rowBytes);
        const auto *up = reinterpret_cast<const std::uint8_t *>(y ? rows.data() + (y - 1) * rowBytes : zeros.data());
        std::array<std::uint64_t, 5> cost{};
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const std::uint8_t left = i >= bpp ? row[i - bpp] : 0, upperLeft = i >= bpp ? up[i - bpp] : 0;
            const std::array<std::uint8_t, 5> value = {
                row[i], static_cast<std::uint8_t>(row[i] - left), static_cast<std::uint8_t>(row[i] - up[i]),
                static_cast<std::uint8_t>(row[i] - ((left + up[i]) >> 1)),
                static_cast<std::uint8_t>(row[i] - PaethSelect(left, up[i], upperLeft))};
            for (std::size_t f = 0; f < 5; ++f) {
                filtered[f][i] = static_cast<char>(value[f]);
                cost[f] += value[f] < 128 ? value[f] : 256 - value[f];
            }
        }
        const std::size_t best = static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        out += static_cast<char>(best);
        out += filtered[best];
    }
    return out;
}

std::string rgbRows(const TPDFBitmap &picture) {
    std::string rows;
    rows.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *p = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x, p += 4)
            rows += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    }
    return rows;
}

}  // namespace

void TPDFEPSExport::WriteImageData(const std::string &rows, std::string_view streamName, int columns, int colors,
                                   int bits) {
    const std::size_t rowBytes = (static_cast<std::size_t>(columns) * colors * bits + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(colors) * bits / 8);
    Emit("currentfile /ASCII85Decode filter << /Predictor 15 /Colors " + EPSInteger(colors) + "/BitsPerComponent " +
         EPSInteger(bits) + "/Columns " + EPSInteger(columns) + ">> /FlateDecode filter");
    Emit("/ReusableStreamDecode filter");
    Emit(ASCII85EncodeText(FlateEncode(pngPredictedRows(rows, rowBytes, bpp))));
    Emit("/" + std::string(streamName) + " exch def");
}

void TPDFEPSExport::WriteImageDictionary(std::string_view dictionary, int width, int height, int bits,
                                         std::string_view source, std::string_view decode) {
    const std::string dict(dictionary);
    Emit("/" + dict + " 8 dict def");
    Emit(dict + " begin");
    Emit("/ImageType 1 def");
    Emit("/Width " + EPSInteger(width) + "def");
    Emit("/Height " + EPSInteger(height) + "def");
    Emit("/BitsPerComponent " + EPSInteger(bits) + "def");
    Emit("/DataSource " + std::string(source) + " def");
    Emit("/MultipleDataSources false def");
    Emit("/ImageMatrix [ " + EPSInteger(width) + "0 0 " + EPSInteger(-height) + "0 " + EPSInteger(height) + "] def");
    Emit("/Decode [ " + std::string(decode) + " ] def");
    Emit("end");
}

void TPDFEPSExport::EmitImage(const TPDFBitmap &picture, const std::string &name) {
    const bool masked = picture.HasAlpha();
    // The picture's colour space is set in a state of its own, which ends with it: an inline image
    // must not leave the colour of the next fill behind, and a later use after a grestore must
    // find DeviceRGB again.
    Emit("q");
    const bool first = std::find(imageNames_.begin(), imageNames_.end(), name) == imageNames_.end();
    if (!first)
        Emit("/DeviceRGB setcolorspace");
    if (first) {
        imageNames_.push_back(name);
        // The mask at twice the size keeps the edges of dithered soft masks finer than the image;
        // a mask that large would be too big is dithered at the image's own size.
        const int scale = TPDFBitmap::SizeAllowed(std::int64_t{2} * picture.Width(), std::int64_t{2} * picture.Height()) ? 2 : 1;
        const int maskWidth = picture.Width() * scale, maskHeight = picture.Height() * scale;
        if (masked)
            WriteImageData(maskRows(picture, maskWidth, maskHeight), "maskstreamfor" + name, maskWidth, 1, 1);
        WriteImageData(rgbRows(picture), "datastreamfor" + name, picture.Width(), 3, 8);
        Emit("/DeviceRGB setcolorspace");
        WriteImageDictionary("ImageDataDictionaryfor" + name, picture.Width(), picture.Height(), 8,
                             "datastreamfor" + name, "0 1 0 1 0 1");
        if (masked) {
            WriteImageDictionary("ImageMaskDictionaryfor" + name, maskWidth, maskHeight, 1, "maskstreamfor" + name,
                                 "1 0");
            Emit("/MaskedImageDictionaryfor" + name + " 7 dict def");
            Emit("MaskedImageDictionaryfor" + name + " begin");
            Emit("/ImageType 3 def");
            Emit("/InterleaveType 3 def");
            Emit("/MaskDict ImageMaskDictionaryfor" + name + " def");
            Emit("/DataDict ImageDataDictionaryfor" + name + " def");
            Emit("end");
        }
    }
    if (masked) {
        Emit("maskstreamfor" + name + " resetfile");
        Emit("datastreamfor" + name + " resetfile");
        Emit("MaskedImageDictionaryfor" + name + " image");
    } else {
        Emit("datastreamfor" + name + " resetfile");
        Emit("ImageDataDictionaryfor" + name + " image");
    }
    Emit("Q");
}

}  // namespace pdf
