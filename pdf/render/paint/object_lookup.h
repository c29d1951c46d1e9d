#pragma once

#include <string_view>

#include "pdf/images/image_decoder.h"

namespace pdf {

// A resource name without its leading slash.
constexpr std::string_view WithoutSlash(std::string_view name) {
    return !name.empty() && name.front() == '/' ? name.substr(1) : name;
}

}  // namespace pdf
