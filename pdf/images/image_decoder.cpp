#include "pdf/images/image_decoder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pdf/base/warnings.h"
#include "pdf/images/bilevel_scaler.h"
#include "pdf/images/bmp_writer.h"
#include "pdf/images/ccitt_decoder.h"
#include "pdf/images/inline_image.h"
#include "pdf/images/inline_tokens.h"
#include "pdf/images/jbig2_codec.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/images/jpx_codec.h"
#include "pdf/images/sample_reducer.h"
#include "pdf/images/tiff_maker.h"
#include "pdf/objects/stream_decode.h"
#include "pdf/objects/structure.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// Colour spaces inside colour spaces (Indexed over ICCBased) go this deep at most.
constexpr int kMaxColorSpaceDepth = 4;

// A colour-space name as the decoder paints it: short inline names in full, calibrated spaces as
// their device spaces.
std::string deviceSpaceName(std::string_view name) {
    const std::string_view full = FullColorSpaceName(name);
    if (full == "CalGray")
        return "DeviceGray";
    if (full == "CalRGB")
        return "DeviceRGB";
    if (full == "CalCMYK")
        return "DeviceCMYK";
    return std::string(full);
}

int intValue(const TPDFObject *obj, int def = 0) {
    const auto *n = pdf_cast<TPDFNumeric>(obj);
    return n ? platform::RoundToInt(n->GetValue()) : def;
}

bool isTrue(const TPDFObject *obj) {
    const auto *b = pdf_cast<TPDFBoolean>(obj);
    return b && b->GetValue();
}

const std::string &nameOf(const TPDFObject *obj) {
    static const std::string none;
    const auto *n = pdf_cast<TPDFName>(obj);
    return n ? n->GetValue() : none;
}

int parmInteger(const TPDFDictionary *parms, std::string_view key, int def) {
    return parms ? static_cast<int>(std::clamp<std::int64_t>(parms->GetInteger(key, def), -(1 << 30), 1 << 30)) : def;
}

bool parmTrue(const TPDFDictionary *parms, std::string_view key) {
    return parms && isTrue(parms->GetValue(key, true));
}

// Bilevel rows of `columns` bits (a fax's or a JBIG2 page's) as the image's 1-bit samples: each row
// cut or padded with zeros to the image's width, flipped where the coding's black is not the
// samples' 0, and either kept or, for an image shown small, handed straight to a scaler (or, for
// samples it does not take, a reducer), so that the image is never held at its full size.
class BilevelRows {
public:
    // size: what the rows are reduced to, {0, 0} to keep them.
    BilevelRows(const TPDFImageFormat &format, int columns, bool flip, std::pair<int, int> size)
        : width_(format.Width), columns_(columns), flip_(flip ? 0xff : 0),
          inBytes_((static_cast<std::size_t>(columns) + 7) / 8), outBytes_((static_cast<std::size_t>(width_) + 7) / 8),
          samples_(outBytes_, 0) {
        // Only one bit a pixel can be reduced; a colour space of more components (a damaged
        // file's) keeps the rows as they are, short as they then are.
        const bool smaller = size.first > 0 && size.second > 0 && (size.first < width_ || size.second < format.Height);
        if (smaller && RowBytesOf(format) == outBytes_ && TPDFBilevelScaler::Takes(format))
            scaler_.emplace(format, size.first, size.second);
        else if (smaller && RowBytesOf(format) == outBytes_)
            reducer_.emplace(format, std::clamp(width_ / size.first, 1, 4096), std::clamp(format.Height / size.second, 1, 4096));
        else
            whole_.reserve(outBytes_ * static_cast<std::size_t>(std::max(format.Height, 0)));
    }

    // The next coded row.
    void Add(const std::uint8_t *row) {
        const std::size_t n = std::min(inBytes_, outBytes_);
        for (std::size_t i = 0; i < n; ++i)
            samples_[i] = row[i] ^ flip_;
        if (width_ > columns_) {
            std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(n), samples_.end(), std::uint8_t{0});
            if (columns_ % 8)
                samples_[columns_ / 8] &= static_cast<std::uint8_t>(0xff << (8 - columns_ % 8));
        }
        if (width_ % 8)
            samples_[outBytes_ - 1] &= static_cast<std::uint8_t>(0xff << (8 - width_ % 8));
        AddSamples(samples_.data());
    }
    // The next row as samples already.
    void AddSamples(const std::uint8_t *samples) {
        if (scaler_)
            scaler_->AddRow(samples);
        else if (reducer_)
            reducer_->AddRow(samples);
        else
            whole_.append(reinterpret_cast<const char *>(samples), outBytes_);
    }
    std::size_t SampleBytes() const { return outBytes_; }
    // The samples; format becomes their layout.
    std::string Finish(TPDFImageFormat &format) {
        if (scaler_) {
            format = scaler_->Format();
            return scaler_->Finish();
        }
        if (!reducer_)
            return std::move(whole_);
        format = reducer_->Format();
        return reducer_->Finish();
    }

