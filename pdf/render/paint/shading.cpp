// Reading a shading and rasterizing the function-based, axial and radial kinds.
#include "pdf/render/paint/shading.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/paint/number_array.h"

namespace pdf {

namespace {

// Mesh data a shading may decode, in bytes: far beyond any real mesh.
constexpr std::size_t kMaxMeshBytes = std::size_t{64} << 20;
// Pixels whose colour is worked out per pixel (function-based shadings) cost this much work each
// row; rows of lookups cost a fraction of that.
constexpr std::int64_t kPixelsPerWork = 64;

// 0.5 gives 127.5, which lround takes to 128.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

double numberOr(TPDFObject *object, TPDFResolver *resolve, double fallback) {
    const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(object, resolve));
    // A non-finite number counts as missing, as does a non-number.
    return n && std::isfinite(n->GetValue()) ? n->GetValue() : fallback;
}

// A whole number entry; numbers past the int range count as missing.
int intOr(TPDFObject *object, TPDFResolver *resolve, int fallback) {
    const double v = numberOr(object, resolve, fallback);
    // The value is truncated, so 3.7 gives 3, while 1e10 falls back.
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v) : fallback;
}

// The numbers of an array (at most max), references resolved; empty when it is not an array of numbers.
std::vector<double> numbers(TPDFObject *object, TPDFResolver *resolve, std::size_t max = 64) {
    std::vector<double> out;
    const auto *array = pdf_cast<TPDFArray>(ResolveObject(object, resolve));
    if (!array)
        return out;
    for (int i = 0; i < array->GetCount() && out.size() < max; ++i) {
        const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(array->GetItem(i), resolve));
        // One non-number or non-finite item empties the whole result, so callers that check the
        // size treat the entry as absent; items past max are dropped without failing.
        if (!n || !std::isfinite(n->GetValue()))
            return {};
        out.push_back(n->GetValue());
    }
    return out;
}

// Writes one pixel: b, g, r and the opacity (straight alpha).
inline void putPixel(std::uint8_t *px, const std::uint8_t *rgb, std::uint8_t opacity) {
    // Pixels are stored in b, g, r, a order, so the rgb input is reversed.
    px[0] = rgb[2];
    px[1] = rgb[1];
    px[2] = rgb[0];
    px[3] = opacity;
}

}  // namespace

std::optional<double> AxialParameter(const double coords[4], const bool extend[2], double x, double y) {
    const double dx = coords[2] - coords[0], dy = coords[3] - coords[1];
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0) || !std::isfinite(length2))
        return std::nullopt;
    // Projection onto the axis, scaled so 0 is its start and 1 its end: with axis (0,0)–(10,0),
    // the point (2.5,7) gives 25/100 = 0.25.
    const double s = ((x - coords[0]) * dx + (y - coords[1]) * dy) / length2;
    if (s < 0)
        return extend[0] ? std::optional<double>(0.0) : std::nullopt;
    if (s > 1)
        return extend[1] ? std::optional<double>(1.0) : std::nullopt;
    return s;
}

std::optional<double> RadialParameter(const double coords[6], const bool extend[2], double x, double y) {
    // The circle at s has its centre moved from (x0,y0) by s·(cdx,cdy) and its radius r0 + s·dr.
    const double cdx = coords[3] - coords[0], cdy = coords[4] - coords[1], dr = coords[5] - coords[2];
    const double pdx = x - coords[0], pdy = y - coords[1], r0 = coords[2];
    // |p − c(s)|² = r(s)²: a·s² − 2·b·s + c = 0.
    const double a = cdx * cdx + cdy * cdy - dr * dr;
    const double b = pdx * cdx + pdy * cdy + r0 * dr;
    const double c = pdx * pdx + pdy * pdy - r0 * r0;
    const auto usable = [&](double s) -> std::optional<double> {
        // A root whose circle has a negative radius is not drawn.
        if (!std::isfinite(s) || r0 + s * dr < 0)
            return std::nullopt;
        if (s < 0)
            return extend[0] ? std::optional<double>(0.0) : std::nullopt;
        if (s > 1)
            return extend[1] ? std::optional<double>(1.0) : std::nullopt;
        return s;
    };
    // With a near zero against the scale of the circles, the equation is linear, −2·b·s + c = 0,
    // so s = c / (2·b).
    if (std::fabs(a) < 1e-12 * std::max(1.0, cdx * cdx + cdy * cdy + dr * dr)) {
        // One circle touches the other from inside: a single root.
        if (b == 0)
            return std::nullopt;
        return usable(c / (2 * b));
    }
    const double disc = b * b - a * c;
    if (disc < 0)
        return std::nullopt;
    const double root = std::sqrt(disc);
    const double s1 = (b + root) / a, s2 = (b - root) / a;
    // The larger root is tried first so the later circle covers the earlier one. For the circles
    // (0,0,0) to (0,0,10) and a point 5 away: a −100, b 0, c 25, root 50, s = 0.5 or −0.5, and 0.5
    // wins.
    if (auto s = usable(std::max(s1, s2)))
        return s;
    return usable(std::min(s1, s2));
}

