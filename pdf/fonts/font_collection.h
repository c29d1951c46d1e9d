#pragma once

// The fonts of one open document for rendering: each font dictionary read once into a record
// with its glyph names, widths, metrics, text of each code and the rasterizer that draws it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

    // A font written straight into resources (or whatever stands there in place of a font
    // dictionary, nullptr too), read as LoadFont does; a font of the same text read before and
    // still kept is taken again: a form's made appearances name the same Helvetica on every page,
    // and reading its installed program anew for each page took a third of a page's words.
    std::size_t LoadDirectFont(TPDFObject *fontObject);
    // The end of a render: drops the records of fonts written straight into resources (those no
    // reference finds), but keeps the LoadDirectFont ones while they are few.
    void ForgetDirectFonts();

    const std::vector<std::unique_ptr<TPDFFontRecord>> &Fonts() const { return fonts_; }
    // Drops the records drop picks (read again when next selected); CurrentFont is cleared.
    void Forget(const std::function<bool(const TPDFFontRecord &)> &drop);

    // How many fonts written straight into resources stay read from one render to the next.
    static constexpr std::size_t kKeptDirectFonts = 16;

    // The record of the last SelectFont, owned by the collection.
    const TPDFFontRecord *CurrentFont = nullptr;

private:
    // depth 1 reads a Type0 font's descendant (with the Type0 font's CMap), which may have no
    // descendant of its own.
    std::size_t loadFont(TPDFObject *fontObject, int depth, std::shared_ptr<const TPDFCMap> cmap);

    std::vector<std::unique_ptr<TPDFFontRecord>> fonts_;
    // The LoadDirectFont records by their font's text; each is one of fonts_.
    std::vector<std::pair<std::string, const TPDFFontRecord *>> direct_;
};

}  // namespace pdf
