#include "renderserver/document_objects.h"

#include "pdf/fonts/glyph_names.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace renderserver {

namespace {

constexpr int kMaxTreeDepth = 32;
constexpr int kMaxParentSteps = 64;
// Pages a document may number for link targets; past them a target reads as no page.
constexpr int kMaxNumberedPages = 200000;

pdf::TPDFObject *inherited(pdf::TSmartPDFDocument &document, pdf::TPDFDictionary *dict, std::string_view key) {
    for (int step = 0; dict && step < kMaxParentSteps; ++step) {
        if (dict->IndexOfKey(key) >= 0)
            return document.Resolve(dict->GetValue(key));
        dict = DictOf(document, dict->GetValue("Parent"));
    }
    return nullptr;
}

}  // namespace

pdf::TPDFDictionary *DictOf(pdf::TSmartPDFDocument &document, pdf::TPDFObject *value) {
    pdf::TPDFObject *object = document.Resolve(value);
    if (auto *stream = pdf::pdf_cast<pdf::TPDFStream>(object))
        return &stream->Dictionary();
    return pdf::pdf_cast<pdf::TPDFDictionary>(object);
}

pdf::TPDFArray *ArrayOf(pdf::TSmartPDFDocument &document, pdf::TPDFObject *value) {
    return pdf::pdf_cast<pdf::TPDFArray>(document.Resolve(value));
}

pdf::TPDFStream *StreamOf(pdf::TSmartPDFDocument &document, pdf::TPDFObject *value) {
    return pdf::pdf_cast<pdf::TPDFStream>(document.Resolve(value));
}

std::string TextOf(pdf::TSmartPDFDocument &document, pdf::TPDFObject *value) {
    const auto *string = pdf::pdf_cast<pdf::TPDFString>(document.Resolve(value));
    return string ? pdf::DecodePDFTextString(string->GetValue()) : std::string();
}

PageOf FindPage(pdf::TSmartPDFDocument &document, int page) {
    PageOf found;
    const pdf::TPDFIndRef *ref = page >= 1 ? document.GetPageRef(page) : nullptr;
    found.dict = ref ? pdf::pdf_cast<pdf::TPDFDictionary>(document.Resolve(ref->ObjNum(), ref->Generation())) : nullptr;
    if (!found.dict)
        return found;
    found.box = pdf::VisiblePageBox(inherited(document, found.dict, "MediaBox"), inherited(document, found.dict, "CropBox"));
    const auto *rotate = pdf::pdf_cast<pdf::TPDFNumeric>(inherited(document, found.dict, "Rotate"));
    found.geometry = {found.box.w, found.box.h, pdf::PageRotation(rotate ? rotate->AsInteger() : 0)};
    return found;
}

foundation::DocRect RectOnPage(const pdf::TPageBox &box, double ux0, double uy0, double ux1, double uy1) {
    return {std::min(ux0, ux1) - box.x1, box.y2 - std::max(uy0, uy1), std::max(ux0, ux1) - box.x1,
            box.y2 - std::min(uy0, uy1)};
}

void WalkNameTree(pdf::TSmartPDFDocument &document, pdf::TPDFDictionary *root,
                  const std::function<bool(const std::string &, pdf::TPDFObject *)> &visit) {
    std::set<const pdf::TPDFObject *> seen;
    std::vector<std::pair<pdf::TPDFDictionary *, int>> stack;
    if (root)
        stack.emplace_back(root, 0);
    // Depth first, kids in order: the tree's keys come sorted.
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (!seen.insert(node).second)
            continue;
        if (pdf::TPDFArray *names = ArrayOf(document, node->GetValue("Names")))
            for (int i = 0; i + 1 < names->GetCount(); i += 2) {
                const auto *key = pdf::pdf_cast<pdf::TPDFString>(document.Resolve(names->GetItem(i)));
                if (key && !visit(key->GetValue(), names->GetItem(i + 1)))
                    return;
            }
        pdf::TPDFArray *kids = ArrayOf(document, node->GetValue("Kids"));
        if (!kids || depth >= kMaxTreeDepth)
            continue;
        for (int i = kids->GetCount() - 1; i >= 0; --i)
            if (pdf::TPDFDictionary *kid = DictOf(document, kids->GetItem(i)))
                stack.emplace_back(kid, depth + 1);
    }
}

int PageNumbers::Of(std::int32_t objNum) {
    if (!built_) {
        built_ = true;
        const int count = std::min(document_.GetPageCount(), kMaxNumberedPages);
        for (int page = 1; page <= count; ++page)
            if (const pdf::TPDFIndRef *ref = document_.GetPageRef(page))
                numbers_.emplace(ref->ObjNum(), page);
    }
    const auto it = numbers_.find(objNum);
    return it == numbers_.end() ? 0 : it->second;
}

}  // namespace renderserver
