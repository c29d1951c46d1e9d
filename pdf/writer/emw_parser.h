#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/writer/metafile_face.h"
#include "platform/metafile/dc_state.h"
#include "platform/metafile/emf_reader.h"

namespace pdfwriter {

class TPDFPage;

// Plays an enhanced metafile into a writer page: keeps the device-context state the operators
// need and turns each record into canvas-unit operations of the page. A record that fails is
// skipped; the others are played.
class TEMWParser {
public:
    explicit TEMWParser(TPDFPage &page);

    // The metafile must stay alive until Execute has returned.
    void LoadMetafile(std::span<const std::uint8_t> emf);
    // Canvas units covered by the header's bounds (below 1 either way: nothing to play).
    void GetMetafileSize(int &width, int &height) const;
    // The header's frame (its top-left corner) becomes the canvas origin, wherever the drawing
    // lies in device space: pictures made in y-up map modes have negative device y throughout.
    void PlaceByFrame();
    // The recording was made on the page's own canvas: its device pixels span the whole page,
    // whatever their whole-pixel rounding left over.
    void SpanPage();
    // Plays every record; the count of records skipped because they were bad or failed.
    int Execute();

private:
    using Record = platform::metafile::TEmfRecord;
    using PointD = platform::metafile::PointD;

    void ExecuteRecord(const Record &r);
    PointD Map(PointD logical) const;
    PointD MapRecordPoint(const Record &r, std::size_t offset) const;
    double MapLength(double logical) const;
    bool AxisAligned() const;

