#pragma once

// The fonts of one open document for rendering: each font dictionary read once into a record
// with its glyph names, widths, metrics, text of each code and the rasterizer that draws it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/font_record.h"

namespace pdf {

class TPDFIndRef;
class TPDFObject;


// The fonts of one document, each read on its first selection; the loads see it as their settings.
class TPDFFontCollection : public TPDFFontLoadSettings {
public:
    TPDFFontCollection();
    ~TPDFFontCollection();
    TPDFFontCollection(const TPDFFontCollection &) = delete;
    TPDFFontCollection &operator=(const TPDFFontCollection &) = delete;

    // The font of the reference, read on its first selection: CurrentFont points at its record
    // and widths receive its 256 widths.
    void SelectFont(const TPDFIndRef &fontRef, TGlyphWidths &widths);
    // Reads a font dictionary (or a reference to one) and appends its record; returns the index
    // of the record that stands for it (a Type0 font's is its descendant's).
    std::size_t LoadFont(TPDFObject *fontObject);

    const std::vector<std::unique_ptr<TPDFFontRecord>> &Fonts() const { return fonts_; }
    // Drops the records drop picks (read again when next selected); CurrentFont is cleared.
    void Forget(const std::function<bool(const TPDFFontRecord &)> &drop);

    // The record of the last SelectFont, owned by the collection.
    const TPDFFontRecord *CurrentFont = nullptr;

private:
    // depth 1 reads a Type0 font's descendant (with the Type0 font's CMap), which may have no
    // descendant of its own.
    std::size_t loadFont(TPDFObject *fontObject, int depth, std::shared_ptr<const TPDFCMap> cmap);

    std::vector<std::unique_ptr<TPDFFontRecord>> fonts_;
};

}  // namespace pdf
