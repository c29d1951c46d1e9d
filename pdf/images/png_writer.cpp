#include "pdf/images/png_writer.h"

#include "platform/exceptions.h"

#include <array>

#include <zlib.h>

namespace pdf {

namespace {

void putBE32(std::string &out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void writeChunk(std::string &out, const char type[4], const std::string &data) {
    putBE32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto *bytes = reinterpret_cast<const Bytef *>(out.data() + start);
    putBE32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - start))));
}

std::string deflate(const std::string &raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw platform::EWriteError("PNG compression failed");
    out.resize(size);
    return out;
}

}  // namespace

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

void TPNGWriter::SaveToStream(std::string &out) const {
    static constexpr std::array<char, 8> kSignature{'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    out.append(kSignature.data(), kSignature.size());

    const int w = bitmap_.Width(), h = bitmap_.Height();
    std::string header;
    putBE32(header, static_cast<std::uint32_t>(w));
    putBE32(header, static_cast<std::uint32_t>(h));
    header += '\x08';
    header += hasAlpha_ ? '\x06' : '\x02';
    header.append(3, '\0');
    writeChunk(out, "IHDR", header);

    std::string phys;
    const std::uint32_t perMetre = static_cast<std::uint32_t>(static_cast<std::int64_t>(dpi_) * 10000 / 254 + 1);
    putBE32(phys, perMetre);
    putBE32(phys, perMetre);
    phys += '\x01';
    writeChunk(out, "pHYs", phys);

    const int channels = hasAlpha_ ? 4 : 3;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(h) * (1 + static_cast<std::size_t>(w) * channels));
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        const std::uint8_t *row = bitmap_.Row(y);
        for (int x = 0; x < w; ++x) {
            raw += static_cast<char>(row[x * 4 + 2]);
            raw += static_cast<char>(row[x * 4 + 1]);
            raw += static_cast<char>(row[x * 4]);
            if (hasAlpha_)
                raw += static_cast<char>(AlphaAt(x, y));
        }
    }
    writeChunk(out, "IDAT", deflate(raw));
    writeChunk(out, "IEND", {});
}

}  // namespace pdf
