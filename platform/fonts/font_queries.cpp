/*
 * Answers font questions by listing faces through fontconfig and replaying a style search over the
 * list. ListFaces builds the list for a family and character set under FontconfigLock.
 * FindFontStyle runs EnumerateStyle over that same list once for each style in its relaxation
 * sequence, and TFontInfo carries the count, the first face's style and the found family from one
 * run to the next. IsTrueTypeFontName and GetFontNameForCharset look only at the order in which
 * fontconfig lists the faces.
 */
#include "platform/fonts/font_queries.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/fonts/fontconfig_lock.h"
#include "platform/fonts/installed_fonts.h"

namespace platform {

namespace {

// Charset 1 adds no filter in ListFaces. Charset 2 is matched by a character instead of a
// language.
constexpr std::uint8_t kDefaultCharset = 1, kSymbolCharset = 2;
// The bits of the style byte; FindFontStyle masks off all other bits.
constexpr std::uint8_t kBold = 1, kItalic = 2;

struct TCharsetLanguage {
    std::uint8_t charset;
    const char *language;
};

// Windows character sets and the language whose coverage stands for them.
constexpr TCharsetLanguage kCharsetLanguages[] = {
    {0, "en"},   {77, "en"},  {128, "ja"}, {129, "ko"}, {130, "ko"}, {134, "zh-cn"}, {136, "zh-tw"},
    {161, "el"}, {162, "tr"}, {163, "vi"}, {177, "he"}, {178, "ar"}, {186, "lt"},    {204, "ru"},
    {222, "th"}, {238, "pl"}, {255, "en"},
};

// One listed face, reduced to what the search compares. trueType is set only when fontconfig
// reports the format "TrueType".
struct TFace {
    std::string family;
    bool bold = false, italic = false;
    bool trueType = false;
};

struct FontSetDeleter {
    void operator()(FcFontSet *s) const { FcFontSetDestroy(s); }
};

// The faces fontconfig lists for the pattern's family (or all), in its order.
std::vector<TFace> ListFaces(const std::string &family, std::uint8_t charset) {
    std::vector<TFace> faces;
    std::lock_guard guard(FontconfigLock());
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return faces;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    if (charset == kSymbolCharset) {
        FcCharSet *symbols = FcCharSetCreate();
        FcCharSetAddChar(symbols, 0xF020);  // the space of a symbol map
        FcPatternAddCharSet(pattern, FC_CHARSET, symbols);
        FcCharSetDestroy(symbols);
    } else if (const std::string language = CharsetLanguage(charset); charset != kDefaultCharset && !language.empty()) {
        FcLangSet *languages = FcLangSetCreate();
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8 *>(language.c_str()));
        FcPatternAddLangSet(pattern, FC_LANG, languages);
        FcLangSetDestroy(languages);
    }
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_FONTFORMAT, FC_FILE, nullptr);
    // The deleter frees the font set on every return; the pattern and the object set are freed
    // right after listing.
    std::unique_ptr<FcFontSet, FontSetDeleter> set(objects ? FcFontList(nullptr, pattern, objects) : nullptr);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set)
        return faces;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern *font = set->fonts[i];
        TFace face;
        FcChar8 *name = nullptr, *format = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch || !name)
            continue;
        face.family = reinterpret_cast<const char *>(name);
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        face.bold = weight >= FC_WEIGHT_DEMIBOLD;  // the system's 600 and above
        face.italic = slant != FC_SLANT_ROMAN;
        face.trueType = FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
                        std::strcmp(reinterpret_cast<const char *>(format), "TrueType") == 0;
        faces.push_back(std::move(face));
    }
    return faces;
}

// One enumeration of the search: every TrueType face counts until one has the wanted style.
void EnumerateStyle(const std::vector<TFace> &faces, TFontInfo &info) {
    info.Searching = true;
    for (const auto &face : faces) {
        if (!face.trueType)
            continue;
        // The family follows each TrueType face seen, so after a successful run FaceName is the
        // spelling of the face that matched.
        if (face.family != info.FaceName)
            info.FaceName = face.family;
        // Count carries over between runs, so only the very first TrueType face of the first run
        // sets the First fields.
        if (info.Count == 0) {
            info.FirstItalic = face.italic;
            info.FirstBold = face.bold;
        }
        ++info.Count;
        // Searching stops only when both the italic and the bold flag equal the wanted bits.
        info.Searching = !(face.italic == ((info.Style & kItalic) != 0) && face.bold == ((info.Style & kBold) != 0));
        if (!info.Searching)
            return;
    }
}

}  // namespace

std::string CharsetLanguage(std::uint8_t charset) {
    for (const auto &entry : kCharsetLanguages)
        if (entry.charset == charset)
            return entry.language;
    return {};
}

bool FindFontStyle(std::string &name, std::uint8_t &style) {
    TFontInfo info;
    info.FaceName = name;
    info.Style = style & (kBold | kItalic);
    const std::vector<TFace> faces = ListFaces(MapWindowsFontFamily(name), kDefaultCharset);
    EnumerateStyle(faces, info);
    // Runs again only when TrueType faces exist but none had the wanted style. Worked example: for
    // style 3 the sequence is 1, 0, 0 and then the first face's style; for style 2 or 1 it is 0, 0
    // and then the first style. The last entry is the style of a face that was listed, so whenever
    // Count > 0 the search ends with Searching false.
    if (info.Count > 0 && info.Searching) {
        const std::uint8_t firstStyle = (info.FirstBold ? kBold : 0) | (info.FirstItalic ? kItalic : 0);
        std::vector<std::uint8_t> relaxed;
        std::uint8_t wanted = info.Style;
        if (wanted & kItalic)
            relaxed.push_back(wanted &= ~kItalic);
        if (wanted & kBold)
            relaxed.push_back(wanted &= ~kBold);
        relaxed.push_back(0);
        relaxed.push_back(firstStyle);
        for (std::size_t i = 0; i < relaxed.size() && info.Searching; ++i) {
            info.Style = relaxed[i];
            EnumerateStyle(faces, info);
        }
    }
    const bool found = info.Count > 0 && !info.Searching;
    if (info.Count > 0)
        name = info.FaceName;
    if (found)
        style = info.Style;
    return found;
}

bool IsTrueTypeFontName(const std::string &name, std::uint8_t charset) {
    if (name.empty())
        return false;
    const std::vector<TFace> faces = ListFaces(MapWindowsFontFamily(name), charset);
    // Only the first face in fontconfig's listing order decides.
    return !faces.empty() && faces.front().trueType;
}

std::string GetFontNameForCharset(std::uint8_t charset) {
    // Charset 1 becomes 0 so that ListFaces filters by "en", the language the table gives for 0.
    if (charset == kDefaultCharset)
        charset = 0;
    for (const auto &face : ListFaces({}, charset))
        if (face.trueType)
            return face.family.substr(0, 31);
    return {};
}

}  // namespace platform
