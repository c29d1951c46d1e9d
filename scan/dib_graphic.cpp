#include "scan/dib_graphic.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QPainter>

#include <cerrno>
#include <cstring>

#include "platform/dib_handle.h"
#include "platform/scope_exit.h"
#include "scan/scanner.h"

namespace scan {

namespace {

std::uint32_t ReadU32(const std::uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
void PutU32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The shared DIB type raises its own class; here the image code's class carries the same text.
template <class F>
decltype(auto) AsCorvanel(F &&f) {
    try {
        return f();
    } catch (const platform::EDibError &e) {
        throw ECorvanelError(e.what());
    }
}

// The logical dpi of the screen, for images made without one (a memory DC's LOGPIXELS).
constexpr int kScreenDpi = 96;

// Pixels per metre as a bitmap states them, as dpi; 0 (the screen's) when the value is unusable.
int BitmapDpi(std::int64_t pelsPerMeter) {
    return pelsPerMeter > 0 && pelsPerMeter <= 65535 ? platform::PelsPerMeterToDpi(static_cast<std::int32_t>(pelsPerMeter)) : 0;
}

// From start to end of the program a bitmap read from the clipboard becomes a TDibGraphic.
const struct ClipboardRegistration {
    ClipboardRegistration() {
        platform::RegisterClipboardFormat(platform::CF_BITMAP, "TDibGraphic", [] { return std::make_unique<TDibGraphic>(); });
    }
    ~ClipboardRegistration() { platform::UnregisterGraphicClass("TDibGraphic"); }
} kClipboardRegistration;

}  // namespace

// --- TRgbToPaletteConverter -------------------------------------------------------------------

TRgbToPaletteConverter::TRgbToPaletteConverter(const std::vector<std::uint32_t> *palette) : palette_(palette) {}

int TRgbToPaletteConverter::NearestIndex(std::uint32_t color) {
    Slot &slot = slots_[color % slots_.size()];
    if (slot.index >= 0 && slot.color == color) {
        ++hits_;
        return slot.index;
    }
    ++misses_;
    platform::Dib lookup;
    lookup.NewImage(1, 1, platform::dfPalette8, palette_);
    slot = Slot{color, static_cast<std::int16_t>(lookup.NearestIndex(color))};
    return slot.index;
}

// --- TDibGraphic ------------------------------------------------------------------------------

TDibGraphic::TDibGraphic() {
    frameTimer_.setSingleShot(false);
    QObject::connect(&frameTimer_, &QTimer::timeout, [this] { FrameStep(); });
}

TDibGraphic::~TDibGraphic() = default;

std::unique_ptr<TDibGraphic> TDibGraphic::CreateSameClass() const { return std::make_unique<TDibGraphic>(); }

void TDibGraphic::AssignTo(platform::TGraphic &Dest) const {
    if (auto *dib = dynamic_cast<TDibGraphic *>(&Dest)) {
        dib->Assign(this);
        return;
    }
    throw ECorvanelError(
        platform::FormatMessage(platform::FormatMessage("Cannot assign a %s to a %s", ClassName()).c_str(), Dest.ClassName()));
}

void TDibGraphic::AssignTo(QImage &Dest) const {
    Dest = QImage(GetWidth(), GetHeight(), QImage::Format_RGB888);
    if (Dest.isNull())
        return;
    // A new bitmap starts black, like a fresh DIB section; only transparent pixels show it.
    Dest.fill(Qt::black);
    QPainter canvas(&Dest);
    Draw(canvas, QRect(0, 0, GetWidth(), GetHeight()));
}

void TDibGraphic::AssignTo(QIcon &Dest) const {
    QImage bitmap;
    AssignTo(bitmap);
    Dest = QIcon(QPixmap::fromImage(bitmap));
}

void TDibGraphic::SetWidth(int) { throw ECorvanelError("Dimensions must be change with the NewImage method"); }
void TDibGraphic::SetHeight(int) { throw ECorvanelError("Dimensions must be change with the NewImage method"); }

void TDibGraphic::NewImage(int Width, int Height, int Format, const std::vector<std::uint32_t> *Palette, int XDpi,
                           int YDpi) {
    FreeImage();
    AsCorvanel([&] {
        dib_.NewImage(Width, Height, Format, Palette, XDpi ? XDpi : kScreenDpi, YDpi ? YDpi : kScreenDpi);
    });
    if (Format < platform::dfTrueColor)
        converter_ = std::make_unique<TRgbToPaletteConverter>(&dib_.Palette());
}

void TDibGraphic::FreeImage() {
    converter_.reset();
    paletteHandle_.reset();
    dib_.FreeImage();
}

void TDibGraphic::LoadFromDibHandle(platform::HGLOBAL hDIB) {
    FreeImage();
    const std::span<const std::uint8_t> block(platform::GlobalLock(hDIB), platform::GlobalSize(hDIB));
    dib_ = AsCorvanel([&] { return platform::LoadDibBlock(block); });
    if (dib_.Format() < platform::dfTrueColor)
        converter_ = std::make_unique<TRgbToPaletteConverter>(&dib_.Palette());
}

void TDibGraphic::LoadFromBitmapHandle(const QImage &bitmap) {
    if (bitmap.isNull())
        throw ECorvanelError("GetDIB failed");
    const bool mono = bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
    const bool indexed = mono || bitmap.format() == QImage::Format_Indexed8;
    const int bits = mono ? 1 : indexed ? 8 : 24;
    std::vector<std::uint32_t> palette;
    if (indexed) {
        for (QRgb c : bitmap.colorTable())
            palette.push_back(c & 0xFFFFFF);
    }
    const int format = AsCorvanel([&] { return platform::BitCountToDibFormat(bits); });
    NewImage(bitmap.width(), bitmap.height(), format, palette.empty() ? nullptr : &palette,
             BitmapDpi(bitmap.dotsPerMeterX()), BitmapDpi(bitmap.dotsPerMeterY()));
    const QImage source = indexed ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if (indexed)
                dib_.SetPixelIndex(x, y, source.pixelIndex(x, y));
            else
                dib_.SetPixel(x, y, source.pixel(x, y) & 0xFFFFFF);
        }
    }
}

