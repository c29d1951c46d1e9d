// The object parser on any text, and the text of what it made parsed once more: the second text
// must equal the first (writing and reading agree), and nothing may crash, hang or leak.
#include "pdf/objects/parser.h"
#include "pdf/objects/structure.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    pdf::TPDFStructure s;
    pdf::TPDFObject *obj = s.ParseObject(text);
    pdf::DecodeLiteralString(text);
    pdf::CleanHexString(text);
    if (!obj)
        return 0;
    const std::string first = obj->GetAsText();
    pdf::TPDFStructure again;
    pdf::TPDFObject *back = again.ParseObject(first);
    if (!back || back->GetAsText() != first)
        std::abort();
    if (auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(obj)) {
        dict->GetInteger("Length", 0);
        dict->Release();
    }
    return 0;
}
