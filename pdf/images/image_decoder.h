#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/generic_canvas.h"
#include "pdf/canvas/matrix.h"
#include "pdf/images/color_manager.h"
#include "pdf/images/decode_progress.h"
#include "pdf/images/image_samples.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/stream_decode.h"
#include "platform/color.h"

namespace pdf {

class TPDFObject;
class TPDFIndRef;
class TPDFStream;
class TPDFDictionary;
class TPDFStructure;
struct TPDFInlineImage;

// Called with an object reached through a reference and that reference, before and after the
// object's data is read (encrypted documents decrypt in between).
using TPDFStreamEvent = std::function<void(TPDFObject *object, const TPDFIndRef &reference)>;

// Turns one PDF image (an image XObject or an inline image) into a bitmap and draws it through
// the current transformation. Masks of every kind end up as the bitmap's alpha.
class TPDFImageDecoder {
public:
    // Kinds of kept encoded bytes.
    enum TKeptKind { kNothingKept = 0, kKeptTIFF = 3 };

    TPDFImageDecoder();
    ~TPDFImageDecoder();
    TPDFImageDecoder(const TPDFImageDecoder &) = delete;
    TPDFImageDecoder &operator=(const TPDFImageDecoder &) = delete;

    // Uses the manager (not owned) instead of the decoder's own.
    void SetColorManager(const TPDFColorManager *manager);
    // The colour that stencil masks paint (the renderer's fill colour).
    void SetMaskColor(platform::TColor color) { maskColor_ = color; }
    // Reads the image XObject's parameters and masks and decodes it.
    void SetImage(TPDFStream *image);
    // Decodes an inline image read by ReadInlineImage.
    void LoadInlineImage(const TPDFInlineImage &image);
    // Draws the decoded image onto the parallelogram the unit square maps to (its first row at y = 1).
    void Draw(TPDFGenericCanvas &canvas, const TPDFMatrix &matrix) const;
    // The picture as a BMP file (alpha dropped).
    std::string GetBitmapBytes() const;

    // The colour-space name of a /ColorSpace value ("DeviceGray", "DeviceRGB", "DeviceCMYK",
    // "Indexed" with its base, highest index and lookup filled into format, "Separation");
    // empty for the spaces the decoder does not fill.
    std::string GetColorSpaceName(TPDFObject *value, TPDFImageFormat &format);

    // Where references lead (the document); nullptr: through the structure that owns them.
    TPDFResolver *OnResolve = nullptr;
    TPDFStreamEvent OnBeforeStream, OnAfterStream;
    // Displayed size in inches; a fax image kept as TIFF takes its resolution from it.
    double DisplayWidth = 0, DisplayHeight = 0;
    // Device pixels the image's width and height cover where it is drawn; a larger image is then
    // decoded no larger than needed (JPEG by a scaled DCT, other codings by reduced rows). 0:
    // decoded whole.
    int ShownWidth = 0, ShownHeight = 0;
    // Where the image is drawn upright or turned a quarter: the whole device pixels its width and
    // height cover once fitted to the pixel grid (CoveringSpan), the size the page draws it at. A
    // bilevel picture is scaled to exactly that. 0: not known.
    int FittedWidth = 0, FittedHeight = 0;
    // Hears of the decode's progress and may stop it (not owned); a stopped decode draws nothing.
    TPDFDecodeProgress *Progress = nullptr;
    // Keep fax images as their TIFF file instead of decoding them (image listing).
    bool KeepEncoded = false;

    bool Decoded() const { return decoded_; }
    // The picture: BGRX, or BGRA when the image has a mask of any kind.
    const TPDFBitmap &Picture() const { return picture_; }
    int Width() const { return format_.Width; }
    int Height() const { return format_.Height; }
    TKeptKind KeptKind() const { return keptKind_; }
    const std::string &KeptBytes() const { return kept_; }

private:
    std::string ColorSpaceName(TPDFObject *value, TPDFImageFormat &format, int depth);
    void ReadFilters(TPDFObject *filter, TPDFObject *parms);
    void LabLookupToRGB(TPDFObject *baseSpace, TPDFImageFormat &format);
    void DecodeFilters();
    void BuildBitmap();
    bool DecodeReduced();
    void DecodeDCT();
    void DecodeCCITT();
    void DecodeJPX();
    void DecodeJBIG2();
    void DropPicture(const std::string &reason);
    TPDFBitmap DecodeMask(TPDFObject *maskObject, bool withEvents, bool &isStream);
    std::vector<double> NumbersOf(TPDFObject *array) const;
    // At most limit bytes of a stream; a longer one gives nothing.
    std::string StreamData(TPDFObject *value, std::size_t limit);
    // Whether the sample reducer takes the samples as they are laid out.
    bool Reducible() const;
    // DecodedImageCap of the samples as the format lays them out, at the shown size.
    std::size_t SamplesCap() const;
    // The whole factors (each at most 4096, so that a block's sum fits 32 bits) that reduce the
    // samples as the format lays them out to no less than the shown size; 1, 1 when they are not
    // reduced.
    std::pair<int, int> ShownFactors() const;
    // The size bilevel codecs reduce their rows to as they make them (the fitted size where
    // known, else the shown size); 0, 0 when they are not reduced.
    std::pair<int, int> BilevelSize() const;
    // A lookup holds at most 256 entries of a few bytes; a stream far longer is no lookup.
    static constexpr std::size_t kMaxLookupBytes = std::size_t{1} << 20;

    TPDFSimpleColorManager ownManager_;
    const TPDFColorManager *colors_ = &ownManager_;
    platform::TColor maskColor_ = 0;
    bool maskMode_ = false;
    bool decoded_ = false;
    bool drawable_ = true;
    // A JPEG 2000 image's own alpha channel: 0 ignored, 1 the mask, 2 the mask with colours
    // premultiplied by it.
    int smaskInData_ = 0;

    TPDFImageFormat format_;
    std::vector<TFilterStep> steps_;
    TFilterStep codec_;  // the image codec the filter chain stopped at
    std::string data_;
    TPDFBitmap picture_;
    TPDFBitmap mask_;
    // The soft mask's Matte: the colour the image's samples were premultiplied with (empty: none).
    std::vector<double> matte_;
    TKeptKind keptKind_ = kNothingKept;
    std::string kept_;
    // Parses the parameters of inline images.
    std::unique_ptr<TPDFStructure> inlineObjects_;
};

}  // namespace pdf
