#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/dib.h"
#include "platform/metafile/emf_format.h"

namespace platform::metafile {

// The GDI-like drawing surface a metafile records: paths, clips through paths, images, saved
// states and a world transform. The EMF and the WMF writer both implement it, so one drawing
// road serves both formats. Coordinates are logical units before the world transform.
class TMetafileCanvas {
public:
    virtual ~TMetafileCanvas() = default;

    virtual void SaveDC() = 0;
    // Negative: relative to the top of the saved states (-1 the last one).
    virtual void RestoreDC(int relative) = 0;
    virtual void SetWorldTransform(const XForm &xform) = 0;
    virtual void SetPolyFillMode(PolyFillMode mode) = 0;

    // Pens and brushes: the writer creates, selects and deletes the objects itself.
    virtual void SetPen(std::uint32_t rgb, double width) = 0;
    virtual void SetNullPen() = 0;
    virtual void SetBrush(std::uint32_t rgb) = 0;

    virtual void BeginPath() = 0;
    virtual void MoveTo(PointD p) = 0;
    virtual void LineTo(PointD p) = 0;
    // Three points per curve: two control points and the end point.
    virtual void PolyBezierTo(std::span<const PointD> points) = 0;
    virtual void CloseFigure() = 0;
    virtual void EndPath() = 0;
    virtual void FillPath() = 0;
    virtual void StrokePath() = 0;
    virtual void StrokeAndFillPath() = 0;
    virtual void SelectClipPath(RegionMode mode) = 0;

    // The bitmap stretched over the rectangle (logical units).
    virtual void StretchDIBits(double x, double y, double width, double height, const Dib &dib) = 0;

    // The finished file's bytes; the canvas takes no drawing afterwards.
    virtual std::vector<std::uint8_t> Finish() = 0;

    // The most bytes the file may take. A record that would pass them throws, and so does every
    // record after it: a page drawn past the limit is no page. The closing records of Finish
    // always fit.
    void SetByteLimit(std::size_t bytes) { byteLimit_ = bytes; }
    bool LimitReached() const { return limitReached_; }
    // Throws, as a record past the limit does, when that many more bytes would pass it: a caller
    // that gathers drawing before writing it (a path) checks as it gathers, so that what it holds
    // stays within the limit too.
    void CheckPending(std::size_t bytes) { CheckSize(Size() + bytes); }
    // The bytes written so far.
    virtual std::size_t Size() const = 0;

protected:
    // Throws when a file of that size would pass the limit (or already did).
    void CheckSize(std::size_t size);

private:
    std::size_t byteLimit_ = SIZE_MAX;
    bool limitReached_ = false;
};

// Little-endian output shared by the two writers.
class TByteSink {
public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        bytes.insert(bytes.end(), b, b + 2);
    }
    void U32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        bytes.insert(bytes.end(), b, b + 4);
    }
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    void Append(std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void Patch32(std::size_t at, std::uint32_t v);
    std::size_t Size() const { return bytes.size(); }

    std::vector<std::uint8_t> bytes;
};

// A coordinate rounded into the 32-bit range the formats hold (NaN becomes 0).
std::int32_t RoundCoord(double v);

// Curves cut into lines for formats without them: each cubic in Segments straight pieces.
void FlattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, int segments, std::vector<PointD> &out);

}  // namespace platform::metafile
