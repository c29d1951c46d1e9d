#pragma once

#include <string>
#include <vector>

namespace pdf {

// The installed font families, made on first use and kept: "Default" and each family once,
// sorted without regard to case.
const std::vector<std::string> &GetInstalledFontFamilies();

}  // namespace pdf
