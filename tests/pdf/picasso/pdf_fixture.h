#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"

namespace testsupport {

// A PDF file opened through the engine's own reader and document, every object resolved the way
// the renderer resolves it (decrypted, cached for the fixture's life): enough to hand image
// XObjects to the image decoder in tests.
class PdfFixture {
public:
    // False when the file cannot be read or is no PDF the reader accepts.
    bool Load(const std::filesystem::path &file);
    // The image XObjects in object-number order (soft masks and masks excluded).
    std::vector<pdf::TPDFStream *> Images();

private:
    std::unique_ptr<platform::TMemoryStream> stream_;
    std::unique_ptr<pdf::TSmartPDFReader> reader_;
    std::unique_ptr<pdf::TSmartPDFDocument> document_;
    std::unique_ptr<pdf::TSmartPDFDocument::ResolveScope> scope_;
};

}  // namespace testsupport
