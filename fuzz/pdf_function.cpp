// A function dictionary (the first line) with stream data (the rest) through CreatePDFFunction, and
// the function evaluated at a few inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/render/paint/pdf_function.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::size_t line = text.find('\n');
    pdf::TPDFStructure structure;
    pdf::TPDFObject *obj = structure.ParseObject(text.substr(0, line));
    // Every reference names the function itself, so stitching functions may hold themselves.
    structure.OnResolve = [&](const pdf::TPDFIndRef &, std::int32_t, std::int32_t, pdf::TPDFObject *&result) {
        result = obj;
    };
    if (auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(obj); dict && line != std::string_view::npos) {
        pdf::TPDFStream *stream = structure.NewStream(std::string(text.substr(line + 1)));
        for (int k = 0; k < dict->GetCount(); ++k)
            stream->Dictionary().SetValue(dict->GetEntry(k).key->GetValue(), dict->GetEntry(k).value);
        obj = stream;
    }
    auto function = pdf::CreatePDFFunction(obj, nullptr);
    if (!function)
        return 0;
    const double probes[] = {0, 0.5, 1, -1, 1e9, 0.3333};
    std::vector<double> outputs;
    for (double x : probes) {
        const std::vector<double> inputs(static_cast<std::size_t>(function->InputCount()), x);
        try {
            function->Evaluate(inputs, outputs);
        } catch (const platform::Exception &) {
            // Division by zero and stack overflow fail the evaluation by design.
            continue;
        }
        if (outputs.size() != static_cast<std::size_t>(function->OutputCount()))
            __builtin_trap();
    }
    return 0;
}
