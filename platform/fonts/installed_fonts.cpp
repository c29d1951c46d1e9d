#include "platform/fonts/installed_fonts.h"

#include "platform/fonts/fontconfig_lock.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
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

// The fontconfig width of each width class 1 to 9.
constexpr int kWidthClasses[] = {FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                 FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                 FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

struct PatternDeleter {
    void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

bool isTrueTypeFace(FcPattern *font) {
    FcChar8 *format = nullptr;
    return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
           std::strcmp(reinterpret_cast<const char *>(format), "TrueType") == 0;
}

std::uint32_t readU32(std::string_view d, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
           static_cast<unsigned char>(d[at + 3]);
}

void putU32(std::string &d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        d[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

}  // namespace

std::mutex &FontconfigLock() {
    static std::mutex lock;
    return lock;
}

bool SetFontConfiguration(const std::string &file) {
    std::lock_guard guard(FontconfigLock());
    FcConfig *config = file.empty() ? FcInitLoadConfigAndFonts() : FcConfigCreate();
    if (!config)
        return false;
    if (!file.empty() && (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8 *>(file.c_str()), FcTrue) ||
                          !FcConfigBuildFonts(config))) {
        FcConfigDestroy(config);
        return false;
    }
    const bool set = FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration holds its own reference
    return set;
}

std::string MapWindowsFontFamily(std::string_view family) {
    for (const auto &alias : kFamilyAliases)
        if (equalNoCase(alias.windows, family))
            return std::string(alias.installed);
    return std::string(family);
}

bool FindInstalledFont(std::string_view family, bool bold, bool italic, TInstalledFontFile &file, bool trueTypeOnly) {
    return FindInstalledFace({std::string(family), bold ? 700 : 400, italic}, file, trueTypeOnly);
}

bool FindInstalledFace(const TFaceRequest &request, TInstalledFontFile &file, bool trueTypeOnly) {
    const std::string name = MapWindowsFontFamily(request.family);
    std::lock_guard guard(FontconfigLock());
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(request.weight, 1, 1000)));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (request.widthClass != 5)
        FcPatternAddInteger(pattern.get(), FC_WIDTH, kWidthClasses[std::clamp(request.widthClass, 1, 9) - 1]);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (trueTypeOnly)
        FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8 *>("TrueType"));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // The format only weighs in the match; the sorted list is walked for the first face that has it.
    FcFontSet *sorted = trueTypeOnly ? FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result) : nullptr;
    Pattern match;
    if (sorted) {
        for (int i = 0; i < sorted->nfont && !match; ++i)
            if (isTrueTypeFace(sorted->fonts[i]))
                match.reset(FcFontRenderPrepare(nullptr, pattern.get(), sorted->fonts[i]));
        FcFontSetDestroy(sorted);
    } else if (!trueTypeOnly) {
        match.reset(FcFontMatch(nullptr, pattern.get(), &result));
    }
    FcChar8 *path = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch || !path)
        return false;
    file.path = reinterpret_cast<const char *>(path);
    int index = 0;
    file.faceIndex = FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch ? index & 0xFFFF : 0;
    FcChar8 *matchedFamily = nullptr;
    file.family = FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily
                      ? reinterpret_cast<const char *>(matchedFamily)
                      : name;
    return true;
}

bool ReadInstalledFontFile(const std::string &path, std::string &out) {
    out.clear();
    // A folder opens too, and tells a size that is no file's.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0)
        return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(out.data(), size)) {
        out.clear();
        return false;
    }
    return true;
}

std::string GetInstalledFontData(std::string_view family, bool bold, bool italic, int *faceIndex) {
    TInstalledFontFile file;
    if (!FindInstalledFont(family, bold, italic, file))
        return {};
    if (faceIndex)
        *faceIndex = file.faceIndex;
    std::string data;
    ReadInstalledFontFile(file.path, data);
    return data;
}

std::vector<std::string> InstalledFontFamilies() {
    std::vector<std::string> families;
    std::lock_guard guard(FontconfigLock());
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

std::string InstalledTrueTypeFamilyHolding(const std::vector<std::uint32_t> &characters) {
    std::lock_guard guard(FontconfigLock());
    Pattern pattern(FcPatternCreate());
    FcCharSet *wanted = FcCharSetCreate();
    if (!pattern || !wanted) {
        if (wanted)
            FcCharSetDestroy(wanted);
        return {};
    }
    for (const std::uint32_t c : characters)
        FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSet *sorted = FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result);
    std::string best;
    FcChar32 bestCount = 0;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcCharSet *held = nullptr;
        FcChar8 *family = nullptr;
        if (!isTrueTypeFace(sorted->fonts[i]) || FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &held) != FcResultMatch ||
            FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        const FcChar32 count = FcCharSetIntersectCount(held, wanted);
        if (count > bestCount) {
            bestCount = count;
            best = reinterpret_cast<const char *>(family);
        }
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcCharSetDestroy(wanted);
    return best;
}

