#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "pdf/render/render_output.h"
#include "pdf/render/separation_color.h"

namespace pdftest {

// Logs what the operators send to an output as short words, "; "-joined; coordinates rounded.
class RecordingOutput : public pdf::TPDFRenderOutput {
public:
    std::string log;
    bool wantsRuns = false;

    int SaveState(const pdf::TPDFGraphicsState &) override {
        add("save");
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
    void BeginPath() override { add("begin"); }
    void MoveTo(const pdf::TPDFPathPoint &p) override { add("m " + point(p)); }
    void LineTo(const pdf::TPDFPathPoint &p) override { add("l " + point(p)); }
    void CurveTo(pdf::TPDFCurveForm form, const pdf::TPDFPathPoint (&p)[3]) override {
        add(std::string(form == pdf::TPDFCurveForm::Full ? "c " : form == pdf::TPDFCurveForm::FromCurrent ? "v " : "y ") +
            point(p[0]) + " " + point(p[2]));
    }
    void ClosePath() override { add("h"); }
    void Rectangle(const pdf::TPDFPathPoint (&c)[4]) override { add("re " + point(c[0]) + " " + point(c[2])); }
    void PaintPath(const pdf::TPDFPathPaint &p, const pdf::TPDFGraphicsState &) override {
        add("paint " + std::to_string(p.close) + std::to_string(p.fillRule) + std::to_string(p.stroke));
    }
    void EndPath() override { add("n"); }
    void Clip(int rule) override { add("clip " + std::to_string(rule)); }
    void DrawImage(const pdf::TPDFImagePlacement &i, const pdf::TPDFGraphicsState &) override {
        char color[16];
        std::snprintf(color, sizeof color, "%06X", i.stencilColor & 0xFFFFFF);
        add("image " + i.name + " " + std::to_string(i.picture ? i.picture->Width() : 0) + " key " +
            std::to_string(std::get<0>(i.cacheKey)) + " " + std::to_string(std::get<2>(i.cacheKey)) +
            (i.stencil ? std::string(" stencil ") + color : "") + (i.inlineImage ? " inline" : "") + " at " +
            num(i.matrix.e) + " " + num(i.matrix.f));
    }
    void PaintShading(const pdf::TPDFDictionary *shading, const pdf::TPDFGraphicsState &) override {
        add(shading ? "shading" : "no shading");
    }
    void BeginText(const pdf::TPDFGraphicsState &) override { add("BT"); }
    void EndText(const pdf::TPDFGraphicsState &) override { add("ET"); }
    void BeginShowText(const pdf::TPDFShownString &s, const pdf::TPDFGraphicsState &) override {
        add(std::string("show") + (s.font ? "" : " nofont") + (s.type3 ? " type3" : "") + " mode " +
            std::to_string(s.renderMode));
    }
    void ShowGlyph(const pdf::TPDFShownGlyph &g, const pdf::TPDFGraphicsState &) override {
        add("glyph " + std::to_string(g.code) + " " + g.name + " at " + num(g.matrix.e) + " " + num(g.matrix.f));
    }
    bool WantsTextRuns() const override { return wantsRuns; }
    void ShowTextRun(const pdf::TPDFTextRun &run) override {
        add("run \"" + run.text + "\" width " + num(run.width) + " " + run.color);
    }
    void EndShowText(const pdf::TPDFGraphicsState &) override { add("end show"); }

private:
    static std::string num(double v) {
        if (!std::isfinite(v))
            return "nan";
        const double r = std::round(v * 100) / 100;
        char text[32];
        std::snprintf(text, sizeof text, "%g", r == 0 ? 0.0 : r);
        return text;
    }
    static std::string point(const pdf::TPDFPathPoint &p) {
        return num(p.user.x) + "," + num(p.user.y) + "/" + num(p.device.x) + "," + num(p.device.y);
    }
    void add(const std::string &s) { log += (log.empty() ? "" : "; ") + s; }
    int saves = 0;
};

}  // namespace pdftest
