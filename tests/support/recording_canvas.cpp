/*
 * Implements the recording canvas. Almost every override becomes one text line built by Log: the
 * call's name, then each number in its shortest round-trip form. That line is appended to calls_,
 * which Calls() returns and ClearCalls() empties. Colours and dash arrays do not fit the
 * name-plus-numbers form, so they are formatted by hand. Glyph calls are logged by name only while
 * KeepsGlyphs is set.
 */
#include "support/recording_canvas.h"

#include <charconv>
#include <cstdio>

namespace pdf {

namespace {

// std::to_chars without a format gives the shortest text that reads back to the same double: 1
// becomes "1", 2.5 becomes "2.5", 0.1 becomes "0.1". 32 characters hold any such form.
void appendNumber(std::string &out, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string sizeText(const TPDFBitmap &bitmap) {
    return std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height());
}

}  // namespace

// For example, Log("MoveTo", {1, 2.5}) gives "MoveTo 1 2.5". An empty list gives the name alone.
void TPDFRecordingCanvas::Log(const char *name, std::initializer_list<double> values) {
    std::string line = name;
    for (double v : values) {
        line += ' ';
        appendNumber(line, v);
    }
    calls_.push_back(std::move(line));
}

void TPDFRecordingCanvas::BeginPath() { Log("BeginPath", {}); }
void TPDFRecordingCanvas::MoveTo(double x, double y) { Log("MoveTo", {x, y}); }
void TPDFRecordingCanvas::LineTo(double x, double y) { Log("LineTo", {x, y}); }
void TPDFRecordingCanvas::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Log("CurveTo", {x1, y1, x2, y2, x3, y3});
}
void TPDFRecordingCanvas::QuadCurveTo(double x1, double y1, double x2, double y2) {
    Log("QuadCurveTo", {x1, y1, x2, y2});
}
void TPDFRecordingCanvas::ClosePath() { Log("ClosePath", {}); }
void TPDFRecordingCanvas::StrokePath() { Log("StrokePath", {}); }
void TPDFRecordingCanvas::FillPath() { Log("FillPath", {}); }
void TPDFRecordingCanvas::FillStrokePath() { Log("FillStrokePath", {}); }

void TPDFRecordingCanvas::DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2,
                                    double x3, double y3) {
    // The temporary string behind c_str() lives until the end of this full expression, and Log
    // copies it into its own line before then.
    Log(("DrawImage " + sizeText(bitmap)).c_str(), {x1, y1, x2, y2, x3, y3});
}

void TPDFRecordingCanvas::FillGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix,
                                    const GlyphOutline &outline) {
    // Without KeepsGlyphs no "FillGlyph" line is written and the glyph goes on to the generic
    // canvas. With it, only the origin (matrix.e, matrix.f) is logged and the outline is dropped.
    if (!KeepsGlyphs) {
        TPDFGenericCanvas::FillGlyph(font, name, matrix, outline);
        return;
    }
    Log(("FillGlyph " + name).c_str(), {matrix.e, matrix.f});
}

void TPDFRecordingCanvas::FillGlyphDrawing(const void *font, const std::string &name, const TPDFMatrix &matrix,
                                           const double (&box)[4], const GlyphOutline &draw) {
    // The line is written before the base call so that it comes ahead of the calls the drawing
    // makes. The base call runs in both modes.
    if (KeepsGlyphs)
        Log(("FillGlyphDrawing " + name).c_str(), {matrix.e, matrix.f, box[0], box[1], box[2], box[3]});
    TPDFGenericCanvas::FillGlyphDrawing(font, name, matrix, box, draw);
}

void TPDFRecordingCanvas::SetFillColor(platform::TColor color) {
    char buf[32];
    // The colour is printed as six hex digits of its value, so 0x0000FF gives "SetFillColor
    // 0000FF".
    std::snprintf(buf, sizeof buf, "SetFillColor %06X", static_cast<unsigned>(color));
    calls_.emplace_back(buf);
}

void TPDFRecordingCanvas::SetStrokeColor(platform::TColor color) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "SetStrokeColor %06X", static_cast<unsigned>(color));
    calls_.emplace_back(buf);
}

void TPDFRecordingCanvas::SetLineWidth(double width) { Log("SetLineWidth", {width}); }
// Integer settings are widened to double and print without a fraction, e.g. "SetLineCap 1".
void TPDFRecordingCanvas::SetLineCap(int cap) { Log("SetLineCap", {double(cap)}); }
void TPDFRecordingCanvas::SetLineJoin(int join) { Log("SetLineJoin", {double(join)}); }

// For example, lengths {3, 1.5} with phase 0 give "SetDash [ 3 1.5 ] 0", and no lengths give
// "SetDash [ ] 0". Each float is widened to double first, so 0.1f prints as 0.10000000149011612.
void TPDFRecordingCanvas::SetDash(const std::vector<float> &lengths, double phase) {
    std::string line = "SetDash [";
    for (float v : lengths) {
        line += ' ';
        appendNumber(line, v);
    }
    line += " ] ";
    appendNumber(line, phase);
    calls_.push_back(std::move(line));
}

void TPDFRecordingCanvas::SetStrokeAlpha(double alpha) { Log("SetStrokeAlpha", {alpha}); }
void TPDFRecordingCanvas::SetFillAlpha(double alpha) { Log("SetFillAlpha", {alpha}); }
void TPDFRecordingCanvas::SetFillMode(int rule) { Log("SetFillMode", {double(rule)}); }
void TPDFRecordingCanvas::Clip(int rule) { Log("Clip", {double(rule)}); }
void TPDFRecordingCanvas::FlushPath() { Log("FlushPath", {}); }

// Ids are pre-incremented and never decremented by a restore. A save, restore, save sequence logs
// "SaveClip 1" and then "SaveClip 2".
int TPDFRecordingCanvas::SaveClip() {
    Log("SaveClip", {double(++lastClip_)});
    return lastClip_;
}

void TPDFRecordingCanvas::RestoreClip(int id) { Log("RestoreClip", {double(id)}); }

int TPDFRecordingCanvas::SaveState() {
    Log("SaveState", {double(++lastState_)});
    return lastState_;
}

void TPDFRecordingCanvas::RestoreState(int id) { Log("RestoreState", {double(id)}); }

void TPDFRecordingCanvas::DrawBitmapRect(const TPDFBitmap &bitmap, double x, double y, double w, double h) {
    Log(("DrawBitmapRect " + sizeText(bitmap)).c_str(), {x, y, w, h});
}

}  // namespace pdf