std::vector<std::string> InstalledTrueTypeFamilies() {
    std::vector<std::string> families;
    {
        std::lock_guard guard(FontconfigLock());
        Pattern pattern(FcPatternCreate());
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
        FcFontSet *set = pattern && objects ? FcFontList(nullptr, pattern.get(), objects) : nullptr;
        if (objects)
            FcObjectSetDestroy(objects);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8 *family = nullptr;
                if (isTrueTypeFace(set->fonts[i]) &&
                    FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
                    std::string name = reinterpret_cast<const char *>(family);
                    if (std::find(families.begin(), families.end(), name) == families.end())
                        families.push_back(std::move(name));
                }
            }
            FcFontSetDestroy(set);
        }
    }
    for (const auto &alias : kFamilyAliases) {
        const bool installed = std::any_of(families.begin(), families.end(),
                                           [&](const std::string &f) { return equalNoCase(f, alias.installed); });
        const bool listed = std::any_of(families.begin(), families.end(),
                                        [&](const std::string &f) { return equalNoCase(f, alias.windows); });
        if (installed && !listed)
            families.emplace_back(alias.windows);
    }
    return families;
}

std::string ExtractCollectionFace(std::string_view data, int faceIndex) {
    if (data.size() < 12 || data.substr(0, 4) != "ttcf")
        return std::string(data);
    const std::uint32_t faces = readU32(data, 8);
    if (faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= faces ||
        12 + 4 * static_cast<std::uint64_t>(faceIndex) + 4 > data.size())
        return {};
    const std::size_t dir = readU32(data, 12 + 4 * static_cast<std::size_t>(faceIndex));
    if (dir > data.size() || data.size() - dir < 12)
        return {};
    const std::size_t tables = static_cast<unsigned char>(data[dir + 4]) << 8 | static_cast<unsigned char>(data[dir + 5]);
    const std::size_t headerSize = 12 + 16 * tables;
    if (data.size() - dir < headerSize)
        return {};
    std::string out(data.substr(dir, headerSize));
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * t;
        const std::uint64_t offset = readU32(out, record + 8), length = readU32(out, record + 12);
        if (offset > data.size() || length > data.size() - offset)
            return {};
        out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
        putU32(out, record + 8, static_cast<std::uint32_t>(out.size()));
        out.append(data.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }
    out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
    return out;
}

struct TInstalledFontCache::State {
    std::mutex lock;
    std::map<TFaceRequest, TInstalledFontFile> files;                 // empty path: none installed
    std::map<std::string, std::shared_ptr<const std::string>> bytes;  // path and face
    std::uint64_t cachedBytes = 0;
};

TInstalledFontCache::TInstalledFontCache() : state_(std::make_unique<State>()) {}
TInstalledFontCache::~TInstalledFontCache() = default;

TInstalledFontCache &TInstalledFontCache::Process() {
    static TInstalledFontCache cache;
    return cache;
}

std::shared_ptr<const std::string> TInstalledFontCache::TrueTypeFontData(const TFaceRequest &key,
                                                                         std::uint64_t maxBytes) {
    State &s = *state_;
    TInstalledFontFile file;
    {
        std::lock_guard guard(s.lock);
        if (const auto found = s.files.find(key); found != s.files.end())
            file = found->second;
    }
    if (file.path.empty()) {
        {
            std::lock_guard guard(s.lock);
            if (s.files.count(key))
                return nullptr;
        }
        if (!FindInstalledFace(key, file, true))
            file = {};
        std::lock_guard guard(s.lock);
        s.files.emplace(key, file);
        if (file.path.empty())
            return nullptr;
    }
    const std::string bytesKey = file.path + '#' + std::to_string(file.faceIndex);
    std::shared_ptr<const std::string> data;
    {
        std::lock_guard guard(s.lock);
        if (const auto found = s.bytes.find(bytesKey); found != s.bytes.end())
            data = found->second;
    }
    if (!data) {
        std::error_code error;
        const std::uint64_t size = std::filesystem::file_size(file.path, error);
        if (error || size == 0 || size > kMaxCachedBytes)
            return nullptr;
        std::string whole;
        if (!ReadInstalledFontFile(file.path, whole))
            return nullptr;
        auto face = std::make_shared<const std::string>(ExtractCollectionFace(whole, file.faceIndex));
        if (face->empty())
            return nullptr;
        std::lock_guard guard(s.lock);
        // Another thread may have read it meanwhile: the first copy stays.
        const auto [entry, added] = s.bytes.emplace(bytesKey, face);
        if (added && s.cachedBytes + face->size() > kMaxCachedBytes)
            s.bytes.erase(entry);
        else if (added)
            s.cachedBytes += face->size();
        data = added ? face : entry->second;
    }
    if (data->size() > maxBytes)
        return nullptr;
    return data;
}

}  // namespace platform
