#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/objects/structure.h"

namespace testsupport {

// The objects of a small PDF rewritten by qpdf in its plain (QDF) form, read without the
// document reader: enough to hand image XObjects to the image decoder in tests.
class PdfFixture {
public:
    // False when qpdf is missing or the file cannot be read.
    bool Load(const std::filesystem::path &file);
    pdf::TPDFStructure &Structure() { return structure_; }
    pdf::TPDFObject *Object(int number) const;
    // The image XObjects in object-number order (soft masks and masks excluded).
    std::vector<pdf::TPDFStream *> Images() const;
    // The first page's content, decoded.
    std::string FirstPageContent() const;
    pdf::TPDFDictionary *FirstPageResources() const;

private:
    pdf::TPDFStructure structure_;
    std::map<int, pdf::TPDFObject *> objects_;
};

}  // namespace testsupport
