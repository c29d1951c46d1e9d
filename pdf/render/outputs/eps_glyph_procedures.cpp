#include "pdf/render/outputs/eps_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "pdf/base/text_helpers.h"
#include "pdf/render/outputs/eps_numbers.h"

// Glyph outlines as procedures of the EPS page, defined once and placed by their advance.
namespace pdf {

namespace {

// A line inside a glyph procedure is packed up to about this length (DSC keeps lines below 255).
constexpr std::size_t kProcedureLine = 200;

// How far a glyph point may move by rounding, in pixels at 600 DPI along each axis (so sqrt 2 of
// it as a distance): 1/16 pixel in all, three quarters of it for the outline's steps and one
// quarter for the placement's origin.
constexpr double kPointTolerance = 3.0 / 64 / 1.4142135623730951;
constexpr double kPositionTolerance = 1.0 / 64 / 1.4142135623730951;
constexpr double kPixelsPerPoint = 600.0 / 72;
constexpr int kMostPlaces = kMostEPSPlaces;
// A baseline's origin is written again after this many advances: PostScript adds them in single
// precision.
constexpr int kMostAdvances = 16;

// How far the linear part of m stretches a vector at most (its largest singular value).
double stretch(const TPDFMatrix &m) {
    const double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d, det = m.a * m.d - m.b * m.c;
    const double value = std::sqrt(std::max(0.0, (sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2));
    return std::isfinite(value) ? value : 0;
}

// The fewest places that keep a step within tolerance at pixelsPerUnit.
int placesFor(double pixelsPerUnit, double tolerance, const std::function<double(int)> &error) {
    for (int places = 0; places < kMostPlaces; ++places)
        if (error(places) * pixelsPerUnit <= tolerance)
            return places;
    return kMostPlaces;
}

}  // namespace

bool TPDFEPSExport::EmitGlyph(const std::function<void(TPDFGenericCanvas *)> &draw, const TPDFMatrix &m,
                              std::string_view key) {
    const double pixelsPerUnit = stretch(MatrixProduct(m, ctm_)) * kPixelsPerPoint;
    // Writing an outline's numbers is most of what a page of text costs: a glyph drawn before is
    // only placed again, unless its steps are too coarse at this size.
    if (!key.empty())
        if (const auto known = glyphKeys_.find(std::string(key)); known != glyphKeys_.end()) {
            if (known->second.procedure == kNoProcedure)
                return true;
            if (known->second.error * pixelsPerUnit <= kPointTolerance ||
                procedurePlaces_[known->second.procedure] == kMostPlaces) {
                EmitPlacement(m, known->second.procedure);
                return true;
            }
        }
    outline_.clear();
    raw_.clear();
    capturing_ = true;
    try {
        draw(this);
    } catch (...) {
        capturing_ = false;
        throw;
    }
    capturing_ = false;
    if (outline_.empty()) {
        if (!key.empty())
            glyphKeys_.insert_or_assign(std::string(key), TGlyphUse{kNoProcedure, 0});
        return true;
    }
    const int places = placesFor(pixelsPerUnit, kPointTolerance, [this](int p) { return OutlineError(p); });
    std::string text = OutlineText(places);
    text += static_cast<char>('0' + places);
    const auto [at, added] = glyphProcedures_.try_emplace(std::move(text), glyphProcedures_.size());
    if (!key.empty())
        glyphKeys_.insert_or_assign(std::string(key), TGlyphUse{at->second, OutlineError(places)});
    if (added) {
        procedurePlaces_.push_back(places);
        const std::string &body = at->first;
        Emit("/g" + IntToText(static_cast<long long>(at->second)) + " { {");
        for (std::size_t from = 0; from + 1 < body.size();) {
            const std::size_t end = std::min(body.find('\n', from), body.size() - 1);
            Emit(std::string_view(body).substr(from, end - from));
            from = end + 1;
        }
        Emit("} G } bind def");
    }
    EmitPlacement(m, at->second);
    return true;
}

double TPDFEPSExport::OutlineError(int places) const {
    double error = 0;
    for (const TOutlineStep &step : outline_) {
        const int count = step.kind == TStep::Curve ? 6 : step.kind == TStep::Move || step.kind == TStep::Line ? 2 : 0;
        for (int i = 0; i < count; ++i)
            error = std::max(error,
                             std::fabs(static_cast<double>(EPSSteps(step.v[i], places)) / EPSPower(places) - step.v[i]));
    }
    return error;
}

std::string TPDFEPSExport::OutlineText(int places) const {
    // Relative operators after the first point: the differences are shorter numbers. The
    // current point is kept in steps, so the differences add up to the points exactly; closepath
    // takes it back to the subpath's start, and a line written as it is leaves it unknown.
    std::string text;
    std::size_t lineStart = 0;
    bool known = false;
    long long x = 0, y = 0, startX = 0, startY = 0;
    const auto word = [&](std::string_view piece) {
        if (!text.empty()) {
            const bool full = text.size() - lineStart + piece.size() >= kProcedureLine;
            text += full ? '\n' : ' ';
            if (full)
                lineStart = text.size();
        }
        text += piece;
    };
    std::string piece;
    for (const TOutlineStep &step : outline_) {
        piece.clear();
        const int count = step.kind == TStep::Curve ? 6 : step.kind == TStep::Move || step.kind == TStep::Line ? 2 : 0;
        std::array<long long, 6> q{};
        for (int i = 0; i < count; ++i)
            q[i] = EPSSteps(step.v[i], places) - (known ? (i % 2 ? y : x) : 0);
        for (int i = 0; i < count; ++i)
            AppendEPSSteps(piece, q[i], 0);
        if (count > 0) {
            static constexpr std::array<std::string_view, 3> absolute = {"m", "l", "c"}, relative = {"M", "L", "C"};
            piece += (known ? relative : absolute)[static_cast<std::size_t>(step.kind)];
            x = (known ? x : 0) + q[count - 2];
            y = (known ? y : 0) + q[count - 1];
            if (step.kind == TStep::Move) {
                startX = x;
                startY = y;
            }
            known = true;
        } else if (step.kind == TStep::Close) {
            piece = "h";
            x = startX;
            y = startY;
        } else {
            piece = raw_[static_cast<std::size_t>(step.v[0])];
            known = false;
        }
        word(piece);
    }
    text += '\n';
    return text;
}

void TPDFEPSExport::EmitPlacement(const TPDFMatrix &m, std::size_t procedure) {
    // The outline leaves the current point at a glyph point.
    path_.known = false;
    // The linear part carries the procedure's step: six significant digits keep a glyph of a
    // thousand points within a hundredth of a point.
    const double step = 1 / EPSPower(procedurePlaces_[procedure]);
    const std::array<double, 4> linear = {m.a * step, m.b * step, m.c * step, m.d * step};
    double largest = 0;
    for (const double v : linear)
        largest = std::max(largest, std::isfinite(v) ? std::fabs(v) : 0);
    const int places = largest > 0 ? std::clamp(5 - static_cast<int>(std::floor(std::log10(largest))), 0, 15) : 0;
    line_.clear();
    for (const double v : linear)
        AppendEPSNumber(line_, v, places);
    const auto queue = [this](std::string_view words) {
        if (!placements_.empty() && placements_.size() + words.size() >= kProcedureLine)
            FlushPlacements();
        placements_ += words;
    };
    if (!placed_ || line_ != linear_) {
        linear_ = line_;
        line_ += "S ";
        queue(line_);
    }
    const int positionPlaces =
        placesFor(stretch(ctm_) * kPixelsPerPoint, kPositionTolerance, [](int p) { return 0.5 / EPSPower(p); });
    const long long x = EPSSteps(m.e, positionPlaces), y = EPSSteps(m.f, positionPlaces);
    line_.clear();
    if (!placed_ || positionPlaces != positionPlaces_ || y != positionY_ || advances_ >= kMostAdvances) {
        AppendEPSSteps(line_, x, positionPlaces);
        AppendEPSSteps(line_, y, positionPlaces);
        line_ += "T ";
        positionPlaces_ = positionPlaces;
        positionY_ = y;
        advances_ = 0;
    } else {
        ++advances_;
    }
    AppendEPSSteps(line_, x - (line_.empty() ? positionX_ : x), positionPlaces);
    positionX_ = x;
    placed_ = true;
    line_ += 'g';
    line_ += IntToText(static_cast<long long>(procedure));
    line_ += ' ';
    queue(line_);
}

}  // namespace pdf
