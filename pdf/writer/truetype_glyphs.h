#pragma once

// The glyphs of a TrueType font as loca and glyf lay them out, read with every offset checked,
// and the component records of composite glyphs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdfwriter {

class TTrueTypeGlyphs {
public:
    // Splits glyf by loca (long or short format) into numGlyphs glyphs. A glyph whose loca
    // entries are missing, run backwards or point outside glyf is empty.
    TTrueTypeGlyphs(std::string_view loca, std::string_view glyf, unsigned numGlyphs, bool longLoca);

    unsigned Count() const { return static_cast<unsigned>(ranges_.size()); }
    std::string_view Data(unsigned glyph) const;
    static bool IsComposite(std::string_view data);

    // Retains the components of every retained composite glyph, and theirs in turn.
    void RetainComponents(std::vector<bool> &retained) const;

    // The byte positions of the glyph index fields of a composite glyph's component records;
    // the walk stops at a record that runs past the data.
    static std::vector<std::size_t> ComponentIndexOffsets(std::string_view data);

private:
    std::string_view glyf_;
    struct TRange {
        std::uint32_t offset = 0, length = 0;
    };
    std::vector<TRange> ranges_;
};

}  // namespace pdfwriter
