#pragma once

// The data of one installed TrueType face: its tables (the stand-in for reading font data from
// the system) and its metrics as the system reports them for a font of height 1000.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class TFontData {
public:
    // A standalone TrueType face from its bytes; nullptr when they hold no table directory.
    static std::shared_ptr<const TFontData> FromBytes(std::string bytes, std::string family = {});
    // The installed face with TrueType outlines nearest the family (Windows names mapped) and
    // style, a collection's face extracted; nullptr when there is none or it cannot be read.
    static std::shared_ptr<const TFontData> Installed(std::string_view family, bool bold, bool italic);

    // The bytes of a table; nullopt when the face has none or its entry lies outside the file.
    std::optional<std::string_view> Table(std::string_view tag) const;
    // The whole font file.
    const std::string &Bytes() const { return bytes_; }
    // The family as the system spells it.
    const std::string &Family() const { return family_; }

private:
    TFontData() = default;
    std::string bytes_, family_;
};

// Metrics in thousandths of the em (the units of a font created at height 1000).
struct TFontMetrics {
    int UnitsPerEm = 0;
    // The text metrics: Windows ascent and descent (OS/2, else hhea), both positive.
    int Ascent = 0, Descent = 0;
    // The outline metrics: typographic ascent and descent (OS/2, else hhea; descent negative),
    // the font box of head and the italic angle of post in degrees.
    int OutlineAscent = 0, OutlineDescent = 0;
    int FontBox[4] = {0, 0, 0, 0};
    double ItalicAngle = 0;
    bool FixedPitch = false;
};

// False when head or hhea is missing or too short or unitsPerEm is 0.
bool ReadFontMetrics(const TFontData &font, TFontMetrics &metrics);


}  // namespace platform
