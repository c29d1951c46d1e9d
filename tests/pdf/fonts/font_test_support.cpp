/*
 * Test doubles for font code. ObjectTable parses numbered PDF objects into one structure and
 * answers that structure's resolve hook from its map, logging each requested number.
 * FakeFontProvider serves font files from disk by family name and logs every request, including
 * failed ones. It can refuse a font through a reported size, and it builds each TrueType parser
 * once per file path, then shares it.
 */
#include "pdf/fonts/font_test_support.h"

#include "support/test_support.h"

namespace fonttest {

using namespace pdf;

ObjectTable::ObjectTable() {
    // The hook captures this, so the table must stay at the address where it was constructed.
    structure.OnResolve = [this](const TPDFIndRef &, std::int32_t number, std::int32_t, TPDFObject *&result) {
        resolved.push_back(number);
        const auto found = objects.find(number);
        // A number with no entry resolves to nullptr but is still logged in resolved.
        result = found == objects.end() ? nullptr : found->second;
    };
}

TPDFObject *ObjectTable::Add(int number, const std::string &text) {
    TPDFObject *object = structure.ParseObject(text);
    // A repeated number replaces the earlier object in the map.
    objects[number] = object;
    return object;
}

TPDFStream *ObjectTable::AddStream(int number, std::string data, const std::string &dictionary) {
    TPDFStream *stream = structure.NewStream(std::move(data));
    // Each parsed entry is copied into the stream's own dictionary. Empty text, or text that does
    // not cast to a dictionary, adds nothing.
    if (!dictionary.empty())
        if (const auto *entries = pdf_cast<TPDFDictionary>(structure.ParseObject(dictionary)))
            for (int i = 0; i < entries->GetCount(); ++i)
                stream->Dictionary().SetValue(entries->GetEntry(i).key->GetValue(), entries->GetEntry(i).value);
    objects[number] = stream;
    return stream;
}

// "Courier" has a file but is not among the families, so it can be served without being listed.
FakeFontProvider::FakeFontProvider()
    : families(SortedFontFamilies({"Arial", "Courier New", "Times New Roman", "MS UI Gothic", "DejaVu Sans"})),
      files({{"Arial", kLiberationSans},
             {"Courier New", kLiberationMono},
             {"Courier", kLiberationMono},
             {"Times New Roman", kLiberationSerif},
             {"MS UI Gothic", kIPAGothic},
             {"DejaVu Sans", kDejaVuSans}}) {}

std::shared_ptr<const TPDFTrueTypeParser> FakeFontProvider::TrueTypeFont(const platform::TFont &font,
                                                                         std::uint64_t maxBytes) {
    // The request is logged before any lookup, so names with no file or a refused size still
    // appear in requests.
    requests.push_back(font.Name + (font.Bold && font.Italic ? ",BoldItalic"
                                    : font.Bold               ? ",Bold"
                                    : font.Italic             ? ",Italic"
                                                              : ""));
    const auto file = files.find(font.Name);
    if (file == files.end())
        return nullptr;
    // A size entry overrides the file's real size. For example, sizes["Arial"] = 10000000 with
    // maxBytes 1000000 returns nullptr although the file exists.
    if (const auto size = sizes.find(font.Name); size != sizes.end() && size->second > maxBytes)
        return nullptr;
    // The cache is keyed by file path, so "Courier New" and "Courier" share one parser object.
    auto &parser = parsed_[file->second];
    if (!parser) {
        auto loaded = std::make_shared<TPDFTrueTypeParser>();
        loaded->LoadFromText(testsupport::readFile(file->second));
        parser = std::move(loaded);
    }
    return parser;
}

std::optional<TInstalledFace> FakeFontProvider::LanguageFace(const std::string &family, const std::string &generic,
                                                             const std::string &language, bool bold) {
    // Only boldness is logged here. The family is tried first, then "generic:language", e.g.
    // "serif" and "ja" give "serif:ja".
    requests.push_back(family + (bold ? ",Bold" : ""));
    auto face = languageFaces.find(family);
    if (face == languageFaces.end())
        face = languageFaces.find(generic + ":" + language);
    if (face == languageFaces.end())
        return std::nullopt;
    // The bytes live behind a shared pointer. The view therefore stays valid after the pointer is
    // moved into the face, since moving a shared_ptr leaves the string where it was.
    auto bytes = std::make_shared<const std::string>(testsupport::readFile(face->second.first));
    const std::string_view file = *bytes;
    return TInstalledFace{std::move(bytes), file, face->second.second};
}

}  // namespace fonttest
