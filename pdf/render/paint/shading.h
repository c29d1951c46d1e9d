#pragma once

// Smooth shadings: read once from their dictionary (or stream, for the meshes) and rasterized in
// plain C++ into a picture of the device pixels they cover, which any canvas can then draw
// clipped to the painted area.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/matrix.h"
#include "pdf/images/color_manager.h"
#include "pdf/images/image_decoder.h"
#include "pdf/render/paint/pdf_function.h"
#include "pdf/render/paint/shading_work.h"

namespace pdf {

class TPDFObject;
class TPDFDictionary;

// A colour space reduced to what a shading needs: how many components a colour has and its RGB.
class TPDFShadingColorSpace {
public:
    virtual ~TPDFShadingColorSpace() = default;
    virtual int Components() const = 0;
    // in has Components() values; out is r, g, b in 0..1.
    virtual void ToRGB(const double *in, double out[3]) = 0;
    // The highest index of an Indexed space (its one component runs from 0 to it); -1 for others.
    virtual int HighIndex() const { return -1; }
    // The steps its tint transforms took since the last call (TPDFFunction::TakeSteps).
    virtual std::int64_t TakeSteps() { return 0; }
    // A space of its own for another thread: tint transforms keep step counts and scratch values.
    virtual std::unique_ptr<TPDFShadingColorSpace> Clone() const = 0;

    // The space an object names (DeviceGray/RGB/CMYK, ICCBased, Indexed, Separation, DeviceN, Cal*,
    // Lab); nullptr when it is none of them or a Pattern.
    static std::unique_ptr<TPDFShadingColorSpace> Create(TPDFObject *space, TPDFResolver *resolve,
                                                         const TPDFColorManager &colors);
};

// Colour values a mesh vertex keeps: a mesh of more (DeviceN of many inks without a Function)
// is not drawn. Kept small, as a large mesh holds millions of them.
inline constexpr int kMaxMeshComponents = 8;
using TPDFMeshColor = std::array<float, kMaxMeshComponents>;

// A point of a mesh: where it lies in shading space and its colour components (or its t).
struct TPDFMeshVertex {
    double x = 0, y = 0;
    TPDFMeshColor c{};
};

// A patch of a Coons (type 6) or tensor (type 7) mesh: p[i][j] with i along u and j along v, the
// corner colours c00, c03, c33, c30 at (u, v) = (0, 0), (0, 1), (1, 1), (1, 0).
struct TPDFMeshPatch {
    TPDFPoint p[4][4];
    TPDFMeshColor color[4]{};
};

// The bit layout of a mesh's vertex data.
struct TPDFMeshLayout {
    int type = 4;
    int bitsPerCoordinate = 0, bitsPerComponent = 0, bitsPerFlag = 0;
    int components = 0;    // colour values per vertex: the space's, or 1 with a Function
    int verticesPerRow = 0;  // type 5
    std::vector<double> decode;  // xmin xmax ymin ymax, then a pair per component
};


// Counts a shading's work as it goes: work given at once, and the steps of the functions it
// evaluates in portions small enough that the clock is read often, however costly each
// evaluation is.
class TPDFShadingMeter {
public:
    explicit TPDFShadingMeter(const TPDFShadingWork &work) : work_(work) {}
    void Work(std::int64_t work) {
        if (work_ && work > 0)
            work_(work);
    }
    void Steps(std::int64_t steps) {
        steps_ += steps;
        if (steps_ >= kPortion)
            Flush();
    }
    // Hands on the whole work of the steps counted so far.
    void Flush() {
        const std::int64_t work = steps_ / TPDFFunction::kStepsPerWork;
        steps_ -= work * TPDFFunction::kStepsPerWork;
        Work(work);
    }

private:
    static constexpr std::int64_t kPortion = 16 * TPDFFunction::kStepsPerWork;
    const TPDFShadingWork &work_;
    std::int64_t steps_ = 0;
};

// Reads the triangles of a type 4 or 5 mesh (three vertices each) from its data; stops at the
// first vertex the data cannot hold and after maxTriangles. The reading is counted through work.
std::vector<std::array<TPDFMeshVertex, 3>> DecodeTriangleMesh(std::string_view data, const TPDFMeshLayout &layout,
                                                              std::size_t maxTriangles,
                                                              const TPDFShadingWork &work = {});
// Reads the patches of a type 6 or 7 mesh; a patch whose flag continues a missing earlier patch,
// or that the data cannot hold, ends the reading.
std::vector<TPDFMeshPatch> DecodePatchMesh(std::string_view data, const TPDFMeshLayout &layout,
                                           std::size_t maxPatches, const TPDFShadingWork &work = {});
// The point of a patch's surface at (u, v): tensor form, the four inner points of a Coons patch
// computed from its boundary first (CoonsInnerPoints).
TPDFPoint PatchPoint(const TPDFMeshPatch &patch, double u, double v);
void CoonsInnerPoints(TPDFMeshPatch &patch);

// The parameter s of the point (x, y) on an axial shading's axis from (x0, y0) (s = 0) to (x1, y1)
// (s = 1), clamped to 0 or 1 beyond an end that is extended; nothing beyond an end that is not,
// and nothing for an axis of no length.
std::optional<double> AxialParameter(const double coords[4], const bool extend[2], double x, double y);
// The largest s whose circle (x0 + s·(x1 − x0), y0 + s·(y1 − y0)) with radius r0 + s·(r1 − r0) ≥ 0
// passes through (x, y), s within [0, 1] or beyond it at an extended end; clamped to [0, 1].
std::optional<double> RadialParameter(const double coords[6], const bool extend[2], double x, double y);

class TPDFShading {
public:
    // The shading of a dictionary or stream; nullptr with a reason in error when it cannot be drawn.
    // Mesh data is read through the stream events when reference is set (an encrypted file).
    // Reading the mesh and the colour table is counted through work.
    static std::unique_ptr<TPDFShading> Load(TPDFObject *object, const TPDFIndRef *reference, TPDFResolver *resolve,
                                             const TPDFStreamEvent &before, const TPDFStreamEvent &after,
                                             const TPDFColorManager &colors, std::string &error,
                                             const TPDFShadingWork &work = {});

