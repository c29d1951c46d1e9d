// A whole stream: the dictionary text up to the first NUL byte, the data after it, decoded
// through the filter chain both ways (filters and parameters come from the parsed dictionary).
#include "pdf/objects/structure.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const auto nul = input.find('\0');
    if (nul == std::string_view::npos)
        return 0;
    pdf::TPDFStructure s;
    auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(s.ParseObject(input.substr(0, nul)));
    if (!dict)
        return 0;
    s.OnResolve = [dict](const pdf::TPDFIndRef &, std::int32_t num, std::int32_t, pdf::TPDFObject *&result) {
        result = dict->GetEntry(num % 8).value;
    };
    pdf::TPDFStream *stream = s.NewStream(std::string(input.substr(nul + 1)));
    stream->SetDictionary(*dict);
    stream->GetDecodedData();
    stream->GetDecodedData(pdf::TPDFStream::Truncated::KeepPrefix);
    return 0;
}
