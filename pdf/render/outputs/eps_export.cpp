#include "pdf/render/outputs/eps_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/predictor.h"
#include "pdf/images/dither.h"
#include "pdf/render/paint/separation_color.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace pdf {

namespace {

constexpr std::string_view kFirstColor = "0 1 0 setrgbcolor";
constexpr std::string_view kEndComments = "%%EndComments";
constexpr std::string_view kCustomColorMark = "findcmykcustomcolor";

// A line inside a glyph procedure is packed up to about this length (DSC keeps lines below 255).
constexpr std::size_t kProcedureLine = 200;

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

// How far a glyph point may move by rounding, in pixels at 600 DPI along each axis (so sqrt 2 of
// it as a distance): 1/16 pixel in all, three quarters of it for the outline's steps and one
// quarter for the placement's origin.
constexpr double kPointTolerance = 3.0 / 64 / 1.4142135623730951;
constexpr double kPositionTolerance = 1.0 / 64 / 1.4142135623730951;
constexpr double kPixelsPerPoint = 600.0 / 72;
constexpr int kMostPlaces = 6;
// A baseline's origin is written again after this many advances: PostScript adds them in single
// precision.
constexpr int kMostAdvances = 16;
constexpr std::array<double, kMostPlaces + 1> kPowers = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};

// How far the linear part of m stretches a vector at most (its largest singular value).
double stretch(const TPDFMatrix &m) {
    const double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d, det = m.a * m.d - m.b * m.c;
    const double value = std::sqrt(std::max(0.0, (sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2));
    return std::isfinite(value) ? value : 0;
}

// v in steps of 10^-places, kept in range for a long long.
long long steps(double v, int places) {
    return std::isfinite(v) ? std::llround(std::clamp(v * kPowers[places], -1e15, 1e15)) : 0;
}

// The number q * 10^-places exactly, trailing zeros removed, and one blank.
void appendSteps(std::string &out, long long q, int places) {
    if (q < 0) {
        out += '-';
        q = -q;
    }
    const auto power = static_cast<long long>(kPowers[places]);
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, q / power).ptr);
    if (long long fraction = q % power; fraction != 0) {
        int width = places;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        char *end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
        out += '.';
        out.append(static_cast<std::size_t>(width - (end - digits)), '0');
        out.append(digits, end);
    }
    out += ' ';
}

// The fewest places that keep a step within tolerance at pixelsPerUnit.
int placesFor(double pixelsPerUnit, double tolerance, const std::function<double(int)> &error) {
    for (int places = 0; places < kMostPlaces; ++places)
        if (error(places) * pixelsPerUnit <= tolerance)
            return places;
    return kMostPlaces;
}

std::string intText(long long n) { return IntToText(n) + ' '; }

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