    int Type() const { return type_; }
    // BBox in shading space, when given.
    const std::optional<std::array<double, 4>> &BBox() const { return bbox_; }

    // Paints the shading into picture, whose pixel (0, 0) is device pixel (left, top); ctm maps
    // shading space to device pixels. Pixels the shading leaves out stay transparent, or take the
    // Background when background is set. alpha scales every pixel's opacity. Triangles, pixels
    // and the functions' steps are counted through work.
    void Rasterize(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, bool background, double alpha,
                   const TPDFShadingWork &work);

    // Triangles and patches a mesh holds at most (about 150 MB and 50 MB).
    static constexpr std::size_t kMaxTriangles = std::size_t{1} << 20;
    static constexpr std::size_t kMaxPatches = std::size_t{1} << 17;
    // Steps a patch side is cut into at most.
    static constexpr int kMaxPatchSteps = 64;

    // Whether each row of the picture comes out the same wherever the picture starts (axial and
    // radial shadings): a canvas that holds some of the page's rows then needs only those.
    bool RowsAlone() const { return type_ == 2 || type_ == 3; }
    // The work Rasterize counts for a row of that width of a shading whose rows are alone.
    static std::int64_t RowWork(int width);

    // A shading of its own for another thread (rasterizing changes the functions' step counts and
    // scratch values); the mesh is shared.
    std::unique_ptr<TPDFShading> Clone() const;

private:
    TPDFShading() = default;
    // The colour of a parameter t (types 1 to 3 and meshes with a Function): from the lookup table.
    void PrepareLookup(TPDFShadingMeter &meter);
    void ColorOf(const double *components, double rgb[3]);
    // The steps the functions and the colour space's tint transforms took since the last call.
    std::int64_t TakeSteps();
    void Evaluate(std::span<const double> in, std::vector<double> &out, std::vector<double> &comps) const;
    void RasterizeFunction(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, bool background,
                           std::uint8_t opacity, TPDFShadingMeter &meter);
    void RasterizeAxialRadial(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, bool background,
                              std::uint8_t opacity, TPDFShadingMeter &meter);
    void RasterizeMesh(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, std::uint8_t opacity,
                       TPDFShadingMeter &meter);

    int type_ = 0;
    std::unique_ptr<TPDFShadingColorSpace> space_;
    std::vector<std::unique_ptr<TPDFFunction>> functions_;
    std::optional<std::array<double, 4>> bbox_;
    std::optional<std::array<std::uint8_t, 3>> background_;  // r, g, b
    double coords_[6] = {0, 0, 0, 0, 0, 0};
    double domain_[4] = {0, 1, 0, 1};
    bool extend_[2] = {false, false};
    TPDFMatrix matrix_;  // type 1: domain to shading space
    // r, g, b bytes for t along the domain in kLookupSize steps.
    static constexpr int kLookupSize = 1024;
    std::vector<std::uint8_t> lookup_;
    // Read-only once loaded: copies share them.
    std::shared_ptr<const std::vector<std::array<TPDFMeshVertex, 3>>> triangles_;
    std::shared_ptr<const std::vector<TPDFMeshPatch>> patches_;
    int meshComponents_ = 0;
};

}  // namespace pdf
