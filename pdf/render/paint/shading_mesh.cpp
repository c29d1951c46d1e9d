// Mesh shadings: the bit-packed vertices of triangle and patch meshes, patches cut into small
// triangles, and the triangles painted with their colours interpolated across them.
#include <algorithm>
#include <span>
#include <cmath>

#include "pdf/render/paint/shading.h"

namespace pdf {

namespace {

// Reads values of 1 to 32 bits, high bits first.
class BitReader {
public:
    explicit BitReader(std::string_view data) : data_(data) {}
    // False when the data end before the value.
    bool Read(int bits, std::uint64_t &value) {
        if (position_ + static_cast<std::size_t>(bits) > data_.size() * 8)
            return false;
        value = 0;
        for (int i = 0; i < bits; ++i, ++position_) {
            const auto byte = static_cast<std::uint8_t>(data_[position_ / 8]);
            value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1u);
        }
        return true;
    }
    void AlignToByte() { position_ = (position_ + 7) / 8 * 8; }
    bool AtEnd() const { return position_ >= data_.size() * 8; }
    std::size_t Position() const { return position_; }

private:
    std::string_view data_;
    std::size_t position_ = 0;
};

double decoded(std::uint64_t raw, int bits, double low, double high) {
    const double max = std::ldexp(1.0, bits) - 1;
    return low + static_cast<double>(raw) * (high - low) / max;
}

bool readPoint(BitReader &in, const TPDFMeshLayout &l, TPDFPoint &p) {
    std::uint64_t x = 0, y = 0;
    if (!in.Read(l.bitsPerCoordinate, x) || !in.Read(l.bitsPerCoordinate, y))
        return false;
    p = {decoded(x, l.bitsPerCoordinate, l.decode[0], l.decode[1]),
         decoded(y, l.bitsPerCoordinate, l.decode[2], l.decode[3])};
    return true;
}

bool readColor(BitReader &in, const TPDFMeshLayout &l, TPDFMeshColor &c) {
    for (int i = 0; i < l.components; ++i) {
        std::uint64_t raw = 0;
        if (!in.Read(l.bitsPerComponent, raw))
            return false;
        const auto at = static_cast<std::size_t>(4 + 2 * i);
        c[static_cast<std::size_t>(i)] =
            static_cast<float>(decoded(raw, l.bitsPerComponent, l.decode[at], l.decode[at + 1]));
    }
    return true;
}

bool readVertex(BitReader &in, const TPDFMeshLayout &l, TPDFMeshVertex &v) {
    TPDFPoint p;
    if (!readPoint(in, l, p) || !readColor(in, l, v.c))
        return false;
    v.x = p.x;
    v.y = p.y;
    return true;
}

// Counts a mesh's reading: each triangle or patch kept, and the bits read (one at a time), handed
// on every few hundred pieces.
class ReadingMeter {
public:
    ReadingMeter(const BitReader &in, const TPDFShadingWork &work) : in_(in), work_(work) {}
    void Kept(std::int64_t work) {
        pending_ += work;
        if (pending_ >= kPortion)
            Flush();
    }
    void Flush() {
        const std::size_t bits = in_.Position() - counted_;
        counted_ += bits / kBitsPerWork * kBitsPerWork;
        const std::int64_t work = pending_ + static_cast<std::int64_t>(bits / kBitsPerWork);
        pending_ = 0;
        if (work_ && work > 0)
            work_(work);
    }

private:
    static constexpr std::int64_t kPortion = 256;
    static constexpr std::size_t kBitsPerWork = 128;
    const BitReader &in_;
    const TPDFShadingWork &work_;
    std::int64_t pending_ = 0;
    std::size_t counted_ = 0;
};

}  // namespace

