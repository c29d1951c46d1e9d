#include "pdf/render/annotations/annotation_icons.h"

#include "pdf/render/annotations/appearance_builder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace pdf {

namespace {

using appearance::ColorOperator;
using appearance::Num;

constexpr double kIconSize = 20;
// A background darker than this (by luminance) takes a white symbol.
constexpr double kDarkBackground = 0.25;

// The symbol drawn inside an icon's frame, on a 20-unit square with its origin at the lower left.
using TSymbol = void (*)(TAppearanceBuilder &);

void noteLines(TAppearanceBuilder &b) {
    for (const double y : {13.6, 11.3, 9.0, 6.7})
        b.Rect(5.4, y, 9.2, 1);
    b.content += "f\n";
}

void commentBubble(TAppearanceBuilder &b) {
    b.Polygon({5.4, 14.6, 14.6, 14.6, 14.6, 5.6, 12.3, 7.9, 5.4, 7.9});
    b.content += "f\n";
}

void key(TAppearanceBuilder &b) {
    b.Ellipse(9.8, 9.8, 15, 15);
    b.content += "f\n1.8 w 0 J\n";
    b.Move(11.5, 11.5);
    b.Line(5.6, 5.6);
    b.Move(7.2, 7.2);
    b.Line(8.6, 5.8);
    b.content += "S\n";
}

// A character of a standard font at 14 units, centred across the icon.
void centredCharacter(TAppearanceBuilder &b, std::string_view font, std::string_view character) {
    const double width = TAppearanceBuilder::TextWidth(font, character) * 14;
    b.Text(font, 14, (kIconSize - width) / 2, 5, character);
}

void helpMark(TAppearanceBuilder &b) { centredCharacter(b, "Helvetica", "?"); }

void paragraphMark(TAppearanceBuilder &b) { centredCharacter(b, "Helvetica-Bold", "\xB6"); }

void insertMark(TAppearanceBuilder &b) {
    b.Polygon({5, 10.7, 15, 10.7, 10, 14.6});
    b.content += "f\n";
}

void newParagraph(TAppearanceBuilder &b) {
    b.Polygon({5, 5.8, 15, 5.8, 10, 14.8});
    b.content += "f\n";
}

void star(TAppearanceBuilder &b) {
    // Five points round (10, 10.2), the inner corners at 0.38 of the outer radius.
    constexpr double kOuter = 5.2, kInner = 2, kStep = M_PI / 5;
    for (int k = 0; k < 10; ++k) {
        const double radius = k % 2 ? kInner : kOuter, angle = M_PI / 2 + k * kStep;
        const double x = 10 + radius * std::cos(angle), y = 10.2 + radius * std::sin(angle);
        k == 0 ? b.Move(x, y) : b.Line(x, y);
    }
    b.content += "h f\n";
}

void pushPin(TAppearanceBuilder &b) {
    b.Rect(7, 13.6, 6, 1.4);
    b.Rect(8.4, 9.6, 3.2, 4);
    b.Rect(5.6, 8.4, 8.8, 1.4);
    b.Rect(9.4, 4.4, 1.2, 4);
    b.content += "f\n";
}

void paperclip(TAppearanceBuilder &b) {
    b.content += "1.2 w 1 J 1 j\n";
    b.Move(8, 9);
    b.Line(11.6, 12.6);
    b.Curve(12.6, 13.6, 14.2, 12, 13.2, 11);
    b.Line(8.2, 6);
    b.Curve(6.4, 4.2, 4, 6.6, 5.8, 8.4);
    b.Line(10.6, 13.2);
    b.content += "S\n";
}

void graph(TAppearanceBuilder &b) {
    b.content += "1.4 w 0 J 0 j\n";
    b.Move(5, 8.6);
    b.Line(8.4, 12);
    b.Line(10.6, 9.8);
    b.Line(15, 14.2);
    b.Move(5, 5.6);
    b.Line(15, 5.6);
    b.content += "S\n";
}

void tag(TAppearanceBuilder &b) {
    b.Polygon({5, 10, 9, 14.5, 15, 14.5, 15, 5.5, 9, 5.5});
    b.content += "f\n";
}

void speaker(TAppearanceBuilder &b) {
    b.Polygon({5, 8.4, 7.6, 8.4, 11, 5.4, 11, 14.6, 7.6, 11.6, 5, 11.6});
    b.content += "f\n1.2 w 1 J\n";
    b.Move(12.6, 8);
    b.Curve(14, 9, 14, 11, 12.6, 12);
    b.content += "S\n";
}

void microphone(TAppearanceBuilder &b) {
    b.RoundedRect(8.2, 8.6, 11.8, 15, 1.8);
    b.content += "f\n1.2 w 0 J\n";
    b.Move(6.6, 10);
    b.Curve(6.6, 5.6, 13.4, 5.6, 13.4, 10);
    b.Move(10, 6.8);
    b.Line(10, 5);
    b.content += "S\n";
}

// The symbols by annotation kind and Name; the first row of a kind stands for a missing Name, and for
// names not listed unless kUnlisted names another row.
constexpr struct {
    std::string_view subtype, name;
    TSymbol symbol;
} kSymbols[] = {
    {"Text", "Note", noteLines},           {"Text", "Comment", commentBubble},  {"Text", "Key", key},
    {"Text", "Help", helpMark},            {"Text", "Paragraph", paragraphMark}, {"Text", "Insert", insertMark},
    {"Text", "NewParagraph", newParagraph}, {"FileAttachment", "PushPin", pushPin},
    {"FileAttachment", "Paperclip", paperclip}, {"FileAttachment", "Graph", graph}, {"FileAttachment", "Tag", tag},
    {"Sound", "Speaker", speaker},         {"Sound", "Mic", microphone},      {"Text", "Star", star},
};
// A note of a name not listed (Check, Cross, Circle, ... or none known) shows a star.
constexpr std::pair<std::string_view, std::string_view> kUnlisted[] = {{"Text", "Star"}};

double luminance(const std::vector<double> &c) {
    switch (c.size()) {
    case 1:
        return c[0];
    case 3:
        return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
    case 4:
        return 1 - std::min(1.0, 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2] + c[3]);
    default:
        return 1;
    }
}

}  // namespace

