#include "renderserver/link_targets.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace renderserver {

namespace {

using foundation::LinkKind;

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

// Where a destination's view names the top edge it shows, by its fit: the index of that number in
// the array (after the page and the fit's name); 0 when the fit names none.
int topIndexOf(std::string_view fit) {
    if (fit == "XYZ") return 3;
    if (fit == "FitH" || fit == "FitBH") return 2;
    if (fit == "FitR") return 5;
    return 0;
}

}  // namespace

LinkTarget LinkTargetReader::Read(pdf::TPDFDictionary &holder) {
    LinkTarget target;
    if (pdf::TPDFDictionary *action = DictOf(document_, holder.GetValue("A"))) {
        const auto *s = pdf::pdf_cast<pdf::TPDFName>(document_.Resolve(action->GetValue("S")));
        const std::string_view name = s ? std::string_view(s->GetValue()) : std::string_view();
        const auto known = std::find_if(std::begin(kActions), std::end(kActions),
                                        [&](const ActionKind &a) { return a.name == name; });
        target.kind = known == std::end(kActions) ? LinkKind::Other : known->kind;
        if (target.kind == LinkKind::Uri) {
            const auto *uri = pdf::pdf_cast<pdf::TPDFString>(document_.Resolve(action->GetValue("URI")));
            target.uri = uri ? uri->GetValue() : std::string();
        } else if (name == "GoTo") {
            destination(action->GetValue("D"), target);
        } else if (name == "Named") {
            target.page = namedActionPage(action->GetValue("N"));
        }
    } else if (holder.IndexOfKey("Dest") >= 0) {
        target.kind = LinkKind::Page;
        destination(holder.GetValue("Dest"), target);
    }
    if (target.kind == LinkKind::Page && target.page == 0)
        target.kind = LinkKind::Other;
    return target;
}

// An array whose first item is a page (or a 0-based page number), then the fit and its numbers;
// or a name or string looked up.
void LinkTargetReader::destination(pdf::TPDFObject *dest, LinkTarget &target) {
    for (int step = 0; step < kMaxDestSteps; ++step) {
        pdf::TPDFObject *value = document_.Resolve(dest);
        if (auto *array = pdf::pdf_cast<pdf::TPDFArray>(value)) {
            pdf::TPDFObject *first = array->GetItem(0);
            pdf::TPDFDictionary *pageDict = nullptr;
            if (const auto *ref = pdf::pdf_cast<pdf::TPDFIndRef>(first)) {
                target.page = pages_.Of(ref->ObjNum());
                pageDict = target.page > 0 ? DictOf(document_, first) : nullptr;
            } else if (const auto *number = pdf::pdf_cast<pdf::TPDFNumeric>(first)) {
                const std::int64_t page = number->AsInteger() + 1;
                target.page = page >= 1 && page <= document_.GetPageCount() ? static_cast<int>(page) : 0;
            }
            const auto *fit = pdf::pdf_cast<pdf::TPDFName>(document_.Resolve(array->GetItem(1)));
            const int at = fit ? topIndexOf(fit->GetValue()) : 0;
            const auto *top = at > 0 && at < array->GetCount()
                                  ? pdf::pdf_cast<pdf::TPDFNumeric>(document_.Resolve(array->GetItem(at)))
                                  : nullptr;
            if (target.page > 0 && top && std::isfinite(top->GetValue())) {
                // The page's own dictionary where the destination names it: looking a page up by
                // its number walks the page tree.
                const PageOf page = pageDict ? PageOfDict(document_, pageDict) : FindPage(document_, target.page);
                if (page.dict)
                    target.top = std::clamp(page.box.y2 - top->GetValue(), 0.0, page.box.h);
            }
            return;
        }
        if (auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(value)) {
            dest = dict->GetValue("D");
            continue;
        }
        const auto *name = pdf::pdf_cast<pdf::TPDFName>(value);
        const auto *string = pdf::pdf_cast<pdf::TPDFString>(value);
        if (!name && !string)
            return;
        dest = lookUp(name ? name->GetValue() : string->GetValue());
        if (!dest)
            return;
    }
}

// A named destination: the catalog's Dests dictionary, then the Names tree's Dests.
pdf::TPDFObject *LinkTargetReader::lookUp(const std::string &key) {
    pdf::TPDFDictionary *catalog = document_.Catalog();
    if (!catalog)
        return nullptr;
    if (pdf::TPDFDictionary *dests = DictOf(document_, catalog->GetValue("Dests")))
        if (pdf::TPDFObject *found = dests->GetValue(key))
            return found;
    if (!namesRead_) {
        namesRead_ = true;
        if (pdf::TPDFDictionary *names = DictOf(document_, catalog->GetValue("Names")))
            WalkNameTree(document_, DictOf(document_, names->GetValue("Dests")),
                         [&](const std::string &name, pdf::TPDFObject *value) {
                             names_.emplace(name, value);  // the first of a name twice wins
                             return true;
                         });
    }
    const auto found = names_.find(key);
    return found == names_.end() ? nullptr : found->second;
}

int LinkTargetReader::namedActionPage(pdf::TPDFObject *n) {
    const auto *name = pdf::pdf_cast<pdf::TPDFName>(document_.Resolve(n));
    const int count = document_.GetPageCount();
    const std::string_view action = name ? std::string_view(name->GetValue()) : std::string_view();
    const int page = action == "FirstPage" ? 1
                     : action == "LastPage" ? count
                     : action == "NextPage" && page_ > 0 ? page_ + 1
                     : action == "PrevPage" && page_ > 0 ? page_ - 1
                                                         : 0;
    return page >= 1 && page <= count ? page : 0;
}

}  // namespace renderserver
