#include "pdf/render/outputs/eps_export.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/base/text_helpers.h"
#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/render/outputs/eps_numbers.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

// The EPS page as a document: its header, prolog and trailer, the lines of its body, the paths,
// states and colours the interpreter writes, and stretches drawn again made procedures.
namespace pdf {

namespace {

constexpr std::string_view kFirstColor = "0 1 0 setrgbcolor";
constexpr std::string_view kEndComments = "%%EndComments";
constexpr std::string_view kCustomColorMark = "findcmykcustomcolor";

constexpr std::array<std::string_view, 25> kProlog = {
    "/c { curveto } def", "/cm { concat } def",   "/cp { currentpoint } def", "/f { fill } def",
    "/f* { eofill } def", "/h { closepath } def", "/j { setlinejoin } def",   "/J { setlinecap } def",
    "/l { lineto } def",  "/m { moveto } def",    "/n { newpath } def",       "/q { gsave } def",
    "/Q { grestore } def", "/s { stroke } def",   "/w { setlinewidth } def",  "/W { clip } def",
    "/W* { eoclip } def", "/M { rmoveto } def", "/L { rlineto } def", "/C { rcurveto } def",
    // Glyph placement: Gm is the matrix from a glyph's steps to user space. a b c d S sets its
    // linear part, x y T its origin; dx {outline} G moves the origin by dx and runs the outline
    // under Gm (the path stays, the matrix goes back).
    "/Gm [ 1 0 0 1 0 0 ] def", "/Gs matrix def", "/S { Gm 4 get Gm 5 get Gm astore pop } bind def",
    "/T { Gm 5 3 -1 roll put Gm 4 3 -1 roll put } bind def",
    "/G { exch Gm 4 get add Gm 4 3 -1 roll put Gs currentmatrix Gm concat exch exec setmatrix } bind def",
};

// The end of the PostScript string that opens at text[open] ("("): just behind its closing ")",
// escaped characters and balanced parentheses inside it skipped; the end of text when it never closes.
std::size_t endOfPostScriptString(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

}  // namespace

TPDFEPSExport::TPDFEPSExport() : TPDFNullCanvas(false) {}

void TPDFEPSExport::BeginDocument(double left, double bottom, double right, double top) {
    Clear();
    lastColor_ = kFirstColor;
    const auto whole = [](double v) { return EPSInteger(std::isfinite(v) ? std::llrint(std::clamp(v, -1e15, 1e15)) : 0); };
    Emit("%!PS-Adobe-3.0 EPSF-3.0");
    Emit("%%BoundingBox: " + whole(left) + whole(bottom) + whole(right) + whole(top));
    Emit("%%Creator: (DovrelTarnwell)");
    // Shadings are written as shfill, which LanguageLevel 3 brought.
    Emit("%%LanguageLevel: 3");
    Emit("%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)");
    Emit(kEndComments);
    Emit("%%DovrelTarnwell-Start");
    for (const std::string_view line : kProlog)
        Emit(line);
    Emit("%%DovrelTarnwell-End");
}

void TPDFEPSExport::Clear() {
    text_.clear();
    glyphProcedures_.clear();
    glyphKeys_.clear();
    procedurePlaces_.clear();
    outline_.clear();
    raw_.clear();
    capturing_ = false;
    ctm_ = {};
    ctmStack_.clear();
    path_ = {};
    pathStack_.clear();
    placed_ = false;
    placements_.clear();
    stretches_.clear();
    stretchProcedures_ = 0;
    openStretches_.clear();
    lineStarts_.clear();
    limitReached_ = false;
}

void TPDFEPSExport::Append(std::string_view line) {
    lineStarts_.push_back(text_.size());
    text_ += line;
    text_ += "\r\n";
}

void TPDFEPSExport::Emit(std::string_view line) {
    if (line.ends_with(' '))
        line.remove_suffix(1);
    if (capturing_) {
        outline_.push_back({TStep::Raw, {static_cast<double>(raw_.size())}});
        raw_.emplace_back(line);
        return;
    }
    FlushPlacements();
    AppendLimited(line);
}

void TPDFEPSExport::FlushPlacements() {
    if (placements_.empty())
        return;
    placements_.pop_back();
    AppendLimited(placements_);
    placements_.clear();
}

void TPDFEPSExport::AppendLimited(std::string_view line) {
    if (text_.size() + line.size() + 2 > byteLimit_)
        limitReached_ = true;
    if (limitReached_)
        throw platform::Exception("The EPS text would pass its limit of " + std::to_string(byteLimit_) + " bytes");
    Append(line);
}

std::vector<std::string> TPDFEPSExport::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(lineStarts_.size());
    for (std::size_t i = 0; i < lineStarts_.size(); ++i) {
        const std::size_t end = i + 1 < lineStarts_.size() ? lineStarts_[i + 1] : text_.size();
        lines.push_back(text_.substr(lineStarts_[i], end - lineStarts_[i] - 2));
    }
    if (!placements_.empty())
        lines.push_back(placements_.substr(0, placements_.size() - 1));
    return lines;
}

void TPDFEPSExport::Finish() {
    if (!limitReached_ && text_.size() + placements_.size() + 1 <= byteLimit_)
        FlushPlacements();
    placements_.clear();
    CompressBody();
    std::size_t at = 0;
    while (at < lineStarts_.size() && std::string_view(text_).substr(lineStarts_[at], kEndComments.size() + 2) !=
                                          std::string(kEndComments) + "\r\n")
        ++at;
    if (at < lineStarts_.size() && !customColors_.empty()) {
        // The name is read as the string it is written as, so an escaped ")" does not end it.
        std::vector<std::string> comments;
        for (std::size_t i = 0; i < customColors_.size(); ++i) {
            const std::string &command = customColors_[i];
            const std::size_t open = command.find('(');
            const std::size_t close = endOfPostScriptString(command, open);
            comments.push_back((i == 0 ? "%%DocumentCustomColors: " : "%%+ ") + command.substr(open, close - open));
        }
        for (std::size_t i = 0; i < customColors_.size(); ++i) {
            const std::string &command = customColors_[i];
            const std::size_t close = endOfPostScriptString(command, command.find('('));
            comments.push_back((i == 0 ? "%%CMYKCustomColor: " : "%%+ ") + command.substr(0, close));
        }
        // The comments go in as lines of their own before %%EndComments; the lines behind move.
        const std::size_t where = lineStarts_[at];
        std::string inserted;
        std::vector<std::size_t> starts;
        for (const std::string &comment : comments) {
            starts.push_back(where + inserted.size());
            inserted += comment;
            inserted += "\r\n";
        }
        text_.insert(where, inserted);
        for (std::size_t i = at; i < lineStarts_.size(); ++i)
            lineStarts_[i] += inserted.size();
        lineStarts_.insert(lineStarts_.begin() + static_cast<std::ptrdiff_t>(at), starts.begin(), starts.end());
    }
    Append("%%EOF");
}

void TPDFEPSExport::CompressBody() {
    // A page of many small paths (hatching, plots) is as large as its content stream unpacked;
    // PostScript runs the body from a Flate stream as well, at a fraction of the size. Smaller
    // pages stay readable.
    constexpr std::size_t kCompressFrom = 256 * 1024;
    constexpr std::string_view kPrologEnd = "%%DovrelTarnwell-End\r\n";
    const std::size_t prologEnd = text_.find(kPrologEnd);
    if (prologEnd == std::string::npos)
        return;
    const std::size_t start = prologEnd + kPrologEnd.size();
    if (text_.size() - start < kCompressFrom)
        return;
    std::string packed = ASCII85EncodeText(FlateEncode(std::string_view(text_).substr(start)));
    if (packed.size() + 64 >= text_.size() - start)
        return;
    const auto line = std::lower_bound(lineStarts_.begin(), lineStarts_.end(), start);
    lineStarts_.erase(line, lineStarts_.end());
    text_.resize(start);
    Append("currentfile /ASCII85Decode filter /FlateDecode filter cvx exec");
    Append(packed);
}

void TPDFEPSExport::SaveToString(std::string &out) const {
    out += text_;
    if (!placements_.empty()) {
        out.append(placements_, 0, placements_.size() - 1);
        out += "\r\n";
    }
}

void TPDFEPSExport::SaveToStream(platform::TStream &stream) const {
    stream.Write(text_.data(), static_cast<std::int64_t>(text_.size()));
    if (!placements_.empty()) {
        stream.Write(placements_.data(), static_cast<std::int64_t>(placements_.size() - 1));
        stream.Write("\r\n", 2);
    }
}

void TPDFEPSExport::EmitNewPath() {
    Emit("n");
    path_.known = false;
}

void TPDFEPSExport::EmitNumbers(std::string_view prefix, std::initializer_list<double> numbers,
                                std::string_view command) {
    // Built in one reused line: a page of paths writes millions of numbers.
    line_.assign(prefix);
    for (const double v : numbers)
        AppendEPSNumber(line_, v, 4);
    line_ += command;
    Emit(line_);
}

bool TPDFEPSExport::EmitRelative(std::initializer_list<double> points, std::string_view command) {
    // Relative to the current point in steps of 10^-4, the places absolute numbers keep: the
    // differences add up to the points, and a path of small parts (hatching, plots) writes and
    // packs far smaller. Without a known current point, or far out, the numbers stay absolute.
    constexpr int kPlaces = 4;
    constexpr double kFarthest = 1e9;
    std::array<long long, 6> q{};
    std::size_t count = 0;
    for (const double v : points) {
        if (!(std::fabs(v) < kFarthest)) {
            path_.known = false;
            return false;
        }
        q[count++] = EPSSteps(v, kPlaces);
    }
    const bool relative = path_.known;
    if (relative) {
        line_.clear();
        for (std::size_t i = 0; i < count; ++i)
            AppendEPSSteps(line_, q[i] - (i % 2 ? path_.y : path_.x), kPlaces);
        line_ += command;
        Emit(line_);
    }
    path_.known = true;
    path_.x = q[count - 2];
    path_.y = q[count - 1];
    return relative;
}

void TPDFEPSExport::EmitMoveTo(double x, double y) {
    if (!EmitRelative({x, y}, "M"))
        EmitNumbers({}, {x, y}, "m");
    path_.startX = path_.x;
    path_.startY = path_.y;
}

void TPDFEPSExport::EmitLineTo(double x, double y) {
    if (!EmitRelative({x, y}, "L"))
        EmitNumbers({}, {x, y}, "l");
}

void TPDFEPSExport::EmitCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!EmitRelative({x1, y1, x2, y2, x3, y3}, "C"))
        EmitNumbers({}, {x1, y1, x2, y2, x3, y3}, "c");
}