void TDibGraphic::LoadFromBitmapHandle(const platform::Dib &bitmap) {
    if (bitmap.Empty())
        throw ECorvanelError("GetDIB failed");
    // The bit count decides, not the palette: a gray 8-bit bitmap stays a palette image.
    const int format = AsCorvanel([&] { return platform::BitCountToDibFormat(bitmap.BitCount()); });
    NewImage(bitmap.Width(), bitmap.Height(), format, bitmap.Palette().empty() ? nullptr : &bitmap.Palette(),
             BitmapDpi(bitmap.XPelsPerMeter()), BitmapDpi(bitmap.YPelsPerMeter()));
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(dib_.ScanLine(y), bitmap.ScanLine(y), static_cast<std::size_t>(dib_.ScanLineSize()));
}

void TDibGraphic::LoadFromClipboardFormat(int Format, const platform::Dib *Data, platform::HPALETTE) {
    if (Format != platform::CF_BITMAP || !Data)
        throw EInvalidGraphic(platform::FormatMessage("Unknown clipboard format, %d", std::to_string(Format)));
    LoadFromBitmapHandle(*Data);
}

void TDibGraphic::SaveToClipboardFormat(int &Format, platform::Dib &Data, platform::HPALETTE &Palette) const {
    const int format = ImageFormat() == platform::dfBlackWhite ? platform::dfBlackWhite : platform::dfTrueColor;
    try {
        Data.NewImage(GetWidth(), GetHeight(), format);
    } catch (const platform::EDibError &) {
        throw ECorvanelError("CopyBitmap: CreateBitmap failed");
    }
    // A monochrome bitmap takes each pixel as black or white, whichever is nearer.
    for (int y = 0; y < GetHeight(); ++y) {
        for (int x = 0; x < GetWidth(); ++x)
            Data.SetPixel(x, y, GetPixel(x, y));
    }
    Format = platform::CF_BITMAP;
    Palette = nullptr;
}

void TDibGraphic::LoadFromStream(platform::TStream &Stream) {
    // Animation stays off while frames are loaded, also when loading fails.
    const platform::ScopeExit restore([this, animate = animate_] { SetAnimate(animate); });
    SetAnimate(false);
    frames_.clear();
    currentFrame_ = -1;
    const std::int64_t start = Stream.Position();
    const int count = multiImage_ ? ImageCount(Stream) : 1;
    if (multiImage_ && count != 1) {
        for (int i = 1; i <= count; ++i) {
            std::unique_ptr<TDibGraphic> frame = CreateSameClass();
            Stream.SetPosition(start);
            frame->SingleLoadFromStream(Stream, i);
            AddFrame(std::move(frame));
        }
        SetActiveFrame(1);
    } else {
        multiImage_ = false;
        // Counting may have read on: the image starts where the stream stood.
        Stream.SetPosition(start);
        SingleLoadFromStream(Stream, ImageIndex);
    }
}

void TDibGraphic::SaveToStream(platform::TStream &) {}

bool TDibGraphic::CanLoadFromStream(platform::TStream &) { return false; }

int TDibGraphic::ImageCount(platform::TStream &) { return 1; }

