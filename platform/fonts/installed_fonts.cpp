/*
 * Finds installed font files through fontconfig and reads them. Windows family names are first
 * mapped to installed look-alikes through kFamilyAliases. FindInstalledFace then turns a
 * TFaceRequest into a fontconfig pattern and returns the file path, face index and family of the
 * best match. ReadInstalledFontFile and ExtractCollectionFace turn that file into the bytes of one
 * face. Every fontconfig call runs under the single mutex of FontconfigLock, which
 * SetFontConfiguration also takes when it replaces the configuration, and TInstalledFontCache
 * keeps lookups and face bytes for the whole process.
 */
#include "platform/fonts/installed_fonts.h"

#include "platform/fonts/fontconfig_lock.h"
#include "platform/fonts/sfnt.h"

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

// MapWindowsFontFamily compares whole names without regard to case, and the first matching entry
// wins. InstalledTrueTypeFamilies also lists a Windows name for each entry whose installed family
// is present.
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

// Folds only the ASCII letters A to Z, by adding 32; every other byte, including those of UTF-8
// sequences, must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

struct PatternDeleter {
    void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Any format other than "TrueType", CFF for instance, gives false, as does a pattern that carries
// no format.
bool isTrueTypeFace(FcPattern *font) {
    FcChar8 *format = nullptr;
    return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
           std::strcmp(reinterpret_cast<const char *>(format), "TrueType") == 0;
}

}  // namespace

// Created on first use and shared by every fontconfig caller in the process.
std::mutex &FontconfigLock() {
    static std::mutex lock;
    return lock;
}

// An empty name loads the default configuration and fonts. Otherwise a new configuration is filled
// from that one file and its font list is built before it replaces the current one. On any failure
// the current configuration stays in place.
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

// Names missing from the table come back unchanged, so a family installed under its own name still
// matches.
std::string MapWindowsFontFamily(std::string_view family) {
    for (const auto &alias : kFamilyAliases)
        if (equalNoCase(alias.windows, family))
            return std::string(alias.installed);
    return std::string(family);
}

bool FindInstalledFont(std::string_view family, bool bold, bool italic, TInstalledFontFile &file, bool trueTypeOnly) {
    // Bold asks for OpenType weight 700 and regular for 400; the fields not given keep
    // TFaceRequest's defaults.
    return FindInstalledFace({std::string(family), bold ? 700 : 400, italic}, file, trueTypeOnly);
}

bool FindInstalledFace(const TFaceRequest &request, TInstalledFontFile &file, bool trueTypeOnly) {
    const std::string name = MapWindowsFontFamily(request.family);
    std::lock_guard guard(FontconfigLock());
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.c_str()));
    // Weights outside 1 to 1000 are clamped before conversion, so 1200 is asked for as 1000.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(request.weight, 1, 1000)));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Class 5 adds no width and leaves fontconfig free. Other classes are clamped, so 0 asks for
    // class 1 and 12 for class 9.
    if (request.widthClass != 5)
        FcPatternAddInteger(pattern.get(), FC_WIDTH, kWidthClasses[std::clamp(request.widthClass, 1, 9) - 1]);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (trueTypeOnly)
        FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8 *>("TrueType"));
    // Configuration and default substitution fill in the remaining properties, as fontconfig's own
    // matching expects before a sort or a match.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // The format only weighs in the match; the sorted list is walked for the first face that has it.
    FcFontSet *sorted = trueTypeOnly ? FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result) : nullptr;
    Pattern match;
    if (sorted) {
        // FcFontRenderPrepare merges the request into the chosen face's pattern, giving the same
        // form FcFontMatch returns. If no sorted face is TrueType, match stays empty and the
        // lookup fails.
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
    // Only the low 16 bits of FC_INDEX are kept, so 0x10002 gives face 2.
    file.faceIndex = FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch ? index & 0xFFFF : 0;
    FcChar8 *matchedFamily = nullptr;
    // When the match reports no family, the mapped name is used instead.
    file.family = FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily
                      ? reinterpret_cast<const char *>(matchedFamily)
                      : name;
    return true;
}

// Unlike FindInstalledFace, this does not map the family through kFamilyAliases. The matched face
// must report the language as covered, and a merely different language is not enough.
bool FindLanguageFont(std::string_view family, std::string_view generic, std::string_view language, bool bold,
                      TInstalledFontFile &file) {
    const std::string lang(language);
    std::lock_guard guard(FontconfigLock());
    // The family itself, then the generic one; the face must cover the language either way.
    const std::string names[] = {std::string(family), std::string(generic)};
    // Both passes ask for the same language, weight and scalability; only the family changes.
    for (std::size_t i = 0; i < 2; ++i) {
        Pattern pattern(FcPatternCreate());
        FcLangSet *languages = FcLangSetCreate();
        if (!pattern || !languages) {
            if (languages)
                FcLangSetDestroy(languages);
            return false;
        }
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8 *>(lang.c_str()));
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(names[i].c_str()));
        FcPatternAddLangSet(pattern.get(), FC_LANG, languages);
        FcLangSetDestroy(languages);
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
        FcChar8 *path = nullptr, *matched = nullptr;
        FcLangSet *covered = nullptr;
        // A match that lacks a file, a family or a language set, or whose language set does not
        // cover the language, moves on to the generic name, or fails after it.
        if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch || !path ||
            FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch || !matched ||
            FcPatternGetLangSet(match.get(), FC_LANG, 0, &covered) != FcResultMatch ||
            FcLangSetHasLang(covered, reinterpret_cast<const FcChar8 *>(lang.c_str())) == FcLangDifferentLang)
            continue;
        // A family that is not installed gives fontconfig's nearest face: only the generic
        // request takes that.
        bool named = false;
        // Runs only in the first pass and checks every family value of the match, not just the
        // first, because a face can carry several spellings.
        for (int n = 0; i == 0 && !named && FcPatternGetString(match.get(), FC_FAMILY, n, &matched) == FcResultMatch; ++n)
            named = equalNoCase(reinterpret_cast<const char *>(matched), family);
        if (i == 0 && !named)
            continue;
        file.path = reinterpret_cast<const char *>(path);
        int index = 0;
        file.faceIndex = FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch ? index & 0xFFFF : 0;
        // Reads the first family again, because the loop above may have left matched pointing at a
        // later one.
        FcPatternGetString(match.get(), FC_FAMILY, 0, &matched);
        file.family = reinterpret_cast<const char *>(matched);
        return true;
    }
    return false;
}

