#pragma once

#include <QImage>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/exceptions.h"
#include "platform/global_memory.h"
#include "platform/graphic.h"
#include "platform/stream.h"

class QIcon;
class QPainter;
class QRect;

// The picture that holds one scanned page: a DIB in formats 0 to 5 (platform::Dib) with its
// palette converter, pixel access by coordinates, dpi, drawing and a list of frames. Every scanned
// page enters the scan run through LoadFromDibHandle. It is also the base of graphic formats that
// read and write streams: its own stream members load and save nothing and leave the work to them.
// From start to end of the program, a bitmap read from the clipboard becomes a TDibGraphic.
namespace scan {

// The image code's exception, with its English texts.
class ECorvanelError : public platform::Exception { using Exception::Exception; };
class EInvalidGraphic : public platform::Exception { using Exception::Exception; };

// Nearest palette index of a colour, remembered in 1020 slots (colour mod 1020).
class TRgbToPaletteConverter {
public:
    explicit TRgbToPaletteConverter(const std::vector<std::uint32_t> *palette);
    int NearestIndex(std::uint32_t color);
    int Hits() const { return hits_; }
    int Misses() const { return misses_; }

private:
    struct Slot {
        std::uint32_t color = 0;
        std::int16_t index = -1;
    };
    const std::vector<std::uint32_t> *palette_;
    std::array<Slot, 1020> slots_{};
    int hits_ = 0;
    int misses_ = 0;
};

// Which pixel gives the transparent colour.
enum TTransparentPixel { tpTopLeft = 0, tpTopRight = 1, tpBottomLeft = 2, tpBottomRight = 3, tpFixed = 4 };

class TDibGraphic;

// A frame SaveMultipleToStream asks for: a graphic that stays the caller's (Borrowed) or one that
// is handed over (Owned, freed once it is copied). Index counts from 1.
struct TDibFrame {
    const TDibGraphic *Borrowed = nullptr;
    std::unique_ptr<TDibGraphic> Owned;
};
using TGetFrameEvent = std::function<TDibFrame(int Index)>;

class TDibGraphic : public platform::TGraphic {
public:
    TDibGraphic();
    ~TDibGraphic() override;
    TDibGraphic(const TDibGraphic &) = delete;
    TDibGraphic &operator=(const TDibGraphic &) = delete;

    std::string ClassName() const override { return "TDibGraphic"; }
    // A new, empty graphic of this object's own class (one per frame of a multi-image load).
    virtual std::unique_ptr<TDibGraphic> CreateSameClass() const;

    // To a TDibGraphic (or a format derived from it): that graphic assigns from this one. Any
    // other graphic raises "Cannot assign a TDibGraphic to a <its class>".
    virtual void AssignTo(platform::TGraphic &Dest) const;
    // To a bitmap: a 24-bit bitmap of the image's size with the image drawn onto it.
    void AssignTo(QImage &Dest) const;
    void AssignTo(QIcon &Dest) const;

    bool GetEmpty() const override { return dib_.Empty(); }
    int GetWidth() const override { return dib_.Width(); }
    int GetHeight() const override { return dib_.Height(); }
    // Raise "Dimensions must be change with the NewImage method".
    void SetWidth(int);
    void SetHeight(int);
    int ImageFormat() const { return dib_.Format(); }
    const platform::Dib &Image() const { return dib_; }

    // A new image; formats 0 to 4 without a palette take the format's default palette.
    void NewImage(int Width, int Height, int Format, const std::vector<std::uint32_t> *Palette, int XDpi, int YDpi);
    void FreeImage();

    // Loads a packed DIB (the handle stays the caller's). The header is checked against the block
    // (header size, colour count at most 2^bits, top-down rows, rows within the block, RLE runs);
    // any fault raises "Invalid HDIB".
    void LoadFromDibHandle(platform::HGLOBAL hDIB);
    // A bitmap: its bit count decides the format (1, 4, 8 or 24 bits; gray palettes are kept as
    // palette formats), its colour table the palette, its pixels per metre the dpi.
    void LoadFromBitmapHandle(const platform::Dib &bitmap);
    void LoadFromBitmapHandle(const QImage &bitmap);
    // Only CF_BITMAP; anything else, or no data, raises "Unknown clipboard format, %d".
    void LoadFromClipboardFormat(int Format, const platform::Dib *Data, platform::HPALETTE Palette) override;
    // A CF_BITMAP of the image's size, monochrome for format 0, else true colour, with no palette
    // and no resolution; an empty graphic raises "CopyBitmap: CreateBitmap failed".
    void SaveToClipboardFormat(int &Format, platform::Dib &Data, platform::HPALETTE &Palette) const override;