void TDibGraphic::SingleLoadFromStream(platform::TStream &, int) {}

void TDibGraphic::AppendToStream(platform::TStream &) {
    throw ECorvanelError(platform::FormatMessage("The %s format does not support multiple images", ClassName()));
}

void TDibGraphic::SaveMultipleToStream(platform::TStream &Stream, int Count, const TGetFrameEvent &GetFrame) {
    for (int i = 1; i <= Count; ++i) {
        const TDibFrame frame = GetFrame(i);
        Assign(frame.Owned ? frame.Owned.get() : frame.Borrowed);
        if (i == 1)
            SaveToStream(Stream);
        else
            AppendToStream(Stream);
    }
}

void TDibGraphic::SetPixel(int X, int Y, std::uint32_t Colour) {
    if (converter_)
        dib_.SetPixelIndex(X, Y, converter_->NearestIndex(Colour));
    else
        dib_.SetPixel(X, Y, Colour);
}

int TDibGraphic::GetPixelIndex(int X, int Y) const {
    if (dib_.Format() == platform::dfTrueColor)
        throw ECorvanelError("The image does not have a palette");
    return dib_.GetPixelIndex(X, Y);
}

void TDibGraphic::SetPixelIndex(int X, int Y, int Index) {
    if (dib_.Format() == platform::dfTrueColor)
        throw ECorvanelError("The image does not have a palette");
    dib_.SetPixelIndex(X, Y, Index);
}

void TDibGraphic::Fill(std::uint32_t Colour) {
    if (GetEmpty())
        return;
    for (int x = 0; x < GetWidth(); ++x)
        SetPixel(x, 0, Colour);
    for (int y = 1; y < GetHeight(); ++y)
        std::memcpy(dib_.ScanLine(y), dib_.ScanLine(0), static_cast<std::size_t>(dib_.ScanLineSize()));
}

platform::HPALETTE TDibGraphic::GetPaletteHandle() {
    if (!paletteHandle_ && !GetEmpty() && ImageFormat() < platform::dfTrueColor)
        paletteHandle_ = std::make_unique<platform::TPaletteColors>(dib_.Palette());
    return paletteHandle_.get();
}

void TDibGraphic::SetPaletteHandle(platform::HPALETTE Palette) {
    if (!paletteHandle_)
        return;
    // A copy of no palette is none.
    if (Palette)
        *paletteHandle_ = *Palette;
    else
        paletteHandle_.reset();
}

void TDibGraphic::CopyImage(const TDibGraphic &source) {
    FreeImage();
    dib_ = source.dib_;
    if (dib_.Format() < platform::dfTrueColor && !dib_.Empty())
        converter_ = std::make_unique<TRgbToPaletteConverter>(&dib_.Palette());
    FrameDelay = source.FrameDelay;
}

void TDibGraphic::Assign(const TDibGraphic *Source) {
    // Copying starts by freeing this image, which would leave nothing to copy from.
    if (Source == this)
        return;
    frames_.clear();
    currentFrame_ = -1;
    if (!Source) {
        FreeImage();
        return;
    }
    CopyImage(*Source);
    for (const auto &frame : Source->frames_) {
        auto copy = std::make_unique<TDibGraphic>();
        copy->Assign(frame.get());
        frames_.push_back(std::move(copy));
    }
}

void TDibGraphic::Assign(const QImage &Source) {
    frames_.clear();
    currentFrame_ = -1;
    NewImage(Source.width(), Source.height(), platform::dfTrueColor, nullptr, 0, 0);
    QImage canvas(Source.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter(&canvas).drawImage(0, 0, Source);
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            dib_.SetPixel(x, y, line[x] & 0xFFFFFF);
    }
}

QImage TDibGraphic::ToImage() const {
    if (GetEmpty())
        return {};
    QImage image(GetWidth(), GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < GetHeight(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (dib_.Format() == platform::dfTrueColor) {
            const std::uint8_t *src = dib_.ScanLine(y);
            for (int x = 0; x < GetWidth(); ++x)
                line[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        } else {
            for (int x = 0; x < GetWidth(); ++x)
                line[x] = 0xFF000000u | dib_.GetPixel(x, y);
        }
    }
    image.setDotsPerMeterX(dib_.XPelsPerMeter());
    image.setDotsPerMeterY(dib_.YPelsPerMeter());
    return image;
}

std::uint32_t TDibGraphic::TransparentRgb() const {
    const int right = GetWidth() - 1;
    const int bottom = GetHeight() - 1;
    switch (TransparentPixel) {
    case tpTopLeft: return GetPixel(0, 0);
    case tpTopRight: return GetPixel(right, 0);
    case tpBottomLeft: return GetPixel(0, bottom);
    case tpBottomRight: return GetPixel(right, bottom);
    case tpFixed: return TransparentColor & 0xFFFFFF;
    }
    throw platform::Exception("Invalid TransparentPixel");
}

void TDibGraphic::Draw(QPainter &Canvas, const QRect &Rect) const {
    if (GetEmpty())
        return;
    QImage image = ToImage();
    if (Transparent) {
        const QRgb key = 0xFF000000u | TransparentRgb();
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == key)
                    line[x] = 0;
            }
        }
    }
    // Nearest pixels, as COLORONCOLOR stretching gives them.
    const bool smooth = Canvas.renderHints().testFlag(QPainter::SmoothPixmapTransform);
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Canvas.drawImage(Rect, image);
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (OnAfterDraw)
        OnAfterDraw(const_cast<TDibGraphic *>(this));
}

