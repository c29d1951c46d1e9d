#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdf {

class TPDFObject;
class TPDFDictionary;
class TPDFResolver;

// An inline image as the content reader finds it, handed to TPDFImageDecoder::LoadInlineImage.
struct TPDFInlineImage {
    int Width = 0, Height = 0, BitsPerComponent = 0;
    // A device name without "/", a bracketed array text (abbreviations expanded), or "G" for an
    // image mask.
    std::string ColorSpace;
    // A colour space found in the page resources (an array); the decoder names it.
    TPDFObject *ColorSpaceObject = nullptr;
    // A name or a bracketed array text, abbreviations expanded.
    std::string Filter, DecodeParms;
    std::string Data;
    // Where the image bytes lie in the content (0-based, end exclusive).
    std::size_t Start = 0, End = 0;
    bool ImageMask = false;
    std::string Decode;
};

// Reads the inline image at position (at or just behind BI): its parameters up to ID, a named
// colour space through the resources' /ColorSpace, and the image bytes up to EI. True when EI
// was found; position is then behind EI. False when ID or EI is missing (the record holds what
// was read).
bool ReadInlineImage(std::string_view content, std::size_t &position, TPDFInlineImage &image,
                     TPDFResolver *resolve, TPDFDictionary *resources);

}  // namespace pdf