private:
    int width_, columns_;
    std::uint8_t flip_;
    std::size_t inBytes_, outBytes_;
    std::vector<std::uint8_t> samples_;
    std::optional<TPDFBilevelScaler> scaler_;
    std::optional<TPDFSampleReducer> reducer_;
    std::string whole_;
};

// A Lab colour (L 0..100, a and b as given) as sRGB bytes. The space's white point is taken as
// sRGB's own white, so that its white stays the paper's.
void labToRGB(double l, double a, double b, std::uint8_t out[3]) {
    const auto f = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double fy = (l + 16) / 116;
    const double x = 0.9505 * f(fy + a / 500), y = f(fy), z = 1.089 * f(fy - b / 200);
    const double linear[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                              0.0557 * x - 0.2040 * y + 1.0570 * z};
    for (int i = 0; i < 3; ++i) {
        const double v = std::clamp(linear[i], 0.0, 1.0);
        const double gamma = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        out[i] = static_cast<std::uint8_t>(std::clamp(platform::RoundToInt(gamma * 255), 0, 255));
    }
}

}  // namespace

TPDFImageDecoder::TPDFImageDecoder() = default;
TPDFImageDecoder::~TPDFImageDecoder() = default;

void TPDFImageDecoder::SetColorManager(const TPDFColorManager *manager) {
    colors_ = manager ? manager : &ownManager_;
}


std::vector<double> TPDFImageDecoder::NumbersOf(TPDFObject *value) const {
    std::vector<double> out;
    if (const auto *array = pdf_cast<TPDFArray>(ResolveObject(value, OnResolve)))
        for (int i = 0; i < array->GetCount(); ++i) {
            const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(array->GetItem(i), OnResolve));
            out.push_back(n ? n->GetValue() : 0.0);
        }
    return out;
}

// The bytes of a string or the decoded data of a stream, with the stream events around the read
// of an object reached through a reference.
std::string TPDFImageDecoder::StreamData(TPDFObject *value, std::size_t limit) {
    TPDFObject *obj = ResolveObject(value, OnResolve);
    const auto *ref = pdf_cast<TPDFIndRef>(value);
    if (ref && OnBeforeStream)
        OnBeforeStream(obj, *ref);
    std::string data;
    if (const auto *s = pdf_cast<TPDFString>(obj))
        data = s->GetValue();
    else if (const auto *stream = pdf_cast<TPDFStream>(obj)) {
        bool passed = false;
        data = stream->GetDecodedData(TPDFStream::Truncated::Empty, limit, passed);
        if (passed)
            Warn("a stream of an image decodes to more than " + std::to_string(limit >> 20) + " MB; left out");
    }
    if (ref && OnAfterStream)
        OnAfterStream(obj, *ref);
    return data;
}

std::string TPDFImageDecoder::GetColorSpaceName(TPDFObject *value, TPDFImageFormat &format) {
    return ColorSpaceName(value, format, 0);
}

std::string TPDFImageDecoder::ColorSpaceName(TPDFObject *value, TPDFImageFormat &format, int depth) {
    for (; depth < kMaxColorSpaceDepth; ++depth) {
        TPDFObject *obj = ResolveObject(value, OnResolve);
        if (const auto *name = pdf_cast<TPDFName>(obj))
            return deviceSpaceName(name->GetValue());
        const auto *array = pdf_cast<TPDFArray>(obj);
        if (!array || array->GetCount() == 0)
            return {};
        const std::string family = deviceSpaceName(nameOf(ResolveObject(array->GetItem(0), OnResolve)));
        if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceCMYK" || family == "Separation")
            return family;
        if (family == "Indexed") {
            TPDFImageFormat base;
            format.Base = ColorSpaceName(array->GetItem(1), base, depth + 1);
            format.HighIndex = intValue(ResolveObject(array->GetItem(2), OnResolve), -1);
            format.Lookup = StreamData(array->GetItem(3), kMaxLookupBytes);
            if (format.Base.empty())
                LabLookupToRGB(array->GetItem(1), format);
            return format.Base == "Indexed" ? std::string() : family;
        }
        if (family == "ICCBased") {
            const auto *profile = pdf_cast<TPDFStream>(ResolveObject(array->GetItem(1), OnResolve));
            if (!profile)
                return {};
            if (TPDFObject *alternate = profile->Dictionary().GetValue("Alternate")) {
                value = alternate;
                continue;
            }
            switch (profile->Dictionary().GetInteger("N", 0)) {
            case 1: return "DeviceGray";
            case 3: return "DeviceRGB";
            case 4: return "DeviceCMYK";
            default: return {};
            }
        }
        return {};
    }
    return {};
}

