/*
 * Writes the text of content operators for made appearances and records the fonts and opacity
 * states they name, so that Resources() can describe them afterwards; Resources() must therefore
 * come after the drawing calls. Fonts are kept as rows of the standard font table and named
 * /F<row>. Opacity states are named /G<index> in the order they are added. Move, Line, Curve and
 * Text stop appending once content has passed kMaxContent, while Rect and the closing "h" of a
 * shape are still appended. The appearance helpers read PDF numbers, dropping values that are not
 * finite.
 */
#include "pdf/render/annotations/appearance_builder.h"

#include "pdf/base/pdf_number.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/objects/objects.h"

#include <algorithm>
#include <cmath>

namespace pdf {

namespace {

constexpr double kKappa = 0.5523;  // control-point distance of a quarter ellipse, in radii
constexpr std::string_view kDefaultFont = "Helvetica";
// Operators one made appearance holds at most, in bytes: vertices past it are left out.
constexpr std::size_t kMaxContent = std::size_t{1} << 20;

// StandardFontIndex's 0 is taken as no standard font and replaced by Helvetica's row, so every
// name, an unknown one included, maps to a font that can be measured and named.
int fontRow(std::string_view baseFont) {
    const int row = StandardFontIndex(baseFont);
    return row != 0 ? row : StandardFontIndex(kDefaultFont);
}

// Rows are 1-based: row n names kNames[n - 1], so this order must match the rows fontRow gives,
// since Resources writes BaseFont from it. Any row outside 1..kStandardFontCount gives Helvetica.
std::string_view standardFontName(int row) {
    static constexpr std::string_view kNames[kStandardFontCount] = {
        "Courier",     "Courier-Bold",    "Courier-BoldOblique", "Courier-Oblique",    "Helvetica",
        "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
        "Times-Italic", "Times-BoldItalic", "Symbol",        "ZapfDingbats"};
    return row >= 1 && row <= kStandardFontCount ? kNames[row - 1] : kDefaultFont;
}

// Each byte becomes two upper-case hex digits inside angle brackets, so parentheses, backslashes
// and bytes above 127 need no escaping; "?" (0x3F) becomes <3F>.
std::string hexString(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : text) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out + ">";
}

}  // namespace

namespace appearance {

// NaN and infinities count as no number, like a missing or non-numeric object.
double Number(const TPDFObject *obj, double fallback) {
    const auto *n = pdf_cast<TPDFNumeric>(obj);
    return n && std::isfinite(n->GetValue()) ? n->GetValue() : fallback;
}

// Items that are not finite numbers are skipped rather than replaced, so later values move down an
// index. limit counts kept values, not items read.
std::vector<double> Numbers(const TPDFObject *obj, std::size_t limit) {
    std::vector<double> out;
    if (const auto *array = pdf_cast<TPDFArray>(obj))
        for (int i = 0; i < array->GetCount() && out.size() < limit; ++i)
            if (const auto *n = pdf_cast<TPDFNumeric>(array->GetItem(i)); n && std::isfinite(n->GetValue()))
                out.push_back(n->GetValue());
    return out;
}

std::string Num(double v) { return FormatPSNumber(v); }

// The tables are indexed by component count, so 0, 2 or more than 4 components give an empty
// string, which callers test for "no colour". Components are clamped to 0..1; {1, 0, 0} fills with
// its three numbers followed by rg, or RG when stroking.
std::string ColorOperator(const std::vector<double> &c, bool stroke) {
    static constexpr std::string_view kFill[] = {"", "g", "", "rg", "k"}, kStroke[] = {"", "G", "", "RG", "K"};
    if (c.empty() || c.size() > 4 || kFill[c.size()].empty())
        return {};
    std::string out;
    for (double v : c)
        out += Num(std::clamp(v, 0.0, 1.0));
    return out + std::string(stroke ? kStroke[c.size()] : kFill[c.size()]) + "\n";
}

}  // namespace appearance

using appearance::Num;

// The test is strictly greater, and it is made before a call appends, so one call that starts just
// under 1 MiB can still take content somewhat past it.
bool TAppearanceBuilder::Full() const { return content.size() > kMaxContent; }

// A linear search keeps each row once. Two names that map to the same row, such as an unknown name
// and Helvetica, share one resource.
std::string TAppearanceBuilder::Font(std::string_view baseFont) {
    const int row = fontRow(baseFont);
    if (std::find(fonts_.begin(), fonts_.end(), row) == fonts_.end())
        fonts_.push_back(row);
    return "/F" + std::to_string(row);
}

