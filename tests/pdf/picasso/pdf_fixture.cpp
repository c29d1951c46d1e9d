#include "pdf_fixture.h"

#include <cctype>
#include <set>

#include "support/test_support.h"

namespace testsupport {

using namespace pdf;

bool PdfFixture::Load(const std::filesystem::path &file) {
    if (!haveTool("qpdf"))
        return false;
    const std::filesystem::path qdf = file.string() + ".qdf";
    if (runCommand("qpdf --qdf --object-streams=disable --stream-data=preserve '" + file.string() + "' '" +
                   qdf.string() + "'") != 0)
        return false;
    const std::string text = readFile(qdf);
    structure_.OnResolve = [this](const TPDFIndRef &, std::int32_t num, std::int32_t, TPDFObject *&result) {
        result = Object(num);
    };
    struct Pending {
        TPDFDictionary *dict;
        std::size_t dataStart;
        int number;
    };
    std::vector<Pending> streams;
    static constexpr std::string_view kHeader = " 0 obj\n";
    for (std::size_t at = text.find(kHeader); at != std::string::npos; at = text.find(kHeader, at + 1)) {
        std::size_t digits = at;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
            --digits;
        if (digits == at)
            continue;
        const int number = std::stoi(text.substr(digits, at - digits));
        const std::size_t start = at + kHeader.size();
        std::size_t end = 0;
        TPDFObject *obj = structure_.ParseObject(std::string_view(text).substr(start), end);
        if (!obj)
            continue;
        objects_[number] = obj;
        const std::size_t after = text.find_first_not_of(" \r\n", start + end);
        if (auto *dict = pdf_cast<TPDFDictionary>(obj); dict && text.compare(after, 6, "stream") == 0) {
            std::size_t dataStart = after + 6;
            if (text[dataStart] == '\r')
                ++dataStart;
            if (text[dataStart] == '\n')
                ++dataStart;
            streams.push_back({dict, dataStart, number});
        }
    }
    // Lengths may be references to later objects: streams are made once every object is known.
    for (const Pending &p : streams) {
        const auto length = static_cast<std::size_t>(p.dict->GetInteger("Length", 0));
        TPDFStream *stream = structure_.NewStream(text.substr(p.dataStart, length));
        stream->SetDictionary(*p.dict);
        objects_[p.number] = stream;
    }
    return true;
}

TPDFObject *PdfFixture::Object(int number) const {
    const auto it = objects_.find(number);
    return it == objects_.end() ? nullptr : it->second;
}

std::vector<TPDFStream *> PdfFixture::Images() const {
    std::set<int> masks;
    for (const auto &[num, obj] : objects_)
        if (const auto *s = pdf_cast<TPDFStream>(obj))
            for (const char *key : {"SMask", "Mask"})
                if (const auto *ref = pdf_cast<TPDFIndRef>(s->Dictionary().GetValue(key)))
                    masks.insert(ref->ObjNum());
    std::vector<TPDFStream *> out;
    for (const auto &[num, obj] : objects_)
        if (auto *s = pdf_cast<TPDFStream>(obj))
            if (const auto *sub = pdf_cast<TPDFName>(s->Dictionary().GetValue("Subtype", true));
                sub && sub->GetValue() == "Image" && !masks.count(num))
                out.push_back(s);
    return out;
}

namespace {
TPDFDictionary *firstPage(const std::map<int, TPDFObject *> &objects) {
    for (const auto &[num, obj] : objects)
        if (auto *d = pdf_cast<TPDFDictionary>(obj); d && d->GetTypeName() == "Page")
            return d;
    return nullptr;
}
}  // namespace

std::string PdfFixture::FirstPageContent() const {
    TPDFDictionary *page = firstPage(objects_);
    const auto *content = page ? pdf_cast<TPDFStream>(page->GetValue("Contents", true)) : nullptr;
    return content ? content->GetDecodedData() : std::string();
}

TPDFDictionary *PdfFixture::FirstPageResources() const {
    TPDFDictionary *page = firstPage(objects_);
    return page ? pdf_cast<TPDFDictionary>(page->GetValue("Resources", true)) : nullptr;
}

}  // namespace testsupport
