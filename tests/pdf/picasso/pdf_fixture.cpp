/*
 * Reads the whole file into a memory stream, then builds the reader, document and resolve scope on
 * top of it, keeping all four in the fixture so the stream pointers that Images returns stay
 * valid. Load must succeed before Images is called.
 */
#include "pdf_fixture.h"

#include <cstdint>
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
    for (const std::int32_t n : reader_->ObjectNumbers(SIZE_MAX))
        if (auto *s = pdf_cast<TPDFStream>(document_->Resolve(n, reader_->StoredGeneration(n))))
            streams[n] = s;
    // Only objects named by an indirect /SMask or /Mask are treated as masks. A /Mask colour-key
    // array is no reference, so it excludes nothing.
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
