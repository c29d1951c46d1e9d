#pragma once

// What a font's name and FontDescriptor tell about the face that should draw it when it is not
// embedded: its weight, slant and width.

#include <string>

namespace pdf {

// FontDescriptor flags read when choosing a face.
enum TPDFFontFlags : int {
    kFontFixedPitch = 1,
    kFontSerif = 2,
    kFontSymbolic = 4,
    kFontItalic = 64,
    kFontForceBold = 262144,
};

// The FontDescriptor entries that describe the face, as read (0 where an entry is missing).
struct TFontTraits {
    int flags = 0;
    double fontWeight = 0;  // FontWeight, 100 to 900
    double stemV = 0;       // StemV
    int widthClass = 0;     // FontStretch as a class, 1 (ultra-condensed) to 9 (ultra-expanded)
};

// The face asked for: weight on the OpenType scale (400 regular, 700 bold), slant and width class
// (5 normal).
struct TFaceStyle {
    int weight = 400;
    bool italic = false;
    int widthClass = 5;

    bool Bold() const { return weight >= 600; }
};

// Cuts the style words that end the name ("-Black", "Narrow", ",SemiBold", "-Italic", ...) and
// returns what they ask for (weight 0 and width class 0 where they say nothing of it). A word
// that would leave no family is kept.
TFaceStyle CutStyleWords(std::string &name);

// The style a font asks for: its name's words first, then the descriptor's FontWeight, StemV
// and ForceBold for the weight, its Italic flag and FontStretch.
TFaceStyle CombineStyle(TFaceStyle named, const TFontTraits &traits);

// The FontStretch name's width class (1 to 9); 0 for any other name.
int WidthClassOfStretch(const std::string &stretch);

}  // namespace pdf
