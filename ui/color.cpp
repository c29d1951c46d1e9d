#include "ui/color.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace ui {
namespace {

using platform::RGB;

// A system colour either follows a palette role or, where the palette has no counterpart,
// keeps the value of the classic Windows scheme that the program was designed against.
struct SystemColorEntry {
    bool fromPalette;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    TColor classic;
};

constexpr SystemColorEntry Classic(TColor value) { return {false, QPalette::Active, QPalette::NoRole, value}; }
constexpr SystemColorEntry Role(QPalette::ColorRole role, TColor classic,
                                QPalette::ColorGroup group = QPalette::Active) {
    return {true, group, role, classic};
}

constexpr std::array<SystemColorEntry, 31> kSystemColors = {{
    Classic(RGB(212, 208, 200)),                                // 0 scroll bar
    Classic(RGB(58, 110, 165)),                                 // 1 desktop
    Classic(RGB(10, 36, 106)),                                  // 2 active caption
    Classic(RGB(128, 128, 128)),                                // 3 inactive caption
    Role(QPalette::Window, RGB(212, 208, 200)),                 // 4 menu
    Role(QPalette::Base, RGB(255, 255, 255)),                   // 5 window
    Classic(RGB(0, 0, 0)),                                      // 6 window frame
    Role(QPalette::WindowText, RGB(0, 0, 0)),                   // 7 menu text
    Role(QPalette::Text, RGB(0, 0, 0)),                         // 8 window text
    Classic(RGB(255, 255, 255)),                                // 9 caption text
    Classic(RGB(212, 208, 200)),                                // 10 active border
    Classic(RGB(212, 208, 200)),                                // 11 inactive border
    Classic(RGB(128, 128, 128)),                                // 12 application work space
    Role(QPalette::Highlight, RGB(10, 36, 106)),                // 13 highlight
    Role(QPalette::HighlightedText, RGB(255, 255, 255)),        // 14 highlight text
    Role(QPalette::Button, RGB(212, 208, 200)),                 // 15 button face
    Role(QPalette::Dark, RGB(128, 128, 128)),                   // 16 button shadow
    Role(QPalette::Text, RGB(128, 128, 128), QPalette::Disabled),  // 17 grey text
    Role(QPalette::ButtonText, RGB(0, 0, 0)),                   // 18 button text
    Classic(RGB(212, 208, 200)),                                // 19 inactive caption text
    Role(QPalette::Light, RGB(255, 255, 255)),                  // 20 button highlight
    Role(QPalette::Shadow, RGB(64, 64, 64)),                    // 21 3D dark shadow
    Role(QPalette::Midlight, RGB(212, 208, 200)),               // 22 3D light
    Role(QPalette::ToolTipText, RGB(0, 0, 0)),                  // 23 info text
    Role(QPalette::ToolTipBase, RGB(255, 255, 225)),            // 24 info background
    Classic(RGB(181, 181, 181)),                                // 25 (unused by Windows)
    Role(QPalette::Link, RGB(0, 0, 128)),                       // 26 hot light
    Classic(RGB(166, 202, 240)),                                // 27 gradient active caption
    Classic(RGB(192, 192, 192)),                                // 28 gradient inactive caption
    Role(QPalette::Highlight, RGB(49, 106, 197)),               // 29 menu highlight
    Role(QPalette::Window, RGB(236, 233, 216)),                 // 30 menu bar
}};

TColor FromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace

TColor ColorToRGB(TColor color) {
    if (color == platform::clNone)
        return color;
    if (!platform::IsSystemColor(color))
        return color & 0x00FFFFFF;
    const std::size_t index = static_cast<std::size_t>(color & 0xFF);
    if (index >= kSystemColors.size())
        return platform::clBlack;
    const SystemColorEntry &entry = kSystemColors[index];
    if (!entry.fromPalette || qGuiApp == nullptr)
        return entry.classic;
    return FromQColor(QGuiApplication::palette().color(entry.group, entry.role));
}

QColor ColorToQColor(TColor color) {
    if (color == platform::clNone)
        return QColor(Qt::transparent);
    const TColor rgb = ColorToRGB(color);
    return QColor(platform::GetRValue(rgb), platform::GetGValue(rgb), platform::GetBValue(rgb));
}

}  // namespace ui