// A lookup over Lab becomes one over RGB: three bytes per entry, L over 0..100, a and b over
// the space's Range.
void TPDFImageDecoder::LabLookupToRGB(TPDFObject *baseSpace, TPDFImageFormat &format) {
    const auto *base = pdf_cast<TPDFArray>(ResolveObject(baseSpace, OnResolve));
    if (!base || nameOf(ResolveObject(base->GetItem(0), OnResolve)) != "Lab")
        return;
    const auto *parms = pdf_cast<TPDFDictionary>(ResolveObject(base->GetItem(1), OnResolve));
    std::vector<double> range = parms ? NumbersOf(parms->GetValue("Range")) : std::vector<double>();
    if (range.size() < 4)
        range = {-100, 100, -100, 100};
    std::string rgb(format.Lookup.size() / 3 * 3, '\0');
    const auto *lab = reinterpret_cast<const std::uint8_t *>(format.Lookup.data());
    for (std::size_t i = 0; i + 3 <= format.Lookup.size(); i += 3) {
        std::uint8_t out[3];
        labToRGB(lab[i] * 100.0 / 255, range[0] + lab[i + 1] * (range[1] - range[0]) / 255,
                 range[2] + lab[i + 2] * (range[3] - range[2]) / 255, out);
        std::copy_n(reinterpret_cast<const char *>(out), 3, rgb.begin() + static_cast<std::ptrdiff_t>(i));
    }
    format.Lookup = std::move(rgb);
    format.Base = "DeviceRGB";
}

void TPDFImageDecoder::ReadFilters(TPDFObject *filter, TPDFObject *parms) {
    steps_ = ReadFilterSteps(filter, parms, OnResolve);
}

void TPDFImageDecoder::SetImage(TPDFStream *image) {
    if (!image)
        return;
    TPDFDictionary &dict = image->Dictionary();
    auto value = [&](std::string_view key) { return ResolveObject(dict.GetValue(key), OnResolve); };
    format_ = {};
    format_.Width = intValue(value("Width"));
    format_.Height = intValue(value("Height"));
    format_.Decode = NumbersOf(dict.GetValue("Decode"));
    format_.ColorSpace = GetColorSpaceName(dict.GetValue("ColorSpace"), format_);
    format_.BitsPerComponent = intValue(value("BitsPerComponent"));
    // An image mask may leave out its one bit per component.
    format_.ImageMask = isTrue(value("ImageMask")) && format_.BitsPerComponent <= 1;
    if (format_.ImageMask)
        format_.BitsPerComponent = 1;
    format_.MaskColor = maskColor_;
    ReadFilters(dict.GetValue("Filter"), dict.GetValue("DecodeParms"));
    data_ = image->GetRawData();
    mask_ = TPDFBitmap();
    matte_.clear();
    smaskInData_ = std::clamp(intValue(value("SMaskInData")), 0, 2);
    if (!maskMode_ && !format_.ImageMask) {
        bool isStream = false;
        mask_ = DecodeMask(dict.GetValue("SMask"), true, isStream);
        if (isStream)
            if (const auto *smask = pdf_cast<TPDFStream>(value("SMask")))
                matte_ = NumbersOf(ResolveObject(smask->Dictionary().GetValue("Matte"), OnResolve));
        if (!isStream) {
            TPDFObject *mask = dict.GetValue("Mask");
            mask_ = DecodeMask(mask, false, isStream);
            if (!isStream)
                format_.ColorKey = NumbersOf(mask);
        }
        // A mask of the dictionary's own comes before the picture's alpha channel.
        if (!mask_.Empty() || !format_.ColorKey.empty())
            smaskInData_ = 0;
    }
    DecodeFilters();
}