void TPDFEPSExport::EmitCurveFromCurrent(double x2, double y2, double x3, double y3) {
    if (path_.known) {
        const long long x = path_.x, y = path_.y;
        // The first control point is the current point itself.
        constexpr double kStep = 1e-4;
        EmitCurveTo(static_cast<double>(x) * kStep, static_cast<double>(y) * kStep, x2, y2, x3, y3);
        return;
    }
    EmitNumbers("cp ", {x2, y2, x3, y3}, "c");
}

void TPDFEPSExport::EmitCurveToEnd(double x1, double y1, double x3, double y3) {
    EmitCurveTo(x1, y1, x3, y3, x3, y3);
}

void TPDFEPSExport::EmitClosePath() {
    Emit("h");
    path_.x = path_.startX;
    path_.y = path_.startY;
}

void TPDFEPSExport::EmitFill(bool evenOdd) {
    Emit(evenOdd ? "f*" : "f");
    path_.known = false;
}

void TPDFEPSExport::EmitStroke() {
    Emit("s");
    path_.known = false;
}

void TPDFEPSExport::EmitClip(bool evenOdd) { Emit(evenOdd ? "W*" : "W"); }

void TPDFEPSExport::EmitConcat(const TPDFMatrix &m) {
    ctm_ = MatrixProduct(m, ctm_);
    // The current point stays where it is on the page, at other coordinates.
    path_.known = false;
    Emit("[ " + EPSNumber(m.a) + EPSNumber(m.b) + EPSNumber(m.c) + EPSNumber(m.d) + EPSNumber(m.e) + EPSNumber(m.f) +
         "] cm");
}

