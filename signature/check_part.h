#pragma once

#include <string>

namespace signature {

// One part of a signature's check: passed or not, and what to tell the user (German).
struct CheckPart {
    bool ok = false;
    std::string text;
};

}  // namespace signature