// A soft mask (gray values) or an explicit mask (a stencil) decoded by a decoder of its own.
TPDFBitmap TPDFImageDecoder::DecodeMask(TPDFObject *maskObject, bool withEvents, bool &isStream) {
    TPDFObject *obj = ResolveObject(maskObject, OnResolve);
    auto *stream = pdf_cast<TPDFStream>(obj);
    isStream = stream != nullptr;
    if (!stream)
        return {};
    TPDFImageDecoder mask;
    mask.maskMode_ = true;
    mask.ShownWidth = ShownWidth;
    mask.ShownHeight = ShownHeight;
    mask.FittedWidth = FittedWidth;
    mask.FittedHeight = FittedHeight;
    mask.Progress = Progress;
    mask.OnResolve = OnResolve;
    if (withEvents) {
        mask.OnBeforeStream = OnBeforeStream;
        mask.OnAfterStream = OnAfterStream;
    }
    const auto *ref = pdf_cast<TPDFIndRef>(maskObject);
    if (withEvents && ref && OnBeforeStream)
        OnBeforeStream(stream, *ref);
    mask.SetImage(stream);
    if (withEvents && ref && OnAfterStream)
        OnAfterStream(stream, *ref);
    return mask.picture_;
}

// The bytes go through the engine's filter chain up to the image codec; what a codec makes of
// them is ours to do here.
void TPDFImageDecoder::DecodeFilters() {
    drawable_ = true;
    // The size is checked before any filter or codec allocates for it: a negative width wraps to a
    // huge count, a large one runs out of memory. A JPEG brings its own size, which its reader checks;
    // fax data bring their own depth.
    const auto uses = [&](TFilterKind kind) {
        return std::any_of(steps_.begin(), steps_.end(), [&](const TFilterStep &f) { return f.kind == kind; });
    };
    // JPEG 2000 brings its own size, depth and colours, which its decoder checks.
    const bool ownSize = uses(TFilterKind::DCT) || uses(TFilterKind::JPX);
    if (!ownSize && (!ImageSizeAllowed(format_.Width, format_.Height, data_.size()) ||
                     (!uses(TFilterKind::CCITTFax) && !uses(TFilterKind::JBIG2) && RowBytesOf(format_) == 0))) {
        if (WarningsWanted())
            Warn("image of " + std::to_string(format_.Width) + " x " + std::to_string(format_.Height) + " samples at " +
                 std::to_string(format_.BitsPerComponent) + " bits with " + std::to_string(data_.size()) +
                 " bytes of data dropped");
        decoded_ = true;
        picture_ = TPDFBitmap();
        return;
    }
    if (DecodeReduced())
        return;
    // The samples, or the coded data a codec reads, within the image's cap.
    const std::size_t cap = SamplesCap();
    const bool coded = ownSize || uses(TFilterKind::CCITTFax) || uses(TFilterKind::JBIG2) || uses(TFilterKind::Unknown);
    const double needed = static_cast<double>(RowBytesOf(format_)) * std::max(format_.Height, 0);
    if (!coded && needed > static_cast<double>(cap))
        return DropPicture("image of " + std::to_string(format_.Width) + " x " + std::to_string(format_.Height) +
                           " needs " + std::to_string(static_cast<std::int64_t>(needed) >> 20) +
                           " MB decoded, more than the " + std::to_string(cap >> 20) + " MB it may take");
    TDecodeOptions options;
    options.truncated = TPDFStream::Truncated::KeepPrefix;
    options.stopAtCodec = true;
    options.budget = std::min(options.budget, cap);
    if (!uses(TFilterKind::CCITTFax))
        options.expectedSize = RowBytesOf(format_) * static_cast<std::size_t>(format_.Height);
    const std::size_t at = DecodeFilterSteps(data_, steps_, options);
    codec_ = at < steps_.size() ? steps_[at] : TFilterStep{};
    if (at >= steps_.size())
        BuildBitmap();
    else if (codec_.kind == TFilterKind::DCT)
        DecodeDCT();
    else if (codec_.kind == TFilterKind::CCITTFax)
        DecodeCCITT();
    else if (codec_.kind == TFilterKind::JPX)
        DecodeJPX();
    else if (codec_.kind == TFilterKind::JBIG2)
        DecodeJBIG2();
    else {
        // Unknown codings: the bytes are no samples we could show.
        Warn("image in a coding without a decoder not drawn");
        drawable_ = false;
        BuildBitmap();
    }
}

