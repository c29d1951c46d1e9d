#include "renderserver/document_objects.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace renderserver {

namespace {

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

PageOf FindPage(pdf::TSmartPDFDocument &document, int page) {
    const pdf::TPDFIndRef *ref = page >= 1 ? document.GetPageRef(page) : nullptr;
    return PageOfDict(document, ref ? pdf::pdf_cast<pdf::TPDFDictionary>(document.Resolve(ref->ObjNum(), ref->Generation()))
                                    : nullptr);
}

PageOf PageOfDict(pdf::TSmartPDFDocument &document, pdf::TPDFDictionary *dict) {
    PageOf found;
    found.dict = dict;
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

int PageNumbers::Of(std::int32_t objNum) {
    if (const auto it = numbers_.find(objNum); it != numbers_.end())
        return it->second;
    if (!built_) {
        if (const int number = byParents(objNum)) {
            numbers_.emplace(objNum, number);
            return number;
        }
        built_ = true;
        build();
    }
    const auto it = numbers_.find(objNum);
    return it == numbers_.end() ? 0 : it->second;
}

// Up from the page through its Parents, each holding the one below among its Kids, to the root:
// the kids before it weigh their Count (a node) or one (anything else). Reads the nodes on the way
// and the kids before the page on each level, not the document's other pages: an outline's shown
// entries are numbered without decoding most of a large file's object streams. 0 when the chain
// is broken.
int PageNumbers::byParents(std::int32_t objNum) {
    const auto *root = document_.Catalog() ? pdf::pdf_cast<pdf::TPDFIndRef>(document_.Catalog()->GetValue("Pages")) : nullptr;
    pdf::TPDFDictionary *node = root ? pdf::pdf_cast<pdf::TPDFDictionary>(document_.Resolve(objNum, 0)) : nullptr;
    if (!node || ArrayOf(document_, node->GetValue("Kids")))
        return 0;
    std::int64_t number = 1;
    std::int32_t below = objNum;
    for (int step = 0; step < kMaxParentSteps; ++step) {
        const auto *parentRef = pdf::pdf_cast<pdf::TPDFIndRef>(node->GetValue("Parent"));
        pdf::TPDFDictionary *parent = parentRef ? DictOf(document_, node->GetValue("Parent")) : nullptr;
        pdf::TPDFArray *kids = parent ? ArrayOf(document_, parent->GetValue("Kids")) : nullptr;
        if (!kids)
            return 0;
        int at = 0;
        for (; at < kids->GetCount(); ++at) {
            const auto *kid = pdf::pdf_cast<pdf::TPDFIndRef>(kids->GetItem(at));
            if (kid && kid->ObjNum() == below)
                break;
            pdf::TPDFDictionary *dict = DictOf(document_, kids->GetItem(at));
            if (!dict || !ArrayOf(document_, dict->GetValue("Kids"))) {
                ++number;
                continue;
            }
            const auto *count = pdf::pdf_cast<pdf::TPDFNumeric>(document_.Resolve(dict->GetValue("Count")));
            number += count ? std::max<std::int64_t>(count->AsInteger(), 0) : 0;
        }
        if (at == kids->GetCount())
            return 0;
        if (parentRef->ObjNum() == root->ObjNum())
            return number <= document_.GetPageCount() ? static_cast<int>(number) : 0;
        below = parentRef->ObjNum();
        node = parent;
    }
    return 0;
}

// The page tree walked once through the document's own object cache, kids in order, a node being
// a dictionary with Kids: asking the document for each page by its number walks the tree anew
// each time, which in a file of a thousand pages in object streams takes seconds.
void PageNumbers::build() {
    const int count = std::min(document_.GetPageCount(), kMaxNumberedPages);
    // By object number: an object the cache let go of comes back as another one.
    std::set<std::int32_t> seen;
    std::vector<std::pair<pdf::TPDFObject *, int>> stack{{document_.PagesRoot(), 0}};
    int page = 0;
    while (!stack.empty() && page < count) {
        auto [value, depth] = stack.back();
        stack.pop_back();
        const auto *ref = pdf::pdf_cast<pdf::TPDFIndRef>(value);
        pdf::TPDFDictionary *node = DictOf(document_, value);
        if (!node || (ref && !seen.insert(ref->ObjNum()).second))
            continue;
        pdf::TPDFArray *kids = ArrayOf(document_, node->GetValue("Kids"));
        if (!kids) {
            ++page;
            if (ref)
                numbers_.emplace(ref->ObjNum(), page);
            continue;
        }
        if (depth >= kMaxParentSteps)
            continue;
        for (int i = kids->GetCount() - 1; i >= 0; --i)
            stack.emplace_back(kids->GetItem(i), depth + 1);
    }
}

}  // namespace renderserver
