#include "pdf/images/png_writer.h"

namespace pdf {

TPNGWriter::TPNGWriter(const TPDFBitmap &bitmap) : bitmap_(bitmap) {}

void TPNGWriter::SetAlphaMask(const TPDFBitmap &mask, bool invert) {
    maskWidth_ = mask.Width();
    maskHeight_ = mask.Height();
    alpha_.resize(static_cast<std::size_t>(maskWidth_) * maskHeight_);
    for (int y = 0; y < maskHeight_; ++y) {
        const std::uint8_t *row = mask.Row(y);
        for (int x = 0; x < maskWidth_; ++x) {
            const std::uint8_t blue = row[x * 4];
            alpha_[static_cast<std::size_t>(y) * maskWidth_ + x] = invert ? 255 - blue : blue;
        }
    }
    hasAlpha_ = true;
}

// Samples the mask by index so that its first and last rows and columns meet the image's.
std::uint8_t TPNGWriter::AlphaAt(int x, int y) const {
    if (maskWidth_ == 0 || maskHeight_ == 0)
        return 255;
    const int w = bitmap_.Width(), h = bitmap_.Height();
    const std::int64_t my = h > 1 ? std::int64_t{y} * (maskHeight_ - 1) / (h - 1) : 0;
    const std::int64_t mx = w > 1 ? std::int64_t{x} * (maskWidth_ - 1) / (w - 1) : 0;
    return alpha_[static_cast<std::size_t>(my * maskWidth_ + mx)];
}

// The row's samples in PNG order: red, green, blue (and alpha).
void TPNGWriter::RowBytes(int y, std::uint8_t *out) const {
    const std::uint8_t *row = bitmap_.Row(y);
    const int w = bitmap_.Width();
    if (hasAlpha_) {
        for (int x = 0; x < w; ++x, out += 4, row += 4) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
            out[3] = AlphaAt(x, y);
        }
        return;
    }
    for (int x = 0; x < w; ++x, out += 3, row += 4) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
    }
}

void TPNGWriter::SaveToStream(std::string &out) const {
    TPNGRowEncoder png;
    png.Start(out, bitmap_.Width(), bitmap_.Height(), hasAlpha_, dpi_);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap_.Width()) * (hasAlpha_ ? 4 : 3));
    for (int y = 0; y < bitmap_.Height(); ++y) {
        RowBytes(y, row.data());
        png.WriteRow(row.data());
    }
    png.Finish(out);
}

}  // namespace pdf
