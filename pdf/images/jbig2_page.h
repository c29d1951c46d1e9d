#pragma once

#include <cstddef>
#include <string>

namespace pdf {

// One JBIG2 page as 1-bit rows, most significant bit first, 1 = black as the coding stores it.
struct TJBIG2Page {
    int width = 0, height = 0;
    std::size_t stride = 0;
    std::string rows;  // height × stride bytes
};

// Memory the decoder may hold for one image (its regions, symbol dictionaries and the page).
constexpr std::size_t kJBIG2MemoryLimit = std::size_t{512} << 20;

}  // namespace pdf
