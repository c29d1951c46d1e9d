#include "ocr/picture_pages.h"

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <allheaders.h>
#include <tiffio.h>

#include "ocr/pix_image.h"
#include "pdf/images/jpeg_codec.h"
#include "platform/exceptions.h"

namespace ocr {

namespace {

struct TiffCloser {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
struct TiffOptionsDeleter {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};

// libtiff's notes on odd tags would land on our standard error; our message says what counts.
int quiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

bool isTiff(l_int32 format) { return format == IFF_TIFF || (format >= IFF_TIFF_PACKBITS && format <= IFF_TIFF_JPEG); }

std::string pageName(int index, int count)
{
    return count > 1 ? "Seite " + std::to_string(index + 1) + " ist " : "das Bild ist ";
}

}  // namespace

TPicturePages::TPicturePages(std::string path, int maxPages) : path_(std::move(path))
{
    l_int32 format = IFF_UNKNOWN;
    if (findFileFormat(path_.c_str(), &format) != 0) format = IFF_UNKNOWN;
    tiff_ = isTiff(format);
    if (tiff_) {
        std::unique_ptr<TIFFOpenOptions, TiffOptionsDeleter> options(TIFFOpenOptionsAlloc());
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
        std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpenExt(path_.c_str(), "r", options.get()));
        if (!tiff) throw platform::Exception(path_ + ": TIFF-Datei kann nicht gelesen werden");
        do {
            std::uint32_t width = 0, height = 0;
            TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
            pages_.push_back({TIFFCurrentDirOffset(tiff.get()), static_cast<int>(std::min<std::uint32_t>(width, 1u << 30)),
                              static_cast<int>(std::min<std::uint32_t>(height, 1u << 30))});
        } while (static_cast<std::int64_t>(pages_.size()) <= maxPages && TIFFReadDirectory(tiff.get()) != 0);
    } else if (format == IFF_PNG || format == IFF_JFIF_JPEG) {
        jpeg_ = format == IFF_JFIF_JPEG;
        l_int32 width = 0, height = 0;
        if (pixReadHeader(path_.c_str(), nullptr, &width, &height, nullptr, nullptr, nullptr) != 0)
            throw platform::Exception(path_ + ": Bild kann nicht gelesen werden");
        pages_.push_back({0, width, height});
    } else {
        throw platform::Exception(path_ + ": kein PNG-, JPEG- oder TIFF-Bild");
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const Page &page = pages_[i];
        if (page.width <= 0 || page.height <= 0)
            throw platform::Exception(path_ + ": " + pageName(static_cast<int>(i), Count()) + "leer oder beschädigt");
        if (std::int64_t{page.width} * page.height > kMaxPagePixels)
            throw platform::Exception(path_ + ": " + pageName(static_cast<int>(i), Count()) + std::to_string(page.width) +
                                      " × " + std::to_string(page.height) +
                                      " Pixel groß; mehr als ein A3-Blatt mit 600 dpi (7016 × 9922) wird nicht gelesen");
    }
}

platform::Dib TPicturePages::Load(int index) const
{
    const Page &page = pages_.at(static_cast<std::size_t>(index));
    PixPtr pix;
    if (tiff_) {
        std::size_t directory = page.directory;
        pix.reset(pixReadFromMultipageTiff(path_.c_str(), &directory));
    } else {
        pix.reset(pixRead(path_.c_str()));
    }
    // A page that decodes to another size than its header said is not what was measured.
    if (!pix || pixGetWidth(pix.get()) != page.width || pixGetHeight(pix.get()) != page.height)
        throw platform::Exception(path_ + ": " + pageName(index, Count()) + "nicht lesbar");
    platform::Dib dib = FromPix(pix.get());
    if (dib.XDpi() <= 0 || dib.YDpi() <= 0) {
        dib.SetXDpi(kUnknownDpi);
        dib.SetYDpi(kUnknownDpi);
    }
    return dib;
}

TPictureSource TPicturePages::Source(int index, bool unchanged) const
{
    TPictureSource source;
    if (!jpeg_) return source;
    const Page &page = pages_.at(static_cast<std::size_t>(index));
    // A JPEG file of the page's pixels takes a few bytes a pixel at most; a larger one holds more
    // than its picture.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    if (error || size > 4 * static_cast<std::uintmax_t>(page.width) * static_cast<std::uintmax_t>(page.height) + (1u << 20))
        return source;
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pdf::jpegcodec::TJPEGHeader header;
    if (bytes.size() != size || !pdf::jpegcodec::ReadHeader(bytes, header) || header.width != page.width ||
        header.height != page.height)
        return source;
    if (unchanged)
        source.Jpeg = std::move(bytes);
    else
        source.JpegQuality = header.quality;
    return source;
}

}  // namespace ocr