// The 1-bit rows of a mask from the picture's alpha (white where it is opaque), dithered at the
// size given; rows of whole bytes, the first pixel in the high bit.
std::string maskRows(const TPDFBitmap &picture, int width, int height) {
    TPDFBitmap alpha(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *from = picture.Row(y);
        std::uint8_t *to = alpha.Row(y);
        for (int x = 0; x < picture.Width(); ++x, from += 4, to += 4)
            to[0] = to[1] = to[2] = from[3];
    }
    const std::vector<std::uint8_t> bits = DitherToMonochrome(alpha.Scaled(width, height));
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::string rows(rowBytes * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[static_cast<std::size_t>(y) * width + x])
                rows[y * rowBytes + x / 8] = static_cast<char>(rows[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
    return rows;
}

// The rows behind PNG filter bytes, each row's filter (None, Sub, Up, Average, Paeth) the one whose
// bytes, taken as signed, sum smallest: Flate packs the differences of a smooth picture far
// tighter than its samples. bpp: bytes per pixel, at least 1.
std::string pngPredictedRows(std::string_view rows, std::size_t rowBytes, std::size_t bpp) {
    if (rowBytes == 0)
        return {};
    const std::size_t count = rows.size() / rowBytes;
    std::string out;
    out.reserve(count * (rowBytes + 1));
    const std::string zeros(rowBytes, '\0');
    std::array<std::string, 5> filtered;
    for (std::string &f : filtered)
        f.resize(rowBytes);
    for (std::size_t y = 0; y < count; ++y) {
        const auto *row = reinterpret_cast<const std::uint8_t *>(rows.data() + y * rowBytes);
        const auto *up = reinterpret_cast<const std::uint8_t *>(y ? rows.data() + (y - 1) * rowBytes : zeros.data());
        std::array<std::uint64_t, 5> cost{};
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const std::uint8_t left = i >= bpp ? row[i - bpp] : 0, upperLeft = i >= bpp ? up[i - bpp] : 0;
            const std::array<std::uint8_t, 5> value = {
                row[i], static_cast<std::uint8_t>(row[i] - left), static_cast<std::uint8_t>(row[i] - up[i]),
                static_cast<std::uint8_t>(row[i] - ((left + up[i]) >> 1)),
                static_cast<std::uint8_t>(row[i] - PaethSelect(left, up[i], upperLeft))};
            for (std::size_t f = 0; f < 5; ++f) {
                filtered[f][i] = static_cast<char>(value[f]);
                cost[f] += value[f] < 128 ? value[f] : 256 - value[f];
            }
        }
        const std::size_t best = static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        out += static_cast<char>(best);
        out += filtered[best];
    }
    return out;
}

std::string rgbRows(const TPDFBitmap &picture) {
    std::string rows;
    rows.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *p = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x, p += 4)
            rows += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    }
    return rows;
}

}  // namespace

std::string EPSNumber(double x) {
    std::string text;
    AppendEPSNumber(text, x, 4);
    return text;
}

void AppendEPSNumber(std::string &out, double x, int places) {
    // The general decimal text (15 significant digits) cut after the places, built from the digits
    // in place: this is most of what a page of paths costs. Outside the fixed form (below 1e-5 or
    // from 1e15 on, after rounding) the number is 0, as the PDF writer's numbers have it.
    if (!std::isfinite(x) || x == 0) {
        out += "0 ";
        return;
    }
    char sci[32];
    const char *end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, 14).ptr;
    const bool negative = sci[0] == '-';
    const char *mantissa = sci + (negative ? 1 : 0);
    char digits[15];
    digits[0] = mantissa[0];
    std::copy(mantissa + 2, mantissa + 16, digits + 1);
    const char *e = mantissa + 17;
    int exponent = 0;
    std::from_chars(e + (*e == '+' ? 1 : 0), end, exponent);
    if (exponent >= 15 || exponent < -5) {
        out += "0 ";
        return;
    }
    const auto digitAt = [&](int i) { return i >= 0 && i < 15 ? digits[i] : '0'; };
    char text[48];
    char *p = text;
    if (negative)
        *p++ = '-';
    const char *number = p;
    if (exponent < 0)
        *p++ = '0';
    for (int i = 0; i <= exponent; ++i)
        *p++ = digitAt(i);
    char *point = p;
    *p++ = '.';
    for (int i = 1; i <= std::clamp(places, 0, 20); ++i)
        *p++ = digitAt(exponent + i);
    while (p[-1] == '0')
        --p;
    if (p[-1] == '.')
        --p;
    if (p == point && std::all_of(number, static_cast<const char *>(p), [](char c) { return c == '0'; })) {
        out += "0 ";
        return;
    }
    *p++ = ' ';
    out.append(text, p);
}

TPDFEPSExport::TPDFEPSExport() : TPDFNullCanvas(false) {}