void TPDFEPSExport::EmitSave() {
    Emit("q");
    colorStack_.push_back(lastColor_);
    ctmStack_.push_back(ctm_);
    pathStack_.push_back(path_);
}

void TPDFEPSExport::EmitRestore() {
    Emit("Q");
    if (!ctmStack_.empty()) {
        ctm_ = ctmStack_.back();
        ctmStack_.pop_back();
    }
    // grestore brings back the path gsave saved, and its current point.
    path_ = pathStack_.empty() ? TPath{} : pathStack_.back();
    if (!pathStack_.empty())
        pathStack_.pop_back();
    if (!colorStack_.empty()) {
        lastColor_ = std::move(colorStack_.back());
        colorStack_.pop_back();
    }
}

void TPDFEPSExport::EmitLineCap(int cap) { Emit(EPSInteger(cap) + "J"); }

void TPDFEPSExport::EmitLineJoin(int join) { Emit(EPSInteger(join) + "j"); }

void TPDFEPSExport::EmitLineWidth(double width) { Emit(EPSNumber(width) + "w"); }

void TPDFEPSExport::EmitColor(std::string_view psColor) {
    // A state no colour operator set yet has no command: PostScript's own black stands.
    if (psColor.empty())
        return;
    // Colorant names are case-sensitive in PostScript: "Gold" and "GOLD" are two plates.
    if (psColor.find(kCustomColorMark) != std::string_view::npos &&
        std::find(customColors_.begin(), customColors_.end(), psColor) == customColors_.end())
        customColors_.emplace_back(psColor);
    if (psColor == lastColor_)
        return;
    Emit(psColor);
    lastColor_ = psColor;
}

