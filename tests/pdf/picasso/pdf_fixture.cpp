#include "pdf_fixture.h"

#include <map>
#include <set>

#include "support/test_support.h"

namespace testsupport {

using namespace pdf;

bool PdfFixture::Load(const std::filesystem::path &file) {
    stream_ = std::make_unique<platform::TMemoryStream>(readFile(file));
    reader_ = std::make_unique<TSmartPDFReader>(*stream_);
    if (reader_->GetStatus() != TSmartPDFReader::stRead)
        return false;
    document_ = std::make_unique<TSmartPDFDocument>(*reader_);
    scope_ = std::make_unique<TSmartPDFDocument::ResolveScope>(*document_);
    return true;
}

std::vector<TPDFStream *> PdfFixture::Images() {
    std::map<int, TPDFStream *> streams;
    for (const auto &entry : reader_->XrefTable()) {
        if (entry.objNum <= 0 || entry.kind == 'f')
            continue;
        const int generation = entry.kind == 'c' ? 0 : entry.generation;
        if (auto *s = pdf_cast<TPDFStream>(document_->Resolve(entry.objNum, generation)))
            streams[entry.objNum] = s;
    }
    std::set<int> masks;
    for (const auto &[num, s] : streams)
        for (const char *key : {"SMask", "Mask"})
            if (const auto *ref = pdf_cast<TPDFIndRef>(s->Dictionary().GetValue(key)))
                masks.insert(ref->ObjNum());
    std::vector<TPDFStream *> out;
    for (const auto &[num, s] : streams)
        if (const auto *sub = pdf_cast<TPDFName>(s->Dictionary().GetValue("Subtype", true));
            sub && sub->GetValue() == "Image" && !masks.count(num))
            out.push_back(s);
    return out;
}

}  // namespace testsupport