// A large image shown small is reduced by whole factors while its rows are decoded (a Flate
// image a row at a time as it inflates), so neither its samples nor its bitmap are ever held at
// full size. False when the image is not one for this road; nothing is changed then.
bool TPDFImageDecoder::DecodeReduced() {
    if (ShownWidth <= 0 || ShownHeight <= 0 || KeepEncoded)
        return false;
    // Whole factors that still leave at least the shown size; each at most 4096, so a block's sum
    // fits 32 bits.
    const int fx = std::clamp(format_.Width / ShownWidth, 1, 4096), fy = std::clamp(format_.Height / ShownHeight, 1, 4096);
    const std::size_t rowBytes = RowBytesOf(format_);
    const bool coded = std::any_of(steps_.begin(), steps_.end(), [](const TFilterStep &f) {
        return f.kind == TFilterKind::DCT || f.kind == TFilterKind::CCITTFax || f.kind == TFilterKind::JBIG2 ||
               f.kind == TFilterKind::JPX || f.kind == TFilterKind::Unknown;
    });
    if ((fx < 2 && fy < 2) || coded || !Reducible())
        return false;
    TPDFSampleReducer reducer(format_, fx, fy);
    const auto take = [&](const std::uint8_t *row) {
        reducer.AddRow(row);
        return true;
    };
    const std::size_t height = static_cast<std::size_t>(format_.Height);
    if (steps_.size() == 1 && steps_[0].kind == TFilterKind::Flate) {
        const TPDFPredictorParams params = steps_[0].parms ? PredictorParamsOf(*steps_[0].parms) : TPDFPredictorParams{};
        if ((params.Predictor == 2 || params.Predictor >= 10) && PredictorRowBytes(params) != rowBytes)
            return false;
        InflatePredictedRows(data_, params, rowBytes, height, take);
    } else {
        TDecodeOptions options;
        options.truncated = TPDFStream::Truncated::KeepPrefix;
        options.expectedSize = rowBytes * height;
        options.budget = std::min(options.budget, SamplesCap());
        DecodeFilterSteps(data_, steps_, options);
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data_.data());
        for (std::size_t y = 0; y < height && (y + 1) * rowBytes <= data_.size(); ++y)
            take(bytes + y * rowBytes);
    }
    if (reducer.RowsAdded() < format_.Height && WarningsWanted())
        Warn("image data short: " + std::to_string(reducer.RowsAdded()) + " of " + std::to_string(format_.Height) +
             " rows; the missing rows stay blank");
    format_ = reducer.Format();
    data_ = reducer.Finish();
    drawable_ = true;
    BuildBitmap();
    return true;
}

bool TPDFImageDecoder::Reducible() const {
    const bool keyed16 = !format_.ColorKey.empty() && format_.BitsPerComponent == 16;
    return RowBytesOf(format_) > 0 && !keyed16 &&
           (format_.ImageMask || ComponentsOf(format_.ColorSpace) > 1 || format_.ColorSpace == "DeviceGray" ||
            format_.ColorSpace == "Indexed" || format_.ColorSpace == "Separation");
}

std::size_t TPDFImageDecoder::SamplesCap() const {
    const double bytesPerPixel = format_.Width > 0 ? static_cast<double>(RowBytesOf(format_)) / format_.Width : 0;
    return DecodedImageCap(ShownWidth, ShownHeight, bytesPerPixel);
}

std::pair<int, int> TPDFImageDecoder::ShownFactors() const {
    if (ShownWidth <= 0 || ShownHeight <= 0 || !Reducible())
        return {1, 1};
    return {std::clamp(format_.Width / ShownWidth, 1, 4096), std::clamp(format_.Height / ShownHeight, 1, 4096)};
}

std::pair<int, int> TPDFImageDecoder::BilevelSize() const {
    if (ShownWidth <= 0 || ShownHeight <= 0 || !Reducible())
        return {0, 0};
    if (FittedWidth > 0 && FittedHeight > 0)
        return {FittedWidth, FittedHeight};
    return {ShownWidth, ShownHeight};
}

void TPDFImageDecoder::BuildBitmap() {
    decoded_ = true;
    if (drawable_ && WarningsWanted()) {
        const std::size_t wanted = RowBytesOf(format_) * static_cast<std::size_t>(std::max(format_.Height, 0));
        if (data_.size() < wanted)
            Warn("image data short: " + std::to_string(data_.size()) + " of " + std::to_string(wanted) +
                 " bytes; the missing rows stay blank");
    }
    picture_ = drawable_ ? BuildImageBitmap(data_, format_, *colors_) : TPDFBitmap();
    if (!mask_.Empty() && !picture_.Empty()) {
        picture_ = ApplyAlphaMask(picture_, mask_);
        // Samples premultiplied with a matte colour come back to their own colours.
        const int comps = ComponentsOf(format_.ColorSpace);
        const bool device = format_.ColorSpace == "DeviceGray" || format_.ColorSpace == "DeviceRGB" ||
                            format_.ColorSpace == "DeviceCMYK";
        if (device && static_cast<int>(matte_.size()) == comps) {
            const auto &m = matte_;
            const TPDFRGB rgb = comps == 4   ? colors_->CMYKToRGB({m[0], m[1], m[2], m[3]})
                                : comps == 3 ? TPDFRGB{m[0], m[1], m[2]}
                                             : TPDFRGB{m[0], m[0], m[0]};
            RemoveMatte(picture_, colors_->RGBToColor(rgb));
        }
    }
}

