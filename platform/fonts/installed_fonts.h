#pragma once

// Installed fonts: finding a family's file through fontconfig, its bytes and the family list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/mapped_font_file.h"

namespace platform {

// The installed family that stands in for a Windows family name (Arial, Times New Roman, Courier
// New, MS UI Gothic, Tahoma, Symbol, ...); other names are returned unchanged.
std::string MapWindowsFontFamily(std::string_view family);

// A face asked for by its family (before the Windows mapping), weight on the OpenType scale (400
// regular, 700 bold), slant and width class (1 ultra-condensed to 9 ultra-expanded, 5 normal).
struct TFaceRequest {
    std::string family;
    int weight = 400;
    bool italic = false;
    int widthClass = 5;
    auto operator<=>(const TFaceRequest &) const = default;
};

struct TInstalledFontFile {
    std::string path;
    int faceIndex = 0;  // face of a collection (.ttc)
    std::string family;
};

// Replaces the process's fontconfig configuration by the one of the file (tests pin their fonts
// so); an empty name goes back to the system's configuration. False when the file cannot be loaded.
bool SetFontConfiguration(const std::string &file);

// The file of the installed font that best matches the family (after the Windows mapping),
// weight and slant; false when fontconfig knows no font at all. With trueTypeOnly only faces
// with TrueType outlines are offered (not CFF or Type 1).
bool FindInstalledFont(std::string_view family, bool bold, bool italic, TInstalledFontFile &file,
                       bool trueTypeOnly = false);
// The same for a face asked for by weight and width as well.
bool FindInstalledFace(const TFaceRequest &request, TInstalledFontFile &file, bool trueTypeOnly = false);

// The installed face of the family when it is installed, else fontconfig's choice of the generic
// family ("serif", "sans-serif") for the language ("ja", "zh-cn", ...), with outlines of any
// format; false when no face covers the language.
bool FindLanguageFont(std::string_view family, std::string_view generic, std::string_view language, bool bold,
                      TInstalledFontFile &file);

// The whole file in one read (a font file is read for every font a page uses, so not a byte at a
// time through a stream buffer); false when it cannot be read, out then empty.
bool ReadInstalledFontFile(const std::string &path, std::string &out);

// The bytes of the font file that FindInstalledFont picks (a whole collection for .ttc files:
// the face index tells the face); empty when there is none.
std::string GetInstalledFontData(std::string_view family, bool bold, bool italic, int *faceIndex = nullptr);

// The families of every installed font, each once, in fontconfig's order.
std::vector<std::string> InstalledFontFamilies();

// The families with TrueType outlines, each once, plus every Windows family name of the mapping
// table whose stand-in is installed with TrueType outlines.
std::vector<std::string> InstalledTrueTypeFamilies();

// The TrueType family whose face holds the most of the characters (fontconfig's coverage order);
// empty when none holds any.
std::string InstalledTrueTypeFamilyHolding(const std::vector<std::uint32_t> &characters);

// One face of a font collection (.ttc) as a standalone font file; the data unchanged when it is
// no collection; empty when the face or a table lies outside the data.
std::string ExtractCollectionFace(std::string_view data, int faceIndex);

// The bytes of installed TrueType fonts, read once and shared. Entries are never changed or
// dropped, so the bytes handed out stay valid and may be read from any thread.
class TInstalledFontCache {
public:
    // Files above this size are not kept; they are read again on each request.
    static constexpr std::uint64_t kMaxCachedBytes = 512ull << 20;

    TInstalledFontCache();
    ~TInstalledFontCache();
    TInstalledFontCache(const TInstalledFontCache &) = delete;
    TInstalledFontCache &operator=(const TInstalledFontCache &) = delete;

    // The standalone TrueType font that stands for the face asked for (a collection face
    // extracted); nullptr when there is none, it cannot be read or its file exceeds maxBytes.
    std::shared_ptr<const std::string> TrueTypeFontData(const TFaceRequest &request, std::uint64_t maxBytes);
    // The whole file mapped, once per path; nullptr when it cannot be mapped.
    std::shared_ptr<const TMappedFontFile> MappedFile(const std::string &path);

    // The cache of the process.
    static TInstalledFontCache &Process();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
