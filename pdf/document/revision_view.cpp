#include "pdf/document/revision_view.h"

#include "pdf/document/smart_pdf_document.h"

#include <array>
#include <span>
#include <set>
#include <string_view>
#include <utility>

namespace pdf {

namespace {

// Objects compared in all; a document with more is not judged (said, never passed).
constexpr std::size_t kMaxCompared = 4'000'000;
constexpr int kMaxDepth = 200;
constexpr std::size_t kAskEvery = 4096;
constexpr int kMaxInherit = 64;
constexpr int kMaxPages = 100000;

// Page entries that are the page tree's own or judged elsewhere.
constexpr std::array<std::string_view, 2> kPageSkipped = {"Parent", "Annots"};
// Page attributes a page inherits from its tree.
constexpr std::array<std::string_view, 4> kInherited = {"Resources", "MediaBox", "CropBox", "Rotate"};
// Catalog entries a later signature may change (judged by the caller) or that are compared page by page.
// The structure tree is no part of what a page shows; a signer of a tagged file adds its widget to it.
constexpr std::array<std::string_view, 5> kCatalogSkipped = {"AcroForm", "DSS", "Extensions", "Pages", "StructTreeRoot"};

bool listed(std::span<const std::string_view> list, std::string_view key) {
    for (std::string_view k : list)
        if (k == key)
            return true;
    return false;
}

class TViewCompare {
public:
    TViewCompare(TSmartPDFDocument &before, TSmartPDFDocument &after, const std::function<bool()> &keepGoing)
        : before_(before), after_(after), keepGoing_(keepGoing) {}

    bool exhausted() const { return exhausted_; }

    // Whether a (of the earlier revision) and b (of the later one) are the same object graph.
    bool Same(TPDFObject *a, TPDFObject *b, int depth = 0) {
        if (++compared_ > kMaxCompared || depth > kMaxDepth ||
            (compared_ % kAskEvery == 0 && keepGoing_ && !keepGoing_())) {
            exhausted_ = true;
            return false;
        }
        const auto *ra = pdf_cast<TPDFIndRef>(a);
        const auto *rb = pdf_cast<TPDFIndRef>(b);
        if (ra && rb) {
            // A pair of references under comparison (or compared) counts as the same: a loop
            // through them holds nothing else, and any difference shows elsewhere.
            if (!pairs_.insert({ra->ObjNum(), rb->ObjNum()}).second)
                return true;
        }
        const TPDFObjectHold ha = before_.Hold(a), hb = after_.Hold(b);
        a = ha.get();
        b = hb.get();
        if (!a || !b)
            return !a && !b;
        if (a->Class() != b->Class())
            return false;
        switch (a->Class()) {
        case PDFClass::Dictionary:
            return SameDictionary(*pdf_cast<TPDFDictionary>(a), *pdf_cast<TPDFDictionary>(b), depth);
        case PDFClass::Stream: {
            const auto &sa = *pdf_cast<TPDFStream>(a), &sb = *pdf_cast<TPDFStream>(b);
            return sa.GetRawData() == sb.GetRawData() && SameDictionary(sa.Dictionary(), sb.Dictionary(), depth);
        }
        case PDFClass::Array: {
            const auto &xa = *pdf_cast<TPDFArray>(a), &xb = *pdf_cast<TPDFArray>(b);
            if (xa.GetCount() != xb.GetCount())
                return false;
            for (int i = 0; i < xa.GetCount(); ++i)
                if (!Same(xa.GetItem(i), xb.GetItem(i), depth + 1))
                    return false;
            return true;
        }
        default:
            return a->GetAsText() == b->GetAsText();
        }
    }

    // The same with some keys left out; the first key that differs goes to differing.
    bool SameDictionary(const TPDFDictionary &a, const TPDFDictionary &b, int depth,
                        std::span<const std::string_view> skipped = {}, std::string *differing = nullptr) {
        std::set<std::string> keys;
        for (const TPDFDictionary *d : {&a, &b})
            for (int i = 0; i < d->GetCount(); ++i)
                if (const auto entry = d->GetEntry(i); entry.key && !listed(skipped, entry.key->GetValue()))
                    keys.insert(entry.key->GetValue());
        for (const std::string &key : keys)
            if (!Same(a.GetValue(key), b.GetValue(key), depth + 1)) {
                if (differing)
                    *differing = key;
                return false;
            }
        return true;
    }

    // A page attribute as the page has it or inherits it from its tree.
    static TPDFObject *Inherited(TSmartPDFDocument &doc, TPDFDictionary &page, std::string_view key,
                                 std::vector<TPDFObjectHold> &held) {
        TPDFDictionary *d = &page;
        for (int i = 0; d && i < kMaxInherit; ++i) {
            if (TPDFObject *v = d->GetValue(key))
                return v;
            held.push_back(doc.Hold(d->GetValue("Parent")));
            d = pdf_cast<TPDFDictionary>(held.back().get());
        }
        return nullptr;
    }

private:
    TSmartPDFDocument &before_;
    TSmartPDFDocument &after_;
    const std::function<bool()> &keepGoing_;
    std::set<std::pair<std::int32_t, std::int32_t>> pairs_;
    std::size_t compared_ = 0;
    bool exhausted_ = false;
};

std::string pageDifference(TViewCompare &compare, TSmartPDFDocument &before, TSmartPDFDocument &after) {
    const int pages = before.GetPageCount();
    if (pages != after.GetPageCount())
        return "Seitenzahl geändert";
    if (pages > kMaxPages)
        return "zu viele Seiten zum Vergleichen";
    for (int i = 1; i <= pages; ++i) {
        TPDFIndRef *ra = before.GetPageRef(i);
        TPDFIndRef *rb = after.GetPageRef(i);
        const TPDFObjectHold ha = ra ? before.Hold(ra) : nullptr, hb = rb ? after.Hold(rb) : nullptr;
        auto *a = pdf_cast<TPDFDictionary>(ha.get());
        auto *b = pdf_cast<TPDFDictionary>(hb.get());
        const std::string page = "Seite " + std::to_string(i);
        if (!a || !b) {
            if (a || b)
                return page + " ersetzt";
            continue;
        }
        bool same = compare.SameDictionary(*a, *b, 0, kPageSkipped);
        std::vector<TPDFObjectHold> held;
        for (std::string_view key : kInherited)
            same = same && compare.Same(TViewCompare::Inherited(before, *a, key, held),
                                        TViewCompare::Inherited(after, *b, key, held));
        if (!same)
            return compare.exhausted() ? std::string("zu groß zum Vergleichen") : page + " neu gezeichnet";
    }
    return {};
}

}  // namespace

std::string ViewDifference(TSmartPDFDocument &before, TSmartPDFDocument &after, const std::function<bool()> &keepGoing) {
    TSmartPDFDocument::ResolveScope scopeBefore(before), scopeAfter(after);
    TViewCompare compare(before, after, keepGoing);
    TPDFDictionary *a = before.Catalog();
    TPDFDictionary *b = after.Catalog();
    if (!a || !b)
        return "Katalog nicht lesbar";
    std::string key;
    if (!compare.SameDictionary(*a, *b, 0, kCatalogSkipped, &key))
        return compare.exhausted() ? std::string("zu groß zum Vergleichen")
                                   : key == "Names" ? std::string("Namen des Dokuments geändert")
                                                    : "Katalog geändert (/" + key + ")";
    return pageDifference(compare, before, after);
}

}  // namespace pdf
