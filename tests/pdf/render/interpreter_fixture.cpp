/*
 * Serves tests as a page built from an in-memory object table. The constructor makes the structure
 * resolve references through the objects map. Add and AddStream fill that map, so call them before
 * Run. Run interprets content on a fresh page dictionary and returns the recorded canvas calls
 * through Calls.
 */
#include "pdf/render/interpreter_fixture.h"
#include "pdf/render/outputs/canvas_output.h"

namespace pdftest {

using namespace pdf;

InterpreterFixture::InterpreterFixture() {
    // An unknown object number resolves to nullptr, and the generation is ignored.
    structure.OnResolve = [this](const TPDFIndRef &, std::int32_t n, std::int32_t, TPDFObject *&result) {
        const auto it = objects.find(n);
        result = it == objects.end() ? nullptr : it->second;
    };
    // Flips y, so the user point (0, 0) lands at (0, 792).
    interpreter.SetDeviceMatrix({1, 0, 0, -1, 0, 792});
}

TPDFObject *InterpreterFixture::Parse(const std::string &text) { return structure.ParseObject(text); }

TPDFObject *InterpreterFixture::Add(int n, const std::string &text) {
    TPDFObject *obj = Parse(text);
    objects[n] = obj;
    return obj;
}

TPDFStream *InterpreterFixture::AddStream(int n, const std::string &dictText, const std::string &data) {
    auto *dict = pdf_cast<TPDFDictionary>(Parse(dictText));
    TPDFStream *stream = structure.NewStream(data);
    // Text that parses to no dictionary leaves the stream's dictionary as NewStream made it.
    if (dict)
        for (int i = 0; i < dict->GetCount(); ++i)
            stream->Dictionary().SetValue(dict->GetEntry(i).key->GetValue(), dict->GetEntry(i).value);
    // Replaces any object stored earlier under n.
    objects[n] = stream;
    return stream;
}

std::string InterpreterFixture::Run(const std::string &content, const std::string &resources,
                                    const std::vector<std::string> &prefixes) {
    TPDFDictionary *page = structure.NewDictionary();
    page->SetValue("Contents", structure.NewStream(content));
    if (!resources.empty())
        page->SetValue("Resources", Parse(resources));
    // Clears the canvas so the result holds only this run's calls.
    canvas.ClearCalls();
    TPDFCanvasOutput onCanvas(canvas);
    interpreter.InterpretContent(output ? *output : onCanvas, page, nullptr);
    return Calls(prefixes);
}

std::string InterpreterFixture::Calls(const std::vector<std::string> &prefixes) const {
    std::string out;
    for (const std::string &call : canvas.Calls()) {
        // With no prefixes every call is kept; otherwise a call such as "MoveTo 1 2" is kept by
        // the prefix "MoveTo".
        bool keep = prefixes.empty();
        for (const std::string &p : prefixes)
            keep = keep || call.compare(0, p.size(), p) == 0;
        if (!keep)
            continue;
        if (!out.empty())
            out += "; ";
        out += call;
    }
    return out;
}

}  // namespace pdftest
