#include "renderserver/link_targets.h"

#include <algorithm>
#include <cmath>
#include <optional>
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

// Where a destination's view names its edges, by its fit: the index of each number in the array
// (after the page and the fit's name); 0 where the fit names none. A point (XYZ) is its own left
// and right, top and bottom.
struct FitEdges {
    std::string_view fit;
    int left, bottom, right, top;
};
constexpr FitEdges kFits[] = {
    {"XYZ", 2, 3, 2, 3},  {"FitH", 0, 2, 0, 2}, {"FitBH", 0, 2, 0, 2},
    {"FitV", 2, 0, 2, 0}, {"FitBV", 2, 0, 2, 0}, {"FitR", 2, 3, 4, 5},
};

// The place a destination names, in points from the top of the page as it is shown (turned by
// its Rotate); -1 when the view names no edge that is the shown page's top: a page turned a
// quarter shows its left or right edge at the top, so only a fit that names x places it.
double shownTop(pdf::TSmartPDFDocument &document, pdf::TPDFArray &array, const PageOf &page) {
    const auto *fitName = pdf::pdf_cast<pdf::TPDFName>(document.Resolve(array.GetItem(1)));
    const auto fit = std::find_if(std::begin(kFits), std::end(kFits),
                                  [&](const FitEdges &f) { return fitName && f.fit == fitName->GetValue(); });
    if (fit == std::end(kFits))
        return -1;
    auto number = [&](int at) -> std::optional<double> {
        const auto *n = at > 0 && at < array.GetCount() ? pdf::pdf_cast<pdf::TPDFNumeric>(document.Resolve(array.GetItem(at)))
                                                        : nullptr;
        return n && std::isfinite(n->GetValue()) ? std::optional<double>(n->GetValue()) : std::nullopt;
    };
    // A rectangle's edge that is null stands at its opposite's place.
    std::optional<double> left = number(fit->left), bottom = number(fit->bottom), right = number(fit->right),
                          top = number(fit->top);
    left = left ? left : right, right = right ? right : left, bottom = bottom ? bottom : top, top = top ? top : bottom;
    const bool quarter = page.geometry.rotate % 180 != 0;
    if (quarter ? !left || !right : !top || !bottom)
        return -1;
    const pdf::TPageBox &box = page.box;
    const foundation::DocRect shown = foundation::ShownRect(
        RectOnPage(box, left.value_or(box.x1), bottom.value_or(box.y1), right.value_or(box.x1), top.value_or(box.y2)),
        page.geometry);
    return std::clamp(shown.y0, 0.0, quarter ? box.w : box.h);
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
            if (target.page > 0) {
                // The page's own dictionary where the destination names it: looking a page up by
                // its number walks the page tree.
                const PageOf page = pageDict ? PageOfDict(document_, pageDict) : FindPage(document_, target.page);
                if (page.dict)
                    target.top = shownTop(document_, *array, page);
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
