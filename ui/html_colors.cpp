/*
 * Maps colour values from mini-HTML attributes: "#RRGGBB" is read pair by pair, and names are
 * looked up in a fixed table without regard to case. Neither function fails; bad input gives zero
 * channels or black.
 */
#include "ui/html_colors.h"

#include "platform/ascii.h"

#include <array>
#include <string_view>

namespace ui {
namespace {

struct NamedColor {
    std::u16string_view name;
    std::uint32_t value;
};

// Values keep red in the low byte, matching the header's red + green * 256 + blue * 65536; entries
// with the high bit set are returned as they stand, like any other.
constexpr std::array<NamedColor, 40> kColorNames = {{
    {u"clred", 0x0000FF},          {u"clblack", 0x000000},
    {u"clblue", 0xFF0000},         {u"clgreen", 0x008000},
    {u"claqua", 0xFFFF00},         {u"clyellow", 0x00FFFF},
    {u"clfuchsia", 0xFF00FF},      {u"clwhite", 0xFFFFFF},
    {u"cllime", 0x00FF00},         {u"clsilver", 0xC0C0C0},
    {u"clgray", 0x808080},         {u"clolive", 0x008080},
    {u"clnavy", 0x800000},         {u"clpurple", 0x800080},
    {u"clteal", 0x808000},         {u"clmaroon", 0x000080},
    {u"clgraytext", 0x80000011},   {u"clinactivecaptiontext", 0x80000013},
    {u"cl3ddkshadow", 0x80000015}, {u"clinfotext", 0x80000017},
    {u"clbackground", 0x80000001}, {u"clactivecaption", 0x80000002},
    {u"clinactivecaption", 0x80000003}, {u"clmenu", 0x80000004},
    {u"clwindow", 0x80000005},     {u"clwindowframe", 0x80000006},
    {u"clmenutext", 0x80000007},   {u"clwindowtext", 0x80000008},
    {u"clcaptiontext", 0x80000009}, {u"clactiveborder", 0x8000000A},
    {u"clinactiveborder", 0x8000000B}, {u"clappworkspace", 0x8000000C},
    {u"clhighlight", 0x8000000D},  {u"clhighlighttext", 0x8000000E},
    {u"clbtnface", 0x8000000F},    {u"clbtnshadow", 0x80000010},
    {u"clbtntext", 0x80000012},    {u"clbtnhighlight", 0x80000014},
    {u"cl3dlight", 0x80000016},    {u"clinfobk", 0x80000018},
}};

// The pair at 0-based Pos, or 0 when it is missing or not hexadecimal.
int HexPair(QStringView value, qsizetype pos) {
    // Too few characters left makes the pair 0: "#FFF" has size 4, so only the pair at 1 is read
    // (red 255) and green and blue are 0.
    if (pos + 2 > value.size())
        return 0;
    const int hi = platform::HexDigitValue(char32_t{value[pos].unicode()});
    const int lo = platform::HexDigitValue(char32_t{value[pos + 1].unicode()});
    return hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
}

}  // namespace

TColor HtmlHexColor(QStringView value) {
    // Pairs are read at 1, 3 and 5, and the character at 0 is not checked; "#FF8000" gives red
    // 255, green 128, blue 0.
    return platform::RGB(static_cast<std::uint8_t>(HexPair(value, 1)), static_cast<std::uint8_t>(HexPair(value, 3)),
                         static_cast<std::uint8_t>(HexPair(value, 5)));
}

TColor HtmlColorByName(QStringView name) {
    // A linear scan; the first name equal without case wins.
    for (const NamedColor &entry : kColorNames) {
        if (name.compare(QStringView(entry.name.data(), static_cast<qsizetype>(entry.name.size())),
                         Qt::CaseInsensitive) == 0)
            return static_cast<TColor>(entry.value);
    }
    return platform::clBlack;
}

}  // namespace ui