std::vector<std::array<TPDFMeshVertex, 3>> DecodeTriangleMesh(std::string_view data, const TPDFMeshLayout &layout,
                                                              std::size_t maxTriangles, const TPDFShadingWork &work) {
    std::vector<std::array<TPDFMeshVertex, 3>> triangles;
    BitReader in(data);
    ReadingMeter meter(in, work);
    if (layout.type == 5) {
        // Rows of vertices; each pair of neighbouring rows makes two triangles per step.
        const auto perRow = static_cast<std::size_t>(layout.verticesPerRow);
        // Rows longer than the triangles allowed would only hold memory.
        if (perRow > maxTriangles)
            return triangles;
        std::vector<TPDFMeshVertex> previous, row;
        while (triangles.size() < maxTriangles) {
            row.clear();
            TPDFMeshVertex v;
            while (row.size() < perRow && readVertex(in, layout, v)) {
                row.push_back(v);
                in.AlignToByte();
                meter.Kept(1);
            }
            if (row.size() < perRow)
                break;
            if (!previous.empty())
                for (std::size_t i = 0; i + 1 < perRow && triangles.size() + 2 <= maxTriangles; ++i) {
                    triangles.push_back({previous[i], previous[i + 1], row[i]});
                    triangles.push_back({previous[i + 1], row[i + 1], row[i]});
                    meter.Kept(2);
                }
            previous.swap(row);
        }
        meter.Flush();
        return triangles;
    }
    // Each vertex has a flag: 0 starts a triangle (the next two vertices complete it, their flags
    // unused); 1 and 2 make a triangle of the new vertex and an edge of the last triangle.
    std::array<TPDFMeshVertex, 3> last;
    bool haveLast = false;
    while (triangles.size() < maxTriangles) {
        std::uint64_t flag = 0;
        TPDFMeshVertex v;
        if (!in.Read(layout.bitsPerFlag, flag) || !readVertex(in, layout, v))
            break;
        in.AlignToByte();
        if (flag == 0) {
            std::array<TPDFMeshVertex, 3> t{v, {}, {}};
            bool complete = true;
            for (int k = 1; k < 3 && complete; ++k) {
                std::uint64_t unused = 0;
                complete = in.Read(layout.bitsPerFlag, unused) && readVertex(in, layout, t[static_cast<std::size_t>(k)]);
                in.AlignToByte();
            }
            if (!complete)
                break;
            last = t;
        } else if (haveLast && (flag == 1 || flag == 2)) {
            last = flag == 1 ? std::array<TPDFMeshVertex, 3>{last[1], last[2], v}
                             : std::array<TPDFMeshVertex, 3>{last[0], last[2], v};
        } else {
            break;
        }
        haveLast = true;
        triangles.push_back(last);
        meter.Kept(1);
    }
    meter.Flush();
    return triangles;
}

void CoonsInnerPoints(TPDFMeshPatch &patch) {
    auto &p = patch.p;
    const auto inner = [](const TPDFPoint &corner, const TPDFPoint &n1, const TPDFPoint &n2, const TPDFPoint &f1,
                          const TPDFPoint &f2, const TPDFPoint &m1, const TPDFPoint &m2, const TPDFPoint &opposite) {
        const auto mix = [&](double TPDFPoint::*axis) {
            return (-4 * corner.*axis + 6 * (n1.*axis + n2.*axis) - 2 * (f1.*axis + f2.*axis) +
                    3 * (m1.*axis + m2.*axis) - opposite.*axis) / 9;
        };
        return TPDFPoint{mix(&TPDFPoint::x), mix(&TPDFPoint::y)};
    };
    p[1][1] = inner(p[0][0], p[0][1], p[1][0], p[0][3], p[3][0], p[3][1], p[1][3], p[3][3]);
    p[1][2] = inner(p[0][3], p[0][2], p[1][3], p[0][0], p[3][3], p[3][2], p[1][0], p[3][0]);
    p[2][1] = inner(p[3][0], p[3][1], p[2][0], p[3][3], p[0][0], p[0][1], p[2][3], p[0][3]);
    p[2][2] = inner(p[3][3], p[3][2], p[2][3], p[3][0], p[0][3], p[0][2], p[2][0], p[0][0]);
}

