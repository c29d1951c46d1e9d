#include "pdf/render/eps_output.h"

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

void TPDFEPSOutput::PaintPath(const TPDFPathPaint &paint, const TPDFGraphicsState &st) {
    if (paint.close)
        eps_.EmitClosePath();
    if (paint.fillRule != kNoFill) {
        eps_.EmitColor(st.FillPSColor);
        eps_.EmitFill(paint.fillRule == kEvenOddRule);
    }
    if (paint.stroke) {
        eps_.EmitColor(st.StrokePSColor);
        eps_.EmitStroke();
    }
}

void TPDFEPSOutput::Clip(int rule) { eps_.EmitClip(rule == kEvenOddRule); }

void TPDFEPSOutput::DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) {
    if (image.picture)
        eps_.EmitImage(*image.picture, image.name);
}

}  // namespace pdf