void TPDFImageDecoder::DecodeDCT() {
    TJPEGPixels px;
    if (!DecodeJPEGSamples(data_, px, true, ShownWidth, ShownHeight, Progress)) {
        decoded_ = true;
        picture_ = TPDFBitmap();
        return;
    }
    // The file's own components decide when the dictionary's colour space does not fit them.
    static constexpr const char *kByComponents[] = {"", "DeviceGray", "", "DeviceRGB", "DeviceCMYK"};
    if (format_.ColorSpace.empty() || ComponentsOf(format_.ColorSpace) != px.components)
        format_.ColorSpace = kByComponents[px.components];
    format_.Width = px.width;
    format_.Height = px.height;
    format_.BitsPerComponent = 8;
    data_ = std::move(px.samples);
    BuildBitmap();
}

void TPDFImageDecoder::DropPicture(const std::string &reason) {
    Warn("image not drawn: " + reason);
    decoded_ = true;
    picture_ = TPDFBitmap();
}

void TPDFImageDecoder::DecodeJPX() {
    TJPXOptions options;
    options.minWidth = ShownWidth;
    options.minHeight = ShownHeight;
    options.rawIndices = format_.ColorSpace == "Indexed";
    options.progress = Progress;
    TJPXPixels px;
    // The samples' layout, once the picture is known.
    const auto describe = [this, &px] {
        // The dictionary's colour space rules; the file's own serves when it names none or one that
        // does not fit the samples.
        const bool indexedFits = format_.ColorSpace == "Indexed" && px.components == 1;
        if (!indexedFits && (format_.ColorSpace.empty() || ComponentsOf(format_.ColorSpace) != px.components)) {
            static constexpr const char *kByComponents[] = {"", "DeviceGray", "", "DeviceRGB", "DeviceCMYK"};
            format_.ColorSpace = px.colorSpace.empty() ? kByComponents[px.components] : px.colorSpace;
        }
        format_.Width = px.width;
        format_.Height = px.height;
        format_.BitsPerComponent = 8;
        // The file's samples are final: a Decode array applies to JPEG 2000 masks only.
        if (!format_.ImageMask && !maskMode_)
            format_.Decode.clear();
    };
    // A picture larger than it is shown by whole factors beyond the levels the file lets go is
    // reduced row by row as its strips are decoded, as a Flate image is: it is never held whole.
    // (Not one whose alpha comes with it: the mask is made of the whole picture.)
    std::optional<TPDFSampleReducer> reducer;
    bool rowsKept = false;
    options.rows = [&](const std::uint8_t *samples, const std::uint8_t *alpha) {
        if (!reducer && !rowsKept) {
            describe();
            const auto [fx, fy] = ShownFactors();
            if ((fx >= 2 || fy >= 2) && !KeepEncoded && !(alpha && smaskInData_ > 0) && RowBytesOf(format_) > 0)
                reducer.emplace(format_, fx, fy);
            else
                rowsKept = true;
        }
        if (reducer)
            return reducer->AddRow(samples);
        px.samples.append(reinterpret_cast<const char *>(samples), static_cast<std::size_t>(px.width) * px.components);
        if (alpha)
            px.alpha.append(reinterpret_cast<const char *>(alpha), static_cast<std::size_t>(px.width));
    };
    std::string error;
    if (!DecodeJPXSamples(data_, options, px, error))
        return DropPicture(error);
    if (reducer) {
        format_ = reducer->Format();
        data_ = reducer->Finish();
        drawable_ = true;
        BuildBitmap();
        return;
    }
    describe();
    if (smaskInData_ > 0 && !px.alpha.empty()) {
        const auto *alpha = reinterpret_cast<const std::uint8_t *>(px.alpha.data());
        auto *samples = reinterpret_cast<std::uint8_t *>(px.samples.data());
        mask_ = TPDFBitmap(px.width, px.height, false);
        for (int y = 0; y < px.height; ++y) {
            std::uint8_t *m = mask_.Row(y);
            for (int x = 0; x < px.width; ++x, m += 4) {
                const std::uint8_t a = *alpha++;
                m[0] = m[1] = m[2] = a;
                m[3] = 255;
                // Premultiplied colours are divided back by their alpha.
                for (int c = 0; c < px.components; ++c, ++samples)
                    if (smaskInData_ == 2 && a > 0)
                        *samples = static_cast<std::uint8_t>(std::min(255, *samples * 255 / a));
            }
        }
    }
    data_ = std::move(px.samples);
    BuildBitmap();
}

