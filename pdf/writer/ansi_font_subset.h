#pragma once

// The font program of a TrueType font used for one-byte (Windows-1252) text: a small new font
// holding the glyphs of the characters used, renumbered from 3, with its own character maps.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/font_data.h"

namespace pdfwriter {

// Windows-1252 and Unicode: bytes 128..159 by the code page (its five unassigned bytes keep their
// value), every other byte itself; UnicodeToAnsi gives 0 for characters outside the code page.
std::uint16_t AnsiToUnicode(std::uint8_t code);
std::uint8_t UnicodeToAnsi(std::uint16_t code);

class TAnsiFontSubset {
public:
    explicit TAnsiFontSubset(std::shared_ptr<const platform::TFontData> font);

    // The new font for the characters (UTF-16 values of Windows-1252 codes, ascending); raises
    // "Cannot recieve data from font" or "Incorrect or unknown font format" for a font that
    // lacks a table or holds one too short.
    std::string MakeSubset(std::vector<std::uint16_t> codes) const;

private:
    std::shared_ptr<const platform::TFontData> font_;
};

// The font program for the face and style (1 bold, 2 italic): the whole font file for Marlett;
// empty when there are no codes.
std::string MakeAnsiFontSubset(const std::string &faceName, std::uint8_t style, std::vector<std::uint16_t> codes);

}  // namespace pdfwriter
