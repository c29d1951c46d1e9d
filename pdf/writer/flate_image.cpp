#include "pdf/writer/flate_image.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <zlib.h>

#include "pdf/filters/flate.h"
#include "pdf/filters/flate_stream.h"
#include "pdf/filters/predictor.h"
#include "pdf/writer/whole_deflate.h"
#include "platform/large_block.h"

namespace pdfwriter {

namespace {

// Below this many bytes of RGB rows a picture keeps plain RGB rows: the predictors' type bytes,
// a palette or a survey of its colours buy nothing worth having.
constexpr std::size_t kRelaidMinBytes = 64 * 1024;

std::uint32_t bgrAt(const std::uint8_t *p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16; }

// The bitmap's row y as RGB bytes (palette formats through their palette).
void rgbRow(const platform::Dib &picture, int y, std::uint8_t *out)
{
    const int w = picture.Width();
    if (picture.Format() == platform::dfTrueColor) {
        const std::uint8_t *row = picture.ScanLine(y);
        for (int x = 0; x < w; ++x, out += 3, row += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
        return;
    }
    for (int x = 0; x < w; ++x, out += 3) {
        const std::uint32_t c = picture.GetPixel(x, y);
        out[0] = static_cast<std::uint8_t>(c >> 16);
        out[1] = static_cast<std::uint8_t>(c >> 8);
        out[2] = static_cast<std::uint8_t>(c);
    }
}

std::size_t packedBytes(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 7) / 8; }

// Up to 256 colours (0xRRGGBB) and their palette indices, by open addressing.
class TColourTable {
public:
    TColourTable() { keys_.fill(kEmpty); }
    int Find(std::uint32_t colour) const
    {
        for (std::size_t slot = Slot(colour);; slot = (slot + 1) % kSlots) {
            if (keys_[slot] == colour) return index_[slot];
            if (keys_[slot] == kEmpty) return -1;
        }
    }
    // False when the table already holds 256 colours.
    bool Add(std::uint32_t colour)
    {
        if (palette_.size() == 256) return false;
        std::size_t slot = Slot(colour);
        while (keys_[slot] != kEmpty) slot = (slot + 1) % kSlots;
        keys_[slot] = colour;
        index_[slot] = static_cast<std::uint8_t>(palette_.size());
        palette_.push_back(colour);
        return true;
    }
    const std::vector<std::uint32_t> &Palette() const { return palette_; }

private:
    static constexpr std::size_t kSlots = 1024;  // at most a quarter full
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    static std::size_t Slot(std::uint32_t colour) { return (colour * 0x9E3779B1u) >> 22; }
    std::array<std::uint32_t, kSlots> keys_;
    std::array<std::uint8_t, kSlots> index_{};
    std::vector<std::uint32_t> palette_;
};

// What a true-colour picture holds: whether every pixel is grey, and its colours while they are
// at most 256. Runs of one colour are looked at once; the survey stops when neither can hold.
struct TSurvey {
    bool grey = true, few = true;
    TColourTable colours;
};

TSurvey survey(const platform::Dib &picture)
{
    TSurvey s;
    const int w = picture.Width();
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *p = picture.ScanLine(y);
        std::uint32_t last = 0xFFFFFFFF;
        for (int x = 0; x < w; ++x, p += 3) {
            const std::uint32_t c = bgrAt(p);
            if (c == last) continue;
            last = c;
            s.grey = s.grey && p[0] == p[1] && p[1] == p[2];
            if (s.few && s.colours.Find(c) < 0) s.few = s.colours.Add(c);
            if (!s.grey && !s.few) return s;
        }
    }
    return s;
}

// Whether rows are grainy: most samples differ from the row above (a scan or a photograph).
// Every eighth row is looked at. Written as RGB rows (rgbOut), grey pixels repeat as whole
// triples, which deflate's matches find on plain rows and the predictors' runs miss.
bool grainyRows(const platform::Dib &picture, bool rgbOut)
{
    const bool rgb = picture.Format() == platform::dfTrueColor;
    const std::size_t rowBytes = packedBytes(picture.Width(), rgb ? 24 : picture.BitCount());
    std::size_t changed = 0, seen = 0, grey = 0;
    for (int y = 1; y < picture.Height(); y += 8) {
        const std::uint8_t *row = picture.ScanLine(y), *above = picture.ScanLine(y - 1);
        for (std::size_t i = 0; i < rowBytes; ++i) changed += row[i] != above[i];
        if (rgb && rgbOut)
            for (std::size_t i = 0; i < rowBytes; i += 3) grey += row[i] == row[i + 1] && row[i + 1] == row[i + 2];
        seen += rowBytes;
    }
    return changed * 2 > seen && grey * 3 * 2 < seen;
}

// How rows go into deflate. Drawn pictures: plain rows, the default match search. Grain leaves
// that search nothing to find and only costs time; such rows are coded, whichever is smallest on a
// sample of the rows, with the PNG predictor chosen per row and run-length deflate (smooth
// pictures: photographs), or as they are with run-length deflate or with Huffman codes alone
// (paper grain around a few levels, where a predictor's residues spread wider than the samples).
enum TRowCoding { rcPlain, rcPredictedRuns, rcRuns, rcHuffman };
struct TCodingSettings {
    bool predicted;
    int strategy;
};
constexpr std::array<TCodingSettings, 4> kCodings = {
    {{false, Z_DEFAULT_STRATEGY}, {true, Z_RLE}, {false, Z_RLE}, {false, Z_HUFFMAN_ONLY}}};

// The sample the grain codings are weighed on: 16 rows of every 256.
constexpr int kSampleEvery = 256, kSampleRows = 16;

template <class MakeRow>
std::string deflateRows(int height, std::size_t rowBytes, std::size_t bpp, TRowCoding coding, MakeRow makeRow,
                        bool sample = false)
{
    const TCodingSettings settings = kCodings[coding];
    std::vector<std::uint8_t> row(rowBytes), prior(rowBytes, 0);
    if (coding == rcPlain && !sample) {
        // Plain rows are gathered and deflated whole, faster than row by row through zlib and
        // smaller; in huge pages, so that gathering them faults in a few pages, not thousands.
        std::vector<std::uint8_t, platform::TLargeBlockAllocator<std::uint8_t>> rows(static_cast<std::size_t>(height) * rowBytes);
        for (int y = 0; y < height; ++y) {
            std::uint8_t *at = rows.data() + static_cast<std::size_t>(y) * rowBytes;
            const std::uint8_t *samples = makeRow(y, at);
            if (samples != at) std::copy(samples, samples + rowBytes, at);
        }
        return DeflateWhole(rows.data(), rows.size());
    }
    // Grain keeps more than half its bytes; drawn pictures far fewer.
    const int rows = sample ? std::min(height, (height + kSampleEvery - 1) / kSampleEvery * kSampleRows) : height;
    pdf::TFlateStreamEncoder encoder(Z_DEFAULT_COMPRESSION, settings.strategy,
                                     coding == rcPlain ? 0 : static_cast<std::size_t>(rows) * rowBytes * 3 / 4);
    pdf::TPNGRowFilter filter(settings.predicted ? rowBytes : 0);
    for (int y = 0; y < height; ++y) {
        if (sample && y % kSampleEvery >= kSampleRows) continue;
        if (sample && y % kSampleEvery == 0) std::fill(prior.begin(), prior.end(), 0);
        const std::uint8_t *samples = makeRow(y, row.data());
        if (settings.predicted) {
            if (samples != row.data()) std::copy(samples, samples + rowBytes, row.data());
            encoder.Write(filter.Best(row.data(), prior.data(), bpp), rowBytes + 1);
            row.swap(prior);
        } else {
            encoder.Write(samples, rowBytes);
        }
    }
    return encoder.Finish();
}

// The coding of rows: plain unless grainy, else the grain coding smallest on the sample.
template <class MakeRow>
TRowCoding chooseCoding(bool grainy, int height, std::size_t rowBytes, std::size_t bpp, MakeRow makeRow)
{
    if (!grainy) return rcPlain;
    TRowCoding best = rcPredictedRuns;
    std::size_t smallest = SIZE_MAX;
    for (TRowCoding coding : {rcPredictedRuns, rcRuns, rcHuffman}) {
        const std::size_t size = deflateRows(height, rowBytes, bpp, coding, makeRow, true).size();
        if (size < smallest) best = coding, smallest = size;
    }
    return best;
}

// The rows deflated in the coding chosen for them.
template <class MakeRow>
void encodeRows(TFlateImage &image, bool grainy, int height, std::size_t rowBytes, std::size_t bpp, MakeRow makeRow)
{
    const TRowCoding coding = chooseCoding(grainy, height, rowBytes, bpp, makeRow);
    image.Predicted = kCodings[coding].predicted;
    image.Data = deflateRows(height, rowBytes, bpp, coding, makeRow);
}

// Palette formats: their rows as they are, as grey levels when the palette is the plain grey ramp
// of its depth, else through the palette.
TFlateImage encodePaletted(const platform::Dib &picture)
{
    TFlateImage image;
    image.Bits = picture.BitCount();
    const std::size_t entries = std::size_t{1} << image.Bits;
    std::vector<std::uint32_t> palette = picture.Palette();
    bool ramp = palette.size() == entries;
    for (std::size_t i = 0; ramp && i < entries; ++i)
        ramp = palette[i] == static_cast<std::uint32_t>(i * 255 / (entries - 1)) * 0x010101u;
    palette.resize(entries, 0);  // an index beyond the palette shows black
    image.Layout = ramp ? TFlateImage::flGrey : TFlateImage::flIndexed;
    if (!ramp) image.Palette = std::move(palette);
    const std::size_t rowBytes = packedBytes(picture.Width(), image.Bits);
    encodeRows(image, ramp && image.Bits == 8 && grainyRows(picture, false), picture.Height(), rowBytes, 1,
               [&](int y, std::uint8_t *) { return picture.ScanLine(y); });
    return image;
}

TFlateImage encodeIndexed(const platform::Dib &picture, const TColourTable &colours)
{
    TFlateImage image;
    image.Layout = TFlateImage::flIndexed;
    image.Palette = colours.Palette();
    const std::size_t count = image.Palette.size();
    image.Bits = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    const int w = picture.Width(), bits = image.Bits;
    image.Data = deflateRows(picture.Height(), packedBytes(w, bits), 1, rcPlain, [&](int y, std::uint8_t *out) {
        const std::uint8_t *p = picture.ScanLine(y);
        std::fill(out, out + packedBytes(w, bits), 0);
        std::uint32_t last = 0xFFFFFFFF;
        int index = 0;
        for (int x = 0; x < w; ++x, p += 3) {
            const std::uint32_t c = bgrAt(p);
            if (c != last) index = colours.Find(c), last = c;
            const int bit = x * bits;
            out[bit >> 3] |= static_cast<std::uint8_t>(index << (8 - bits - (bit & 7)));
        }
        return out;
    });
    return image;
}

TFlateImage encodeGrey(const platform::Dib &picture)
{
    TFlateImage image;
    image.Layout = TFlateImage::flGrey;
    const int w = picture.Width();
    encodeRows(image, grainyRows(picture, false), picture.Height(), static_cast<std::size_t>(w), 1,
               [&](int y, std::uint8_t *out) {
                   const std::uint8_t *p = picture.ScanLine(y);
                   for (int x = 0; x < w; ++x) out[x] = p[3 * x];
                   return out;
               });
    return image;
}

TFlateImage encodeRgb(const platform::Dib &picture)
{
    TFlateImage image;
    encodeRows(image, grainyRows(picture, true), picture.Height(), static_cast<std::size_t>(picture.Width()) * 3, 3,
               [&](int y, std::uint8_t *out) {
                   rgbRow(picture, y, out);
                   return out;
               });
    return image;
}

}  // namespace

