/*
 * Resolves file objects into dictionaries, arrays, streams or decoded text, giving nullptr or an
 * empty string for any other kind, and walks name trees without recursion. WalkNameTree keeps an
 * explicit stack of nodes paired with their depth, plus a set of visited nodes, so a Kids loop or
 * an overly deep tree cannot run without bound.
 */
#include "pdf/document/document_objects.h"

#include "pdf/fonts/glyph_names.h"

#include <set>
#include <utility>
#include <vector>

namespace pdf {

namespace {

// A node at this depth still reports its own Names pairs, but its Kids are not followed.
constexpr int kMaxTreeDepth = 32;

}  // namespace

TPDFDictionary *DictOf(TSmartPDFDocument &document, TPDFObject *value) {
    TPDFObject *object = document.Resolve(value);
    if (auto *stream = pdf_cast<TPDFStream>(object))
        return &stream->Dictionary();
    return pdf_cast<TPDFDictionary>(object);
}

TPDFArray *ArrayOf(TSmartPDFDocument &document, TPDFObject *value) {
    return pdf_cast<TPDFArray>(document.Resolve(value));
}

TPDFStream *StreamOf(TSmartPDFDocument &document, TPDFObject *value) {
    return pdf_cast<TPDFStream>(document.Resolve(value));
}

std::string TextOf(TSmartPDFDocument &document, TPDFObject *value) {
    const auto *string = pdf_cast<TPDFString>(document.Resolve(value));
    return string ? DecodePDFTextString(string->GetValue()) : std::string();
}

void WalkNameTree(TSmartPDFDocument &document, TPDFDictionary *root,
                  const std::function<bool(const std::string &, TPDFObject *)> &visit) {
    std::set<const TPDFObject *> seen;
    std::vector<std::pair<TPDFDictionary *, int>> stack;
    if (root)
        stack.emplace_back(root, 0);
    // Depth first, kids in order: the tree's keys come sorted.
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        // A node reached a second time, whether shared or reached through a loop, is skipped
        // whole, so its pairs are reported only once.
        if (!seen.insert(node).second)
            continue;
        if (TPDFArray *names = ArrayOf(document, node->GetValue("Names")))
            for (int i = 0; i + 1 < names->GetCount(); i += 2) {
                const auto *key = pdf_cast<TPDFString>(document.Resolve(names->GetItem(i)));
                if (key && !visit(key->GetValue(), names->GetItem(i + 1)))
                    return;
            }
        TPDFArray *kids = ArrayOf(document, node->GetValue("Kids"));
        if (!kids || depth >= kMaxTreeDepth)
            continue;
        // Kids are pushed last to first so that the first kid is popped next. For example, kids [A
        // B C] are pushed as C, B, A, and A is visited first.
        for (int i = kids->GetCount() - 1; i >= 0; --i)
            if (TPDFDictionary *kid = DictOf(document, kids->GetItem(i)))
                stack.emplace_back(kid, depth + 1);
    }
}

}  // namespace pdf