void DrawAnnotationIcon(TAppearanceBuilder &b, std::string_view subtype, std::string_view name,
                        const std::vector<double> &color, const double r[4]) {
    std::string_view wanted = name;
    if (!name.empty() && std::none_of(std::begin(kSymbols), std::end(kSymbols),
                                      [&](const auto &row) { return row.subtype == subtype && row.name == name; }))
        for (const auto &[kind, shown] : kUnlisted)
            wanted = kind == subtype ? shown : wanted;
    TSymbol symbol = nullptr;
    for (const auto &row : kSymbols) {
        if (row.subtype != subtype)
            continue;
        if (row.name == wanted) {
            symbol = row.symbol;
            break;
        }
        symbol = symbol ? symbol : row.symbol;
    }
    if (!symbol)
        return;
    const std::vector<double> background = ColorOperator(color, false).empty() ? std::vector<double>{1} : color;
    const double x = (r[0] + r[2] - kIconSize) / 2, y = (r[1] + r[3] - kIconSize) / 2;
    // The fill stops inside the frame, so that under an opacity the two do not overlap.
    b.content += "q 1 0 0 1 " + Num(x) + Num(y) + "cm\n" + ColorOperator(background, false) + "0 G 1 w\n";
    b.Rect(2, 2, kIconSize - 4, kIconSize - 4);
    b.content += "f\n";
    b.Rect(1.5, 1.5, kIconSize - 3, kIconSize - 3);
    b.content += "S\n";
    const std::vector<double> ink{luminance(background) < kDarkBackground ? 1.0 : 0.0};
    b.content += ColorOperator(ink, false) + ColorOperator(ink, true);
    symbol(b);
    b.content += "Q\n";
}

void DrawCaret(TAppearanceBuilder &b, const std::vector<double> &color, const double r[4]) {
    const double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2, half = 10, rise = 7;
    b.content += ColorOperator(ColorOperator(color, false).empty() ? std::vector<double>{0} : color, false);
    b.Move(cx - half, cy - rise);
    b.Curve(cx - 1.5, cy - rise, cx, cy - rise + 3, cx, cy + rise);
    b.Curve(cx, cy - rise + 3, cx + 1.5, cy - rise, cx + half, cy - rise);
    b.content += "h f\n";
}

void DrawLineEnding(TAppearanceBuilder &b, std::string_view style, double x, double y, double ux, double uy,
                    double width, std::string_view paint) {
    // A unit of the endings' sizes: the line width, and at least 0.3 so that a hairline shows them.
    const double k = std::max(0.3, width);
    const double px = -uy, py = ux;  // across the line
    const std::string close = "h\n" + std::string(paint);
    if (style == "OpenArrow" || style == "ClosedArrow" || style == "ROpenArrow" || style == "RClosedArrow") {
        // Back along the line for an arrow pointing away from it, outwards for a reversed one;
        // 30 degrees to each side.
        const double back = style[0] == 'R' ? -1 : 1, size = 10 * k;
        const double c = std::cos(M_PI / 6) * size * back, s = std::sin(M_PI / 6) * size;
        b.Move(x - ux * c + px * s, y - uy * c + py * s);
        b.Line(x, y);
        b.Line(x - ux * c - px * s, y - uy * c - py * s);
        b.content += style.ends_with("ClosedArrow") ? close : "S\n";
    } else if (style == "Square") {
        b.Polygon({x - 3 * k * (ux + px), y - 3 * k * (uy + py), x + 3 * k * (ux - px), y + 3 * k * (uy - py),
                   x + 3 * k * (ux + px), y + 3 * k * (uy + py), x - 3 * k * (ux - px), y - 3 * k * (uy - py)});
        b.content += paint;
    } else if (style == "Circle") {
        b.Ellipse(x - 3 * k, y - 3 * k, x + 3 * k, y + 3 * k);
        b.content += paint;
    } else if (style == "Diamond") {
        b.Polygon({x + 3 * k * ux, y + 3 * k * uy, x + 3 * k * px, y + 3 * k * py, x - 3 * k * ux, y - 3 * k * uy,
                   x - 3 * k * px, y - 3 * k * py});
        b.content += paint;
    } else if (style == "Butt") {
        b.Move(x - 3 * k * px, y - 3 * k * py);
        b.Line(x + 3 * k * px, y + 3 * k * py);
        b.content += "S\n";
    } else if (style == "Slash") {
        // Sixty degrees to the line, the same way at both ends.
        const double c = std::cos(M_PI / 3) * 5 * k, s = std::sin(M_PI / 3) * 5 * k;
        const double dx = ux * c - uy * s, dy = uy * c + ux * s;
        b.Move(x - dx, y - dy);
        b.Line(x + dx, y + dy);
        b.content += "S\n";
    }
}

}  // namespace pdf
