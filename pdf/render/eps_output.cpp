#include "pdf/render/eps_output.h"

#include "pdf/base/text_helpers.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/render/eps_shading.h"
#include "pdf/render/type3_rasterizer.h"

namespace pdf {

int TPDFEPSOutput::SaveState(const TPDFGraphicsState &) {
    eps_.EmitSave();
    return 0;
}

void TPDFEPSOutput::RestoreState(int, const TPDFGraphicsState &) { eps_.EmitRestore(); }

void TPDFEPSOutput::Concat(const TPDFMatrix &m, const TPDFGraphicsState &) { eps_.EmitConcat(m); }

void TPDFEPSOutput::SetLineWidth(double width) { eps_.EmitLineWidth(width); }

void TPDFEPSOutput::SetLineCap(int cap) { eps_.EmitLineCap(cap); }

void TPDFEPSOutput::SetLineJoin(int join) { eps_.EmitLineJoin(join); }

void TPDFEPSOutput::AddPath(const TPDFPath &path) {
    if (path.Begun())
        eps_.EmitNewPath();
    path.ForEachSegment([this](const TPDFPathSegment &segment) {
        const TPDFPathPoint *p = segment.points;
        switch (segment.verb) {
        case TPDFPathVerb::Move:
            eps_.EmitMoveTo(p[0].user.x, p[0].user.y);
            break;
        case TPDFPathVerb::Line:
            eps_.EmitLineTo(p[0].user.x, p[0].user.y);
            break;
        case TPDFPathVerb::Curve:
            if (segment.form == TPDFCurveForm::Full)
                eps_.EmitCurveTo(p[0].user.x, p[0].user.y, p[1].user.x, p[1].user.y, p[2].user.x, p[2].user.y);
            else if (segment.form == TPDFCurveForm::FromCurrent)
                eps_.EmitCurveFromCurrent(p[1].user.x, p[1].user.y, p[2].user.x, p[2].user.y);
            else
                eps_.EmitCurveToEnd(p[0].user.x, p[0].user.y, p[2].user.x, p[2].user.y);
            break;
        case TPDFPathVerb::Close:
            eps_.EmitClosePath();
            break;
        case TPDFPathVerb::Rectangle:
            eps_.EmitMoveTo(p[0].user.x, p[0].user.y);
            for (int i = 1; i < 4; ++i)
                eps_.EmitLineTo(p[i].user.x, p[i].user.y);
            eps_.EmitClosePath();
            break;
        }
    });
}

void TPDFEPSOutput::Paint(int fillRule, bool stroke, std::string_view fillColor, std::string_view strokeColor) {
    const bool fill = fillRule != kNoFill;
    if (fill && stroke)
        eps_.EmitSave();
    if (fill) {
        eps_.EmitColor(fillColor);
        eps_.EmitFill(fillRule == kEvenOddRule);
    }
    if (fill && stroke)
        eps_.EmitRestore();
    if (stroke) {
        eps_.EmitColor(strokeColor);
        eps_.EmitStroke();
    }
}

void TPDFEPSOutput::PaintPath(const TPDFPathPaint &paint) {
    AddPath(paint.path);
    // PostScript's clip keeps the path, so the painting that follows still has it.
    if (paint.clipRule != kNoFill)
        eps_.EmitClip(paint.clipRule == kEvenOddRule);
    if (paint.unfinished)
        return;
    if (paint.close)
        eps_.EmitClosePath();
    Paint(paint.fillRule, paint.stroke, paint.fill.psColor, paint.strokeColor.psColor);
}

TPDFMatrix TPDFEPSOutput::BeginPlacement(const TPDFMatrix &m) {
    // PostScript places the content itself, in a state of its own.
    eps_.EmitSave();
    eps_.EmitConcat(m);
    return TPDFMatrix{};
}

void TPDFEPSOutput::EndPlacement() { eps_.EmitRestore(); }

void TPDFEPSOutput::DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) {
    if (!image.picture)
        return;
    // The name keeps a picture's data for its later uses on the page, so it must tell pictures
    // apart: a number for each inline or direct image (their texts or positions may repeat across
    // content streams), and the colour beside the reference for a stencil mask, which is decoded in
    // the fill colour.
    std::string name = image.name;
    if (!image.reference)
        name = (image.inlineImage ? "Inline" : "Image") + std::to_string(++pictures_);
    else if (image.stencil)
        name += "." + IntToHexText(image.stencilColor & 0xFFFFFF, 6);
    eps_.EmitImage(*image.picture, name);
}

void TPDFEPSOutput::ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) {
    const TPDFShownString &shown = run.shown;
    // Modes 3 (invisible) and 7 (clip only) write nothing: the EPS output keeps no text clip.
    if (!outlines_ || !shown.rasterizer || shown.renderMode == 3 || shown.renderMode == 7 ||
        (shown.type3 && !shown.type3->Drawable()))
        return;
    shown_ = shown;
    // Type 3 glyph procedures paint by themselves on the outline canvas, which takes no colours:
    // they paint in the fill colour written here.
    if (shown.type3)
        eps_.EmitColor(st.FillPSColor);
    eps_.EmitNewPath();
    for (std::size_t i = 0; i < run.glyphs.size(); ++i)
        ShowGlyph(run, i, st);
    if (!shown.type3) {
        const int mode = st.RenderMode;
        const bool fill = (mode == 0 || mode == 2 || mode == 4 || mode == 6) && !st.FillIsPattern();
        const bool stroke = (mode == 1 || mode == 2 || mode == 5 || mode == 6) && !st.StrokeIsPattern();
        Paint(fill ? kNonZeroRule : kNoFill, stroke, st.FillPSColor, st.StrokePSColor);
    }
    shown_ = {};
}

void TPDFEPSOutput::ShowGlyph(const TPDFGlyphRun &run, std::size_t i, const TPDFGraphicsState &st) {
    const TPDFShownGlyph &glyph = run.glyphs[i];
    if (glyph.name.empty())
        return;
    // The glyph matrix ends in device space, which here is the page's default user space; the
    // transformation written with cm already stands in the PostScript state, so it comes off.
    TPDFMatrix inverse, toUser;
    if (!MatrixInvert(inverse, st.CTM))
        return;
    MatrixMultiply(toUser, glyph.matrix, inverse);
    if (shown_.type3)
        run.drawType3(i, outlines_, toUser);
    else if (!eps_.EmitGlyph(
                 [&](TPDFGenericCanvas *canvas) { shown_.rasterizer->DrawGlyph(canvas, TPDFMatrix{}, glyph.name, 0, 0); },
                 toUser))
        shown_.rasterizer->DrawGlyph(outlines_, toUser, glyph.name, 0, 0);
}

void TPDFEPSOutput::PaintShading(const TPDFShadingPaint &paint) {
    if (!paint.shading)
        return;
    const std::vector<std::string> dictionary = EPSShadingDictionary(*paint.shading, paint.stream, nullptr);
    if (dictionary.empty())
        return;
    eps_.EmitSave();
    if (paint.area && paint.fillRule != kNoFill) {
        AddPath(*paint.area);
        eps_.EmitClip(paint.fillRule == kEvenOddRule);
        eps_.EmitNewPath();
    }
    eps_.EmitShading(dictionary);
    eps_.EmitRestore();
}

}  // namespace pdf
