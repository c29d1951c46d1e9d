// Font dictionaries with their programs through LoadFont, then glyphs drawn through the record.
// The input is up to eight objects, numbered from 1, separated by "\nendobj\n"; an object that
// starts with "stream\n" is a stream of the bytes after it. Object 1 is the font.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/canvas/null_canvas.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"

namespace {

// Every installed font is the program's dingbats font: no file system, the same each run.
class DingbatsProvider : public pdf::TInstalledFontProvider {
public:
    const std::vector<std::string> &Families() override { return families_; }
    std::shared_ptr<const pdf::TPDFTrueTypeParser> TrueTypeFont(const platform::TFont &, std::uint64_t) override {
        return pdf::DingbatsFont();
    }

private:
    std::vector<std::string> families_ = pdf::SortedFontFamilies({"Arial", "Times New Roman", "MS UI Gothic"});
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    pdf::TPDFStructure structure;
    std::map<int, pdf::TPDFObject *> objects;
    for (int number = 1; number <= 8 && !input.empty(); ++number) {
        const std::size_t end = input.find("\nendobj\n");
        const std::string_view part = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 8);
        if (part.substr(0, 7) == "stream\n")
            objects[number] = structure.NewStream(std::string(part.substr(7)));
        else
            objects[number] = structure.ParseObject(part);
    }
    structure.OnResolve = [&](const pdf::TPDFIndRef &, std::int32_t n, std::int32_t, pdf::TPDFObject *&result) {
        const auto found = objects.find(n);
        result = found == objects.end() ? nullptr : found->second;
    };
    static DingbatsProvider provider;
    pdf::TPDFFontCollection fonts;
    fonts.FontProvider = &provider;
    fonts.LoadRasterizers = true;
    pdf::TGlyphWidths widths;
    try {
        fonts.SelectFont(*structure.NewIndRef(1, 0), widths);
    } catch (const std::exception &) {
        return 0;
    }
    const pdf::TPDFFontRecord &font = *fonts.CurrentFont;
    if (font.Rasterizer) {
        pdf::TPDFNullCanvas canvas;
        for (int code = 0; code < 256; code += 7) {
            font.Rasterizer->DrawGlyph(&canvas, pdf::TPDFMatrix{0.01, 0, 0, 0.01, 0, 0}, font.GlyphNames[code], 1, 2);
            font.Rasterizer->DrawGlyph(&canvas, pdf::TPDFMatrix{}, "GID:" + std::to_string(code), 0, 0);
        }
    }
    if (font.CIDWidths)
        for (std::uint32_t cid = 0; cid < 70000; cid += 997)
            font.CIDWidths->Width(cid);
    pdf::UnicodeOfCode(font.UnicodeRanges, 0x4E2D);
    return 0;
}
