#pragma once

#include <string>
#include <string_view>

namespace platform {

// text as a JSON string literal, quotes included (UTF-8 passes unchanged; control characters escaped).
std::string JsonQuoted(std::string_view text);

}  // namespace platform