void TDibGraphic::AddFrame(std::unique_ptr<TDibGraphic> frame) { frames_.push_back(std::move(frame)); }

void TDibGraphic::SetActiveFrame(int N) {
    if (N == currentFrame_)
        return;
    if (N < 1 || N > FrameCount())
        throw ECorvanelError(platform::FormatMessage("Frame %d does not exist", std::to_string(N)));
    CopyImage(*frames_[static_cast<std::size_t>(N - 1)]);
    QCoreApplication::processEvents();
    currentFrame_ = N;
}

void TDibGraphic::SetAnimate(bool Value) {
    animate_ = Value;
    if (animate_ && !frames_.empty())
        frameTimer_.start(FrameDelay);
    else
        frameTimer_.stop();
}

void TDibGraphic::FrameStep() {
    frameTimer_.stop();
    SetActiveFrame(currentFrame_ >= FrameCount() || currentFrame_ < 1 ? 1 : currentFrame_ + 1);
    if (animate_ && !frames_.empty())
        frameTimer_.start(FrameDelay);
}

// --- free functions ---------------------------------------------------------------------------

void WriteDibAsBitmapFile(platform::HGLOBAL hDIB, platform::TStream &Stream) {
    // The caller's block stays as it is: the image size is filled in on a copy.
    std::vector<std::uint8_t> dib(platform::GlobalLock(hDIB), platform::GlobalLock(hDIB) + platform::GlobalSize(hDIB));
    auto invalid = [] { throw ECorvanelError("Invalid HDIB"); };
    if (dib.size() < 40)
        invalid();
    const std::uint32_t headerSize = ReadU32(dib.data());
    const int bits = dib[14] | dib[15] << 8;
    const auto width = static_cast<std::int32_t>(ReadU32(dib.data() + 4));
    const auto height = static_cast<std::int32_t>(ReadU32(dib.data() + 8));
    const std::uint32_t compression = ReadU32(dib.data() + 16);
    const std::uint32_t clrUsed = ReadU32(dib.data() + 32);
    if (headerSize < 40 || headerSize > dib.size() || width <= 0 || height == 0 || height == INT32_MIN || bits > 32)
        invalid();
    const std::uint64_t colors = clrUsed ? clrUsed : bits <= 8 ? std::uint64_t{1} << bits : 0;
    if (compression == 0)
        PutU32(dib.data() + 20, static_cast<std::uint32_t>(platform::BytesPerScanLine(width, bits) * std::abs(std::int64_t{height})));
    const std::uint64_t imageSize = ReadU32(dib.data() + 20);
    if (compression != 0 && imageSize == 0)
        invalid();
    const std::uint64_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    const std::uint64_t bitsOffset = headerSize + masks + colors * 4;
    if (bitsOffset + imageSize > dib.size())
        invalid();
    std::uint8_t file[14] = {'B', 'M'};
    PutU32(file + 2, static_cast<std::uint32_t>(14 + bitsOffset + imageSize));
    PutU32(file + 10, static_cast<std::uint32_t>(14 + bitsOffset));
    Stream.WriteBuffer(file, sizeof file);
    Stream.WriteBuffer(dib.data(), static_cast<std::int64_t>(bitsOffset + imageSize));
}

int ClampInt(int Value, int Low, int High) { return Value < Low ? Low : Value > High ? High : Value; }

int ProgressPercent(void *Sender, int Current, int Low, const std::function<void(void *, int)> &OnProgress, int High,
                    int LastPercent) {
    if (!OnProgress)
        return 0;
    const int percent =
        High - Low <= 0 ? 0 : ClampInt(static_cast<int>((std::int64_t{Current} - Low) * 100 / (std::int64_t{High} - Low)), 0, 100);
    if (percent != LastPercent)
        OnProgress(Sender, percent);
    return percent;
}

}  // namespace scan
