/*
 * Serves installed fonts to the PDF code: the sorted family list, parsed TrueType fonts, Type 1 or
 * OpenType CFF programs, and CJK language faces. Each is found through the platform font layer and
 * cached in the provider, so later calls share the first result. The maps programs_ and parsed_
 * are guarded by lock_, while reading and parsing happen outside it. Two threads may therefore do
 * the same work, and the first stored entry wins. The standard URW programs are read from fixed
 * directories before fontconfig is asked.
 */
#include "pdf/fonts/installed_font_provider.h"

#include <algorithm>
#include <string_view>

#include "pdf/fonts/glyph_names.h"

namespace pdf {

namespace {

// Folds ASCII letters only; other bytes, including those of UTF-8 names, compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool lessNoCase(const std::string &a, const std::string &b) {
    // Compares byte by byte on lowered letters, so "arial" and "Arial" are equal and neither sorts
    // before the other.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

// The URW programs that draw the standard fonts, where their package installs them: a page of
// standard fonts then reads its programs without starting fontconfig, whose configuration and
// caches cost a small job more than its page. The OpenType programs first, as fontconfig ranks
// them; a family or file not found here is looked up through fontconfig.
constexpr std::pair<std::string_view, std::string_view> kStandardProgramFiles[] = {
    {"Nimbus Sans", "NimbusSans"}, {"Nimbus Roman", "NimbusRoman"}, {"Nimbus Mono PS", "NimbusMonoPS"},
    {"Symbol", "StandardSymbolsPS"}};
constexpr std::pair<std::string_view, std::string_view> kStandardProgramDirs[] = {
    {"/usr/share/fonts/opentype/urw-base35/", ".otf"}, {"/usr/share/fonts/type1/urw-base35/", ".t1"}};

// For example, "Nimbus Sans" with bold and italic tries NimbusSans-BoldItalic.otf in the OpenType
// directory, then NimbusSans-BoldItalic.t1 in the Type 1 directory. "Symbol" gets no style suffix.
// An unknown family, or no readable file, gives an empty string, which sends the caller to
// fontconfig.
std::string standardProgramData(const std::string &family, bool bold, bool italic) {
    const auto known = std::find_if(std::begin(kStandardProgramFiles), std::end(kStandardProgramFiles),
                                    [&](const auto &entry) { return entry.first == family; });
    if (known == std::end(kStandardProgramFiles))
        return {};
    // Symbol has one face; the others are named by their style.
    const bool symbol = known->second == "StandardSymbolsPS";
    const std::string_view style = symbol                   ? ""
                                   : bold && italic ? "-BoldItalic"
                                   : bold           ? "-Bold"
                                   : italic         ? "-Italic"
                                                    : "-Regular";
    std::string data;
    for (const auto &[dir, extension] : kStandardProgramDirs)
        if (platform::ReadInstalledFontFile(std::string(dir) + std::string(known->second) + std::string(style) +
                                                std::string(extension),
                                            data))
            return data;
    return {};
}

}  // namespace

// Each family is compared only with the last one kept, and the first with "Default", so {"Arial",
// "arial", "Times"} gives Default, Arial, Times. The stable sort keeps the input order of names
// that compare equal.
std::vector<std::string> SortedFontFamilies(const std::vector<std::string> &families) {
    std::vector<std::string> list{"Default"};
    for (const auto &family : families)
        if (lessNoCase(family, list.back()) || lessNoCase(list.back(), family))
            list.push_back(family);
    std::stable_sort(list.begin(), list.end(), lessNoCase);
    return list;
}

TSystemFontProvider::TSystemFontProvider(platform::TInstalledFontCache &cache) : cache_(cache) {}

TSystemFontProvider &TSystemFontProvider::Process() {
    static TSystemFontProvider provider;
    return provider;
}

const std::vector<std::string> &TSystemFontProvider::Families() {
    // call_once makes concurrent first callers wait for one fontconfig query instead of each
    // writing families_.
    std::call_once(familiesOnce_, [this] { families_ = SortedFontFamilies(platform::InstalledTrueTypeFamilies()); });
    return families_;
}

std::shared_ptr<const TPDFTrueTypeParser> TSystemFontProvider::TrueTypeFont(const platform::TFont &font,
                                                                            std::uint64_t maxBytes) {
    // A weight of 0 means unset and falls back to the bold flag: Weight 0 with Bold gives 700, and
    // without it 400, while Weight 600 is passed as 600.
    auto data = cache_.TrueTypeFontData(
        {font.Name, font.Weight > 0 ? font.Weight : font.Bold ? 700 : 400, font.Italic, font.WidthClass}, maxBytes);
    if (!data)
        return nullptr;
    {
        std::lock_guard guard(lock_);
        // The bytes' address identifies the font. The entry holds a shared_ptr to those bytes, so
        // that address cannot be reused by other data while the key exists.
        if (const auto found = parsed_.find(data.get()); found != parsed_.end())
            return found->second.second;
    }
    // Parsed without the lock, so a large font does not hold up other threads.
    auto parser = std::make_shared<TPDFTrueTypeParser>();
    parser->LoadFromText(*data);
    std::lock_guard guard(lock_);
    // The first parse stays when two threads raced.
    return parsed_.try_emplace(data.get(), data, std::move(parser)).first->second.second;
}

std::string TSystemFontProvider::FontProgram(const std::string &family, bool bold, bool italic) {
    // For example, "Arial" bold and italic gives the key "Arial,Bold,Italic".
    const std::string key = family + (bold ? ",Bold" : "") + (italic ? ",Italic" : "");
    {
        std::lock_guard guard(lock_);
        if (const auto found = programs_.find(key); found != programs_.end())
            return found->second;
    }
    // Fontconfig is asked only when the URW files gave nothing.
    std::string data = standardProgramData(family, bold, italic);
    platform::TInstalledFontFile file;
    if (data.empty() && platform::FindInstalledFont(family, bold, italic, file))
        platform::ReadInstalledFontFile(file.path, data);
    // A Type 1 program as text with its eexec part, or an OpenType font with CFF outlines.
    if (!data.starts_with("%!") && !data.starts_with("OTTO"))
        data.clear();
    std::lock_guard guard(lock_);
    // An empty result is stored too, so a family with no usable program is not searched again.
    return programs_.try_emplace(key, std::move(data)).first->second;
}

std::optional<TInstalledFace> TSystemFontProvider::LanguageFace(const std::string &family, const std::string &generic,
                                                                const std::string &language, bool bold) {
    platform::TInstalledFontFile file;
    if (!platform::FindLanguageFont(family, generic, language, bold, file))
        return std::nullopt;
    auto mapped = cache_.MappedFile(file.path);
    if (!mapped)
        return std::nullopt;
    // The view is taken before mapped is moved into the result, since mapped is empty afterwards;
    // owner then keeps those bytes alive for as long as the face is held.
    const std::string_view bytes = mapped->Bytes();
    return TInstalledFace{std::move(mapped), bytes, file.faceIndex};
}

std::shared_ptr<const TPDFTrueTypeParser> DingbatsFont() {
    // A function-local static is initialised once even with concurrent callers, so the dingbats
    // data is parsed a single time.
    static const std::shared_ptr<const TPDFTrueTypeParser> font = [] {
        auto parser = std::make_shared<TPDFTrueTypeParser>();
        parser->LoadFromText(GetDingbatsFontData());
        return parser;
    }();
    return font;
}

}  // namespace pdf
