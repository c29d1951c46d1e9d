#pragma once

#include <cstddef>
#include <string>

#include "pdf/images/decode_progress.h"

namespace pdf {

// One JBIG2 page as 1-bit rows, most significant bit first, 1 = black as the coding stores it.
struct TJBIG2Page {
    int width = 0, height = 0;
    std::size_t stride = 0;
    std::string rows;  // height × stride bytes
};

// Memory the decoder may hold for one image (its regions, symbol dictionaries and the page).
constexpr std::size_t kJBIG2MemoryLimit = std::size_t{512} << 20;

// Decodes the embedded JBIG2 stream of a PDF image (no file header, one page; a whole JBIG2 file,
// its header kept, in either organisation, is taken too), with the segments of
// its JBIG2Globals stream first when there is one. False with a reason in error when the data holds
// no page, or the decoder needed more memory than the limit; the library's messages become error
// text, never console output. Each segment is reported to progress before it is decoded; when
// progress says stop, the decode ends with no page.
bool DecodeJBIG2Page(const std::string &data, const std::string &globals, TJBIG2Page &out, std::string &error,
                     std::size_t memoryLimit = kJBIG2MemoryLimit, TPDFDecodeProgress *progress = nullptr);

}  // namespace pdf