void TPDFImageDecoder::DecodeJBIG2() {
    // The page is decoded whole at one bit a pixel: the image's declared size must fit the cap.
    const std::size_t pageBytes = static_cast<std::size_t>(std::max(format_.Width, 1)) *
                                  static_cast<std::size_t>(std::max(format_.Height, 1)) / 8;
    const std::size_t cap = DecodedImageCap(ShownWidth, ShownHeight, 1.0 / 8);
    if (pageBytes > cap)
        return DropPicture("JBIG2 image of " + std::to_string(format_.Width) + " x " + std::to_string(format_.Height) +
                           " needs " + std::to_string(pageBytes >> 20) + " MB decoded, more than the " +
                           std::to_string(cap >> 20) + " MB it may take");
    std::string globals;
    if (codec_.parms)
        if (TPDFObject *value = codec_.parms->GetValue("JBIG2Globals"))
            globals = StreamData(value, cap);
    TJBIG2Page page;
    std::string error;
    // The memory the library may take follows the image's declared size: a few hundred bytes
    // that claim a huge page or region would otherwise keep it decoding for many seconds. Its
    // Huffman tables and coding contexts take their share whatever the page's size (a text region
    // with the standard tables about 1.5 MB): that much is always allowed.
    constexpr std::size_t kTablesAllowance = std::size_t{8} << 20;
    const std::size_t limit = std::min({kJBIG2MemoryLimit, kTablesAllowance + 8 * pageBytes, 2 * cap});
    // The work follows the declared size too, whoever else counts it: every region, symbol and
    // instance of a sound image is a small multiple of its pixels (a shared dictionary's symbols
    // among them), where a few damaged bytes can claim regions and refinements of any size, one
    // after the other, each within the memory limit.
    struct SizedBudget final : TPDFDecodeProgress {
        TPDFDecodeProgress *outer;
        std::int64_t left;
        SizedBudget(TPDFDecodeProgress *o, std::int64_t l) : outer(o), left(l) {}
        bool Advance(std::int64_t pixels) override {
            left -= pixels;
            return left >= 0 && pdf::Advance(outer, pixels);
        }
    };
    constexpr std::int64_t kWorkAllowance = std::int64_t{8} << 20, kWorkPerPixel = 32;
    SizedBudget budget(Progress, kWorkAllowance + kWorkPerPixel * 8 * static_cast<std::int64_t>(pageBytes));
    if (!DecodeJBIG2Page(data_, globals, page, error, limit, &budget))
        return DropPicture(error);
    if (!error.empty())
        Warn(error);
    if (format_.Width <= 0)
        format_.Width = page.width;
    format_.BitsPerComponent = 1;
    if (!format_.ImageMask && format_.ColorSpace.empty())
        format_.ColorSpace = "DeviceGray";
    // JBIG2 stores black as 1; the image's samples are 0 for black (the default Decode of gray
    // and of a stencil mask, whose 0 paints). The page's rows are brought to the image's height:
    // rows the page lacks stay white.
    BilevelRows samples(format_, static_cast<int>(page.stride * 8), true, BilevelSize());
    const auto *rows = reinterpret_cast<const std::uint8_t *>(page.rows.data());
    const int height = std::max(format_.Height, 0);
    for (int y = 0; y < std::min(page.height, height); ++y)
        samples.Add(rows + static_cast<std::size_t>(y) * page.stride);
    const std::vector<std::uint8_t> white(samples.SampleBytes(), 0xff);
    for (int y = page.height; y < height; ++y)
        samples.AddSamples(white.data());
    data_ = samples.Finish(format_);
    BuildBitmap();
}