std::unique_ptr<TPDFShading> TPDFShading::Load(TPDFObject *object, const TPDFIndRef *reference, TPDFResolver *resolve,
                                               const TPDFStreamEvent &before, const TPDFStreamEvent &after,
                                               const TPDFColorManager &colors, std::string &error,
                                               const TPDFShadingWork &work) {
    // Work is metered from the start, so lookup preparation and mesh decoding count against the
    // same limits.
    TPDFShadingMeter meter(work);
    object = ResolveObject(object, resolve);
    auto *stream = pdf_cast<TPDFStream>(object);
    const TPDFDictionary *dict = stream ? &stream->Dictionary() : pdf_cast<TPDFDictionary>(object);
    if (!dict) {
        error = "the shading is not a dictionary";
        return nullptr;
    }
    std::unique_ptr<TPDFShading> shading(new TPDFShading);
    TPDFShading &s = *shading;
    // A missing ShadingType reads as 0 and is rejected below.
    s.type_ = intOr(dict->GetValue("ShadingType"), resolve, 0);
    if (s.type_ < 1 || s.type_ > 7) {
        error = "unknown shading type";
        return nullptr;
    }
    s.space_ = TPDFShadingColorSpace::Create(dict->GetValue("ColorSpace"), resolve, colors);
    if (!s.space_) {
        error = "the shading's colour space is not drawn";
        return nullptr;
    }
    const int n = s.space_->Components();
    // Function: one with n outputs, or n functions of one output each.
    TPDFObject *function = ResolveObject(dict->GetValue("Function"), resolve);
    if (const auto *list = pdf_cast<TPDFArray>(function)) {
        // Entries beyond kMaxChannels are not read, and the count must then equal the colour
        // space's components; each function must give at least one output.
        for (int i = 0; i < list->GetCount() && i < TPDFFunction::kMaxChannels; ++i) {
            auto f = CreatePDFFunction(ResolveObject(list->GetItem(i), resolve), resolve);
            if (!f || f->OutputCount() < 1) {
                error = "a function of the shading is unusable";
                return nullptr;
            }
            s.functions_.push_back(std::move(f));
        }
        if (static_cast<int>(s.functions_.size()) != n) {
            error = "the shading's functions do not match its colour space";
            return nullptr;
        }
    } else if (function) {
        auto f = CreatePDFFunction(function, resolve);
        // A single function must give at least n outputs; Evaluate copies only the first ones it
        // can hold.
        if (!f || f->OutputCount() < n) {
            error = "the shading's function is unusable";
            return nullptr;
        }
        s.functions_.push_back(std::move(f));
    }
    // A function-based shading maps (x, y), every other kind maps one parameter t.
    const int inputs = s.type_ == 1 ? 2 : 1;
    for (const auto &f : s.functions_)
        if (f->InputCount() != inputs) {
            error = "the shading's function takes the wrong number of inputs";
            return nullptr;
        }
    // Only meshes may go without a function, since their vertices can carry the colour components
    // themselves.
    if (s.type_ <= 3 && s.functions_.empty()) {
        error = "the shading has no function";
        return nullptr;
    }
    // The box is kept as min x, min y, max x, max y, e.g. [10 20 0 5] becomes [0 5 10 20].
    if (const std::vector<double> box = numbers(dict->GetValue("BBox"), resolve); box.size() == 4)
        s.bbox_ = std::array<double, 4>{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                                        std::max(box[1], box[3])};
    if (const std::vector<double> bg = numbers(dict->GetValue("Background"), resolve);
        static_cast<int>(bg.size()) == n) {
        double rgb[3];
        s.space_->ToRGB(bg.data(), rgb);
        s.background_ = std::array<std::uint8_t, 3>{toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2])};
    }
    const std::vector<double> domain = numbers(dict->GetValue("Domain"), resolve);
    if (s.type_ == 1) {
        // Without four Domain numbers the default domain is kept.
        if (domain.size() == 4)
            std::copy(domain.begin(), domain.end(), s.domain_);
        ReadMatrix(ResolveObject(dict->GetValue("Matrix"), resolve), s.matrix_);
        return shading;
    }
    if (s.type_ <= 3) {
        const std::vector<double> coords = numbers(dict->GetValue("Coords"), resolve);
        // Axial Coords are x0 y0 x1 y1, radial ones add a radius to each centre, hence 4 or 6.
        if (coords.size() != (s.type_ == 2 ? 4u : 6u)) {
            error = "the shading's Coords are unusable";
            return nullptr;
        }
        std::copy(coords.begin(), coords.end(), s.coords_);
        if (s.type_ == 3 && (s.coords_[2] < 0 || s.coords_[5] < 0)) {
            error = "a radius of the shading is negative";
            return nullptr;
        }
        if (domain.size() == 2) {
            s.domain_[0] = domain[0];
            s.domain_[1] = domain[1];
        }
        // Items that are not booleans leave the default for their end.
        if (const auto *extend = pdf_cast<TPDFArray>(ResolveObject(dict->GetValue("Extend"), resolve)))
            for (int i = 0; i < 2 && i < extend->GetCount(); ++i)
                if (const auto *b = pdf_cast<TPDFBoolean>(ResolveObject(extend->GetItem(i), resolve)))
                    s.extend_[i] = b->GetValue();
        s.PrepareLookup(meter);
        return shading;
    }
    // The meshes.
    if (!stream) {
        error = "the mesh has no data";
        return nullptr;
    }
    TPDFMeshLayout layout;
    layout.type = s.type_;
    layout.bitsPerCoordinate = intOr(dict->GetValue("BitsPerCoordinate"), resolve, 0);
    layout.bitsPerComponent = intOr(dict->GetValue("BitsPerComponent"), resolve, 0);
    // The lattice mesh (type 5) has no flags, so its default is 0 and its flag width goes
    // unchecked; the other meshes default to 8 bits.
    layout.bitsPerFlag = intOr(dict->GetValue("BitsPerFlag"), resolve, s.type_ == 5 ? 0 : 8);
    layout.verticesPerRow = intOr(dict->GetValue("VerticesPerRow"), resolve, 0);
    // With a function each vertex carries one parameter t, which is looked up; without one it
    // carries all n components.
    layout.components = s.functions_.empty() ? n : 1;
    layout.decode = numbers(dict->GetValue("Decode"), resolve);
    s.meshComponents_ = layout.components;
    static constexpr int kCoordinateBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
    static constexpr int kComponentBits[] = {1, 2, 4, 8, 12, 16};
    static constexpr int kFlagBits[] = {2, 4, 8};
    const auto oneOf = [](int v, auto &allowed) { return std::find(std::begin(allowed), std::end(allowed), v) != std::end(allowed); };
    // Decode needs the x and y ranges (4 numbers) plus a range for each component.
    if (!oneOf(layout.bitsPerCoordinate, kCoordinateBits) || !oneOf(layout.bitsPerComponent, kComponentBits) ||
        (s.type_ != 5 && !oneOf(layout.bitsPerFlag, kFlagBits)) || (s.type_ == 5 && layout.verticesPerRow < 2) ||
        layout.components > kMaxMeshComponents ||
        layout.decode.size() < 4 + 2 * static_cast<std::size_t>(layout.components)) {
        error = "the mesh's layout is unusable";
        return nullptr;
    }
    // With a function, the Decode range of the single component is the span of t that the lookup
    // covers.
    if (!s.functions_.empty())
        s.domain_[0] = layout.decode[4], s.domain_[1] = layout.decode[5];
    if (reference && before)
        before(stream, *reference);
    bool passed = false;
    // KeepPrefix cuts data longer than kMaxMeshBytes and keeps the first part.
    const std::string data = stream->GetDecodedData(TPDFStream::Truncated::KeepPrefix, kMaxMeshBytes, passed);
    if (reference && after)
        after(stream, *reference);
    // Decoding the data costs as reading a content of that size does.
    meter.Work(static_cast<std::int64_t>(data.size() / 16));
    // Types 4 and 5 decode to triangles, 6 and 7 to patches, each list capped by its maximum
    // count.
    if (s.type_ <= 5)
        s.triangles_ = std::make_shared<const std::vector<std::array<TPDFMeshVertex, 3>>>(
            DecodeTriangleMesh(data, layout, kMaxTriangles, work));
    else
        s.patches_ = std::make_shared<const std::vector<TPDFMeshPatch>>(DecodePatchMesh(data, layout, kMaxPatches, work));
    if (!s.functions_.empty()) {
        s.PrepareLookup(meter);
    } else if (s.space_->HighIndex() >= 0) {
        // An index is interpolated like a parameter and each pixel shows the entry it rounds to.
        s.domain_[0] = 0;
        // For example HighIndex 255 makes the lookup span indexes 0 to 255.
        s.domain_[1] = s.space_->HighIndex();
        s.PrepareLookup(meter);
    }
    return shading;
}