TPDFPoint PatchPoint(const TPDFMeshPatch &patch, double u, double v) {
    const auto bernstein = [](double t, double out[4]) {
        const double s = 1 - t;
        out[0] = s * s * s;
        out[1] = 3 * t * s * s;
        out[2] = 3 * t * t * s;
        out[3] = t * t * t;
    };
    double bu[4], bv[4];
    bernstein(u, bu);
    bernstein(v, bv);
    TPDFPoint r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            r.x += patch.p[i][j].x * bu[i] * bv[j];
            r.y += patch.p[i][j].y * bu[i] * bv[j];
        }
    return r;
}

std::vector<TPDFMeshPatch> DecodePatchMesh(std::string_view data, const TPDFMeshLayout &layout, std::size_t maxPatches,
                                           const TPDFShadingWork &work) {
    // The boundary points in the order the data give them, as (i, j) of the patch's point grid.
    static constexpr int kBoundary[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                             {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    static constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    // For flags 1, 2 and 3: the edge of the previous patch that the new one starts with (its
    // points become p00 p01 p02 p03) and the corner colours that become c00 and c03.
    static constexpr int kSharedEdge[3][4] = {{3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
    static constexpr int kSharedColors[3][2] = {{1, 2}, {2, 3}, {3, 0}};
    std::vector<TPDFMeshPatch> patches;
    BitReader in(data);
    ReadingMeter meter(in, work);
    while (patches.size() < maxPatches && !in.AtEnd()) {
        std::uint64_t flag = 0;
        if (!in.Read(layout.bitsPerFlag, flag) || flag > 3 || (flag != 0 && patches.empty()))
            break;
        TPDFMeshPatch patch;
        int first = 0, firstColor = 0;
        if (flag != 0) {
            const TPDFMeshPatch &previous = patches.back();
            const auto f = static_cast<std::size_t>(flag - 1);
            for (int k = 0; k < 4; ++k) {
                const int *from = kBoundary[kSharedEdge[f][k]];
                patch.p[kBoundary[k][0]][kBoundary[k][1]] = previous.p[from[0]][from[1]];
            }
            patch.color[0] = previous.color[kSharedColors[f][0]];
            patch.color[1] = previous.color[kSharedColors[f][1]];
            first = 4;
            firstColor = 2;
        }
        bool complete = true;
        for (int k = first; k < 12 && complete; ++k)
            complete = readPoint(in, layout, patch.p[kBoundary[k][0]][kBoundary[k][1]]);
        for (int k = 0; k < 4 && complete && layout.type == 7; ++k)
            complete = readPoint(in, layout, patch.p[kInner[k][0]][kInner[k][1]]);
        for (int k = firstColor; k < 4 && complete; ++k)
            complete = readColor(in, layout, patch.color[static_cast<std::size_t>(k)]);
        if (!complete)
            break;
        in.AlignToByte();
        if (layout.type == 6)
            CoonsInnerPoints(patch);
        patches.push_back(patch);
        meter.Kept(4);
    }
    meter.Flush();
    return patches;
}

namespace {

// A triangle corner on the device with the values interpolated across the triangle.
struct DeviceVertex {
    double x, y;
    double v[3];
};

// Paints the pixels whose centres lie in the triangle; values is 1 (a lookup position) or 3 (r, g, b).
class TrianglePainter {
public:
    TrianglePainter(TPDFBitmap &picture, std::uint8_t opacity, const std::vector<std::uint8_t> &lookup)
        : picture_(picture), opacity_(opacity), lookup_(lookup) {}

    // The rows and pixels looked at so far: what painting cost.
    std::int64_t Scanned() const { return scanned_; }
    // A row's span, worked out from the three edges, costs as much as looking at this many pixels.
    static constexpr std::int64_t kRowCost = 8;

    void Paint(const DeviceVertex &a, const DeviceVertex &b, const DeviceVertex &c, int values) {
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (!(std::fabs(area) > 1e-12) || !std::isfinite(area))
            return;
        const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        const int x0 = std::max(0, static_cast<int>(std::floor(std::max(minX - 0.5, -1.0))));
        const int x1 = std::min(picture_.Width() - 1, static_cast<int>(std::ceil(std::min(maxX, 1e7))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::max(minY - 0.5, -1.0))));
        const int y1 = std::min(picture_.Height() - 1, static_cast<int>(std::ceil(std::min(maxY, 1e7))));
        if (x0 > x1 || y0 > y1)
            return;
        // Barycentric weights as planes over the pixel grid: w(x, y) = dx·x + dy·y + k.
        const DeviceVertex *v[3] = {&a, &b, &c};
        double dx[3], dy[3], k[3];
        for (int i = 0; i < 3; ++i) {
            const DeviceVertex &p = *v[(i + 1) % 3], &q = *v[(i + 2) % 3];
            dx[i] = (p.y - q.y) / area;
            dy[i] = (q.x - p.x) / area;
            k[i] = (p.x * q.y - q.x * p.y) / area;
        }
        // Shared edges are painted from both sides: a small tolerance keeps pixel centres on
        // them from falling between two triangles.
        constexpr double kEdge = -1e-9;
        const int last = static_cast<int>(lookup_.size() / 3) - 1;
        for (int y = y0; y <= y1; ++y) {
            const double cy = y + 0.5;
            std::uint8_t *row = picture_.Row(y);
            // The pixels of the row whose centres may lie inside, from each edge's weight along
            // the row (a pixel more on each side; the test below decides).
            double from = x0, to = x1;
            for (int i = 0; i < 3; ++i) {
                const double rest = dy[i] * cy + k[i];
                if (dx[i] > 0)
                    from = std::max(from, (kEdge - rest) / dx[i] - 1.5);
                else if (dx[i] < 0)
                    to = std::min(to, (kEdge - rest) / dx[i] + 0.5);
                else if (rest < kEdge)
                    to = from - 1;
            }
            scanned_ += kRowCost;
            if (!(from <= to))
                continue;
            const int xs = static_cast<int>(std::floor(from)), xe = static_cast<int>(std::ceil(to));
            scanned_ += xe - xs + 1;
            for (int x = xs; x <= xe; ++x) {
                const double cx = x + 0.5;
                double w[3];
                bool inside = true;
                for (int i = 0; i < 3 && inside; ++i) {
                    w[i] = dx[i] * cx + dy[i] * cy + k[i];
                    inside = w[i] >= kEdge;
                }
                if (!inside)
                    continue;
                std::uint8_t *px = row + 4 * x;
                if (values == 1) {
                    const double t = w[0] * a.v[0] + w[1] * b.v[0] + w[2] * c.v[0];
                    const int at = std::clamp(static_cast<int>(std::lround(t * last)), 0, last);
                    const std::uint8_t *rgb = lookup_.data() + 3 * at;
                    px[0] = rgb[2], px[1] = rgb[1], px[2] = rgb[0];
                } else {
                    for (int ch = 0; ch < 3; ++ch) {
                        const double value = w[0] * a.v[ch] + w[1] * b.v[ch] + w[2] * c.v[ch];
                        px[2 - ch] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
                    }
                }
                px[3] = opacity_;
            }
        }
    }

private:
    TPDFBitmap &picture_;
    std::uint8_t opacity_;
    const std::vector<std::uint8_t> &lookup_;
    std::int64_t scanned_ = 0;
};

// Device pixels (and rows) looked at that one work unit stands for when triangles are painted.
constexpr std::int64_t kMeshPixelsPerWork = 256;

}  // namespace

void TPDFShading::RasterizeMesh(TPDFBitmap &picture, int left, int top, const TPDFMatrix &ctm, std::uint8_t opacity,
                                TPDFShadingMeter &meter) {
    TrianglePainter painter(picture, opacity, lookup_);
    const bool parametric = !lookup_.empty();
    const int values = parametric ? 1 : 3;
    const double span = domain_[1] - domain_[0];
    // A vertex's colour as the painter interpolates it: its place in the lookup, or its r, g, b.
    const auto device = [&](double x, double y, const auto &color) {
        double c[TPDFFunction::kMaxChannels] = {};
        std::copy(color.begin(), color.begin() + meshComponents_, c);
        DeviceVertex d{};
        const TPDFPoint p = TransformPoint(ctm, {x, y});
        d.x = p.x - left;
        d.y = p.y - top;
        if (parametric) {
            d.v[0] = span != 0 ? (c[0] - domain_[0]) / span : 0;
        } else {
            ColorOf(c, d.v);
            meter.Steps(TakeSteps());
        }
        return d;
    };
    std::int64_t scannedBefore = 0;
    const auto count = [&](std::int64_t triangles) {
        const std::int64_t scanned = painter.Scanned();
        meter.Work(triangles + (scanned - scannedBefore) / kMeshPixelsPerWork);
        scannedBefore = scanned - (scanned - scannedBefore) % kMeshPixelsPerWork;
    };
    const std::span<const std::array<TPDFMeshVertex, 3>> triangles =
        triangles_ ? std::span<const std::array<TPDFMeshVertex, 3>>(*triangles_) : std::span<const std::array<TPDFMeshVertex, 3>>();
    for (const auto &t : triangles) {
        painter.Paint(device(t[0].x, t[0].y, t[0].c), device(t[1].x, t[1].y, t[1].c), device(t[2].x, t[2].y, t[2].c),
                      values);
        count(1);
    }
    const double scale = std::sqrt(std::fabs(MatrixDeterminant(ctm)));
    std::vector<DeviceVertex> grid;
    std::array<double, kMaxMeshComponents> c{};
    const std::span<const TPDFMeshPatch> patches = patches_ ? std::span<const TPDFMeshPatch>(*patches_) : std::span<const TPDFMeshPatch>();
    for (const TPDFMeshPatch &patch : patches) {
        // Cut each side into steps of a few device pixels: the control polygon bounds its length.
        double length = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                length = std::max({length, PointDistance(patch.p[i][j], patch.p[i][j + 1]) * 3,
                                   PointDistance(patch.p[j][i], patch.p[j + 1][i]) * 3});
        length *= scale;
        const int steps = std::isfinite(length) ? std::clamp(static_cast<int>(std::ceil(length / 4)), 1, kMaxPatchSteps)
                                                : 1;
        grid.clear();
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; ++j) {
                const double u = static_cast<double>(i) / steps, v = static_cast<double>(j) / steps;
                const TPDFPoint p = PatchPoint(patch, u, v);
                // Colours blend bilinearly between the corners c00 (0, 0), c03 (0, 1), c33 (1, 1), c30 (1, 0).
                for (int k = 0; k < meshComponents_; ++k) {
                    const auto at = static_cast<std::size_t>(k);
                    c[at] = (1 - u) * (1 - v) * patch.color[0][at] + (1 - u) * v * patch.color[1][at] +
                            u * v * patch.color[2][at] + u * (1 - v) * patch.color[3][at];
                }
                grid.push_back(device(p.x, p.y, c));
            }
        const auto at = [&](int i, int j) -> const DeviceVertex & {
            return grid[static_cast<std::size_t>(i * (steps + 1) + j)];
        };
        for (int i = 0; i < steps; ++i)
            for (int j = 0; j < steps; ++j) {
                painter.Paint(at(i, j), at(i + 1, j), at(i + 1, j + 1), values);
                painter.Paint(at(i, j), at(i + 1, j + 1), at(i, j + 1), values);
            }
        count(static_cast<std::int64_t>(steps) * steps * 2);
    }
}

}  // namespace pdf