std::string TFlateImage::ColorSpace() const
{
    if (Layout == flRgb) return "/DeviceRGB";
    if (Layout == flGrey) return "/DeviceGray";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string space = "[/Indexed /DeviceRGB " + std::to_string(Palette.size() - 1) + " <";
    for (std::uint32_t c : Palette)
        for (int shift : {20, 16, 12, 8, 4, 0}) space += kHex[c >> shift & 0xF];
    return space + ">]";
}

std::string TFlateImage::DecodeParms(int width) const
{
    if (!Predicted) return {};
    return "/DecodeParms <</Predictor 15 /Colors " + std::string(Layout == flRgb ? "3" : "1") +
           " /BitsPerComponent 8 /Columns " + std::to_string(width) + ">>";
}

std::string FlateEncodeRgb(const platform::Dib &picture, TFlateLevel level)
{
    // Row by row into deflate: a scanned page is never copied whole.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
    std::vector<std::uint8_t> rgb(rowBytes);
    pdf::TFlateStreamEncoder encoder(pdf::FlateLevelOf(level));
    for (int y = 0; y < picture.Height(); ++y) {
        rgbRow(picture, y, rgb.data());
        encoder.Write(rgb.data(), rowBytes);
    }
    return encoder.Finish();
}

TFlateImage FlateEncodeImage(const platform::Dib &picture)
{
    const std::size_t rgbBytes = static_cast<std::size_t>(picture.Width()) * 3 * static_cast<std::size_t>(picture.Height());
    if (rgbBytes < kRelaidMinBytes || picture.Height() < 2) {
        TFlateImage image;
        image.Data = FlateEncodeRgb(picture);
        return image;
    }
    if (picture.Format() != platform::dfTrueColor) return encodePaletted(picture);
    const TSurvey s = survey(picture);
    // Few colours pack below a byte a pixel; grey levels are one byte, without a palette to look up.
    if (s.few && s.colours.Palette().size() <= 16) return encodeIndexed(picture, s.colours);
    if (s.grey) return encodeGrey(picture);
    if (s.few) return encodeIndexed(picture, s.colours);
    return encodeRgb(picture);
}

}  // namespace pdfwriter
