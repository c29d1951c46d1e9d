// Whole files through the form reader: open, list every field with its type and rectangle, then
// let the object cache turn over and read every field again.
#include "pdf/document/form.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::size_t readFields(const pdf::TPDFForm &form) {
    std::size_t bytes = 0;
    for (int i = 0; i < form.GetFieldCount(); ++i) {
        pdf::TPDFField *field = form.GetField(i);
        bytes += field->Name().size() + static_cast<std::size_t>(field->GetFieldType());
        bytes += field->Dictionary().GetAsText().size();
        if (field->Ref())
            bytes += static_cast<std::size_t>(field->Ref()->ObjNum() & 1);
        if (field->Parent())
            bytes += field->Parent()->Name().size();
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    platform::TMemoryStream stream(std::string(reinterpret_cast<const char *>(data), size));
    pdf::TSmartPDFLink link(stream, "");
    if (!link.OK() || !link.Document()->Form())
        return 0;
    pdf::TSmartPDFDocument &doc = *link.Document();
    volatile std::size_t sink = readFields(*doc.Form());
    for (const std::int32_t n : link.Reader()->ObjectNumbers(400))
        doc.Resolve(n, 0);
    sink = sink + readFields(*doc.Form());
    return 0;
}
