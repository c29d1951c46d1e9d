#pragma once

#include <cstddef>
#include <string>

#include "pdf/images/decode_progress.h"
#include "pdf/images/jbig2_page.h"

namespace pdf {

// Decodes the embedded JBIG2 stream of a PDF image (no file header, one page; a whole JBIG2 file,
// its header kept, in either organisation, is taken too), with the segments of
// its JBIG2Globals stream first when there is one. False with a reason in error when the data holds
// no page, or the decoder needed more memory than the limit; the library's messages become error
// text, never console output. Each segment is reported to progress before it is decoded; when
// progress says stop, the decode ends with no page.
bool DecodeJBIG2Page(const std::string &data, const std::string &globals, TJBIG2Page &out, std::string &error,
                     std::size_t memoryLimit = kJBIG2MemoryLimit, TPDFDecodeProgress *progress = nullptr);

// The same decode by the JBIG2 library alone, whatever the stream holds: the yardstick the
// engine's own decoder is compared with. Streams DecodeJBIG2Page keeps from the library can hang it.
bool DecodeJBIG2PageWithLibrary(const std::string &data, const std::string &globals, TJBIG2Page &out, std::string &error,
                                std::size_t memoryLimit = kJBIG2MemoryLimit, TPDFDecodeProgress *progress = nullptr);

}  // namespace pdf
