// A page's content through the content interpreter onto a canvas that draws nothing, then to the
// do-nothing output (the operators' own reading without any drawing). The input holds
// chunks separated by a line "@@": the content, the page's resources (a dictionary text), then
// objects 1, 2, ... (a chunk with "stream\n" in it is a stream: its dictionary text, then the data).
// Object 1, when it is a catalog with layers, hides content for viewing in the first run and for
// printing in the second.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/canvas/null_canvas.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/interpret/optional_content.h"
#include "pdf/render/outputs/canvas_output.h"

namespace {

std::vector<std::string_view> chunks(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t cut = text.find("\n@@\n");
        if (cut == std::string_view::npos) {
            out.push_back(text);
            return out;
        }
        out.push_back(text.substr(0, cut));
        text.remove_prefix(cut + 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<std::string_view> parts = chunks({reinterpret_cast<const char *>(data), size});
    pdf::TPDFStructure structure;
    std::vector<pdf::TPDFObject *> objects;
    for (std::size_t i = 2; i < parts.size() && i < 66; ++i) {
        const std::string_view part = parts[i];
        const std::size_t body = part.find("stream\n");
        pdf::TPDFObject *obj = structure.ParseObject(part.substr(0, body));
        if (auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(obj); dict && body != std::string_view::npos) {
            pdf::TPDFStream *stream = structure.NewStream(std::string(part.substr(body + 7)));
            for (int k = 0; k < dict->GetCount(); ++k)
                stream->Dictionary().SetValue(dict->GetEntry(k).key->GetValue(), dict->GetEntry(k).value);
            obj = stream;
        }
        objects.push_back(obj);
    }
    structure.OnResolve = [&](const pdf::TPDFIndRef &, std::int32_t n, std::int32_t, pdf::TPDFObject *&result) {
        result = n >= 1 && static_cast<std::size_t>(n) <= objects.size() ? objects[static_cast<std::size_t>(n) - 1]
                                                                           : nullptr;
    };
    pdf::TPDFDictionary *page = structure.NewDictionary();
    page->SetValue("Contents", structure.NewStream(std::string(parts[0])));
    if (parts.size() > 1)
        if (pdf::TPDFObject *resources = structure.ParseObject(parts[1]))
            page->SetValue("Resources", resources);
    pdf::TPDFNullCanvas canvas;
    pdf::TPDFCanvasOutput onCanvas(canvas);
    pdf::TPDFRenderOutput nothing;
    const auto *catalog = objects.empty() ? nullptr : pdf::pdf_cast<pdf::TPDFDictionary>(objects.front());
    for (const bool drawn : {true, false}) {
        const pdf::TPDFOptionalContent layers(catalog, nullptr,
                                              drawn ? pdf::TPDFContentUsage::View : pdf::TPDFContentUsage::Print);
        pdf::TPDFRenderContext context;
        context.OptionalContent = &layers;
        context.Budget.MaxTokens = 100'000;
        pdf::TPDFContentInterpreter interpreter(context);  // twice per input: as much as one run had before
        interpreter.SetDeviceMatrix({1, 0, 0, -1, 0, 792});
        interpreter.InterpretContent(drawn ? static_cast<pdf::TPDFRenderOutput &>(onCanvas) : nothing, page, nullptr);
    }
    return 0;
}
