// TrueType fonts (embedded FontFile2, installed fonts, collections): tables and glyph outlines;
// the character maps and vertical forms a CJK substitute reads from an installed face.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/canvas/generic_shape.h"
#include "pdf/fonts/opentype_face.h"
#include "pdf/fonts/truetype_outline.h"
#include "pdf/fonts/truetype_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    pdf::TPDFTrueTypeParser parser;
    parser.LoadFromText(bytes);
    for (int gid = 0; gid < parser.GetGlyphCount() && gid < 256; ++gid) {
        pdf::TPDFGenericShape shape;
        pdf::AppendTrueTypeGlyph(parser, gid, pdf::TPDFMatrix{}, shape);
        parser.GetAdvanceWidth(gid);
    }
    parser.IndexOfGlyphName("a");
    parser.FindCmap(3, 1);
    for (const int face : {0, 1}) {
        const pdf::TOpenTypeFace tables(bytes, face);
        for (const char32_t c : {U'A', U'\u3001', U'\U00020B9F'})
            tables.VerticalForm(tables.Glyph(c));
    }
    return 0;
}
