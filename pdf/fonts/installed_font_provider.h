#pragma once

// Where the font collection gets installed fonts from: the family list names are matched
// against, and the parsed TrueType font of a work font. Tests put a fake in its place.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/truetype_parser.h"
#include "platform/fonts/installed_fonts.h"
#include "platform/fonts/ttf_to_vector.h"

namespace pdf {

// An installed face: the bytes of its whole file, kept alive by owner, and its index when the
// file is a collection.
struct TInstalledFace {
    std::shared_ptr<const void> owner;
    std::string_view file;
    int faceIndex = 0;
};

class TInstalledFontProvider {
public:
    virtual ~TInstalledFontProvider() = default;
    // "Default" and every installed family once, sorted without regard to case.
    virtual const std::vector<std::string> &Families() = 0;
    // The TrueType font that stands for the work font's name and style; nullptr when there is
    // none or its data exceed maxBytes.
    virtual std::shared_ptr<const TPDFTrueTypeParser> TrueTypeFont(const platform::TFont &font,
                                                                   std::uint64_t maxBytes) = 0;
    // The family whose face holds the most of the characters (Unicode); empty when none does.
    virtual std::string FamilyHolding(const std::vector<std::uint32_t> &characters) {
        (void)characters;
        return {};
    }
    // The bytes of the installed Type 1 (clear text and binary eexec) or OpenType CFF program
    // that stands for the family in that style; empty when it is none of these.
    virtual std::string FontProgram(const std::string &family, bool bold = false, bool italic = false) {
        (void)family, (void)bold, (void)italic;
        return {};
    }
    // The face (TrueType or CFF outlines) of the family, else of the generic family ("serif",
    // "sans-serif") that covers the language ("ja", "zh-cn", "zh-tw", "ko"); nullopt when none
    // does.
    virtual std::optional<TInstalledFace> LanguageFace(const std::string &family, const std::string &generic,
                                                       const std::string &language, bool bold) {
        (void)family, (void)generic, (void)language, (void)bold;
        return std::nullopt;
    }
};

// Installed fonts through fontconfig: TrueType-outline families only, plus the Windows family
// names whose stand-ins are installed. Fonts are read and parsed once per cache and shared; the
// parsed fonts are never changed, so the provider may serve several threads.
class TSystemFontProvider : public TInstalledFontProvider {
public:
    explicit TSystemFontProvider(platform::TInstalledFontCache &cache = platform::TInstalledFontCache::Process());
    const std::vector<std::string> &Families() override;
    std::shared_ptr<const TPDFTrueTypeParser> TrueTypeFont(const platform::TFont &font, std::uint64_t maxBytes) override;
    std::string FamilyHolding(const std::vector<std::uint32_t> &characters) override {
        return platform::InstalledTrueTypeFamilyHolding(characters);
    }
    // Read once per family and style.
    std::string FontProgram(const std::string &family, bool bold = false, bool italic = false) override;
    // The file mapped once and kept for the process.
    std::optional<TInstalledFace> LanguageFace(const std::string &family, const std::string &generic,
                                               const std::string &language, bool bold) override;

    // The provider of the process, on the process-wide byte cache.
    static TSystemFontProvider &Process();

private:
    platform::TInstalledFontCache &cache_;
    std::once_flag familiesOnce_;
    std::vector<std::string> families_;
    std::mutex lock_;
    std::map<std::string, std::string> programs_;  // by family and style
    // By the address of the cached bytes, which the entry keeps alive.
    std::map<const std::string *, std::pair<std::shared_ptr<const std::string>, std::shared_ptr<const TPDFTrueTypeParser>>>
        parsed_;
};

// "Default" and the families, each once (without regard to case to the one before), sorted
// without regard to case.
std::vector<std::string> SortedFontFamilies(const std::vector<std::string> &families);

// The dingbats TrueType font of the program, parsed once.
std::shared_ptr<const TPDFTrueTypeParser> DingbatsFont();

}  // namespace pdf
