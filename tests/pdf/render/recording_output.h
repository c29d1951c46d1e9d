/*
 * A test double for the render output interface that turns each callback into a short word entry
 * and appends it to the public log string, so a test can compare the whole sequence of calls as
 * one string. Each override builds its entry from its arguments and passes it to add, which joins
 * entries with "; ". Numbers go through num, which rounds them to two decimals. SaveState hands
 * out increasing counters, and ShowGlyphs interleaves text-run entries with glyph entries by their
 * end offsets.
 */
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "pdf/render/paint/render_output.h"
#include "pdf/render/paint/separation_color.h"

namespace pdftest {

// Logs what the operators send to an output as short words, "; "-joined; coordinates rounded.
class RecordingOutput : public pdf::TPDFRenderOutput {
public:
    std::string log;
    // Returned by WantsTextRuns, so a test sets it before rendering to choose whether text runs
    // are requested.
    bool wantsRuns = false;

    int SaveState(const pdf::TPDFGraphicsState &) override {
        add("save");
        // The counter is never reset, so the first save returns 1 and the second 2; RestoreState
        // logs the number it receives, which lets a test match each restore to its save.
        return ++saves;
    }
    void RestoreState(int saved, const pdf::TPDFGraphicsState &) override { add("restore " + std::to_string(saved)); }
    void Concat(const pdf::TPDFMatrix &m, const pdf::TPDFGraphicsState &st) override {
        add("concat " + num(m.a) + " ctm " + num(st.CTM.a) + " " + num(st.CTM.f));
    }
    void SetDash(const std::vector<double> &array, double phase) override {
        add("dash " + std::to_string(array.size()) + " " + num(phase));
    }
    void ColorChanged(bool fill, const pdf::TPDFGraphicsState &st, const pdf::TPDFSeparationColor *sep) override {
        add(std::string(fill ? "fill " : "stroke ") + (fill ? st.FillPSColor : st.StrokePSColor) +
            (sep ? " ink " + sep->Colorant() : ""));
    }
    void ExtGStateApplied(const pdf::TPDFGraphicsState &st) override { add("gs " + num(st.FillAlpha)); }
    void PaintPath(const pdf::TPDFPathPaint &p) override {
        if (p.path.Begun())
            add("begin");
        p.path.ForEachSegment([this](const pdf::TPDFPathSegment &s) {
            const pdf::TPDFPathPoint *pt = s.points;
            switch (s.verb) {
            case pdf::TPDFPathVerb::Move:
                add("m " + point(pt[0]));
                break;
            case pdf::TPDFPathVerb::Line:
                add("l " + point(pt[0]));
                break;
            case pdf::TPDFPathVerb::Curve:
                // Curve form selects the operator letter; only the first and third control points
                // are logged.
                add(std::string(s.form == pdf::TPDFCurveForm::Full          ? "c "
                                : s.form == pdf::TPDFCurveForm::FromCurrent ? "v "
                                                                           : "y ") +
                    point(pt[0]) + " " + point(pt[2]));
                break;
            case pdf::TPDFPathVerb::Close:
                add("h");
                break;
            case pdf::TPDFPathVerb::Rectangle:
                add("re " + point(pt[0]) + " " + point(pt[2]));
                break;
            }
        });
        if (p.clipRule != pdf::kNoFill)
            add("clip " + std::to_string(p.clipRule));
        // A path with endsOnly logs "n" and no paint entry; an unfinished path logs neither.
        if (p.endsOnly)
            add("n");
        else if (!p.unfinished)
            add("paint " + std::to_string(p.close) + std::to_string(p.fillRule) + std::to_string(p.stroke));
    }
    void DrawImage(const pdf::TPDFImagePlacement &i, const pdf::TPDFGraphicsState &) override {
        char color[16];
        // Only the low 24 bits are printed, as six hex digits, so 0xFF gives "0000FF".
        std::snprintf(color, sizeof color, "%06X", i.stencilColor & 0xFFFFFF);
        add("image " + i.name + " " + std::to_string(i.picture ? i.picture->Width() : 0) + " key " +
            std::to_string(std::get<0>(i.cacheKey)) + " " + std::to_string(std::get<2>(i.cacheKey)) +
            (i.stencil ? std::string(" stencil ") + color : "") + (i.inlineImage ? " inline" : "") + " at " +
            num(i.matrix.e) + " " + num(i.matrix.f));
    }
    void PaintShading(const pdf::TPDFShadingPaint &paint) override { add(paint.shading ? "shading" : "no shading"); }
    void BeginText(const pdf::TPDFGraphicsState &) override { add("BT"); }
    void EndText(const pdf::TPDFGraphicsState &) override { add("ET"); }
    void ShowGlyphs(const pdf::TPDFGlyphRun &run, const pdf::TPDFGraphicsState &) override {
        const pdf::TPDFShownString &s = run.shown;
        add(std::string("show") + (s.font ? "" : " nofont") + (s.type3 ? " type3" : "") + " mode " +
            std::to_string(s.renderMode));
        std::size_t text = 0;
        // Logs each text run whose end offset is at most the given glyph count, and advances text
        // so no run is logged twice. With textEnds {2} and three glyphs the log reads glyph 0,
        // glyph 1, run, glyph 2.
        const auto textsUpTo = [&](std::size_t glyphs) {
            for (; text < run.texts.size() && run.textEnds[text] <= glyphs; ++text)
                add("run \"" + run.texts[text].text + "\" width " + num(run.texts[text].width) + " " +
                    run.texts[text].color);
        };
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            textsUpTo(i);
            const pdf::TPDFShownGlyph &g = run.glyphs[i];
            add("glyph " + std::to_string(g.code) + " " + g.name + " at " + num(g.matrix.e) + " " + num(g.matrix.f));
        }
        // Flushes runs that end at or before the last glyph; a run whose end offset is past the
        // glyph count is never logged.
        textsUpTo(run.glyphs.size());
        add("end show");
    }
    bool WantsTextRuns() const override { return wantsRuns; }

private:
    static std::string num(double v) {
        // Both NaN and infinities print as "nan".
        if (!std::isfinite(v))
            return "nan";
        const double r = std::round(v * 100) / 100;
        char text[32];
        // The zero test turns -0.0 into 0.0, so -0.001 prints "0" rather than "-0"; 1.234 prints
        // "1.23".
        std::snprintf(text, sizeof text, "%g", r == 0 ? 0.0 : r);
        return text;
    }
    static std::string point(const pdf::TPDFPathPoint &p) {
        return num(p.user.x) + "," + num(p.user.y) + "/" + num(p.device.x) + "," + num(p.device.y);
    }
    // The first entry gets no leading separator.
    void add(const std::string &s) { log += (log.empty() ? "" : "; ") + s; }
    int saves = 0;
};

}  // namespace pdftest
