// Installed TrueType fonts as the PDF writer reads them: the Unicode subset that keeps glyph
// numbers and the one-byte subset that renumbers them, over arbitrary font bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/fonts/font_data.h"
#include "pdf/writer/ansi_font_subset.h"
#include "pdf/writer/ttf_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto font = platform::TFontData::FromBytes(std::string(reinterpret_cast<const char *>(data), size));
    if (!font)
        return 0;
    platform::TFontMetrics metrics;
    platform::ReadFontMetrics(*font, metrics);
    // The characters come from the input too, so both rare and common ones get used.
    std::vector<std::uint16_t> codes = {0x20, 0x22, 0x41, 0x42, 0xC5, 0xE9, 0x20AC, 0xF041};
    for (std::size_t i = 0; i + 1 < size && i < 64; i += 8)
        codes.push_back(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]));
    try {
        pdfwriter::TTTFData unicode(font, true);
        for (const auto code : codes) {
            unicode.UseChar(code);
            unicode.GetCharWidth(code);
        }
        unicode.GetWidthsArray();
        unicode.WriteToUnicodeCMap("TT1");
        unicode.SaveSubsetToStream();
    } catch (const platform::Exception &) {
    }
    try {
        std::vector<std::uint16_t> ansi;
        for (unsigned c = 32; c < 256; c += 7)
            ansi.push_back(pdfwriter::AnsiToUnicode(static_cast<std::uint8_t>(c)));
        pdfwriter::TAnsiFontSubset(font).MakeSubset(ansi);
    } catch (const platform::Exception &) {
    }
    return 0;
}
