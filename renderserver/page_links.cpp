#include "renderserver/page_links.h"

#include "renderserver/document_objects.h"
#include "renderserver/render_failure.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace renderserver {

namespace {

using foundation::LinkKind;

// Links one page may list; a page with more is damaged or hostile.
constexpr int kMaxAnnotations = 10000;
// A destination name may lead to another name (through a dictionary's D) only this often.
constexpr int kMaxDestSteps = 8;

struct ActionKind {
    std::string_view name;
    LinkKind kind;
};
constexpr ActionKind kActions[] = {
    {"URI", LinkKind::Uri},           {"GoTo", LinkKind::Page},
    {"Named", LinkKind::Page},        {"Launch", LinkKind::Launch},
    {"GoToR", LinkKind::RemoteGoTo},  {"GoToE", LinkKind::RemoteGoTo},
    {"JavaScript", LinkKind::JavaScript}, {"SubmitForm", LinkKind::SubmitForm},
};

class LinkReader {
public:
    LinkReader(pdf::TSmartPDFDocument &document, int page) : document_(document), pages_(document), page_(page) {}

    foundation::PageLink Read(pdf::TPDFDictionary &annotation) {
        foundation::PageLink link;
        if (pdf::TPDFDictionary *action = DictOf(document_, annotation.GetValue("A"))) {
            const auto *s = pdf::pdf_cast<pdf::TPDFName>(document_.Resolve(action->GetValue("S")));
            const std::string_view name = s ? std::string_view(s->GetValue()) : std::string_view();
            const auto known = std::find_if(std::begin(kActions), std::end(kActions),
                                            [&](const ActionKind &a) { return a.name == name; });
            link.kind = known == std::end(kActions) ? LinkKind::Other : known->kind;
            if (link.kind == LinkKind::Uri) {
                const auto *uri = pdf::pdf_cast<pdf::TPDFString>(document_.Resolve(action->GetValue("URI")));
                link.uri = uri ? uri->GetValue() : std::string();
            } else if (name == "GoTo") {
                link.page = destinationPage(action->GetValue("D"));
            } else if (name == "Named") {
                link.page = namedActionPage(action->GetValue("N"));
            }
        } else if (annotation.IndexOfKey("Dest") >= 0) {
            link.kind = LinkKind::Page;
            link.page = destinationPage(annotation.GetValue("Dest"));
        }
        if (link.kind == LinkKind::Page && link.page == 0)
            link.kind = LinkKind::Other;
        return link;
    }

private:
    // The page a destination leads to: an array whose first item is a page (or a 0-based page
    // number), or a name or string looked up; 0 when none.
    int destinationPage(pdf::TPDFObject *dest) {
        for (int step = 0; step < kMaxDestSteps; ++step) {
            pdf::TPDFObject *value = document_.Resolve(dest);
            if (auto *array = pdf::pdf_cast<pdf::TPDFArray>(value)) {
                pdf::TPDFObject *first = array->GetItem(0);
                if (const auto *ref = pdf::pdf_cast<pdf::TPDFIndRef>(first))
                    return pages_.Of(ref->ObjNum());
                if (const auto *number = pdf::pdf_cast<pdf::TPDFNumeric>(first)) {
                    const std::int64_t page = number->AsInteger() + 1;
                    return page >= 1 && page <= document_.GetPageCount() ? static_cast<int>(page) : 0;
                }
                return 0;
            }
            if (auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(value)) {
                dest = dict->GetValue("D");
                continue;
            }
            const auto *name = pdf::pdf_cast<pdf::TPDFName>(value);
            const auto *string = pdf::pdf_cast<pdf::TPDFString>(value);
            if (!name && !string)
                return 0;
            dest = lookUp(name ? name->GetValue() : string->GetValue());
            if (!dest)
                return 0;
        }
        return 0;
    }

    // A named destination: the catalog's Dests dictionary, then the Names tree's Dests.
    pdf::TPDFObject *lookUp(const std::string &key) {
        pdf::TPDFDictionary *catalog = document_.Catalog();
        if (!catalog)
            return nullptr;
        if (pdf::TPDFDictionary *dests = DictOf(document_, catalog->GetValue("Dests")))
            if (pdf::TPDFObject *found = dests->GetValue(key))
                return found;
        pdf::TPDFObject *found = nullptr;
        if (pdf::TPDFDictionary *names = DictOf(document_, catalog->GetValue("Names")))
            WalkNameTree(document_, DictOf(document_, names->GetValue("Dests")),
                         [&](const std::string &name, pdf::TPDFObject *value) {
                             if (name != key)
                                 return true;
                             found = value;
                             return false;
                         });
        return found;
    }

    int namedActionPage(pdf::TPDFObject *n) {
        const auto *name = pdf::pdf_cast<pdf::TPDFName>(document_.Resolve(n));
        const int count = document_.GetPageCount();
        const std::string_view action = name ? std::string_view(name->GetValue()) : std::string_view();
        const int page = action == "FirstPage" ? 1
                         : action == "LastPage" ? count
                         : action == "NextPage" ? page_ + 1
                         : action == "PrevPage" ? page_ - 1
                                                : 0;
        return page >= 1 && page <= count ? page : 0;
    }

    pdf::TSmartPDFDocument &document_;
    PageNumbers pages_;
    int page_;
};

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
    LinkReader reader(document, page);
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
        foundation::PageLink link = reader.Read(*annotation);
        link.box = RectOnPage(found.box, r[0], r[1], r[2], r[3]);
        result.links.push_back(std::move(link));
    }
    return result;
}

}  // namespace renderserver
