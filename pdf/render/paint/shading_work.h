#pragma once

#include <cstdint>
#include <functional>

namespace pdf {

// What reading and rasterizing a shading may cost: called with the work done (in tokens of
// content), it throws when the render has none left.
using TPDFShadingWork = std::function<void(std::int64_t work)>;

}  // namespace pdf