void TPDFEPSExport::BeginDocument(double left, double bottom, double right, double top) {
    Clear();
    lastColor_ = kFirstColor;
    const auto whole = [](double v) { return intText(std::isfinite(v) ? std::llrint(std::clamp(v, -1e15, 1e15)) : 0); };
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
        q[count++] = steps(v, kPlaces);
    }
    const bool relative = path_.known;
    if (relative) {
        line_.clear();
        for (std::size_t i = 0; i < count; ++i)
            appendSteps(line_, q[i] - (i % 2 ? path_.y : path_.x), kPlaces);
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

void TPDFEPSExport::EmitLineCap(int cap) { Emit(intText(cap) + "J"); }

void TPDFEPSExport::EmitLineJoin(int join) { Emit(intText(join) + "j"); }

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

void TPDFEPSExport::WriteImageData(const std::string &rows, std::string_view streamName, int columns, int colors,
                                   int bits) {
    const std::size_t rowBytes = (static_cast<std::size_t>(columns) * colors * bits + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(colors) * bits / 8);
    Emit("currentfile /ASCII85Decode filter << /Predictor 15 /Colors " + intText(colors) + "/BitsPerComponent " +
         intText(bits) + "/Columns " + intText(columns) + ">> /FlateDecode filter");
    Emit("/ReusableStreamDecode filter");
    Emit(ASCII85EncodeText(FlateEncode(pngPredictedRows(rows, rowBytes, bpp))));
    Emit("/" + std::string(streamName) + " exch def");
}

void TPDFEPSExport::WriteImageDictionary(std::string_view dictionary, int width, int height, int bits,
                                         std::string_view source, std::string_view decode) {
    const std::string dict(dictionary);
    Emit("/" + dict + " 8 dict def");
    Emit(dict + " begin");
    Emit("/ImageType 1 def");
    Emit("/Width " + intText(width) + "def");
    Emit("/Height " + intText(height) + "def");
    Emit("/BitsPerComponent " + intText(bits) + "def");
    Emit("/DataSource " + std::string(source) + " def");
    Emit("/MultipleDataSources false def");
    Emit("/ImageMatrix [ " + intText(width) + "0 0 " + intText(-height) + "0 " + intText(height) + "] def");
    Emit("/Decode [ " + std::string(decode) + " ] def");
    Emit("end");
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

void TPDFEPSExport::EmitImage(const TPDFBitmap &picture, const std::string &name) {
    const bool masked = picture.HasAlpha();
    // The picture's colour space is set in a state of its own, which ends with it: an inline image
    // must not leave the colour of the next fill behind, and a later use after a grestore must
    // find DeviceRGB again.
    Emit("q");
    const bool first = std::find(imageNames_.begin(), imageNames_.end(), name) == imageNames_.end();
    if (!first)
        Emit("/DeviceRGB setcolorspace");
    if (first) {
        imageNames_.push_back(name);
        // The mask at twice the size keeps the edges of dithered soft masks finer than the image;
        // a mask that large would be too big is dithered at the image's own size.
        const int scale = TPDFBitmap::SizeAllowed(std::int64_t{2} * picture.Width(), std::int64_t{2} * picture.Height()) ? 2 : 1;
        const int maskWidth = picture.Width() * scale, maskHeight = picture.Height() * scale;
        if (masked)
            WriteImageData(maskRows(picture, maskWidth, maskHeight), "maskstreamfor" + name, maskWidth, 1, 1);
        WriteImageData(rgbRows(picture), "datastreamfor" + name, picture.Width(), 3, 8);
        Emit("/DeviceRGB setcolorspace");
        WriteImageDictionary("ImageDataDictionaryfor" + name, picture.Width(), picture.Height(), 8,
                             "datastreamfor" + name, "0 1 0 1 0 1");
        if (masked) {
            WriteImageDictionary("ImageMaskDictionaryfor" + name, maskWidth, maskHeight, 1, "maskstreamfor" + name,
                                 "1 0");
            Emit("/MaskedImageDictionaryfor" + name + " 7 dict def");
            Emit("MaskedImageDictionaryfor" + name + " begin");
            Emit("/ImageType 3 def");
            Emit("/InterleaveType 3 def");
            Emit("/MaskDict ImageMaskDictionaryfor" + name + " def");
            Emit("/DataDict ImageDataDictionaryfor" + name + " def");
            Emit("end");
        }
    }
    if (masked) {
        Emit("maskstreamfor" + name + " resetfile");
        Emit("datastreamfor" + name + " resetfile");
        Emit("MaskedImageDictionaryfor" + name + " image");
    } else {
        Emit("datastreamfor" + name + " resetfile");
        Emit("ImageDataDictionaryfor" + name + " image");
    }
    Emit("Q");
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
            error = std::max(error, std::fabs(static_cast<double>(steps(step.v[i], places)) / kPowers[places] - step.v[i]));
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
            q[i] = steps(step.v[i], places) - (known ? (i % 2 ? y : x) : 0);
        for (int i = 0; i < count; ++i)
            appendSteps(piece, q[i], 0);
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
    const double step = 1 / kPowers[procedurePlaces_[procedure]];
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
        placesFor(stretch(ctm_) * kPixelsPerPoint, kPositionTolerance, [](int p) { return 0.5 / kPowers[p]; });
    const long long x = steps(m.e, positionPlaces), y = steps(m.f, positionPlaces);
    line_.clear();
    if (!placed_ || positionPlaces != positionPlaces_ || y != positionY_ || advances_ >= kMostAdvances) {
        appendSteps(line_, x, positionPlaces);
        appendSteps(line_, y, positionPlaces);
        line_ += "T ";
        positionPlaces_ = positionPlaces;
        positionY_ = y;
        advances_ = 0;
    } else {
        ++advances_;
    }
    appendSteps(line_, x - (line_.empty() ? positionX_ : x), positionPlaces);
    positionX_ = x;
    placed_ = true;
    line_ += 'g';
    line_ += IntToText(static_cast<long long>(procedure));
    line_ += ' ';
    queue(line_);
}

void TPDFEPSExport::BeginPath() {
    // A glyph procedure adds to the path of its text; the text's own "n" starts it.
    if (!capturing_)
        EmitNewPath();
}

void TPDFEPSExport::MoveTo(double x, double y) {
    if (capturing_)
        outline_.push_back({TStep::Move, {x, y}});
    else
        EmitMoveTo(x, y);
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::LineTo(double x, double y) {
    if (capturing_)
        outline_.push_back({TStep::Line, {x, y}});
    else
        EmitLineTo(x, y);
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (capturing_)
        outline_.push_back({TStep::Curve, {x1, y1, x2, y2, x3, y3}});
    else
        EmitCurveTo(x1, y1, x2, y2, x3, y3);
    currentX_ = x3;
    currentY_ = y3;
}

void TPDFEPSExport::QuadCurveTo(double x1, double y1, double x2, double y2) {
    const long double x0 = currentX_, y0 = currentY_, cx = x1, cy = y1, x = x2, y = y2;
    const long double third = 1.0L / 3;
    CurveTo(static_cast<double>(x0 + (cx - x0) * 2 * third), static_cast<double>(y0 + (cy - y0) * 2 * third),
            static_cast<double>(cx + (x - cx) * third), static_cast<double>(cy + (y - cy) * third), x2, y2);
    currentX_ = x2;
    currentY_ = y2;
}

void TPDFEPSExport::ClosePath() {
    if (capturing_)
        outline_.push_back({TStep::Close, {}});
    else
        EmitClosePath();
}

void TPDFEPSExport::StrokePath() { EmitStroke(); }

void TPDFEPSExport::FillPath() { EmitFill(false); }

void TPDFEPSExport::FillStrokePath() {
    Emit("q");
    EmitFill(false);
    Emit("Q");
    EmitStroke();
}

void TPDFEPSExport::DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                              double y3) {
    const std::string_view pixels(reinterpret_cast<const char *>(bitmap.Bits()),
                                  static_cast<std::size_t>(bitmap.Stride()) * bitmap.Height());
    const std::string name = "Drawn" + IntToText(bitmap.Width()) + "x" + IntToText(bitmap.Height()) + "." +
                             IntToHexText(std::hash<std::string_view>{}(pixels), 16) + (bitmap.HasAlpha() ? "a" : "");
    EmitSave();
    EmitConcat({x2 - x1, y2 - y1, x1 - x3, y1 - y3, x3, y3});
    EmitImage(bitmap, name);
    EmitRestore();
}

}  // namespace pdf
