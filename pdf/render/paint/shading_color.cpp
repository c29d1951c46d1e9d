// The colour spaces a shading's colours are given in, down to RGB.
#include <algorithm>
#include <cmath>

#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/paint/shading.h"

namespace pdf {

namespace {

// Spaces inside spaces (an Indexed base, an alternate) nest at most this deep.
constexpr int kMaxSpaceDepth = 8;

// Covers the device families and the Cal spaces by component count alone. 1 copies gray into r, g,
// b, 3 passes through, and any other count is taken as CMYK through the colour manager.
class DeviceSpace final : public TPDFShadingColorSpace {
public:
    DeviceSpace(int n, const TPDFColorManager &colors) : n_(n), colors_(colors) {}
    int Components() const override { return n_; }
    // The copy refers to the same colour manager, so that manager must outlive every clone.
    std::unique_ptr<TPDFShadingColorSpace> Clone() const override { return std::make_unique<DeviceSpace>(*this); }
    void ToRGB(const double *in, double out[3]) override {
        if (n_ == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else if (n_ == 3) {
            std::copy(in, in + 3, out);
        } else {
            const TPDFRGB rgb = colors_.CMYKToRGB({in[0], in[1], in[2], in[3]});
            out[0] = rgb.r;
            out[1] = rgb.g;
            out[2] = rgb.b;
        }
        // A non-finite channel becomes 0 and the others are clamped, so a CMYK result of 1.3 gives
        // 1 and −0.2 gives 0.
        for (int i = 0; i < 3; ++i)
            out[i] = std::isfinite(out[i]) ? std::clamp(out[i], 0.0, 1.0) : 0;
    }

private:
    int n_;
    const TPDFColorManager &colors_;
};

// L*a*b* to XYZ by the space's white point, then to sRGB.
class LabSpace final : public TPDFShadingColorSpace {
public:
    explicit LabSpace(const double white[3]) { std::copy(white, white + 3, white_); }
    int Components() const override { return 3; }
    std::unique_ptr<TPDFShadingColorSpace> Clone() const override { return std::make_unique<LabSpace>(white_); }
    void ToRGB(const double *in, double out[3]) override {
        // For L = 100, a = b = 0, fy = fx = fz = 1 and g(1) = 1, so XYZ is the white point. With
        // the default white, lin comes to about 1, 1, 1, which is white.
        const double fy = (in[0] + 16) / 116, fx = fy + in[1] / 500, fz = fy - in[2] / 200;
        // Inverse of the Lab f curve: cubic above 6/29, and below it the linear segment with slope
        // 3·(6/29)² = 108/841.
        const auto g = [](double f) { return f >= 6.0 / 29 ? f * f * f : 108.0 / 841 * (f - 4.0 / 29); };
        const double x = white_[0] * g(fx), y = white_[1] * g(fy), z = white_[2] * g(fz);
        const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                               0.0557 * x - 0.2040 * y + 1.0570 * z};
        for (int i = 0; i < 3; ++i) {
            const double v = std::clamp(lin[i], 0.0, 1.0);
            // The sRGB transfer curve. Clamping first keeps pow's base non-negative; a NaN passes
            // through std::clamp unchanged and is caught by the isfinite check below.
            out[i] = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            if (!std::isfinite(out[i]))
                out[i] = 0;
        }
    }

private:
    double white_[3];
};

// One component, an index into lookup_, which holds Components() of the base bytes per entry, each
// scaled to 0..1 before the base space converts them.
class IndexedSpace final : public TPDFShadingColorSpace {
public:
    IndexedSpace(std::unique_ptr<TPDFShadingColorSpace> base, int hival, std::string lookup)
        : base_(std::move(base)), hival_(hival), lookup_(std::move(lookup)) {}
    int Components() const override { return 1; }
    int HighIndex() const override { return hival_; }
    // Forwards the base's steps, as when the base is a Separation with a tint transform.
    std::int64_t TakeSteps() override { return base_->TakeSteps(); }
    // Clones the base too, so each thread owns its own tint transforms and scratch values.
    std::unique_ptr<TPDFShadingColorSpace> Clone() const override {
        return std::make_unique<IndexedSpace>(base_->Clone(), hival_, lookup_);
    }
    void ToRGB(const double *in, double out[3]) override {
        const int n = base_->Components();
        // Rounds and clamps the index to 0..hival_; a NaN gives 0. Index 2.6 with hival_ 1 reads
        // entry 1, which for an RGB base is bytes 3 to 5.
        const double v = std::isfinite(in[0]) ? std::round(in[0]) : 0;
        const auto index = static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(hival_)));
        double comps[TPDFFunction::kMaxChannels] = {};
        for (int i = 0; i < n; ++i) {
            const std::size_t at = index * static_cast<std::size_t>(n) + static_cast<std::size_t>(i);
            // Bytes past the table's end read as 0. The cast takes the byte as unsigned, since
            // char may be signed.
            comps[i] = at < lookup_.size() ? static_cast<std::uint8_t>(lookup_[at]) / 255.0 : 0;
        }
        base_->ToRGB(comps, out);
    }

private:
    std::unique_ptr<TPDFShadingColorSpace> base_;
    int hival_;
    std::string lookup_;
};