    void WriteFill(std::uint32_t rgb, bool always = false);
    void WriteStroke(std::uint32_t rgb);
    // The pen's and the brush's colour as the mix mode paints them; nothing at all for R2_NOP.
    std::uint32_t PenColor() const;
    std::uint32_t BrushColor() const;
    bool MixPaints() const { return dc_.Current().rop2 != platform::metafile::R2_NOP; }
    // A canvas point or length kept where the written numbers stay within what readers take.
    PointD Clamp(PointD canvas) const;
    double ClampLength(double canvas) const;
    void WritePenWidth(bool always = false);
    void SelectObject(std::uint32_t index);
    void WriteDash();
    void PaintCurrentPath();
    void StrokeCurrentPath();
    void PaintBox();
    void Figure(std::span<const PointD> points, bool close);
    void Poly(const Record &r, bool small, bool fill, bool to);
    void PolyPoly(const Record &r, bool small, bool fill);
    void PolyBezier(const Record &r, bool small, bool to);
    void PolyDraw(const Record &r, bool small);
    void SetPixelV(const Record &r);
    void Box(const Record &r);
    // The arc of the ellipse in Box from angle A sweeping Sweep radians (logical units, y down),
    // drawn as curves; MoveFirst starts a new figure at its start, else a line goes there.
    void Arc(double left, double top, double right, double bottom, double a, double sweep, bool moveFirst);
    void ArcRecord(const Record &r, int kind);
    void RoundRect(const Record &r);
    void OpenClip();
    void CloseClips(std::size_t keep);
    void Region(const Record &r, std::size_t sizeOffset, std::size_t dataOffset);
    void Image(const platform::Dib &dib, const std::vector<std::uint8_t> &alpha, double x, double y, double w,
               double h, int transparent);
    void Blit(const Record &r, std::uint32_t type);
    // Makes the part of a blit's bitmap what the raster operation paints with the brush's colour
    // (left as it is when the operation reads the destination); emptied when nothing is painted.
    void Paint(platform::Dib &part, std::uint32_t rop) const;
    // A blit's destination (logical units) painted by a raster operation that takes no source bitmap.
    void BlitWithoutSource(double x, double y, double w, double h, std::uint32_t rop);
    // The rectangle's path (logical corners, any order): a "re" when the transform keeps axes.
    void RectanglePath(double left, double top, double right, double bottom);
    // The record handlers longer than a line (ExecuteRecord's table holds the others).
    void SetTextAlign(const Record &r);
    void MoveToEx(const Record &r);
    void LineTo(const Record &r);
    void RestoreDC(const Record &r);
    void AngleArc(const Record &r);
    void BeginPath();
    void FillPath();
    void SelectClipPath(const Record &r);
    // IntersectClipRect, or ExcludeClipRect when exclude.
    void ClipRect(const Record &r, bool exclude);
    void ExtSelectClipRgn(const Record &r);
    void FillRgn(const Record &r);

public:
    // The selected font's measures (logical units).
    struct TTextMetrics {
        double ascent = 0, height = 0, em = 0;
    };

private:
    // Text records.
    struct TTextFrame {
        bool saved = false;
        std::optional<std::uint32_t> fill;
    };
    struct TFontChoice {
        std::string name;
        int charset = 0;
    };
    void DoExtTextOut(const Record &r);
    void DoSmallTextOut(const Record &r);
    // Characters placed one by one: each by the advances before it along the baseline and its
    // rise across it (canvas units), from the text's origin at.
    void WriteRisingUnits(const std::u16string &units, const std::vector<float> &advances, const std::vector<PointD> &rises,
                          bool glyphs, PointD at, double angle);
    // What a text record tells of how its font is meant: its text (glyph indices with glyphs),
    // the sum of its advances in logical units (when it has them) and its graphics mode.
    struct TTextRun {
        std::u16string_view text;
        bool glyphs = false;
        std::optional<double> advances;
        bool advanced = false;
    };
    // Selects the PDF font for the selected metafile font; false when it has no size to show.
    bool SetCurrentFont(const TTextRun &run);
    // The horizontal scaling in per cent that the selected font asks for on the page.
    double WidthScaling(const TMetafileFace &face, double em, const TTextRun &run) const;
    const TMetafileFace &Face();
    TTextMetrics TextMetrics();
    const TFontChoice &ChooseFont(const std::string &face, int charset);
    // The canvas point text is given by, from the alignment, the current position and the angle.
    PointD CalcTextOrigin(PointD reference, double width, double angle);
    TTextFrame ExtTextOutFrame(std::uint32_t options, const std::int32_t *rect, std::uint32_t count);
    void EndTextFrame(const TTextFrame &frame);
    // Degrees on the page: the escapement and the world transform's turn.
    double TextAngle() const;
    // Canvas units per logical unit along x and y (rotation and shear included).
    double XLength() const;
    double YLength() const;

private:
    // AlphaBlend's alpha for the part of dib cut out: the source's own (when the blend function
    // says it has one; its colours then undivided) times the constant alpha.
    static void BlendAlpha(std::uint32_t blend, const platform::Dib &dib, std::int64_t xs, std::int64_t ys,
                           std::int64_t cxs, std::int64_t cys, platform::Dib &part, std::vector<std::uint8_t> &alpha);

    TPDFPage &page_;
    std::span<const std::uint8_t> emf_;
    double xScale_ = 1, yScale_ = 1;
    // Device pixels at the canvas origin (the frame's corner with PlaceByFrame).
    PointD origin_;
    bool byFrame_ = false;
    bool spanPage_ = false;
    platform::metafile::TDcState dc_{96, 96};
    bool inPath_ = false;
    // Clip "q"s open, and how many were open at each saved state (a restore closes the rest).
    std::size_t clips_ = 0;
    std::vector<std::size_t> savedClips_;
    std::optional<std::uint32_t> fillWritten_;
    std::optional<std::uint32_t> strokeWritten_;
    std::optional<double> widthWritten_;
    // The font must be chosen again and the text colour written before the next text record.
    bool stateDirty_ = true;
    std::map<std::string, TMetafileFace> faces_;    // by face and style
    std::map<std::string, TFontChoice> choices_;    // by face and charset
};

// The metafile played into the one page of a new PDF (canvas units of points), the page as large
// as the picture's frame; the written file's bytes. Skipped counts the records skipped.
std::string MetafileToPdf(std::span<const std::uint8_t> emf, int &skipped);

}  // namespace pdfwriter
