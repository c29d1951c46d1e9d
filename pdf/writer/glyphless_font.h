#pragma once

// The font of invisible text layers: a composite font (Identity-H) whose codes are the UTF-16
// units of the text, every code drawn by one empty glyph half an em wide, and a ToUnicode map
// that gives each code back as itself. The TrueType program is made here, a few hundred bytes,
// so nothing is taken from an installed font and every reader finds it embedded.

#include <string>

#include "pdf/writer/font_document.h"

namespace pdfwriter {

// The advance of every glyph, thousandths of the size.
inline constexpr int kGlyphlessAdvance = 500;
// Ascent and descent declared by the font, thousandths of the size.
inline constexpr int kGlyphlessAscent = 800;
inline constexpr int kGlyphlessDescent = -200;

// The TrueType program: .notdef and one empty glyph.
std::string GlyphlessTrueType();
// Writes the font under number (Type0 dictionary) and its descendant, descriptor, program,
// CIDToGIDMap and ToUnicode map under new numbers.
void SaveGlyphlessFont(TPDFFontDocument &document, int number);

}  // namespace pdfwriter
