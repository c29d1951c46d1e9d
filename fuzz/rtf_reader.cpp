/*
 * Feeds arbitrary bytes to the RTF reader, then extracts the plain text so parsing and extraction
 * both run.
 */
#include "platform/rtf/rtf_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    platform::rtf::Document doc = platform::rtf::ReadRtf(bytes);
    // Storing to a volatile keeps the call from being optimized away.
    volatile std::size_t length = doc.plainText().size();
    (void)length;
    return 0;
}
