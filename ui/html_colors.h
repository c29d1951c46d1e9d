#pragma once

// Colour values in mini-HTML attributes: "#RRGGBB" and the class library's colour names.

#include "platform/color.h"

#include <QStringView>

namespace ui {

using platform::TColor;

// "#RRGGBB" (either case) as red + green * 256 + blue * 65536; a missing or malformed pair counts 0.
TColor HtmlHexColor(QStringView value);

// A colour name such as "clRed" or "clBtnFace", compared without case; unknown names give black.
TColor HtmlColorByName(QStringView name);

}  // namespace ui
