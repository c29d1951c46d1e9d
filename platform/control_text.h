#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text from a file made safe to show on a terminal or in a label: control characters (C0, DEL,
// C1) and the bidirectional controls that reorder what follows are written out as escapes
// ("\x1b", "\u202e"), as are bytes that are no UTF-8; everything else stays as it is. A
// terminal that receives the result cannot be retitled, cleared or made to show text reversed.
std::string VisibleControls(std::string_view utf8);

}  // namespace platform