// Codes the font table leaves unset keep 600. Rows from kSymbolFontRow on are measured in encoding
// 0 rather than WinAnsi, matching Resources, which gives those fonts no Encoding. Widths are in
// thousandths, so two glyphs of 600 measure 1.2 at size 1.
double TAppearanceBuilder::TextWidth(std::string_view baseFont, std::string_view text) {
    const int row = fontRow(baseFont);
    TGlyphNames names;
    GetEncodingGlyphNames(row >= kSymbolFontRow ? 0 : WinAnsiEncoding, names);
    TGlyphWidths widths;
    widths.fill(600);
    GetStandardFontWidths(row, names, widths);
    double w = 0;
    for (unsigned char c : text)
        w += widths[c];
    return w / 1000;
}

// Full opacity without Multiply needs no state and adds nothing. Every other call adds a new
// entry, even one equal to an earlier state.
void TAppearanceBuilder::Opacity(double alpha, bool multiply) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha >= 1 && !multiply)
        return;
    states_.push_back("<< /CA " + Num(alpha) + "/ca " + Num(alpha) + (multiply ? "/BM /Multiply " : "") + ">>");
    content += "/G" + std::to_string(states_.size() - 1) + " gs\n";
}

void TAppearanceBuilder::Move(double x, double y) {
    if (!Full())
        content += Num(x) + Num(y) + "m\n";
}

void TAppearanceBuilder::Line(double x, double y) {
    if (!Full())
        content += Num(x) + Num(y) + "l\n";
}

void TAppearanceBuilder::Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!Full())
        content += Num(x1) + Num(y1) + Num(x2) + Num(y2) + Num(x3) + Num(y3) + "c\n";
}

void TAppearanceBuilder::Rect(double x, double y, double w, double h) {
    content += Num(x) + Num(y) + Num(w) + Num(h) + "re\n";
}

// Four quarter curves run counter-clockwise from the rightmost point. For the box (0, 0, 10, 10),
// the first curve has control points (10, 7.7615) and (7.7615, 10) and ends at (5, 10).
void TAppearanceBuilder::Ellipse(double x0, double y0, double x1, double y1) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    Move(cx + rx, cy);
    Curve(cx + rx, cy + ry * kKappa, cx + rx * kKappa, cy + ry, cx, cy + ry);
    Curve(cx - rx * kKappa, cy + ry, cx - rx, cy + ry * kKappa, cx - rx, cy);
    Curve(cx - rx, cy - ry * kKappa, cx - rx * kKappa, cy - ry, cx, cy - ry);
    Curve(cx + rx * kKappa, cy - ry, cx + rx, cy - ry * kKappa, cx + rx, cy);
    content += "h\n";
}

// r is limited to half the width and half the height, so opposite corners meet at most. k is each
// control point's distance from the corner; r = 1.8 gives k = 0.80586.
void TAppearanceBuilder::RoundedRect(double x0, double y0, double x1, double y1, double r) {
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    const double k = r * (1 - kKappa);
    Move(x0 + r, y0);
    Line(x1 - r, y0);
    Curve(x1 - k, y0, x1, y0 + k, x1, y0 + r);
    Line(x1, y1 - r);
    Curve(x1, y1 - k, x1 - k, y1, x1 - r, y1);
    Line(x0 + r, y1);
    Curve(x0 + k, y1, x0, y1 - k, x0, y1 - r);
    Line(x0, y0 + r);
    Curve(x0, y0 + k, x0 + k, y0, x0 + r, y0);
    content += "h\n";
}

// The first pair moves, each later pair draws a line, and an odd trailing value is ignored. The
// path is closed with "h" whatever the count.
void TAppearanceBuilder::Polygon(std::initializer_list<double> points) {
    const double *p = points.begin();
    for (std::size_t k = 0; k + 1 < points.size(); k += 2)
        k == 0 ? Move(p[k], p[k + 1]) : Line(p[k], p[k + 1]);
    content += "h\n";
}

// Font is called only inside the Full test, so text dropped past the limit adds no font resource
// either.
void TAppearanceBuilder::Text(std::string_view baseFont, double size, double x, double y, std::string_view text) {
    if (!Full())
        content += "BT " + Font(baseFont) + " " + Num(size) + "Tf " + Num(x) + Num(y) + "Td " + hexString(text) + " Tj ET\n";
}

// Fonts are listed in order of first use. The Symbol rows get no Encoding entry, so they keep
// their own encoding, which is how TextWidth measures them.
std::string TAppearanceBuilder::Resources() const {
    std::string out = "<< /Font <<";
    for (const int row : fonts_) {
        out += " /F" + std::to_string(row) + " << /Type /Font /Subtype /Type1 /BaseFont /" + std::string(standardFontName(row));
        out += row >= kSymbolFontRow ? " >>" : " /Encoding /WinAnsiEncoding >>";
    }
    out += " >> /ExtGState <<";
    for (std::size_t i = 0; i < states_.size(); ++i)
        out += " /G" + std::to_string(i) + " " + states_[i];
    return out + " >> >>";
}

}  // namespace pdf
