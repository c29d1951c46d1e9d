#pragma once

// The fonts the writer tests use, pinned with their own fontconfig configuration: Liberation,
// DejaVu, IPAGothic and the Wine fonts (Tahoma, Wingdings, Marlett).

#include <string>

namespace pdfwritertest {

// Loads the configuration once for the process; false when it cannot be loaded.
bool PinWriterFonts();

// Writes the font program to a temporary file and returns what the fontTools check says ("OK").
std::string CheckTrueType(const std::string &font);

}  // namespace pdfwritertest