// Separation and DeviceN: the tints through the tint transform into the alternate space.
class TintSpace final : public TPDFShadingColorSpace {
public:
    TintSpace(int n, std::unique_ptr<TPDFFunction> transform, std::unique_ptr<TPDFShadingColorSpace> alternate)
        : n_(n), transform_(std::move(transform)), alternate_(std::move(alternate)) {}
    int Components() const override { return n_; }
    std::int64_t TakeSteps() override { return transform_->TakeSteps() + alternate_->TakeSteps(); }
    std::unique_ptr<TPDFShadingColorSpace> Clone() const override {
        return std::make_unique<TintSpace>(n_, transform_->Clone(), alternate_->Clone());
    }
    void ToRGB(const double *in, double out[3]) override {
        // outputs_ is scratch reused on every call, which is one reason a space needs its own
        // Clone per thread.
        transform_->Evaluate(std::span<const double>(in, static_cast<std::size_t>(n_)), outputs_);
        // Makes the buffer kMaxChannels long, so the alternate space can read as many components
        // as it has.
        outputs_.resize(static_cast<std::size_t>(TPDFFunction::kMaxChannels));
        alternate_->ToRGB(outputs_.data(), out);
    }

private:
    int n_;
    std::unique_ptr<TPDFFunction> transform_;
    std::unique_ptr<TPDFShadingColorSpace> alternate_;
    std::vector<double> outputs_;
};

// Also accepts the short names G, RGB and CMYK; CalGray and CalRGB are drawn as their device
// counterparts, without calibration. Any other name gives nullptr.
std::unique_ptr<TPDFShadingColorSpace> deviceByName(std::string_view name, const TPDFColorManager &colors) {
    struct Family {
        std::string_view name;
        int n;
    };
    static constexpr Family kFamilies[] = {{"DeviceGray", 1}, {"G", 1},   {"CalGray", 1}, {"DeviceRGB", 3},
                                           {"RGB", 3},        {"CalRGB", 3}, {"DeviceCMYK", 4}, {"CMYK", 4}};
    for (const Family &f : kFamilies)
        if (f.name == name)
            return std::make_unique<DeviceSpace>(f.n, colors);
    return nullptr;
}

// The Indexed lookup may be a string or a stream; anything else yields no bytes, so every index
// then reads zeros.
std::string streamBytes(TPDFObject *object) {
    if (const auto *text = pdf_cast<TPDFString>(object))
        return text->GetValue();
    if (const auto *stream = pdf_cast<TPDFStream>(object))
        return stream->GetDecodedData();
    return {};
}