    // Loads one image, or with multi-image set every image of the stream as a frame.
    void LoadFromStream(platform::TStream &Stream) override;
    // The members derived formats fill in: here nothing is written or read, no stream is
    // recognized, a stream holds one image, and a second image cannot be appended.
    void SaveToStream(platform::TStream &Stream) override;
    virtual bool CanLoadFromStream(platform::TStream &Stream);
    virtual int ImageCount(platform::TStream &Stream);
    virtual void SingleLoadFromStream(platform::TStream &Stream, int Index);
    virtual void AppendToStream(platform::TStream &Stream);
    // Writes Count images: each frame is copied into this graphic, the first saved, the others
    // appended.
    virtual void SaveMultipleToStream(platform::TStream &Stream, int Count, const TGetFrameEvent &GetFrame);

    void SetXDpi(std::uint16_t Dpi) { dib_.SetXDpi(Dpi); }
    void SetYDpi(std::uint16_t Dpi) { dib_.SetYDpi(Dpi); }
    int GetXDpi() const { return dib_.XDpi(); }
    int GetYDpi() const { return dib_.YDpi(); }

    std::uint32_t GetPixel(int X, int Y) const { return dib_.GetPixel(X, Y); }
    void SetPixel(int X, int Y, std::uint32_t Colour);
    int GetPixelIndex(int X, int Y) const;
    void SetPixelIndex(int X, int Y, int Index);
    void Fill(std::uint32_t Colour);

    // The palette object of formats 0 to 4, made from the palette on first use; null for true
    // colour. It is freed with the image.
    platform::HPALETTE GetPaletteHandle();
    // Replaces an existing palette object by a copy of Palette; nothing before the first use.
    void SetPaletteHandle(platform::HPALETTE Palette);

    // Copies the image (with its frames) from another graphic; null frees everything.
    void Assign(const TDibGraphic *Source);
    // Any other picture: drawn onto a black true-colour image of its size.
    void Assign(const QImage &Source);
    // The image as a 32-bit true-colour image with its resolution.
    QImage ToImage() const;

    // Draws the image stretched into Rect; transparent where it has the transparent colour.
    void Draw(QPainter &Canvas, const QRect &Rect) const;
    bool Transparent = false;
    TTransparentPixel TransparentPixel = tpBottomLeft;
    std::uint32_t TransparentColor = 0xFFFFFF;  // 0xRRGGBB, for tpFixed
    std::function<void(TDibGraphic *)> OnAfterDraw;
    std::function<void(TDibGraphic *, int)> OnProgress;

    // Frames of a multi-image picture.
    void SetActiveFrame(int N);
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    int ActiveFrame() const { return currentFrame_; }
    void AddFrame(std::unique_ptr<TDibGraphic> frame);
    void SetMultiImage(bool Value) { multiImage_ = Value; }
    void SetAnimate(bool Value);
    int FrameDelay = 200;
    int ImageIndex = 1;

    // Never on Linux: X11 and Wayland screens are true colour, so no palette is computed for
    // true-colour images in the background (the quantize thread of palette displays does not exist).
    static constexpr bool kPaletteDisplay = false;

private:
    void CopyImage(const TDibGraphic &source);
    void FrameStep();
    std::uint32_t TransparentRgb() const;

    platform::Dib dib_;
    std::unique_ptr<TRgbToPaletteConverter> converter_;
    std::unique_ptr<platform::TPaletteColors> paletteHandle_;
    std::vector<std::unique_ptr<TDibGraphic>> frames_;
    int currentFrame_ = -1;
    bool multiImage_ = false;
    bool animate_ = false;
    QTimer frameTimer_;
};

// Writes the BMP file image of a packed DIB (file header, then the block as it is; for BI_RGB the
// image size is filled in on a copy, the caller's block stays untouched).
void WriteDibAsBitmapFile(platform::HGLOBAL hDIB, platform::TStream &Stream);
int ClampInt(int Value, int Low, int High);
// Percent of Current between Low and High (0 to 100); OnProgress is called when it changed.
int ProgressPercent(void *Sender, int Current, int Low, const std::function<void(void *, int)> &OnProgress, int High,
                    int LastPercent);

}  // namespace scan
