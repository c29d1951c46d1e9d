// Marked content and optional content in the content interpreter.
#include "pdf/objects/objects.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/interpret/optional_content.h"

namespace pdf {

void TPDFContentInterpreter::MarkedContent(std::string_view op) {
    Frame &f = frame();
    if (op == "EMC") {
        // An EMC without its BMC or BDC (or one of a content drawn around this one) closes nothing.
        if (f.marked.empty())
            return;
        f.hiddenLevels -= f.marked.back() ? 1 : 0;
        f.marked.pop_back();
        return;
    }
    if (op != "BMC" && op != "BDC")
        return;
    bool hidden = false;
    // "/OC /name BDC": the name is a property list of the resources, a group or a membership.
    const TPDFOperandStack &s = f.operands;
    if (const std::size_t n = s.Count(); op == "BDC" && context_.OptionalContent && n >= 2 && s.Item(n - 2) == "/OC" &&
                                         s.Item(n - 1).starts_with('/')) {
        // A membership's groups and terms are read at each section: they count as tokens.
        int terms = 0;
        hidden = !context_.OptionalContent->Visible(Resource("Properties", s.Item(n - 1)).entry, context_.OnResolve, &terms);
        CountWork(terms);
    }
    f.marked.push_back(hidden);
    f.hiddenLevels += hidden ? 1 : 0;
}

bool TPDFContentInterpreter::OptionalVisible(TPDFObject *entry) const {
    return !context_.OptionalContent || context_.OptionalContent->Visible(entry, context_.OnResolve);
}

}  // namespace pdf
