#include "pdf/render/annotations/annotation_appearance.h"

#include "pdf/base/pdf_number.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/objects/objects.h"
#include "pdf/render/annotations/annotation_icons.h"
#include "pdf/render/annotations/appearance_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace pdf {

namespace {

using appearance::ColorOperator;
using appearance::Num;
using appearance::Number;
using appearance::Numbers;

constexpr std::string_view kDefaultFont = "Helvetica";

// Field flags read here.
constexpr std::int64_t kMultiline = 1 << 12, kRadio = 1 << 15, kPushButton = 1 << 16, kCombo = 1 << 17, kComb = 1 << 24;
// Comb cells whose walls are drawn at most; MaxLen is the file's word.
constexpr std::int64_t kMaxCombCells = 1000;
// A highlight is multiplied over the text below it, at full strength: the text stays readable.
constexpr double kHighlightAlpha = 1;
constexpr double kMaxTeeth = 2000;
// A made line (ink, polygon) runs at most this many times around its rectangle (or a letter page,
// for a small one): points past it are left out. Handwriting over a whole page stays below a
// hundred; a stroke costs by the pixels it crosses, and a few hundred thousand page-long strokes
// held the page for a minute.
constexpr double kMaxStrokeLaps = 128;
constexpr double kMinLap = 2 * (612 + 792);
// Dashes a made stroke draws at most: a pattern finer than its length over this many is drawn
// solid. A page-long dashed ink has some thousands; tens of millions took GBs to stroke.
constexpr double kMaxDashes = 100000;
// The points of one run of a made line stroked alone.
constexpr std::size_t kInkRunPoints = 64;

// The standard font behind the short names forms give their default-appearance fonts.
constexpr std::pair<std::string_view, std::string_view> kFormFontNames[] = {
    {"Helv", "Helvetica"},        {"HeBo", "Helvetica-Bold"}, {"HeOb", "Helvetica-Oblique"},
    {"TiRo", "Times-Roman"},      {"TiBo", "Times-Bold"},     {"TiIt", "Times-Italic"},
    {"Cour", "Courier"},          {"CoBo", "Courier-Bold"},   {"ZaDb", "ZapfDingbats"},
    {"Symb", "Symbol"},
};

// A PDF text string as bytes of the WinAnsi-encoded standard fonts (characters beyond Latin-1 as "?").
std::string winAnsiText(const TPDFObject *obj) {
    const auto *s = pdf_cast<TPDFString>(obj);
    if (!s)
        return {};
    const std::string &raw = s->GetValue();
    if (raw.size() < 2 || static_cast<unsigned char>(raw[0]) != 0xFE || static_cast<unsigned char>(raw[1]) != 0xFF)
        return raw;
    const std::string utf8 = DecodePDFTextString(raw);
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += code < 0x100 ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

// What a default-appearance string (DA) sets: font resource name, size and fill colour.
struct TDefaultAppearance {
    std::string font;
    double size = 12;
    std::vector<double> color;
};

TDefaultAppearance parseDefaultAppearance(std::string_view da) {
    TDefaultAppearance out;
    std::vector<std::string> operands;
    std::istringstream in{std::string(da)};
    std::string token;
    while (in >> token) {
        if (token == "Tf" && operands.size() >= 2) {
            out.font = operands[operands.size() - 2];
            if (!out.font.empty() && out.font[0] == '/')
                out.font.erase(0, 1);
            out.size = PDFTextToFloat(operands.back());
        } else if (token == "g" || token == "rg" || token == "k") {
            const std::size_t n = token == "g" ? 1 : token == "rg" ? 3 : 4;
            if (operands.size() >= n) {
                out.color.clear();
                for (std::size_t i = operands.size() - n; i < operands.size(); ++i)
                    out.color.push_back(PDFTextToFloat(operands[i]));
            }
        }
        if (token[0] == '/' || token[0] == '-' || token[0] == '.' || (token[0] >= '0' && token[0] <= '9'))
            operands.push_back(token);
        else
            operands.clear();
    }
    return out;
}

// "NotApproved" as "NOT APPROVED".
std::string stampText(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i > 0 && c >= 'A' && c <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z')
            out += ' ';
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

}  // namespace

TPDFAppearanceMaker::TPDFAppearanceMaker(TResolve resolve, const TPDFDictionary *acroForm)
    : resolve_(std::move(resolve)), acroForm_(acroForm) {}

TPDFObject *TPDFAppearanceMaker::Resolved(const TPDFDictionary *dict, std::string_view key) const {
    return dict ? resolve_(dict->GetValue(key)) : nullptr;
}

TPDFObject *TPDFAppearanceMaker::Resolved(const TPDFArray *array, int index) const {
    return array ? resolve_(array->GetItem(index)) : nullptr;
}

TPDFObject *TPDFAppearanceMaker::Inherited(const TPDFDictionary *dict, std::string_view key) const {
    // A Parent chain that loops ends after this many steps; real field trees are a few deep.
    for (int depth = 0; dict && depth < 32; ++depth) {
        if (TPDFObject *value = Resolved(dict, key))
            return value;
        dict = pdf_cast<TPDFDictionary>(Resolved(dict, "Parent"));
    }
    return nullptr;
}

namespace {

// Border width and dash pattern from BS, else from Border (default width 1).
struct TBorder {
    double width = 1;
    std::vector<double> dash;
};

template <typename Look>
TBorder readBorder(const Look &look, const TPDFDictionary &a) {
    TBorder b;
    if (const auto *bs = pdf_cast<TPDFDictionary>(look(&a, "BS"))) {
        b.width = Number(look(bs, "W"), 1);
        const auto *style = pdf_cast<TPDFName>(look(bs, "S"));
        if (style && style->GetValue() == "D") {
            b.dash = Numbers(look(bs, "D"), 16);
            if (b.dash.empty())
                b.dash = {3};
        }
    } else if (const auto *border = pdf_cast<TPDFArray>(look(&a, "Border"))) {
        const std::vector<double> values = Numbers(border, 3);
        if (values.size() == 3)
            b.width = values[2];
        if (border->GetCount() > 3)
            b.dash = Numbers(border->GetItem(3), 16);
    }
    b.width = std::clamp(b.width, 0.0, 1000.0);
    return b;
}

// The length a made line of the rectangle r may run.
double maxStrokeLength(const double r[4]) {
    return kMaxStrokeLaps * std::max(kMinLap, 2 * ((r[2] - r[0]) + (r[3] - r[1])));
}

// The border drawn solid when its dashes along a stroke of that length would be too many.
TBorder withinDashes(TBorder b, double length) {
    double period = 0;
    for (double d : b.dash)
        period += std::max(0.0, d);
    if (b.dash.size() % 2 == 1)
        period *= 2;
    if (!b.dash.empty() && !(length / period <= kMaxDashes))
        b.dash.clear();
    return b;
}

// The numbers of a polyline's points (x, y pairs) up to the one where its length passes budget,
// and the length they run; budget is what is left of it afterwards (nothing once a line is cut).
std::pair<std::size_t, double> pointsWithin(const std::vector<double> &p, double &budget) {
    double length = 0;
    for (std::size_t k = 2; k + 1 < p.size(); k += 2) {
        const double step = std::hypot(p[k] - p[k - 2], p[k + 1] - p[k - 1]);
        if (!(length + step <= budget)) {
            budget = 0;
            return {k, length};
        }
        length += step;
    }
    budget -= length;
    return {p.size() & ~std::size_t{1}, length};
}

std::string strokeStyle(const TBorder &b) {
    std::string out = Num(b.width) + "w\n";
    if (!b.dash.empty()) {
        out += "[";
        for (double d : b.dash)
            out += Num(std::max(0.0, d));
        out += "] 0 d\n";
    }
    return out;
}

}  // namespace

namespace {

// Where lines of text sit in a box, in font sizes: the first line's baseline below the top, the
// distance between lines, and a single line's baseline above the middle of the box less half a size.
struct TTextLayout {
    double firstBaseline, lineHeight, singleRaise;
    // A size of 0 fits a single line to the box's height less this many font sizes (1 - fill).
    double fill;
};
// Free text annotations.
constexpr TTextLayout kFreeTextLayout{0.8, 1.19, 0.15, 0.8};
// Form fields, as the common readers lay out their values.
constexpr TTextLayout kFieldLayout{1.13, 1.116, 0.2, 1};

// Text inside the box (left, bottom, right, top) as one line centred on its height, or as lines
// wrapped at blanks from the top; q: 0 left, 1 centred, 2 right. Size 0 fits the box.
void textBlock(TAppearanceBuilder &b, std::string_view font, double size, std::string_view text,
               const double r[4], double q, bool multiline, double padding, const TTextLayout &layout) {
    const double left = r[0] + padding, right = r[2] - padding, width = right - left, height = r[3] - r[1];
    if (text.empty() || !(width > 0) || !(height > 0))
        return;
    if (!(size > 0)) {
        size = multiline ? 12 : std::clamp((height - 2 * padding) * layout.fill, 1.0, 1000.0);
        // A single line also fits the width.
        if (const double textWidth = TAppearanceBuilder::TextWidth(font, text); !multiline && textWidth > 0)
            size = std::clamp(std::min(size, width / textWidth), 1.0, 1000.0);
    }
    size = std::min(size, 1000.0);
    std::vector<std::string> lines;
    if (multiline) {
        std::string line;
        std::size_t i = 0;
        // Bounded by the box: lines below its bottom are not made.
        const std::size_t maxLines = static_cast<std::size_t>(height / (size * layout.lineHeight)) + 1;
        while (i < text.size() && lines.size() < maxLines) {
            const std::size_t blank = text.find_first_of(" \r\n", i);
            const std::string word(text.substr(i, blank == std::string_view::npos ? std::string_view::npos : blank - i));
            const std::string joined = line.empty() ? word : line + " " + word;
            if (!line.empty() && TAppearanceBuilder::TextWidth(font, joined) * size > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
            if (blank == std::string_view::npos)
                break;
            if (text[blank] != ' ') {
                lines.push_back(line);
                line.clear();
            }
            i = blank + 1;
        }
        if (!line.empty() && lines.size() < maxLines)
            lines.push_back(line);
    } else {
        lines.emplace_back(text.substr(0, text.find_first_of("\r\n")));
    }
    double y = multiline ? r[3] - padding - size * layout.firstBaseline
                         : r[1] + (height - size) / 2 + size * layout.singleRaise;
    for (const std::string &line : lines) {
        const double w = TAppearanceBuilder::TextWidth(font, line) * size;
        const double x = q >= 1.5 ? right - w : q >= 0.5 ? left + (width - w) / 2 : left;
        b.Text(font, size, x, y, line);
        y -= size * layout.lineHeight;
    }
}

}  // namespace

std::string TPDFAppearanceMaker::BaseFontOf(std::string_view resourceName) const {
    const auto *dr = acroForm_ ? pdf_cast<TPDFDictionary>(Resolved(acroForm_, "DR")) : nullptr;
    const auto *fonts = dr ? pdf_cast<TPDFDictionary>(Resolved(dr, "Font")) : nullptr;
    const auto *font = fonts ? pdf_cast<TPDFDictionary>(Resolved(fonts, resourceName)) : nullptr;
    if (const auto *base = font ? pdf_cast<TPDFName>(Resolved(font, "BaseFont")) : nullptr)
        if (StandardFontIndex(base->GetValue()) != 0)
            return base->GetValue();
    for (const auto &[shortName, standard] : kFormFontNames)
        if (shortName == resourceName)
            return std::string(standard);
    return std::string(kDefaultFont);
}

std::string TPDFAppearanceMaker::OptionLines(const TPDFDictionary &field) const {
    const auto *options = pdf_cast<TPDFArray>(Inherited(&field, "Opt"));
    std::string lines;
    // A list box shows its first lines only; a few hundred fill any box.
    for (int i = 0; options && i < std::min(options->GetCount(), 500); ++i) {
        TPDFObject *option = Resolved(options, i);
        if (const auto *pair = pdf_cast<TPDFArray>(option))
            option = Resolved(pair, 1);
        lines += (i > 0 ? "\n" : "") + winAnsiText(option);
    }
    return lines;
}

std::optional<TPDFMadeAppearance> TPDFAppearanceMaker::Make(const TPDFDictionary &annotation, const double rect[4]) const {
    const auto *subtype = pdf_cast<TPDFName>(Resolved(&annotation, "Subtype"));
    if (!subtype)
        return std::nullopt;
    const double r[4] = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                         std::max(rect[1], rect[3])};
    TAppearanceBuilder b;
    b.Opacity(Number(Resolved(&annotation, "CA"), 1));
    if (subtype->GetValue() == "Widget") {
        if (!Widget(b, annotation, r))
            return std::nullopt;
    } else {
        Markup(b, subtype->GetValue(), annotation, r);
    }
    if (b.content.empty())
        return std::nullopt;
    return TPDFMadeAppearance{std::move(b.content), b.Resources()};
}

namespace {

// What the markup kinds read alike: the annotation, its rectangle, its colours and border.
struct TMarkup {
    const TPDFDictionary &a;
    const double *r;
    std::function<TPDFObject *(const TPDFDictionary *, std::string_view)> resolved;
    std::function<TPDFObject *(const TPDFArray *, int)> item;
    std::vector<double> stroke, fill;
    std::string strokeColor, fillColor;
    TBorder border;
    bool stroked = false, filled = false;

    // The painting operator of a closed shape with its border and interior colours.
    std::string Paint(bool canFill) const {
        const bool f = canFill && filled;
        return std::string(f && stroked ? "B\n" : f ? "f\n" : stroked ? "S\n" : "n\n");
    }
    // Calls draw with the box of each quadrilateral of QuadPoints, or with the rectangle without them.
    template <typename Draw>
    void ForEachQuad(Draw &&draw) const {
        const std::vector<double> q = Numbers(resolved(&a, "QuadPoints"));
        if (q.size() < 8) {
            draw(r[0], r[1], r[2], r[3]);
            return;
        }
        for (std::size_t i = 0; i + 8 <= q.size(); i += 8) {
            double x0 = q[i], x1 = q[i], y0 = q[i + 1], y1 = q[i + 1];
            for (std::size_t k = 2; k < 8; k += 2) {
                x0 = std::min(x0, q[i + k]);
                x1 = std::max(x1, q[i + k]);
                y0 = std::min(y0, q[i + k + 1]);
                y1 = std::max(y1, q[i + k + 1]);
            }
            draw(x0, y0, x1, y1);
        }
    }
};

void drawShape(TAppearanceBuilder &b, const TMarkup &m, std::string_view subtype) {
    const double *r = m.r;
    if (!m.stroked && !m.filled)
        return;
    const double half = m.border.width / 2;
    b.content += m.strokeColor + m.fillColor + strokeStyle(withinDashes(m.border, 2 * ((r[2] - r[0]) + (r[3] - r[1]))));
    const double x0 = r[0] + half, y0 = r[1] + half, x1 = std::max(x0, r[2] - half), y1 = std::max(y0, r[3] - half);
    if (subtype == "Square")
        b.Rect(x0, y0, x1 - x0, y1 - y0);
    else
        b.Ellipse(x0, y0, x1, y1);
    b.content += m.Paint(true);
}

// The line endings LE names at the first and the last point of a line (x, y pairs), drawn solid.
void drawEndings(TAppearanceBuilder &b, const TMarkup &m, const std::vector<double> &p) {
    const auto *endings = pdf_cast<TPDFArray>(m.resolved(&m.a, "LE"));
    const std::size_t n = p.size();
    if (!endings || n < 4 || !m.stroked)
        return;
    b.content += "[] 0 d\n";
    // Each end points away from its neighbouring point.
    const double ends[2][4] = {{p[0], p[1], p[2], p[3]}, {p[n - 2], p[n - 1], p[n - 4], p[n - 3]}};
    for (int end = 0; end < 2 && end < endings->GetCount(); ++end) {
        const auto *style = pdf_cast<TPDFName>(m.item(endings, end));
        const auto &[x, y, nx, ny] = ends[end];
        const double length = std::hypot(x - nx, y - ny);
        if (style && length > 0)
            DrawLineEnding(b, style->GetValue(), x, y, (x - nx) / length, (y - ny) / length, m.border.width, m.Paint(true));
    }
}

void drawLine(TAppearanceBuilder &b, const TMarkup &m, std::string_view) {
    const std::vector<double> l = Numbers(m.resolved(&m.a, "L"), 4);
    if (l.size() != 4 || !m.stroked)
        return;
    b.content += m.strokeColor + m.fillColor + strokeStyle(withinDashes(m.border, std::hypot(l[2] - l[0], l[3] - l[1])));
    b.Move(l[0], l[1]);
    b.Line(l[2], l[3]);
    b.content += "S\n";
    drawEndings(b, m, l);
}

void drawInk(TAppearanceBuilder &b, const TMarkup &m, std::string_view) {
    const auto *list = pdf_cast<TPDFArray>(m.resolved(&m.a, "InkList"));
    if (!list || !m.stroked)
        return;
    std::vector<std::vector<double>> strokes;
    double budget = maxStrokeLength(m.r), length = 0;
    for (int i = 0; i < list->GetCount() && budget > 0; ++i) {
        std::vector<double> p = Numbers(m.item(list, i));
        const auto [count, run] = pointsWithin(p, budget);
        p.resize(count);
        length += run;
        strokes.push_back(std::move(p));
    }
    const TBorder border = withinDashes(m.border, length);
    b.content += m.strokeColor + strokeStyle(border) + "1 J 1 j\n";
    // A long opaque solid line is stroked in runs, each from the point where the last ended (its
    // round cap is the round join there): the rasterizer's time grows faster than the points of one
    // crossing path (10 000 points across a page took 20 s at 300 dpi, in runs 3 s), and the
    // render's clock is read between runs. A dash would start again at each run, and a translucent
    // run would darken where it meets the next: those stay one path.
    const bool inRuns = border.dash.empty() && !(Number(m.resolved(&m.a, "CA"), 1) < 1);
    for (const std::vector<double> &p : strokes)
        for (std::size_t k = 0; k + 1 < p.size(); k += 2) {
            if (k == 0) {
                b.Move(p[k], p[k + 1]);
                continue;
            }
            b.Line(p[k], p[k + 1]);
            if (inRuns && k / 2 % kInkRunPoints == 0 && k + 3 < p.size()) {
                b.content += "S\n";
                b.Move(p[k], p[k + 1]);
            }
        }
    b.content += "S\n";
}

void drawPolygon(TAppearanceBuilder &b, const TMarkup &m, std::string_view subtype) {
    std::vector<double> p = Numbers(m.resolved(&m.a, "Vertices"));
    double budget = maxStrokeLength(m.r);
    const auto [count, length] = pointsWithin(p, budget);
    p.resize(count);
    if (p.size() < 4 || (!m.stroked && !m.filled))
        return;
    const bool polygon = subtype == "Polygon";
    b.content += m.strokeColor + m.fillColor + strokeStyle(withinDashes(m.border, length));
    for (std::size_t k = 0; k + 1 < p.size(); k += 2)
        k == 0 ? b.Move(p[k], p[k + 1]) : b.Line(p[k], p[k + 1]);
    b.content += polygon ? "h\n" + m.Paint(true) : (m.stroked ? "S\n" : "n\n");
    if (!polygon)
        drawEndings(b, m, p);
}

// Notes, attached files and sounds: a framed icon in the annotation's colour.
void drawIcon(TAppearanceBuilder &b, const TMarkup &m, std::string_view subtype) {
    const auto *name = pdf_cast<TPDFName>(m.resolved(&m.a, "Name"));
    DrawAnnotationIcon(b, subtype, name ? std::string_view(name->GetValue()) : std::string_view(), m.stroke, m.r);
}

void drawCaret(TAppearanceBuilder &b, const TMarkup &m, std::string_view) { DrawCaret(b, m.stroke, m.r); }

// A region marked for redaction: its outline (each quadrilateral's, or the rectangle's), red unless C says.
void drawRedact(TAppearanceBuilder &b, const TMarkup &m, std::string_view) {
    b.content += (m.strokeColor.empty() ? ColorOperator({1, 0, 0}, true) : m.strokeColor) + "1 w\n";
    const std::vector<double> q = Numbers(m.resolved(&m.a, "QuadPoints"));
    if (q.size() < 8)
        b.Rect(m.r[0] + 0.5, m.r[1] + 0.5, m.r[2] - m.r[0] - 1, m.r[3] - m.r[1] - 1);
    // The points of a quadrilateral run across its top, then its bottom.
    for (std::size_t i = 0; i + 8 <= q.size(); i += 8)
        b.Polygon({q[i], q[i + 1], q[i + 2], q[i + 3], q[i + 6], q[i + 7], q[i + 4], q[i + 5]});
    b.content += "S\n";
}

void drawHighlight(TAppearanceBuilder &b, const TMarkup &m, std::string_view) {
    if (m.strokeColor.empty())
        return;
    b.Opacity(kHighlightAlpha, true);
    b.content += ColorOperator(m.stroke, false);
    m.ForEachQuad([&b](double x0, double y0, double x1, double y1) {
        const double bulge = (y1 - y0) / 4;
        b.Move(x0, y0);
        b.Line(x1, y0);
        b.Curve(x1 + bulge, y0, x1 + bulge, y1, x1, y1);
        b.Line(x0, y1);
        b.Curve(x0 - bulge, y1, x0 - bulge, y0, x0, y0);
        b.content += "f\n";
    });
}

// Underline, StrikeOut and Squiggly.
void drawTextLine(TAppearanceBuilder &b, const TMarkup &m, std::string_view subtype) {
    if (m.strokeColor.empty())
        return;
    b.content += m.strokeColor;
    m.ForEachQuad([&b, subtype](double x0, double y0, double x1, double y1) {
        const double h = y1 - y0;
        if (subtype == "Squiggly") {
            // Teeth of a seventh of the height, at most kMaxTeeth along one quad.
            const double step = std::max(h / 7, (x1 - x0) / kMaxTeeth), low = y0 + h / 14;
            b.content += Num(h / 28) + "w\n";
            b.Move(x0, low);
            bool up = true;
            for (double x = x0 + step; x <= x1 + 1e-9 && step > 0; x += step, up = !up)
                b.Line(x, up ? low + step : low);
        } else {
            const double y = subtype == "StrikeOut" ? y0 + h * 0.5 : y0 + h / 7;
            b.content += Num(h / 14) + "w\n";
            b.Move(x0, y);
            b.Line(x1, y);
        }
        b.content += "S\n";
    });
}

void drawStamp(TAppearanceBuilder &b, const TMarkup &m, std::string_view) {
    const double *r = m.r;
    const auto *name = pdf_cast<TPDFName>(m.resolved(&m.a, "Name"));
    const std::string text = stampText(name ? std::string_view(name->GetValue()) : "Draft");
    const std::vector<double> ink = m.stroke.empty() ? std::vector<double>{0} : m.stroke;
    const double w = r[2] - r[0], h = r[3] - r[1];
    const double width = TAppearanceBuilder::TextWidth("Times-Bold", text);
    const double size = std::min(h * 0.6, width > 0 ? (w - 30) / width : h);
    if (!(size > 0))
        return;
    const double boxHeight = size * 1.5, bottom = r[1] + (h - boxHeight) / 2;
    b.content += ColorOperator(ink, false) + ColorOperator(ink, true) + Num(size / 10) + "w\n";
    b.RoundedRect(r[0] + size / 20, bottom, r[2] - size / 20, bottom + boxHeight, size / 4);
    b.content += "S\n";
    b.Text("Times-Bold", size, r[0] + (w - width * size) / 2, bottom + size * 0.42, text);
}

// The markup kinds drawn from the annotation's own entries alone (FreeText also reads the form's fonts).
constexpr std::pair<std::string_view, void (*)(TAppearanceBuilder &, const TMarkup &, std::string_view)> kMarkups[] = {
    {"Square", drawShape},        {"Circle", drawShape},        {"Line", drawLine},
    {"Ink", drawInk},             {"Polygon", drawPolygon},     {"PolyLine", drawPolygon},
    {"Highlight", drawHighlight}, {"Underline", drawTextLine},   {"StrikeOut", drawTextLine},
    {"Squiggly", drawTextLine},   {"Stamp", drawStamp},         {"Text", drawIcon},
    {"FileAttachment", drawIcon}, {"Sound", drawIcon},          {"Caret", drawCaret},
    {"Redact", drawRedact},
};

}  // namespace

void TPDFAppearanceMaker::Markup(TAppearanceBuilder &b, std::string_view subtype, const TPDFDictionary &a, const double r[4]) const {
    const auto resolved = [this](const TPDFDictionary *d, std::string_view k) { return Resolved(d, k); };
    const auto item = [this](const TPDFArray *list, int i) { return Resolved(list, i); };
    std::vector<double> stroke = Numbers(Resolved(&a, "C"), 4), fill = Numbers(Resolved(&a, "IC"), 4);
    std::string strokeColor = ColorOperator(stroke, true), fillColor = ColorOperator(fill, false);
    const TBorder border = readBorder(resolved, a);
    const bool stroked = !strokeColor.empty() && border.width > 0, filled = !fillColor.empty();
    const TMarkup m{a,      r,      resolved, item,    std::move(stroke), std::move(fill), std::move(strokeColor),
                    std::move(fillColor), border, stroked, filled};
    if (subtype == "FreeText") {
        const auto *da = pdf_cast<TPDFString>(Inherited(&a, "DA"));
        const TDefaultAppearance look = parseDefaultAppearance(da ? std::string_view(da->GetValue()) : "");
        const std::vector<double> textColor = look.color.empty() ? std::vector<double>{0} : look.color;
        // C fills the box; the frame takes the text's colour.
        if (!m.strokeColor.empty()) {
            b.content += ColorOperator(m.stroke, false);
            b.Rect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
            b.content += "f\n";
        }
        const double half = m.border.width / 2;
        if (m.border.width > 0) {
            b.content += ColorOperator(textColor, true) + strokeStyle(m.border);
            b.Rect(r[0] + half, r[1] + half, r[2] - r[0] - m.border.width, r[3] - r[1] - m.border.width);
            b.content += "S\n";
        }
        b.content += ColorOperator(textColor, false);
        textBlock(b, BaseFontOf(look.font), look.size > 0 ? look.size : 12, winAnsiText(Resolved(&a, "Contents")), r,
                  Number(Resolved(&a, "Q"), 0), true, m.border.width + 1, kFreeTextLayout);
        return;
    }
    for (const auto &[name, draw] : kMarkups)
        if (name == subtype)
            return draw(b, m, subtype);
}

bool TPDFAppearanceMaker::Widget(TAppearanceBuilder &b, const TPDFDictionary &a, const double r[4]) const {
    const auto *type = pdf_cast<TPDFName>(Inherited(&a, "FT"));
    if (!type)
        return false;
    const std::string_view kind = type->GetValue();
    const std::int64_t flags = static_cast<std::int64_t>(Number(Inherited(&a, "Ff"), 0));
    const auto *mk = pdf_cast<TPDFDictionary>(Resolved(&a, "MK"));
    const std::vector<double> borderColor = mk ? Numbers(Resolved(mk, "BC"), 4) : std::vector<double>{};
    const std::vector<double> background = mk ? Numbers(Resolved(mk, "BG"), 4) : std::vector<double>{};
    TBorder border = readBorder([this](const TPDFDictionary *d, std::string_view k) { return Resolved(d, k); }, a);
    if (borderColor.empty())
        border.width = 0;
    const double half = border.width / 2, w = r[2] - r[0], h = r[3] - r[1];
    const bool radio = kind == "Btn" && (flags & kRadio) && !(flags & kPushButton);
    // Background and border: round for radio buttons, the box otherwise.
    const auto frame = [&](double x0, double y0, double x1, double y1) {
        if (!background.empty()) {
            b.content += ColorOperator(background, false);
            radio ? b.Ellipse(x0, y0, x1, y1) : b.Rect(x0, y0, x1 - x0, y1 - y0);
            b.content += "f\n";
        }
        if (border.width > 0) {
            b.content += ColorOperator(borderColor, true) + strokeStyle(border) + "[] 0 d\n";
            radio ? b.Ellipse(x0 + half, y0 + half, x1 - half, y1 - half)
                  : b.Rect(x0 + half, y0 + half, x1 - x0 - border.width, y1 - y0 - border.width);
            b.content += "S\n";
        }
    };
    const auto *daText = pdf_cast<TPDFString>(Inherited(&a, "DA"));
    if (!daText && acroForm_)
        daText = pdf_cast<TPDFString>(Resolved(acroForm_, "DA"));
    const TDefaultAppearance da = parseDefaultAppearance(daText ? std::string_view(daText->GetValue()) : "");
    const std::string textColor = ColorOperator(da.color.empty() ? std::vector<double>{0} : da.color, false);
    double q = Number(Inherited(&a, "Q"), acroForm_ ? Number(Resolved(acroForm_, "Q"), 0) : 0);
    const double padding = std::max(2.0, border.width * 2);
    if (kind == "Btn" && !(flags & kPushButton)) {
        // On when the widget's state names an appearance other than Off; a widget without a
        // state shows off, whatever the field's value.
        const auto *state = pdf_cast<TPDFName>(Resolved(&a, "AS"));
        const bool on = state && state->GetValue() != "Off";
        const double side = std::min(w, h), x0 = r[0] + (w - side) / 2, y0 = r[1] + (h - side) / 2;
        radio ? frame(x0, y0, x0 + side, y0 + side) : frame(r[0], r[1], r[2], r[3]);
        if (!on)
            return true;
        b.content += textColor;
        if (radio) {
            // A dot half as wide as the inside of the ring.
            const double inset = side / 4 + border.width / 2;
            b.Ellipse(x0 + inset, y0 + inset, x0 + side - inset, y0 + side - inset);
            b.content += "f\n";
            return true;
        }
        // The light check mark of ZapfDingbats, whatever caption MK names, as other readers draw it.
        const std::string mark = "3";
        // Size 0 fills the box inside the border; the mark sits as a line of text would.
        const double size = da.size > 0 ? da.size : std::max(side - border.width, 1.0);
        const double markWidth = TAppearanceBuilder::TextWidth("ZapfDingbats", mark) * size;
        b.Text("ZapfDingbats", size, r[0] + (w - markWidth) / 2, r[1] + (h - size) / 2 + size * kFieldLayout.singleRaise,
               mark);
        return true;
    }
    frame(r[0], r[1], r[2], r[3]);
    const bool listBox = kind == "Ch" && !(flags & kCombo);
    std::string text;
    if (kind == "Btn") {
        const auto *caption = mk ? pdf_cast<TPDFString>(Resolved(mk, "CA")) : nullptr;
        text = winAnsiText(caption);
        q = 1;
    } else if (listBox) {
        text = OptionLines(a);
    } else if (kind == "Tx" || kind == "Ch") {
        TPDFObject *value = Inherited(&a, "V");
        if (const auto *chosen = pdf_cast<TPDFArray>(value))
            value = chosen->GetCount() > 0 ? Resolved(chosen, 0) : nullptr;
        text = winAnsiText(value);
    } else {
        return !b.content.empty();
    }
    if (text.empty())
        return !b.content.empty();
    const std::string font = BaseFontOf(da.font);
    const auto maxLength = static_cast<std::int64_t>(Number(Inherited(&a, "MaxLen"), 0));
    b.content += "q\n";
    b.Rect(r[0] + border.width, r[1] + border.width, w - 2 * border.width, h - 2 * border.width);
    b.content += "W n\n" + textColor;
    if (kind == "Tx" && (flags & kComb) && maxLength > 0 && !(flags & kMultiline)) {
        // One character per cell of the comb, the cells dividing the inside of the border.
        const double left = r[0] + border.width, cell = (w - 2 * border.width) / static_cast<double>(maxLength);
        if (border.width > 0) {
            // The cells' walls in the border's colour and width.
            b.content += ColorOperator(borderColor, true) + Num(border.width) + "w\n";
            for (std::int64_t i = 1; i < std::min<std::int64_t>(maxLength, kMaxCombCells); ++i) {
                b.Move(left + cell * static_cast<double>(i), r[1]);
                b.Line(left + cell * static_cast<double>(i), r[3]);
            }
            b.content += "S\n";
        }
        const double size = da.size > 0 ? da.size : std::clamp(std::min(h * 0.8, cell), 1.0, 1000.0);
        const double baseline = r[1] + (h - size) / 2 + size * kFieldLayout.singleRaise;
        for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(maxLength); ++i) {
            const std::string one(1, text[i]);
            const double cw = TAppearanceBuilder::TextWidth(font, one) * size;
            b.Text(font, size, left + cell * static_cast<double>(i) + (cell - cw) / 2, baseline, one);
        }
    } else {
        textBlock(b, font, da.size, text, r, q, (kind == "Tx" && (flags & kMultiline)) || listBox, padding, kFieldLayout);
    }
    b.content += "Q\n";
    return true;
}

}  // namespace pdf
