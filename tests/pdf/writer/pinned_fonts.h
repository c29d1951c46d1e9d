#pragma once

// The fonts the writer tests use, pinned with their own fontconfig configuration: Liberation,
// DejaVu, IPAGothic and the Wine fonts (Tahoma, Wingdings, Marlett).

#include <initializer_list>
#include <string>

namespace pdfwritertest {

// Loads the configuration (again when another one was set meanwhile); false when it cannot be
// loaded.
bool PinWriterFonts();

// For one scope only the fonts of the given folders; the writer fonts again afterwards.
class TScopedFontFolders {
public:
    explicit TScopedFontFolders(std::initializer_list<const char *> folders);
    ~TScopedFontFolders();
    bool loaded = false;

private:
    std::string folder_;
};

// Writes the font program to a temporary file and returns what the fontTools check says ("OK").
std::string CheckTrueType(const std::string &font);

}  // namespace pdfwritertest