// For example a row 2048 pixels wide costs 1 + 2048 / 1024 = 3 units.
std::int64_t TPDFShading::RowWork(int width) { return 1 + width / (kPixelsPerWork * 16); }

std::unique_ptr<TPDFShading> TPDFShading::Clone() const {
    std::unique_ptr<TPDFShading> copy(new TPDFShading);
    copy->type_ = type_;
    // The colour space and functions are cloned, so each copy keeps its own step counts for
    // TakeSteps; the const mesh lists are shared through their pointers.
    copy->space_ = space_->Clone();
    for (const auto &f : functions_)
        copy->functions_.push_back(f->Clone());
    copy->bbox_ = bbox_;
    copy->background_ = background_;
    std::copy(std::begin(coords_), std::end(coords_), copy->coords_);
    std::copy(std::begin(domain_), std::end(domain_), copy->domain_);
    std::copy(std::begin(extend_), std::end(extend_), copy->extend_);
    copy->matrix_ = matrix_;
    copy->lookup_ = lookup_;
    copy->triangles_ = triangles_;
    copy->patches_ = patches_;
    copy->meshComponents_ = meshComponents_;
    return copy;
}

// The colour components at in: one function gives them all, an array gives one each.
void TPDFShading::Evaluate(std::span<const double> in, std::vector<double> &out, std::vector<double> &comps) const {
    if (functions_.size() == 1) {
        functions_[0]->Evaluate(in, out);
        // Only as many outputs as comps can hold are copied; the rest are ignored.
        std::copy(out.begin(), out.begin() + std::min<std::size_t>(out.size(), comps.size()), comps.begin());
        return;
    }
    for (std::size_t k = 0; k < functions_.size(); ++k) {
        functions_[k]->Evaluate(in, out);
        // Each function of an array gives one component from its first output, or 0 when it gives
        // none.
        comps[k] = out.empty() ? 0 : out[0];
    }
}

