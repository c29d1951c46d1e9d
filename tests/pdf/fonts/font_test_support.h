#pragma once

// PDF objects for font tests, and an installed-font provider that serves chosen files.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/installed_font_provider.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "support/test_support.h"

namespace fonttest {

// Numbered objects made from PDF text; references resolve through the structure.
class ObjectTable {
public:
    ObjectTable();
    pdf::TPDFObject *Add(int number, const std::string &text);
    // A stream with the data and the dictionary entries of the text ("<< ... >>" or empty).
    pdf::TPDFStream *AddStream(int number, std::string data, const std::string &dictionary = "");
    pdf::TPDFIndRef *Ref(int number) { return structure.NewIndRef(number, 0); }
    pdf::TPDFObject *Parse(const std::string &text) { return structure.ParseObject(text); }

    pdf::TPDFStructure structure;
    std::map<int, pdf::TPDFObject *> objects;
    std::vector<int> resolved;  // the numbers asked for, in order
};

// Families and fonts of the test's choice: a family name maps to a font file; every request
// is logged as "name", "name,Bold", "name,Italic" or "name,BoldItalic".
class FakeFontProvider : public pdf::TInstalledFontProvider {
public:
    FakeFontProvider();
    const std::vector<std::string> &Families() override { return families; }
    std::shared_ptr<const pdf::TPDFTrueTypeParser> TrueTypeFont(const platform::TFont &font,
                                                                std::uint64_t maxBytes) override;
    std::string FamilyHolding(const std::vector<std::uint32_t> &) override { return holdingFamily; }
    std::string FontProgram(const std::string &family, bool bold = false, bool italic = false) override {
        const std::string key = family + (bold ? ",Bold" : "") + (italic ? ",Italic" : "");
        if (!programs.contains(key))
            return {};
        programRequests.push_back(key);
        return testsupport::readFile(programs[key]);
    }
    // Logged as "family" or "family,Bold".
    std::optional<pdf::TInstalledFace> LanguageFace(const std::string &family, const std::string &generic,
                                                    const std::string &language, bool bold) override;

    std::vector<std::string> families;
    std::string holdingFamily;  // what FamilyHolding answers
    // "family", "family,Bold", "family,Italic" or "family,Bold,Italic" -> path of a Type 1 or CFF program
    std::map<std::string, std::string> programs;
    std::map<std::string, std::string> files;  // family -> path
    std::map<std::string, std::uint64_t> sizes;  // family -> a size to report instead of the file's
    // family (or "generic:language") -> a font file and the face of a collection
    std::map<std::string, std::pair<std::string, int>> languageFaces;
    std::vector<std::string> requests;
    std::vector<std::string> programRequests;  // the programs handed out, by their keys

private:
    std::map<std::string, std::shared_ptr<const pdf::TPDFTrueTypeParser>> parsed_;
};

constexpr const char *kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char *kLiberationSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr const char *kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
constexpr const char *kLiberationMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
constexpr const char *kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kIPAGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Faces 0 to 3 are the Japanese, Korean, Simplified and Traditional Chinese ones.
constexpr const char *kNotoSerifCJK = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
constexpr const char *kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

}  // namespace fonttest
