// Whole files through the form reader: open, list every field with its type and rectangle, then
// let the object cache turn over and read every field again. Then the same bytes through the form
// filling: every field's values read, each field given a value it offers, and the update made.
#include "pdf/document/form.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/writer/form_filling.h"
#include "platform/stream.h"

#include <sys/mman.h>
#include <unistd.h>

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

// The filling reads a file by its name: the bytes go into a file in memory.
std::size_t fillFields(const uint8_t *data, size_t size) {
    const int fd = ::memfd_create("form", 0);
    if (fd < 0)
        return 0;
    std::size_t bytes = 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        try {
            pdfwriter::TPDFFormFilling form("/proc/self/fd/" + std::to_string(fd));
            const std::vector<pdfwriter::TFormField> fields = form.Fields();
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const pdfwriter::TFormField &field = fields[i];
                bytes += field.Name.size() + field.Widgets.size();
                std::vector<std::string> values = {"Wert ä €"};
                if (!field.Widgets.empty() && (field.Kind == pdfwriter::TFormFieldKind::CheckBox ||
                                               field.Kind == pdfwriter::TFormFieldKind::Radio))
                    values = {field.Widgets.back().OnState};
                else if (!field.Choices.empty())
                    values = {field.Choices.back().Export};
                try {
                    form.SetValue(static_cast<int>(i), values);
                } catch (const std::exception &) {
                }
            }
            bytes += form.Finish().size();
        } catch (const std::exception &) {
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    volatile std::size_t filled = fillFields(data, size);
    (void)filled;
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
