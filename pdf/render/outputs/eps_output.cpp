#include "pdf/render/outputs/eps_output.h"

#include <algorithm>
#include <cmath>

#include "pdf/base/text_helpers.h"
#include "pdf/objects/objects.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/render/outputs/canvas_output.h"
#include "pdf/render/outputs/eps_shading.h"
#include "pdf/render/interpret/type3_rasterizer.h"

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

void TPDFEPSOutput::BeginText(const TPDFGraphicsState &) {
    clipGlyphs_.clear();
    clipsText_ = false;
}

void TPDFEPSOutput::EndText(const TPDFGraphicsState &) {
    if (!clipsText_ || !outlines_)
        return;
    clipsText_ = false;
    WriteClip(clipGlyphs_);
    clipGlyphs_.clear();
}

void TPDFEPSOutput::WriteClip(const std::vector<TClipGlyph> &glyphs) {
    eps_.EmitNewPath();
    for (const TClipGlyph &glyph : glyphs)
        if (!eps_.EmitGlyph([&](TPDFGenericCanvas *canvas) { glyph.rasterizer->DrawGlyph(canvas, TPDFMatrix{}, glyph.name, 0, 0); },
                            glyph.matrix))
            glyph.rasterizer->DrawGlyph(outlines_, glyph.matrix, glyph.name, 0, 0);
    eps_.EmitClip(false);
    eps_.EmitNewPath();
}

bool TPDFEPSOutput::ClipToGlyphs(const TPDFGlyphRun &run) {
    if (!outlines_ || !run.shown.rasterizer || run.shown.type3 || !ctmKnown_)
        return false;
    std::vector<TClipGlyph> glyphs;
    for (const TPDFShownGlyph &glyph : run.glyphs)
        if (!glyph.name.empty())
            glyphs.push_back({run.shown.rasterizer, glyph.name, MatrixProduct(glyph.matrix, toUser_)});
    WriteClip(glyphs);
    return true;
}

bool TPDFEPSOutput::ClipToStroke(const TPDFPathPaint &paint) {
    AddPath(paint.path);
    if (paint.close)
        eps_.EmitClosePath();
    eps_.EmitStrokeClip();
    return true;
}

void TPDFEPSOutput::ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) {
    const TPDFShownString &shown = run.shown;
    ctmKnown_ = MatrixInvert(toUser_, st.CTM);
    // Type 3 glyphs do not clip (their procedures paint rather than outline).
    if (shown.renderMode >= 4 && shown.renderMode <= 7 && !shown.type3) {
        clipsText_ = true;
        if (shown.rasterizer && ctmKnown_)
            for (const TPDFShownGlyph &glyph : run.glyphs)
                if (!glyph.name.empty())
                    clipGlyphs_.push_back({shown.rasterizer, glyph.name, MatrixProduct(glyph.matrix, toUser_)});
    }
    // Modes 3 (invisible) and 7 (clip only) paint nothing.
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
        // Glyphs in a shading pattern clip the shading to their outlines (or their strokes'); the
        // path is back after each, for the painting that follows.
        const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
        const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
        if (fills && st.FillIsPattern() && st.FillShading)
            ShadeInside(st.FillShading->object, st.FillShading->ctm, st.CTM, kNonZeroRule, false, true,
                        st.FillShading->work);
        if (strokes && st.StrokeIsPattern() && st.StrokeShading)
            ShadeInside(st.StrokeShading->object, st.StrokeShading->ctm, st.CTM, kNoFill, true, true,
                        st.StrokeShading->work);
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
    if (shown_.type3) {
        // The procedure draws on the outline canvas; without one it only counts as shown.
        if (!outlines_) {
            run.drawType3(i, nullptr, toUser);
            return;
        }
        TPDFCanvasOutput glyphOutput(*outlines_);
        run.drawType3(i, &glyphOutput, toUser);
        return;
    }
    // A glyph's outline is its rasterizer's and its name's: the rasterizers live while the page
    // renders, so their address tells them apart.
    glyphKey_.assign(reinterpret_cast<const char *>(&shown_.rasterizer), sizeof shown_.rasterizer);
    glyphKey_ += glyph.name;
    if (!eps_.EmitGlyph(
            [&](TPDFGenericCanvas *canvas) { shown_.rasterizer->DrawGlyph(canvas, TPDFMatrix{}, glyph.name, 0, 0); },
            toUser, glyphKey_))
        shown_.rasterizer->DrawGlyph(outlines_, toUser, glyph.name, 0, 0);
}

void TPDFEPSOutput::PaintShading(const TPDFShadingPaint &paint) {
    const TPDFObject *shading = paint.stream ? static_cast<const TPDFObject *>(paint.stream) : paint.shading;
    if (!shading)
        return;
    const bool stroke = paint.stroked != nullptr;
    const bool fill = !stroke && paint.area && paint.fillRule != kNoFill;
    if (stroke || fill)
        AddPath(stroke ? *paint.stroked : *paint.area);
    if (stroke && paint.closeStroke)
        eps_.EmitClosePath();
    ShadeInside(shading, paint.ctm, paint.userCtm, fill ? paint.fillRule : kNoFill, stroke, paint.background, paint.work);
    if (stroke || fill)
        eps_.EmitNewPath();
}

void TPDFEPSOutput::ShadeInside(const TPDFObject *shading, const TPDFMatrix &ctm, const TPDFMatrix &userCtm, int rule,
                                bool stroke, bool background, const TPDFShadingWork &work) {
    const auto *stream = pdf_cast<TPDFStream>(shading);
    const TPDFDictionary *dictionary = stream ? &stream->Dictionary() : pdf_cast<TPDFDictionary>(shading);
    if (!dictionary)
        return;
    const std::vector<std::string> lines = EPSShadingDictionary(*dictionary, stream, nullptr, work);
    TPDFMatrix toUser;
    if (lines.empty() || !MatrixInvert(toUser, userCtm))
        return;
    eps_.EmitSave();
    if (rule != kNoFill) {
        eps_.EmitClip(rule == kEvenOddRule);
        eps_.EmitNewPath();
    } else if (stroke) {
        eps_.EmitStrokeClip();
    }
    if (background)
        if (const std::string color = EPSShadingBackground(*dictionary, nullptr); !color.empty()) {
            eps_.EmitColor(color);
            eps_.EmitFillClip();
        }
    // The shading's space relative to the user space the PostScript state is in (the identity for
    // sh; a pattern's matrix stands on the page's default space).
    const TPDFMatrix relative = MatrixProduct(ctm, toUser);
    const TPDFMatrix identity;
    const double differences[] = {relative.a - identity.a, relative.b - identity.b, relative.c - identity.c,
                                  relative.d - identity.d, relative.e - identity.e, relative.f - identity.f};
    if (std::any_of(std::begin(differences), std::end(differences), [](double d) { return std::fabs(d) > 1e-9; }))
        eps_.EmitConcat(relative);
    eps_.EmitShading(lines);
    eps_.EmitRestore();
}

}  // namespace pdf
