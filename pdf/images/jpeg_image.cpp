#include "pdf/images/jpeg_image.h"

#include <algorithm>

#include "pdf/images/jpeg_codec.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(platform::RoundToInt(v * 255.0), 0, 255)); }

}  // namespace

TPDFJPEGImage::TPDFJPEGImage() : data_(std::make_shared<TJPEGData>()) {}

void TPDFJPEGImage::NewData() { data_ = std::make_shared<TJPEGData>(); }

void TPDFJPEGImage::Assign(const TPDFJPEGImage &source) {
    data_ = source.data_;
    bitmap_ = source.bitmap_;
    hasBitmap_ = source.hasBitmap_;
}

void TPDFJPEGImage::Assign(const TPDFBitmap &source) {
    NewData();
    bitmap_ = source;
    bitmap_.SetHasAlpha(false);
    hasBitmap_ = true;
}

bool TPDFJPEGImage::GetEmpty() const {
    if (data_->hasBytes)
        return false;
    return !hasBitmap_ || bitmap_.Empty();
}

int TPDFJPEGImage::GetWidth() const { return hasBitmap_ ? bitmap_.Width() : data_->width; }
int TPDFJPEGImage::GetHeight() const { return hasBitmap_ ? bitmap_.Height() : data_->height; }

void TPDFJPEGImage::LoadFromStream(const std::string &bytes) {
    NewData();
    bitmap_ = TPDFBitmap();
    hasBitmap_ = false;
    data_->bytes = bytes;
    data_->hasBytes = true;
    jpegcodec::TJPEGHeader header;
    if (!bytes.empty() && jpegcodec::ReadHeader(bytes, header)) {
        data_->width = header.width;
        data_->height = header.height;
        data_->grayscale = header.grayscale;
        data_->components = header.components;
        data_->adobe = header.adobe;
    }
}

const std::string &TPDFJPEGImage::Bytes() const { return data_->bytes; }

void TPDFJPEGImage::SaveToStream(std::string &out) {
    CompressIfNeeded();
    out += data_->bytes;
}

void TPDFJPEGImage::CompressIfNeeded() {
    if (!data_->hasBytes)
        EncodeBitmap();
}

void TPDFJPEGImage::EncodeBitmap() {
    NewData();
    if (!hasBitmap_ || bitmap_.Empty())
        return;
    std::string bytes;
    const int quality = std::clamp(CompressionQuality, 1, 100);
    if (!jpegcodec::Encode(bitmap_, quality, Grayscale, Performance == TPerformance::BestSpeed, bytes))
        return;
    data_->bytes = std::move(bytes);
    data_->hasBytes = true;
    data_->width = bitmap_.Width();
    data_->height = bitmap_.Height();
    data_->grayscale = Grayscale;
    data_->components = Grayscale ? 1 : 3;
}

const TPDFBitmap &TPDFJPEGImage::DecodeToBitmap() {
    if (hasBitmap_)
        return bitmap_;
    hasBitmap_ = true;
    TJPEGPixels px;
    if (!DecodeJPEGSamples(data_->bytes, px, Smoothing)) {
        bitmap_ = TPDFBitmap();
        return bitmap_;
    }
    bitmap_ = TPDFBitmap(px.width, px.height);
    const auto *s = reinterpret_cast<const std::uint8_t *>(px.samples.data());
    for (int y = 0; y < px.height; ++y) {
        std::uint8_t *row = bitmap_.Row(y);
        for (int x = 0; x < px.width; ++x, s += px.components) {
            std::uint8_t r = s[0], g = s[0], b = s[0];
            if (px.components == 3) {
                g = s[1];
                b = s[2];
            } else if (px.components == 4) {
                auto ink = [&](std::uint8_t v) { return (cmykAsStored_ ? v : 255 - v) / 255.0; };
                const TPDFRGB rgb = manager_->CMYKToRGB({ink(s[0]), ink(s[1]), ink(s[2]), ink(s[3])});
                r = toByte(rgb.r);
                g = toByte(rgb.g);
                b = toByte(rgb.b);
            }
            if (Grayscale)
                r = g = b = static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
            row[x * 4] = b;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = r;
        }
    }
    return bitmap_;
}

void TPDFJPEGImage::SetColorManager(const TPDFColorManager *manager) {
    if (manager)
        manager_ = manager;
}

void TPDFJPEGImage::DecodePlainCMYK() {
    if (cmykAsStored_)
        return;
    cmykAsStored_ = true;
    if (data_->hasBytes) {
        bitmap_ = TPDFBitmap();
        hasBitmap_ = false;
        DecodeToBitmap();
    }
}

bool TPDFJPEGImage::GetGrayscale() const { return Grayscale || data_->grayscale; }

bool TPDFJPEGImage::GetCMYK() const { return data_->hasBytes && data_->components == 4; }

bool TPDFJPEGImage::GetCMYKInverted() const { return GetCMYK() && data_->adobe; }

}  // namespace pdf
