// Content tokens carried out per second by the content interpreter (paths, colours, state, forms)
// onto a canvas that draws nothing, and PDF function evaluations per second.

#include "command_line.h"
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pdf/canvas/null_canvas.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/paint/pdf_function.h"
#include "pdf/render/outputs/canvas_output.h"

namespace {

using namespace pdf;

// Runs pass() (which does `units` of work) for at least half a second; units per second.
double rate(double units, const std::function<void()> &pass) {
    using clock = std::chrono::steady_clock;
    // rate always makes at least one pass and repeats until half a second has gone; for example
    // 200000 tokens a pass and 3 passes in 0.6 s give 200000 × 3 / 0.6 = 1 M per second.
    const auto start = clock::now();
    int passes = 0;
    double seconds = 0;
    do {
        pass();
        ++passes;
        seconds = std::chrono::duration<double>(clock::now() - start).count();
    } while (seconds < 0.5);
    return units * passes / seconds;
}

// A content stream like a drawing-heavy page: paths with curves, colours, state and a form.
std::string drawingContent(int shapes, std::size_t &tokens) {
    std::string content;
    // Each shape is one q…Q line whose x values vary with i (i = 7 gives "7.0"); every 50th shape,
    // i = 0, 50, 100 and so on, adds a line that draws the form and fills in the spot colour, so
    // 20000 shapes add 400 such lines.
    for (int i = 0; i < shapes; ++i) {
        const std::string x = std::to_string(i % 500) + "." + std::to_string(i % 7);
        content += "q 0.5 0 0 0.5 10 10 cm " + x + " 20 m 30 40 l 50 60 70 80 " + x + " 100 c h " + x +
                   " 5 10 10 re 0.2 0.4 0.6 rg 1 w [3 2] 0 d B Q\n";
        if (i % 50 == 0)
            content += "/F Do /CS0 cs 0.7 scn 0 0 5 5 re f\n";
    }
    // Tokens are counted as runs of characters between spaces and newlines, the only separators
    // the content uses, so operands and operators count alike.
    tokens = 0;
    bool inToken = false;
    for (char c : content) {
        const bool white = c == ' ' || c == '\n';
        tokens += !white && !inToken;
        inToken = !white;
    }
    return content;
}

}  // namespace

constexpr const char *kUsage =
    "usage: interpreter_bench\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    TPDFStructure structure;
    // The form is object 1: the resources refer to it as "1 0 R", and OnResolve hands it back for
    // number 1 and null for any other number.
    TPDFStream *form = structure.NewStream("0 0 m 10 10 l S 0.5 g 0 0 3 3 re f");
    form->Dictionary().SetValue("Subtype", structure.NewName("Form"));
    TPDFObject *resources = structure.ParseObject(
        "<< /XObject << /F 1 0 R >> /ColorSpace << /CS0 [/Separation /Spot /DeviceCMYK "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>] >> >>");
    structure.OnResolve = [&](const TPDFIndRef &, std::int32_t n, std::int32_t, TPDFObject *&result) {
        result = n == 1 ? form : nullptr;
    };
    std::size_t tokens = 0;
    const std::string content = drawingContent(20000, tokens);
    TPDFDictionary *page = structure.NewDictionary();
    page->SetValue("Contents", structure.NewStream(content));
    page->SetValue("Resources", resources);
    TPDFNullCanvas canvas(true);
    // Each pass builds a fresh context, interpreter and output, so no state carries from one pass
    // into the next; their construction is timed as well.
    const double perSecond = rate(static_cast<double>(tokens), [&] {
        TPDFRenderContext context;
        TPDFContentInterpreter interpreter(context);
        // The matrix maps y to 792 − y, turning the page upside down for a device whose y grows
        // downwards.
        interpreter.SetDeviceMatrix({1, 0, 0, -1, 0, 792});
        TPDFCanvasOutput output(canvas);
        interpreter.InterpretContent(output, page, nullptr);
    });
    std::printf("content interpreter: %.1f M tokens/s (%zu tokens, %zu bytes per pass)\n", perSecond / 1e6, tokens,
                content.size());

    struct Function {
        const char *name, *dict, *data;
    } functions[] = {
        {"exponential", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0.2] /N 1.5 >>", ""},
        {"sampled", "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8 >>",
         "\xff\xff\xff\x80\x40\x00\x10\xa0\x30"},
        {"calculator", "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] >>",
         "{ dup 0.5 gt { 1 exch sub } { 2 mul } ifelse dup 0.5 mul 0.2 }"},
    };
    for (const Function &f : functions) {
        TPDFObject *obj = structure.ParseObject(f.dict);
        // Types 0 and 4 need their data in a stream, so the parsed dictionary's entries are copied
        // onto a new stream's dictionary; the exponential function has empty data and stays a
        // plain dictionary.
        if (*f.data) {
            TPDFStream *stream = structure.NewStream(f.data);
            auto *dict = pdf_cast<TPDFDictionary>(obj);
            for (int i = 0; i < dict->GetCount(); ++i)
                stream->Dictionary().SetValue(dict->GetEntry(i).key->GetValue(), dict->GetEntry(i).value);
            obj = stream;
        }
        auto function = CreatePDFFunction(obj, nullptr);
        std::vector<double> out;
        // Each pass makes 100000 evaluations with inputs cycling from 0 to 0.999 in steps of
        // 0.001, and the output vector is reused across them.
        const double evaluations = rate(100000, [&] {
            for (int i = 0; i < 100000; ++i) {
                const double in[1] = {(i % 1000) / 1000.0};
                function->Evaluate(in, out);
            }
        });
        std::printf("%s function: %.1f M evaluations/s\n", f.name, evaluations / 1e6);
    }
    return 0;
}
