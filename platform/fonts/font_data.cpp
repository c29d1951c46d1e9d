/*
 * Wraps the bytes of one TrueType face and reads its metrics from them. Installed gets the file
 * and face index from installed_fonts, reads the file and cuts a collection down to that face
 * before FromBytes checks the header. ReadFontMetrics then reads head, hhea, OS/2 and post through
 * Table and scales every value to an em of 1000.
 */
#include "platform/fonts/font_data.h"

#include <cmath>

#include "platform/fonts/installed_fonts.h"
#include "platform/fonts/sfnt.h"

namespace platform {

using sfnt::S16;
using sfnt::U16;
using sfnt::U32;

std::shared_ptr<const TFontData> TFontData::FromBytes(std::string bytes, std::string family) {
    if (bytes.size() < 12)
        return nullptr;
    const std::uint32_t version = U32(bytes, 0);
    // A collection ("ttcf") is refused here, which is why Installed extracts its face first.
    if (version != 0x00010000 && version != 0x74727565)  // 1.0 or "true"
        return nullptr;
    std::shared_ptr<TFontData> font(new TFontData);
    font->bytes_ = std::move(bytes);
    font->family_ = std::move(family);
    return font;
}

std::shared_ptr<const TFontData> TFontData::Installed(std::string_view family, bool bold, bool italic) {
    TInstalledFontFile file;
    if (!FindInstalledFont(family, bold, italic, file, true))
        return nullptr;
    std::string whole;
    if (!ReadInstalledFontFile(file.path, whole))
        return nullptr;
    return FromBytes(ExtractCollectionFace(whole, file.faceIndex), file.family);
}

std::optional<std::string_view> TFontData::Table(std::string_view tag) const { return sfnt::FindTable(bytes_, tag); }

bool ReadFontMetrics(const TFontData &font, TFontMetrics &m) {
    m = {};
    const auto head = font.Table("head"), hhea = font.Table("hhea");
    if (!head || head->size() < 54 || !hhea || hhea->size() < 36)
        return false;
    m.UnitsPerEm = U16(*head, 18);
    if (m.UnitsPerEm == 0)
        return false;
    // The system rounds its scaled metrics; only advance widths are truncated.
    auto scale = [&](long v) { return static_cast<int>(std::lround(v * 1000.0 / m.UnitsPerEm)); };
    // Worked example: with 2048 units per em, a value of 1854 becomes lround(905.27) = 905.
    // FontBox takes the four signed values at head offsets 36 to 42.
    for (int i = 0; i < 4; ++i)
        m.FontBox[i] = scale(S16(*head, 36 + 2 * i));
    m.Ascent = m.OutlineAscent = scale(S16(*hhea, 4));
    m.OutlineDescent = scale(S16(*hhea, 6));
    // hhea's descent is negative, so Descent is made positive like the OS/2 value that may replace
    // it.
    m.Descent = -m.OutlineDescent;
    if (const auto os2 = font.Table("OS/2"); os2 && os2->size() >= 78) {
        m.OutlineAscent = scale(S16(*os2, 68));
        m.OutlineDescent = scale(S16(*os2, 70));
        m.Ascent = scale(U16(*os2, 74));
        m.Descent = scale(U16(*os2, 76));
        m.FixedPitch = static_cast<unsigned char>((*os2)[35]) == 9;  // PANOSE proportion: monospaced
    }
    if (const auto post = font.Table("post"); post && post->size() >= 16) {
        // The angle is a signed 16.16 fixed value: 0xFFF40000 is -786432 / 65536 = -12 degrees.
        // The next line keeps four decimals.
        m.ItalicAngle = static_cast<std::int32_t>(U32(*post, 4)) / 65536.0;
        m.ItalicAngle = std::round(m.ItalicAngle * 10000) / 10000;
        m.FixedPitch = m.FixedPitch || U32(*post, 12) != 0;
    }
    return true;
}

}  // namespace platform
