#pragma once

#include <string_view>

#include "pdf/images/image_decoder.h"

namespace pdf {

class TPDFObject;

// obj with a reference resolved through resolve (through the reference's own structure when
// resolve is unset); a reference to a reference is followed a few steps, so a loop of them ends.
TPDFObject *ResolveThrough(TPDFObject *obj, const TPDFObjectResolver &resolve);

// A resource name without its leading slash.
constexpr std::string_view WithoutSlash(std::string_view name) {
    return !name.empty() && name.front() == '/' ? name.substr(1) : name;
}

}  // namespace pdf
