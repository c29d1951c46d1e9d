#include "pdf/render/eps_output.h"

#include "pdf/base/text_helpers.h"
#include "pdf/fonts/font_rasterizer.h"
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

void TPDFEPSOutput::BeginPath() { eps_.EmitNewPath(); }

void TPDFEPSOutput::MoveTo(const TPDFPathPoint &p) { eps_.EmitMoveTo(p.user.x, p.user.y); }

void TPDFEPSOutput::LineTo(const TPDFPathPoint &p) { eps_.EmitLineTo(p.user.x, p.user.y); }

void TPDFEPSOutput::CurveTo(TPDFCurveForm form, const TPDFPathPoint (&p)[3]) {
    switch (form) {
    case TPDFCurveForm::Full:
        eps_.EmitCurveTo(p[0].user.x, p[0].user.y, p[1].user.x, p[1].user.y, p[2].user.x, p[2].user.y);
        break;
    case TPDFCurveForm::FromCurrent:
        eps_.EmitCurveFromCurrent(p[1].user.x, p[1].user.y, p[2].user.x, p[2].user.y);
        break;
    case TPDFCurveForm::ToEnd:
        eps_.EmitCurveToEnd(p[0].user.x, p[0].user.y, p[2].user.x, p[2].user.y);
        break;
    }
}

void TPDFEPSOutput::ClosePath() { eps_.EmitClosePath(); }

void TPDFEPSOutput::Rectangle(const TPDFPathPoint (&corners)[4]) {
    eps_.EmitMoveTo(corners[0].user.x, corners[0].user.y);
    for (int i = 1; i < 4; ++i)
        eps_.EmitLineTo(corners[i].user.x, corners[i].user.y);
    eps_.EmitClosePath();
}

void TPDFEPSOutput::Paint(int fillRule, bool stroke, const TPDFGraphicsState &st) {
    const bool fill = fillRule != kNoFill;
    if (fill && stroke)
        eps_.EmitSave();
    if (fill) {
        eps_.EmitColor(st.FillPSColor);
        eps_.EmitFill(fillRule == kEvenOddRule);
    }
    if (fill && stroke)
        eps_.EmitRestore();
    if (stroke) {
        eps_.EmitColor(st.StrokePSColor);
        eps_.EmitStroke();
    }
}

void TPDFEPSOutput::PaintPath(const TPDFPathPaint &paint, const TPDFGraphicsState &st) {
    if (paint.close)
        eps_.EmitClosePath();
    Paint(paint.fillRule, paint.stroke, st);
}

void TPDFEPSOutput::Clip(int rule) { eps_.EmitClip(rule == kEvenOddRule); }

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

void TPDFEPSOutput::BeginShowText(const TPDFShownString &shown, const TPDFGraphicsState &st) {
    shown_ = shown;
    // Modes 3 (invisible) and 7 (clip only) write nothing: the EPS output keeps no text clip.
    drawsText_ = outlines_ && shown.rasterizer && shown.renderMode != 3 && shown.renderMode != 7 &&
                 (!shown.type3 || shown.type3->Drawable());
    if (!drawsText_)
        return;
    // Type 3 glyph procedures paint by themselves on the outline canvas, which takes no colours:
    // they paint in the fill colour written here.
    if (shown.type3)
        eps_.EmitColor(st.FillPSColor);
    eps_.EmitNewPath();
}

void TPDFEPSOutput::ShowGlyph(const TPDFShownGlyph &glyph, const TPDFGraphicsState &st) {
    if (!drawsText_ || glyph.name.empty())
        return;
    // The glyph matrix ends in device space, which here is the page's default user space; the
    // transformation written with cm already stands in the PostScript state, so it comes off.
    TPDFMatrix inverse, toUser;
    if (!MatrixInvert(inverse, st.CTM))
        return;
    MatrixMultiply(toUser, glyph.matrix, inverse);
    if (shown_.type3)
        shown_.type3->DrawGlyph(outlines_, toUser, glyph.name, 0, 0);
    else
        shown_.rasterizer->DrawGlyph(outlines_, toUser, glyph.name, 0, 0);
}

void TPDFEPSOutput::EndShowText(const TPDFGraphicsState &st) {
    if (drawsText_ && !shown_.type3) {
        const int mode = st.RenderMode;
        const bool fill = (mode == 0 || mode == 2 || mode == 4 || mode == 6) && !st.FillIsPattern();
        const bool stroke = (mode == 1 || mode == 2 || mode == 5 || mode == 6) && !st.StrokeIsPattern();
        Paint(fill ? kNonZeroRule : kNoFill, stroke, st);
    }
    shown_ = {};
    drawsText_ = false;
}

}  // namespace pdf