void TPDFEPSExport::EmitShading(const std::vector<std::string> &dictionary) {
    for (std::size_t i = 0; i < dictionary.size(); ++i)
        Emit(i + 1 < dictionary.size() ? dictionary[i] : dictionary[i] + " >> shfill");
}

void TPDFEPSExport::EmitStrokeClip() {
    Emit("strokepath W n");
    path_.known = false;
}

void TPDFEPSExport::EmitFillClip() {
    Emit("clippath f n");
    path_.known = false;
}

void TPDFEPSExport::BeginRepeatable() {
    FlushPlacements();
    // The glyphs' placement state and the current point are written afresh inside, so that the
    // text of a stretch does not depend on what came before it.
    placed_ = false;
    path_.known = false;
    openStretches_.push_back(text_.size());
}

void TPDFEPSExport::EndRepeatable() {
    if (openStretches_.empty())
        return;
    FlushPlacements();
    const std::size_t start = openStretches_.back();
    openStretches_.pop_back();
    // Small stretches are not worth a procedure; image data read with currentfile cannot sit in
    // one (it would be read when the procedure is defined, not run).
    constexpr std::size_t kSmallest = 256;
    if (limitReached_ || start > text_.size() || text_.size() - start < kSmallest)
        return;
    const std::string_view body = std::string_view(text_).substr(start);
    if (body.find("currentfile") != std::string_view::npos)
        return;
    // Each new procedure moves the text behind its first copy, and each stretch kept is looked at
    // then: both are capped, so a page of thousands of forms costs time linear in its text.
    constexpr std::size_t kMostStretches = 1024, kMostProcedures = 256;
    const auto found = stretches_.find(std::string(body));
    if (found == stretches_.end()) {
        if (stretches_.size() < kMostStretches)
            stretches_.emplace(std::string(body), TStretch{start, body.size(), kNoProcedure});
        return;
    }
    if (found->second.procedure == kNoProcedure && stretchProcedures_ >= kMostProcedures)
        return;
    // This copy goes; the first becomes the definition, run where it stands.
    text_.resize(start);
    lineStarts_.resize(static_cast<std::size_t>(std::lower_bound(lineStarts_.begin(), lineStarts_.end(), start) -
                                                lineStarts_.begin()));
    std::erase_if(stretches_, [start](const auto &entry) { return entry.second.offset >= start; });
    TStretch &first = found->second;
    if (first.procedure == kNoProcedure) {
        first.procedure = stretchProcedures_++;
        const std::string name = "F" + IntToText(static_cast<long long>(first.procedure));
        const std::size_t offset = first.offset, size = first.size;
        InsertLine(offset + size, "} def " + name);
        InsertLine(offset, "/" + name + " {");
    }
    AppendLimited("F" + IntToText(static_cast<long long>(first.procedure)));
}

void TPDFEPSExport::InsertLine(std::size_t at, std::string_view line) {
    const std::size_t added = line.size() + 2;
    text_.insert(at, std::string(line) + "\r\n");
    auto next = std::lower_bound(lineStarts_.begin(), lineStarts_.end(), at);
    for (auto i = next; i != lineStarts_.end(); ++i)
        *i += added;
    lineStarts_.insert(next, at);
    // A stretch behind the line moves; one around it grows.
    for (auto &entry : stretches_) {
        TStretch &stretch = entry.second;
        if (stretch.offset >= at)
            stretch.offset += added;
        else if (stretch.offset + stretch.size > at)
            stretch.size += added;
    }
    for (std::size_t &open : openStretches_)
        if (open > at)
            open += added;
}

}  // namespace pdf
