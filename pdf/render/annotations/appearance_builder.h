#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TPDFObject;

namespace appearance {

// A number object's value, fallback when obj is no finite number.
double Number(const TPDFObject *obj, double fallback);
// The finite numbers of an array, at most limit of them; empty for anything else.
std::vector<double> Numbers(const TPDFObject *obj, std::size_t limit = 1 << 16);
// A number as a content operand, with its trailing blank.
std::string Num(double v);
// The colour operator of a colour array (1 gray, 3 RGB, 4 CMYK components); empty for none.
std::string ColorOperator(const std::vector<double> &c, bool stroke);

}  // namespace appearance

// Collects the operators of a made appearance and the resources they use: standard fonts and
// opacity states. Paths stop growing at a size no annotation needs, so that a file's long point
// lists cannot make a drawing larger than its own content could carry.
class TAppearanceBuilder {
public:
    std::string content;

    // The resource name of a standard font, added to the resources once.
    std::string Font(std::string_view baseFont);
    // The width of the text in the standard font at size 1.
    static double TextWidth(std::string_view baseFont, std::string_view text);
    // Constant opacity for strokes and fills from here on; multiply blends with what lies below.
    void Opacity(double alpha, bool multiply = false);
    void Move(double x, double y);
    void Line(double x, double y);
    void Curve(double x1, double y1, double x2, double y2, double x3, double y3);
    void Rect(double x, double y, double w, double h);
    void Ellipse(double x0, double y0, double x1, double y1);
    void RoundedRect(double x0, double y0, double x1, double y1, double r);
    // A closed polygon through the points (x, y pairs).
    void Polygon(std::initializer_list<double> points);
    // One line of text at the baseline point.
    void Text(std::string_view baseFont, double size, double x, double y, std::string_view text);

    // The Resources dictionary the operators need, as PDF text.
    std::string Resources() const;

private:
    bool Full() const;

    std::vector<int> fonts_;
    std::vector<std::string> states_;
};

}  // namespace pdf