std::unique_ptr<TPDFShadingColorSpace> create(TPDFObject *object, TPDFResolver *resolve,
                                              const TPDFColorManager &colors, int depth) {
    // Resolved before the depth test. depth grows by one through each Alternate, Indexed base or
    // tint alternate, and beyond kMaxSpaceDepth the space is refused, which also ends reference
    // cycles.
    object = ResolveObject(object, resolve);
    if (depth > kMaxSpaceDepth)
        return nullptr;
    if (const auto *name = pdf_cast<TPDFName>(object))
        return deviceByName(name->GetValue(), colors);
    const auto *array = pdf_cast<TPDFArray>(object);
    // An array's first item names the family; a non-array object, or an array without a name
    // there, gives nullptr.
    const auto *family = array ? pdf_cast<TPDFName>(ResolveObject(array->GetItem(0), resolve)) : nullptr;
    if (!family)
        return nullptr;
    const std::string &kind = family->GetValue();
    // Covers one-item arrays such as [/DeviceRGB].
    if (auto device = deviceByName(kind, colors))
        return device;
    auto *item1 = ResolveObject(array->GetItem(1), resolve);
    // The profile itself is not read. Its Alternate is used when that yields a space; otherwise N
    // picks gray or CMYK, and any other or missing N gives RGB (N = 2 gives 3 components).
    if (kind == "ICCBased") {
        const auto *profile = pdf_cast<TPDFStream>(item1);
        if (!profile)
            return nullptr;
        if (auto alternate = create(profile->Dictionary().GetValue("Alternate"), resolve, colors, depth + 1))
            return alternate;
        const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(profile->Dictionary().GetValue("N"), resolve));
        const std::int64_t channels = n ? n->AsInteger() : 3;
        return std::make_unique<DeviceSpace>(channels == 1 ? 1 : channels == 4 ? 4 : 3, colors);
    }
    if (kind == "Lab") {
        // Kept when the dictionary or its WhitePoint is missing or not three items; a non-numeric
        // item keeps its default.
        double white[3] = {0.9505, 1, 1.089};
        if (const auto *dict = pdf_cast<TPDFDictionary>(item1))
            if (const auto *wp = pdf_cast<TPDFArray>(ResolveObject(dict->GetValue("WhitePoint"), resolve));
                wp && wp->GetCount() == 3)
                for (int i = 0; i < 3; ++i)
                    if (const auto *v = pdf_cast<TPDFNumeric>(ResolveObject(wp->GetItem(i), resolve)))
                        white[i] = v->GetValue();
        return std::make_unique<LabSpace>(white);
    }
    // An Indexed array of fewer than four items falls through to nullptr.
    if (kind == "Indexed" && array->GetCount() >= 4) {
        auto base = create(array->GetItem(1), resolve, colors, depth + 1);
        const auto *hival = pdf_cast<TPDFNumeric>(ResolveObject(array->GetItem(2), resolve));
        if (!base || !hival)
            return nullptr;
        // hival is clamped to 0..255, so 300 becomes 255 and −1 becomes 0.
        const int high = static_cast<int>(std::clamp<std::int64_t>(hival->AsInteger(), 0, 255));
        return std::make_unique<IndexedSpace>(std::move(base), high,
                                              streamBytes(ResolveObject(array->GetItem(3), resolve)));
    }
    // Separation has one tint; DeviceN has one per name, 1 to kMaxChannels.
    if ((kind == "Separation" || kind == "DeviceN") && array->GetCount() >= 4) {
        int n = 1;
        if (kind == "DeviceN") {
            const auto *names = pdf_cast<TPDFArray>(item1);
            if (!names || names->GetCount() < 1 || names->GetCount() > TPDFFunction::kMaxChannels)
                return nullptr;
            n = names->GetCount();
        }
        auto alternate = create(array->GetItem(2), resolve, colors, depth + 1);
        auto transform = CreatePDFFunction(ResolveObject(array->GetItem(3), resolve), resolve);
        // The transform must take exactly n inputs and give at least as many outputs as the
        // alternate reads.
        if (!alternate || !transform || transform->InputCount() != n ||
            transform->OutputCount() < alternate->Components())
            return nullptr;
        return std::make_unique<TintSpace>(n, std::move(transform), std::move(alternate));
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<TPDFShadingColorSpace> TPDFShadingColorSpace::Create(TPDFObject *space, TPDFResolver *resolve,
                                                                     const TPDFColorManager &colors) {
    // Nesting is counted from 0 here.
    return create(space, resolve, colors, 0);
}

}  // namespace pdf