bool ReadInstalledFontFile(const std::string &path, std::string &out) {
    out.clear();
    // A folder opens too, and tells a size that is no file's.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg is the file size; a failed open gives -1.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0)
        return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    // On a short read the output is emptied, so a caller never sees part of a file.
    if (!in.read(out.data(), size)) {
        out.clear();
        return false;
    }
    return true;
}

// Calls FindInstalledFont without the TrueType restriction, so any scalable format may be
// returned. A failed read gives an empty string, although faceIndex has already been set.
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

// Every family in the configuration, taken from the first family value of each face. Duplicates
// are removed by a linear search, and fontconfig's order is kept.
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

// Picks the TrueType family whose face covers the most of the given characters, walking
// fontconfig's sorted list for the request. Only a strictly larger count replaces the best, so on
// a tie the face that sorts earlier wins. An empty list, or no coverage at all, gives an empty
// string.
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
        // The lock is held only for the fontconfig listing; the alias pass below needs no
        // fontconfig calls.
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
    // Each alias whose installed family is present but whose Windows name is not listed adds that
    // name. For example, when "Liberation Sans" is listed, "Arial", "Helvetica" and "MS Sans
    // Serif" are all added.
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
    // Data that is not a collection is returned unchanged. A collection whose face directory
    // cannot be found, or any of whose tables lies outside data, gives an empty string.
    if (data.size() < 12 || data.substr(0, 4) != "ttcf")
        return std::string(data);
    const auto directory = sfnt::FaceDirectory(data, faceIndex);
    if (!directory)
        return {};
    const std::size_t dir = *directory;
    // The table count is a big-endian 16-bit value four bytes into the face's directory.
    const std::size_t tables = static_cast<unsigned char>(data[dir + 4]) << 8 | static_cast<unsigned char>(data[dir + 5]);
    const std::size_t headerSize = 12 + 16 * tables;
    if (data.size() - dir < headerSize)
        return {};
    std::string out(data.substr(dir, headerSize));
    // Worked example: with two tables the header is 12 + 32 = 44 bytes. A first table of 10 bytes
    // gets offset 44 and ends at 54, so the second table is padded to offset 56 and placed there.
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * t;
        const std::uint64_t offset = sfnt::U32(out, record + 8), length = sfnt::U32(out, record + 12);
        if (offset > data.size() || length > data.size() - offset)
            return {};
        out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
        sfnt::SetU32(out, record + 8, static_cast<std::uint32_t>(out.size()));
        out.append(data.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }
    out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
    return out;
}

// The lock guards the three maps and the byte count. Fontconfig lookups and file reads happen
// outside it, so two threads can do the same work at once.
struct TInstalledFontCache::State {
    std::mutex lock;
    std::map<TFaceRequest, TInstalledFontFile> files;                 // empty path: none installed
    std::map<std::string, std::shared_ptr<const std::string>> bytes;  // path and face
    std::map<std::string, std::shared_ptr<const TMappedFontFile>> mapped;  // path
    std::uint64_t cachedBytes = 0;
};

TInstalledFontCache::TInstalledFontCache() : state_(std::make_unique<State>()) {}
TInstalledFontCache::~TInstalledFontCache() = default;

// One cache for the process, created on first use.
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
    // An empty path means either that the request was never asked or that it was asked and failed.
    // The count tells the two apart, so fontconfig is not asked again about a failed request.
    if (file.path.empty()) {
        {
            std::lock_guard guard(s.lock);
            if (s.files.count(key))
                return nullptr;
        }
        if (!FindInstalledFace(key, file, true))
            file = {};
        std::lock_guard guard(s.lock);
        // emplace keeps an entry another thread stored meanwhile, while this thread goes on with
        // its own result.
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
        // Empty files, files larger than the whole cache limit and files whose size cannot be read
        // are refused before any reading.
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
        // A face that would push the total past the limit is removed again but still returned to
        // this caller, uncached.
        if (added && s.cachedBytes + face->size() > kMaxCachedBytes)
            s.bytes.erase(entry);
        else if (added)
            s.cachedBytes += face->size();
        data = added ? face : entry->second;
    }
    // maxBytes limits only what this caller receives; the face stays cached for other callers.
    if (data->size() > maxBytes)
        return nullptr;
    return data;
}

// Opens each path once, under the lock, and shares the result. A failed open stores a null entry,
// which is tried again on the next call.
std::shared_ptr<const TMappedFontFile> TInstalledFontCache::MappedFile(const std::string &path) {
    State &s = *state_;
    std::lock_guard guard(s.lock);
    auto &file = s.mapped[path];
    if (!file)
        file = TMappedFontFile::Open(path);
    return file;
}

}  // namespace platform
