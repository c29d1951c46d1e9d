#include "platform/fonts/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Windows family names and the installed families with the same metrics or look.
struct TFamilyAlias {
    std::string_view windows;
    std::string_view installed;
};

constexpr TFamilyAlias kFamilyAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Helvetica", "Nimbus Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Nimbus Roman"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Nimbus Mono PS"},
    {"Symbol", "Standard Symbols PS"},
    {"ZapfDingbats", "D050000L"},
    {"Tahoma", "Tahoma"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS UI Gothic", "IPAGothic"},
    {"MS Gothic", "IPAGothic"},
    {"MS PGothic", "IPAPGothic"},
    {"MS Mincho", "IPAMincho"},
    {"MS PMincho", "IPAPMincho"},
};

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// fontconfig's configuration is loaded once for the process; its calls are not thread-safe.
std::mutex &fontconfigLock() {
    static std::mutex lock;
    return lock;
}

struct PatternDeleter {
    void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

std::string MapWindowsFontFamily(std::string_view family) {
    for (const auto &alias : kFamilyAliases)
        if (equalNoCase(alias.windows, family))
            return std::string(alias.installed);
    return std::string(family);
}

bool FindInstalledFont(std::string_view family, bool bold, bool italic, TInstalledFontFile &file) {
    const std::string name = MapWindowsFontFamily(family);
    std::lock_guard guard(fontconfigLock());
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8 *path = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch || !path)
        return false;
    file.path = reinterpret_cast<const char *>(path);
    int index = 0;
    file.faceIndex = FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    FcChar8 *matchedFamily = nullptr;
    file.family = FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily
                      ? reinterpret_cast<const char *>(matchedFamily)
                      : name;
    return true;
}

std::string GetInstalledFontData(std::string_view family, bool bold, bool italic, int *faceIndex) {
    TInstalledFontFile file;
    if (!FindInstalledFont(family, bold, italic, file))
        return {};
    if (faceIndex)
        *faceIndex = file.faceIndex;
    std::ifstream in(file.path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> InstalledFontFamilies() {
    std::vector<std::string> families;
    std::lock_guard guard(fontconfigLock());
    Pattern pattern(FcPatternCreate());
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *set = pattern && objects ? FcFontList(nullptr, pattern.get(), objects) : nullptr;
    if (objects)
        FcObjectSetDestroy(objects);
    if (!set)
        return families;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8 *family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
            std::string name = reinterpret_cast<const char *>(family);
            if (std::find(families.begin(), families.end(), name) == families.end())
                families.push_back(std::move(name));
        }
    }
    FcFontSetDestroy(set);
    return families;
}

}  // namespace platform
