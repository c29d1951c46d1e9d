/*
 * Navigates a writable document's page tree and prepares the current page for drawing. SelectPage
 * finds a page by number (through the cache, a direct index for flat trees, or a Count-guided
 * descent), records its annotations, turns Contents into an array of streams whose last stream the
 * painter may continue, and loads that stream's decoded data into the painter. The painter's
 * change callback writes its content back through StorePageContent. Each lookup also remembers the
 * page's parent node and reference, which GetResources and NotifyChanged use.
 */
#include "pdf/document/page_tree.h"

#include "pdf/document/register_object.h"
#include "pdf/document/standard_font.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/structure.h"

#include <algorithm>
#include <climits>

namespace pdf {

namespace {

// Page trees deeper than this are damaged or loop; real trees are a handful of levels deep.
constexpr int kMaxTreeDepth = 64;

// Only an LC entry that is a direct name equal to the marker counts; an indirect LC is not
// resolved.
bool hasMarker(const TPDFStream &stream) {
    const auto *lc = pdf_cast<TPDFName>(stream.Dictionary().GetValue("LC"));
    return lc && lc->GetValue() == TPDFPageTree::kContentMarker;
}

}  // namespace

TPDFPageTree::TPDFPageTree(TPDFDictionary *root, PageChangedEvent onPageChanged)
    : root_(root), painter_(this), onPageChanged_(std::move(onPageChanged)) {
    // The callback is set before any page is selected, so painter changes are written to the
    // current page's last stream.
    painter_.SetChangeCallback([this] { StorePageContent(); });
    if (!root_)
        return;
    structure_ = &root_->Owner();
    painter_.SetDecimals(structure_->DecimalPlaces());
    // In an empty tree page 1 is not found, and currentPage_ stays 0.
    SelectPage(1);
}

TPDFObject *TPDFPageTree::Resolve(TPDFObject *obj) const { return ResolveObject(obj, nullptr); }

int TPDFPageTree::GetPageCount() {
    if (!root_)
        return 0;
    const auto *count = pdf_cast<TPDFNumeric>(Resolve(root_->GetValue("Count")));
    if (!count)
        return 0;
    // Clamped to [0, INT_MAX]: a negative Count gives 0 and a huge one INT_MAX, so int page
    // numbers cannot overflow.
    return static_cast<int>(std::clamp<std::int64_t>(count->AsInteger(), 0, INT_MAX));
}

TPDFDictionary *TPDFPageTree::FindPage(int pageNumber) {
    const int count = GetPageCount();
    if (pageNumber < 1 || pageNumber > count)
        return nullptr;
    // parent_ starts at the root and FindIn moves it down, so after a lookup it names the node
    // whose Kids hold the page.
    parent_ = root_;
    auto *kids = pdf_cast<TPDFArray>(Resolve(root_->GetValue("Kids")));
    if (!kids)
        return nullptr;
    TPDFDictionary *page = nullptr;
    // When the root's Kids count equals Count, the tree is taken as flat and the page is indexed
    // directly; with Count 3 and three kids, page 2 is kids[1]. That kid must have Type Page,
    // otherwise nothing is found.
    if (kids->GetCount() == count) {
        TPDFObject *kid = kids->GetItem(pageNumber - 1);
        RememberKid(*kids, kid);
        auto *dict = pdf_cast<TPDFDictionary>(Resolve(kid));
        if (dict && dict->GetTypeName() == "Page")
            page = dict;
    } else {
        std::vector<const TPDFDictionary *> path{root_};
        page = FindIn(*root_, pageNumber, 0, path);
    }
    // Failed lookups are cached too, as nullptr; SelectPage ignores null entries and looks again.
    cache_[pageNumber] = page;
    return page;
}

TPDFDictionary *TPDFPageTree::FindIn(TPDFDictionary &node, int pageNumber, int depth,
                                     std::vector<const TPDFDictionary *> &path) {
    auto *kids = pdf_cast<TPDFArray>(Resolve(node.GetValue("Kids")));
    if (!kids)
        return nullptr;
    // running counts the pages before the current kid. For page 7 with kids [Pages Count 5, Page,
    // Pages Count 4]: the first node sums to 5, below 7, so running becomes 5; the Page makes it
    // 6; the third node sums to 10, so the walk descends into it asking for page 1.
    std::int64_t running = 0;
    for (int i = 0; i < kids->GetCount(); ++i) {
        TPDFObject *kid = kids->GetItem(i);
        RememberKid(*kids, kid);
        auto *dict = pdf_cast<TPDFDictionary>(Resolve(kid));
        if (!dict)
            continue;
        const std::string type = dict->GetTypeName();
        if (type == "Pages") {
            const auto *count = pdf_cast<TPDFNumeric>(Resolve(dict->GetValue("Count")));
            const std::int64_t sum = running + (count ? count->AsInteger() : 0);
            if (sum < pageNumber) {
                running = sum;
                continue;
            }
            // A Pages node without Kids is skipped without its Count being added to running.
            if (!pdf_cast<TPDFArray>(Resolve(dict->GetValue("Kids"))))
                continue;
            // A node met again on the way down would send the walk round for ever.
            if (depth + 1 >= kMaxTreeDepth || std::find(path.begin(), path.end(), dict) != path.end())
                return nullptr;
            parent_ = dict;
            path.push_back(dict);
            return FindIn(*dict, static_cast<int>(pageNumber - running), depth + 1, path);
        }
        if (type == "Page") {
            if (running + 1 == pageNumber)
                return dict;
            ++running;
        }
    }
    return nullptr;
}

// Only kids that are references update the remembered reference; a direct dictionary kid leaves
// the previous one in place.
void TPDFPageTree::RememberKid(TPDFArray &kids, TPDFObject *kid) {
    if (auto *ref = pdf_cast<TPDFIndRef>(kid)) {
        kids_ = &kids;
        kidRef_ = ref;
        kidObjNum_ = ref->ObjNum();
        kidGeneration_ = ref->Generation();
    }
}

TPDFIndRef *TPDFPageTree::NewContentStream() {
    TPDFStream *stream = structure_->NewStream(std::string());
    // The marker makes this stream one that a later SelectPage will continue.
    stream->Dictionary().SetValue("LC", structure_->NewName(kContentMarker));
    return RegisterIndirectObject(*structure_, stream);
}

void TPDFPageTree::SelectPage(int pageNumber) {
    if (!root_)
        return;
    // An out-of-range number selects currentPage_ again; when that is still 0, nothing is found
    // and page_ becomes null.
    if (pageNumber < 1 || pageNumber > GetPageCount())
        pageNumber = currentPage_;
    TPDFDictionary *page = nullptr;
    if (auto it = cache_.find(pageNumber); it != cache_.end() && it->second)
        page = it->second;
    else
        page = FindPage(pageNumber);
    page_ = page;
    // When no page is found, the streams and painter keep the previous page's state, and
    // OnPageSelected still receives nullptr.
    if (page) {
        currentPage_ = pageNumber;
        if (auto *annots = pdf_cast<TPDFArray>(Resolve(page->GetValue("Annots"))))
            annots_.SetPage(annots);
        else
            annots_.Reset();

        TPDFArray *contents = nullptr;
        TPDFObject *value = page->GetValue("Contents");
        // A page without Contents gets an array holding one new marked stream, which the check
        // below then continues.
        if (!value) {
            contents = structure_->NewArray();
            contents->Add(NewContentStream());
            page->SetValue("Contents", contents);
        } else if (auto *array = pdf_cast<TPDFArray>(Resolve(value))) {
            contents = array;
        } else {
            // A single stream (or anything else) becomes the first item of an array.
            contents = structure_->NewArray();
            contents->Add(value);
            page->SetValue("Contents", contents);
        }

        // The last stream is continued only when it resolves to a stream, is marked (or
        // KeepLastStream is set), and has raw data no larger than kMaxContinuedStream (unless
        // NoSizeLimit is set). Otherwise a new marked stream is appended for the painter to write
        // into.
        const auto *last = pdf_cast<TPDFStream>(Resolve(contents->GetItem(contents->GetCount() - 1)));
        const bool continued = last && (KeepLastStream || hasMarker(*last)) &&
                               (NoSizeLimit || last->GetRawData().size() <= kMaxContinuedStream);
        if (!continued)
            contents->Add(NewContentStream());

        streams_.clear();
        for (int i = 0; i < contents->GetCount(); ++i) {
            // Items that do not resolve to streams are replaced in the array by new marked
            // streams, so streams_ matches the array item for item.
            auto *stream = pdf_cast<TPDFStream>(Resolve(contents->GetItem(i)));
            if (!stream) {
                TPDFIndRef *ref = NewContentStream();
                contents->SetItem(i, ref);
                stream = pdf_cast<TPDFStream>(ref->Resolve());
            }
            if (stream)
                streams_.push_back(stream);
        }

        auto callback = [this] { StorePageContent(); };
        // The callback is cleared around Reset so that resetting cannot trigger StorePageContent,
        // which would still target the old streamIndex_.
        painter_.SetChangeCallback(nullptr);
        painter_.Reset();
        painter_.SetChangeCallback(callback);
        painter_.SetContent(streams_.empty() ? std::string() : streams_.back()->GetDecodedData());
        // streamIndex_ is 1-based and names the last stream, which StorePageContent writes.
        streamIndex_ = static_cast<int>(streams_.size());
        pageLoaded_ = true;
    }
    if (OnPageSelected)
        OnPageSelected(page);
}

TPDFDictionary *TPDFPageTree::GetResources() {
    if (!page_)
        return nullptr;
    TPDFObject *value = page_->GetValue("Resources");
    if (!value) {
        // The lookup is repeated only to set parent_. Only the immediate parent node is consulted,
        // not higher ancestors.
        FindPage(currentPage_);
        if (parent_)
            value = parent_->GetValue("Resources");
    }
    if (!value) {
        TPDFDictionary *made = structure_->NewDictionary();
        page_->SetValue("Resources", made);
        return made;
    }
    if (auto *dict = pdf_cast<TPDFDictionary>(Resolve(value)))
        return dict;
    // A Resources entry that does not resolve to a dictionary is replaced by a new empty one.
    page_->DeleteKey("Resources");
    TPDFDictionary *made = structure_->NewDictionary();
    page_->SetValue("Resources", made);
    return made;
}

void TPDFPageTree::AddFontResource(TPDFFont &font) {
    TPDFDictionary *resources = GetResources();
    if (!resources || !font.FontRef())
        return;
    TPDFObject *value = resources->GetValue("Font");
    auto *fonts = pdf_cast<TPDFDictionary>(Resolve(value));
    if (!fonts) {
        if (value)
            resources->DeleteKey("Font");
        fonts = structure_->NewDictionary();
        resources->SetValue("Font", fonts);
    }
    // An existing entry that references the same object and generation is left alone, and one
    // referencing another object is replaced. An entry that is not a reference is kept as it is.
    const TPDFIndRef &target = *font.FontRef();
    TPDFObject *entry = fonts->GetValue(font.ResourceName());
    if (!entry) {
        fonts->SetValue(font.ResourceName(), structure_->NewIndRef(target.ObjNum(), target.Generation()));
    } else if (const auto *ref = pdf_cast<TPDFIndRef>(entry);
               ref && (ref->ObjNum() != target.ObjNum() || ref->Generation() != target.Generation())) {
        fonts->RemoveKey(font.ResourceName());
        fonts->SetValue(font.ResourceName(), structure_->NewIndRef(target.ObjNum(), target.Generation()));
    }
}

void TPDFPageTree::StorePageContent() {
    // The bounds check covers streamIndex_ 0 (no page loaded) and an index beyond the current
    // streams.
    if (streamIndex_ >= 1 && streamIndex_ <= static_cast<int>(streams_.size()))
        streams_[static_cast<std::size_t>(streamIndex_ - 1)]->SetData(painter_.GetContent(), false);
}

void TPDFPageTree::NotifyChanged() {
    // Reports the reference remembered by the last lookup, which may belong to a kid other than
    // the page.
    if (onPageChanged_)
        onPageChanged_(kidObjNum_, kidGeneration_);
}

}  // namespace pdf
