#include "renderserver/page_links.h"

#include "renderserver/document_objects.h"
#include "renderserver/render_failure.h"
#include "renderserver/link_targets.h"

#include <algorithm>
#include <cmath>

namespace renderserver {

namespace {

// Links one page may list; a page with more is damaged or hostile.
constexpr int kMaxAnnotations = 10000;

}  // namespace

foundation::PageLinks ReadPageLinks(pdf::TSmartPDFDocument &document, int page, std::string &error) {
    foundation::PageLinks result;
    result.page = page;
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    const PageOf found = FindPage(document, page);
    if (!found.dict) {
        error = PageNotFoundText(page, document.GetPageCount());
        return result;
    }
    result.geometry = found.geometry;
    pdf::TPDFArray *annots = ArrayOf(document, found.dict->GetValue("Annots"));
    LinkTargetReader reader(document, page);
    for (int i = 0; annots && i < std::min(annots->GetCount(), kMaxAnnotations); ++i) {
        pdf::TPDFDictionary *annotation = DictOf(document, annots->GetItem(i));
        const auto *subtype = annotation ? pdf::pdf_cast<pdf::TPDFName>(document.Resolve(annotation->GetValue("Subtype")))
                                         : nullptr;
        pdf::TPDFArray *rect = annotation ? ArrayOf(document, annotation->GetValue("Rect")) : nullptr;
        if (!subtype || subtype->GetValue() != "Link" || !rect || rect->GetCount() < 4)
            continue;
        double r[4];
        bool numbers = true;
        for (int k = 0; k < 4; ++k) {
            const auto *n = pdf::pdf_cast<pdf::TPDFNumeric>(document.Resolve(rect->GetItem(k)));
            numbers = numbers && n && std::isfinite(n->GetValue());
            r[k] = n ? n->GetValue() : 0;
        }
        if (!numbers)
            continue;
        LinkTarget target = reader.Read(*annotation);
        foundation::PageLink link{{}, target.kind, std::move(target.uri), target.page};
        link.box = RectOnPage(found.box, r[0], r[1], r[2], r[3]);
        result.links.push_back(std::move(link));
    }
    return result;
}

}  // namespace renderserver