void TPDFShading::ColorOf(const double *components, double rgb[3]) {
    space_->ToRGB(components, rgb);
}

std::int64_t TPDFShading::TakeSteps() {
    std::int64_t steps = space_->TakeSteps();
    for (const auto &f : functions_)
        steps += f->TakeSteps();
    return steps;
}

void TPDFShading::PrepareLookup(TPDFShadingMeter &meter) {
    // Colours are taken along t in fine steps: finer than 8-bit output can show.
    lookup_.assign(static_cast<std::size_t>(kLookupSize) * 3, 0);
    std::vector<double> out, comps(static_cast<std::size_t>(TPDFFunction::kMaxChannels));
    for (int i = 0; i < kLookupSize; ++i) {
        // Samples run evenly from domain_[0] at i = 0 to domain_[1] at the last index, both ends
        // included.
        const double t = domain_[0] + (domain_[1] - domain_[0]) * i / (kLookupSize - 1);
        const double in[1] = {t};
        if (functions_.empty())
            comps[0] = t;
        else
            Evaluate(in, out, comps);
        double rgb[3];
        ColorOf(comps.data(), rgb);
        for (int k = 0; k < 3; ++k)
            lookup_[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(k)] = toByte(rgb[k]);
        // The steps of each sample are metered at once, so a costly function is stopped while the
        // lookup is being filled.
        meter.Steps(TakeSteps());
    }
    meter.Flush();
}

void TPDFShading::Rasterize(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, bool background,
                            double alpha, const TPDFShadingWork &work) {
    picture.SetHasAlpha(true);
    // Starting fully transparent leaves every pixel the shading does not reach see-through.
    picture.Fill(0, 0, 0, 0);
    const std::uint8_t opacity = toByte(alpha);
    TPDFShadingMeter meter(work);
    // The Background is painted only when the caller asks for it and the shading has one.
    if (background && background_) {
        const std::uint8_t *bg = background_->data();
        for (int y = 0; y < picture.Height(); ++y) {
            std::uint8_t *row = picture.Row(y);
            for (int x = 0; x < picture.Width(); ++x)
                putPixel(row + 4 * x, bg, opacity);
        }
    }
    if (type_ == 1)
        RasterizeFunction(picture, left, top, ctm, background, opacity, meter);
    else if (type_ <= 3)
        RasterizeAxialRadial(picture, left, top, ctm, background, opacity, meter);
    else
        RasterizeMesh(picture, left, top, ctm, opacity, meter);
    meter.Flush();
}