void TPDFImageDecoder::DecodeCCITT() {
    const TPDFDictionary *parms = codec_.parms;
    TCCITTParams p;
    p.K = parmInteger(parms, "K", 0);
    p.Columns = parmInteger(parms, "Columns", 1728);
    p.Rows = format_.Height;
    p.EncodedByteAlign = parmTrue(parms, "EncodedByteAlign");
    p.BlackIs1 = parmTrue(parms, "BlackIs1");
    if (KeepEncoded) {
        TPDFTIFFMaker maker;
        maker.Data = data_;
        maker.Columns = static_cast<std::uint32_t>(std::max(p.Columns, 0));
        maker.Rows = static_cast<std::uint32_t>(std::max(p.Rows, 0));
        maker.Coding = p.K < 0 ? TPDFTIFFMaker::kGroup4 : p.K == 0 ? TPDFTIFFMaker::kGroup3OneD : TPDFTIFFMaker::kGroup3TwoD;
        maker.ByteAligned = p.EncodedByteAlign;
        if (DisplayWidth > 0 && DisplayHeight > 0) {
            maker.XResolution = static_cast<std::uint32_t>(std::max(0, platform::RoundToInt(format_.Width / DisplayWidth)));
            maker.YResolution = static_cast<std::uint32_t>(std::max(0, platform::RoundToInt(format_.Height / DisplayHeight)));
        }
        kept_ = maker.WriteTIFF();
        keptKind_ = kKeptTIFF;
        decoded_ = true;
        picture_ = TPDFBitmap();
        return;
    }
    const double faxBytes = (std::max(p.Columns, 0) + 7) / 8.0 * std::max(p.Rows, 0);
    const std::size_t cap = DecodedImageCap(ShownWidth, ShownHeight, 1.0 / 8);
    if (faxBytes > static_cast<double>(cap))
        return DropPicture("fax image of " + std::to_string(p.Columns) + " x " + std::to_string(p.Rows) + " needs " +
                           std::to_string(static_cast<std::int64_t>(faxBytes) >> 20) + " MB decoded, more than the " +
                           std::to_string(cap >> 20) + " MB it may take");
    format_.BitsPerComponent = 1;
    if (!format_.ImageMask && format_.ColorSpace.empty())
        format_.ColorSpace = "DeviceGray";
    if (!TPDFBitmap::SizeAllowed(p.Columns, p.Rows)) {
        data_.clear();
        return BuildBitmap();
    }
    // The decoder marks black; the filter's samples are 0 for black unless BlackIs1.
    BilevelRows samples(format_, p.Columns, !p.BlackIs1, BilevelSize());
    const int decoded = DecodeCCITTFaxRows(data_, p, [&](const std::uint8_t *row) { samples.Add(row); }, Progress);
    if (decoded < 0) {
        decoded_ = true;
        picture_ = TPDFBitmap();
        return;
    }
    // Rows the data does not reach stay white.
    const std::vector<std::uint8_t> white((static_cast<std::size_t>(p.Columns) + 7) / 8, 0);
    for (int y = decoded; y < p.Rows; ++y)
        samples.Add(white.data());
    data_ = samples.Finish(format_);
    BuildBitmap();
}

void TPDFImageDecoder::LoadInlineImage(const TPDFInlineImage &image) {
    if (!inlineObjects_)
        inlineObjects_ = std::make_unique<TPDFStructure>();
    TPDFStructure &objects = *inlineObjects_;
    format_ = {};
    format_.Width = image.Width;
    format_.Height = image.Height;
    format_.ImageMask = image.ImageMask && image.BitsPerComponent <= 1;
    format_.BitsPerComponent = format_.ImageMask ? 1 : image.BitsPerComponent;
    format_.MaskColor = maskColor_;
    TPDFObject *space = image.ColorSpaceObject;
    if (!space && !image.ColorSpace.empty()) {
        const std::string text = image.ColorSpace.front() == '[' ? image.ColorSpace : "/" + image.ColorSpace;
        space = objects.ParseObject(text);
    }
    format_.ColorSpace = space ? GetColorSpaceName(space, format_) : std::string();
    format_.Decode = image.Decode.empty() ? std::vector<double>() : NumbersOf(objects.ParseObject(image.Decode));
    ReadFilters(image.Filter.empty() ? nullptr : objects.ParseObject(image.Filter),
                image.DecodeParms.empty() ? nullptr : objects.ParseObject(image.DecodeParms));
    data_ = image.Data;
    mask_ = TPDFBitmap();
    DecodeFilters();
}

void TPDFImageDecoder::Draw(TPDFGenericCanvas &canvas, const TPDFMatrix &matrix) const {
    if (!decoded_ || picture_.Empty())
        return;
    const TPDFPoint ul = TransformPoint(matrix, {0, 1});
    const TPDFPoint ur = TransformPoint(matrix, {1, 1});
    const TPDFPoint ll = TransformPoint(matrix, {0, 0});
    canvas.DrawImage(picture_, ul.x, ul.y, ur.x, ur.y, ll.x, ll.y);
}

std::string TPDFImageDecoder::GetBitmapBytes() const { return BitmapToBMP(picture_); }

}  // namespace pdf
