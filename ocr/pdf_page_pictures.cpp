/*
 * Rewrites a PDF's image stream in a smaller form, through an incremental update. StoreSmaller
 * fetches the object and reads only its dictionary first: a picture is refused when it has a key
 * outside kKnownKeys, a colour space other than DeviceGray or DeviceRGB, the wrong bit depth, or a
 * filter already in kCompactFilters. It then decodes the samples into a page with PageOfSamples.
 * NewForm encodes that page as CCITT Group 4, Flate or JPEG. The stream is replaced only when the
 * new data is smaller than the stored bytes, and the false return means the picture is left as it
 * was.
 */
#include "ocr/pdf_page_pictures.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ocr/page_forms.h"
#include "ocr/picture_pages.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/images/image_samples.h"
#include "pdf/objects/objects.h"
#include "pdf/writer/ccitt_encoder.h"
#include "pdf/writer/incremental_update.h"

namespace ocr {

namespace {

using pdf::pdf_cast;

// The keys a picture may have and still be stored anew: what it is, its size and samples, and how
// it is shown. Any other (a mask, a decode array, alternates) leaves it as it is.
constexpr std::array<std::string_view, 13> kKnownKeys = {
    "Type",   "Subtype", "Width", "Height",      "ColorSpace", "BitsPerComponent", "Filter",
    "Length", "Intent",  "Name",  "Interpolate", "Metadata",   "DecodeParms"};
// ... of which these are copied; the rest are written for the new form.
constexpr std::array<std::string_view, 4> kCopiedKeys = {"Intent", "Name", "Interpolate", "Metadata"};
// Filters whose pictures are compact already (or lossy, whose loss is taken once).
constexpr std::array<std::string_view, 6> kCompactFilters = {"DCTDecode",   "DCT", "JPXDecode",
                                                              "JBIG2Decode", "CCITTFaxDecode", "CCF"};

// A linear search by exact name, case included: "dct" is not "DCT".
template <std::size_t N>
bool OneOf(const std::array<std::string_view, N> &list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// True when the picture's filters (none, a name or an array of names) hold none of the compact ones.
bool PackedPlainly(pdf::TPDFObject *filter)
{
    // No Filter means raw samples, which always count as plainly packed.
    if (filter == nullptr) return true;
    if (const auto *name = pdf_cast<pdf::TPDFName>(filter)) return !OneOf(kCompactFilters, name->GetValue());
    const auto *array = pdf_cast<pdf::TPDFArray>(filter);
    // A Filter that is neither a name nor an array is not understood, so the picture is refused
    // rather than treated as plain.
    if (array == nullptr) return false;
    for (int i = 0; i < array->GetCount(); ++i) {
        const auto *name = pdf_cast<pdf::TPDFName>(array->GetItem(i));
        // One compact filter anywhere in a chain, or an entry that is not a name, refuses the
        // whole picture.
        if (name == nullptr || OneOf(kCompactFilters, name->GetValue())) return false;
    }
    return true;
}

// The samples as a page: 8-bit grey (1-bit grey as 0 and 255) or colour.
platform::Dib PageOfSamples(const std::string &samples, int width, int height, int components, int bits,
                            std::size_t rowBytes)
{
    platform::Dib page;
    page.NewImage(width, height, components == 1 ? platform::dfGray8 : platform::dfTrueColor);
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const std::uint8_t *>(samples.data()) + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t *out = page.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // One-bit rows are read from the most significant bit first. A set bit becomes 255:
            // the byte 0xA0 gives 255, 0, 255, 0, 0, 0, 0, 0 for its eight pixels.
            if (bits == 1) {
                out[x] = (in[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
            } else if (components == 1) {
                out[x] = in[x];
            } else {
                // The three samples of each pixel are written in reverse order into the page's
                // three bytes.
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        }
    }
    return page;
}

struct TNewForm {
    std::string Entries;  // ColorSpace, BitsPerComponent, Filter and DecodeParms lines
    std::string Data;
};

TNewForm NewForm(const platform::Dib &page)
{
    TNewForm form;
    const std::string w = std::to_string(page.Width()), h = std::to_string(page.Height());
    // A picture that holds only 0 and 255, such as any 1-bit source, goes to CCITT. The others go
    // to the smaller of Flate and JPEG.
    if (IsBilevel(page)) {
        pdfwriter::CCITTCompressBitmap(BilevelOf(page), form.Data, 2);
        // K -1 in DecodeParms selects pure two-dimensional Group 4 coding. Columns and Rows carry
        // the page's size.
        form.Entries = "/ColorSpace /DeviceGray\r\n/BitsPerComponent 1\r\n/Filter /CCITTFaxDecode\r\n"
                       "/DecodeParms <</K -1 /Columns " + w + " /Rows " + h + ">>\r\n";
        return form;
    }
    TSmallerPicture picture = SmallerPicture(page, kPictureJpegQuality);
    if (picture.Whole) {
        const std::string parms = picture.Flate.DecodeParms(page.Width());
        form.Entries = "/ColorSpace " + picture.Flate.ColorSpace() + "\r\n/BitsPerComponent " +
                       std::to_string(picture.Flate.Bits) + "\r\n/Filter /FlateDecode\r\n" +
                       (parms.empty() ? std::string() : parms + "\r\n");
        form.Data = std::move(picture.Flate.Data);
    } else {
        form.Entries = std::string("/ColorSpace ") + (picture.Grey ? "/DeviceGray" : "/DeviceRGB") +
                       "\r\n/BitsPerComponent 8\r\n/Filter /DCTDecode\r\n";
        form.Data = std::move(picture.Jpeg);
    }
    return form;
}

}  // namespace

bool StoreSmaller(pdfwriter::TPDFIncrementalUpdate &update, pdf::TSmartPDFDocument &document, int number,
                  int generation)
{
    const pdf::TPDFObjectHold held = document.Fetch(number, generation);
    const auto *stream = pdf_cast<pdf::TPDFStream>(held.get());
    // Only streams can be pictures, so a name, a number or a missing object returns false.
    if (stream == nullptr) return false;
    const pdf::TPDFDictionary &dict = stream->Dictionary();
    const auto *subtype = pdf_cast<pdf::TPDFName>(dict.GetValue("Subtype"));
    const auto *space = pdf_cast<pdf::TPDFName>(dict.GetValue("ColorSpace"));
    if (subtype == nullptr || subtype->GetValue() != "Image" || space == nullptr) return false;
    std::string copied;
    for (int i = 0; i < dict.GetCount(); ++i) {
        const pdf::TPDFDictionary::Entry entry = dict.GetEntry(i);
        // Any key beyond the known ones, such as Decode or SMask, leaves the picture untouched. So
        // does an entry without a key or a value.
        if (entry.key == nullptr || entry.value == nullptr || !OneOf(kKnownKeys, entry.key->GetValue())) return false;
        if (OneOf(kCopiedKeys, entry.key->GetValue()))
            copied += entry.key->GetAsText() + " " + entry.value->GetAsText() + "\r\n";
    }
    const std::int64_t width = dict.GetInteger("Width", 0), height = dict.GetInteger("Height", 0);
    const std::int64_t bits = dict.GetInteger("BitsPerComponent", 0);
    const int components = space->GetValue() == "DeviceGray" ? 1 : space->GetValue() == "DeviceRGB" ? 3 : 0;
    // Only 8-bit grey or RGB, or 1-bit grey, is accepted. The page must have a positive size
    // within kMaxPagePixels and samples that the raw data can plausibly hold.
    if (components == 0 || !(bits == 8 || (bits == 1 && components == 1)) || width <= 0 || height <= 0 ||
        width * height > kMaxPagePixels || !PackedPlainly(dict.GetValue("Filter")) ||
        !pdf::ImageSizeAllowed(width, height, stream->GetRawData().size()))
        return false;
    // Rows are padded to whole bytes. At a width of 100, 1-bit grey takes (100 + 7) / 8 = 13 bytes
    // per row, and 8-bit RGB takes 300.
    const std::size_t rowBytes = static_cast<std::size_t>((width * components * bits + 7) / 8);
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    // The decoded samples live only in the block below. They are gone before NewForm makes its
    // encodings beside the page.
    platform::Dib page;
    {
        bool passed = false;
        // Room for a predictor's byte before each row and a row beyond the samples (some writers
        // end the data with a few bytes more).
        const std::size_t budget = (rowBytes + 1) * (static_cast<std::size_t>(height) + 1);
        const std::string samples = stream->GetDecodedData(pdf::TPDFStream::Truncated::Empty, budget, passed);
        // When the decoder reports passing the budget, or gives fewer bytes than the rows need,
        // the picture stays as stored.
        if (passed || samples.size() < bytes) return false;
        page = PageOfSamples(samples, static_cast<int>(width), static_cast<int>(height), components,
                             static_cast<int>(bits), rowBytes);
    }
    TNewForm form = NewForm(page);
    // The replacement is taken only when it is strictly smaller than the stored bytes. Equal sizes
    // keep the original.
    if (form.Data.size() >= stream->GetRawData().size()) return false;
    // The dictionary is written anew: type, size and the new form's entries, then the copied keys
    // as the source had them.
    update.ReplaceStream(number, generation,
                         "/Type /XObject\r\n/Subtype /Image\r\n/Width " + std::to_string(width) + "\r\n/Height " +
                             std::to_string(height) + "\r\n" + form.Entries + copied,
                         std::move(form.Data));
    return true;
}

}  // namespace ocr