void TPDFShading::RasterizeFunction(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, bool,
                                    std::uint8_t opacity, TPDFShadingMeter &meter) {
    TPDFMatrix toDomain;
    // Device pixel centres are taken back into the function's domain; a singular matrix draws
    // nothing.
    if (!MatrixInvert(toDomain, MatrixProduct(matrix_, ctm)))
        return;
    const double x0 = std::min(domain_[0], domain_[1]), x1 = std::max(domain_[0], domain_[1]);
    const double y0 = std::min(domain_[2], domain_[3]), y1 = std::max(domain_[2], domain_[3]);
    std::vector<double> out, comps(static_cast<std::size_t>(TPDFFunction::kMaxChannels));
    for (int y = 0; y < picture.Height(); ++y) {
        meter.Work(1 + picture.Width() / kPixelsPerWork);
        std::uint8_t *row = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x) {
            const TPDFPoint p = TransformPoint(toDomain, {left + x + 0.5, top + y + 0.5});
            // Pixels outside the domain rectangle are left as they are.
            if (!(p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1))
                continue;
            const double in[2] = {p.x, p.y};
            Evaluate(in, out, comps);
            double rgb[3];
            ColorOf(comps.data(), rgb);
            // Each pixel evaluates the functions: their steps are its cost.
            meter.Steps(TakeSteps());
            const std::uint8_t bytes[3] = {toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2])};
            putPixel(row + 4 * x, bytes, opacity);
        }
    }
}

void TPDFShading::RasterizeAxialRadial(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, bool,
                                       std::uint8_t opacity, TPDFShadingMeter &meter) {
    TPDFMatrix toShading;
    if (!MatrixInvert(toShading, ctm))
        return;
    const int last = kLookupSize - 1;
    // An axis end without Extend still paints the pixels its end line crosses (by their centre
    // they lie just outside), as an upright clip covers the pixels it touches: an axial shading
    // that fills its form's box meets what is drawn beside it without a light line. reach is half
    // a device pixel's span along the axis.
    const double dx = coords_[2] - coords_[0], dy = coords_[3] - coords_[1], length2 = dx * dx + dy * dy;
    double reach = 0;
    if (type_ == 2 && length2 > 0 && std::isfinite(length2)) {
        // Half a device pixel, measured along the axis in parameter units: with an identity matrix
        // and the axis (0,0)–(100,0), reach is 0.5·100/10000 = 0.005.
        reach = 0.5 * (std::fabs(toShading.a * dx + toShading.b * dy) + std::fabs(toShading.c * dx + toShading.d * dy)) / length2;
        if (!std::isfinite(reach))
            reach = 0;
    }
    for (int y = 0; y < picture.Height(); ++y) {
        meter.Work(RowWork(picture.Width()));
        std::uint8_t *row = picture.Row(y);
        // Shading space moves by a constant step per device pixel along a row.
        TPDFPoint p = TransformPoint(toShading, {left + 0.5, top + y + 0.5});
        // Stepping by the matrix's a and b avoids a full transform for each pixel.
        for (int x = 0; x < picture.Width(); ++x, p.x += toShading.a, p.y += toShading.b) {
            std::optional<double> s =
                type_ == 2 ? AxialParameter(coords_, extend_, p.x, p.y) : RadialParameter(coords_, extend_, p.x, p.y);
            // The extra reach is tried only where the exact test found nothing, and only for axial
            // shadings, since reach stays 0 for radial ones.
            if (!s && reach > 0) {
                const double along = ((p.x - coords_[0]) * dx + (p.y - coords_[1]) * dy) / length2;
                if (along > -reach && along < 1 + reach)
                    s = std::clamp(along, 0.0, 1.0);
            }
            if (!s)
                continue;
            // s in 0..1 picks the nearest lookup sample, which spans the domain, so s 0 gives
            // domain_[0]'s colour.
            const int at = static_cast<int>(std::lround(*s * last));
            putPixel(row + 4 * x, lookup_.data() + 3 * std::clamp(at, 0, last), opacity);
        }
    }
}

}  // namespace pdf
