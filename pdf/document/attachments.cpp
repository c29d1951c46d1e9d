#include "pdf/document/attachments.h"

#include "pdf/document/document_objects.h"
#include "pdf/fonts/glyph_names.h"

#include <algorithm>
#include <climits>
#include <set>

namespace pdf {

namespace {

// Attachments one list may hold, and the pages whose annotations are searched for more.
constexpr std::size_t kMaxAttachments = 10000;
constexpr int kMaxAnnotatedPages = 2000;
constexpr int kMaxAnnotations = 10000;
// Attachments whose size the file does not state are decoded to learn it, the first few only: a
// file of two hundred attachments, each a bomb of 15 MB, would take minutes.
constexpr std::size_t kMaxSizedByDecoding = 8;

struct Found {
    TAttachmentInfo info;
    TPDFObjectHold stream;  // held: the search lets go of every page's objects as it leaves the page
};

class Collector {
public:
    explicit Collector(TSmartPDFDocument &document) : document_(document) {}

    // Adds the embedded file a Filespec dictionary names; false when the list is full.
    bool Add(TPDFObject *fileSpec, const std::string &key) {
        if (found.size() >= kMaxAttachments)
            return false;
        TPDFDictionary *filespec = DictOf(document_, fileSpec);
        TPDFDictionary *ef = filespec ? DictOf(document_, filespec->GetValue("EF")) : nullptr;
        if (!ef)
            return true;
        TPDFObject *ref = ef->IndexOfKey("UF") >= 0 ? ef->GetValue("UF") : ef->GetValue("F");
        TPDFObjectHold held = document_.Hold(ref);
        auto *stream = pdf_cast<TPDFStream>(held.get());
        if (!stream)
            return true;
        // The same stream named twice (tree and annotation) is one attachment.
        const auto *indirect = pdf_cast<TPDFIndRef>(ref);
        if (indirect && !seen_.insert(indirect->ObjNum()).second)
            return true;
        Found item;
        item.stream = std::move(held);
        for (const char *name : {"UF", "F", "Unix", "DOS", "Mac"})
            if (item.info.name.empty())
                item.info.name = TextOf(document_, filespec->GetValue(name));
        if (item.info.name.empty())
            item.info.name = DecodePDFTextString(key);
        item.info.description = TextOf(document_, filespec->GetValue("Desc"));
        TPDFDictionary &dict = stream->Dictionary();
        if (const auto *subtype = pdf_cast<TPDFName>(document_.Resolve(dict.GetValue("Subtype"))))
            item.info.mimeType = subtype->GetValue();
        if (TPDFDictionary *params = DictOf(document_, dict.GetValue("Params")))
            item.info.size = std::max<std::int64_t>(-1, params->GetInteger("Size", -1));
        found.push_back(std::move(item));
        return true;
    }

    // Each file specification of an /AF array; false when the list is full.
    bool AddAll(TPDFArray *specs) {
        for (int i = 0; specs && i < std::min(specs->GetCount(), kMaxAnnotations); ++i)
            if (!Add(specs->GetItem(i), {}))
                return false;
        return true;
    }

    std::vector<Found> found;

private:
    TSmartPDFDocument &document_;
    std::set<std::int32_t> seen_;
};

std::vector<Found> collect(TSmartPDFDocument &document, const TFileClock *budget) {
    Collector collector(document);
    TPDFDictionary *catalog = document.Catalog();
    if (!catalog)
        return {};
    {
        TSmartPDFDocument::ResolveScope scope(document);
        if (TPDFDictionary *names = DictOf(document, catalog->GetValue("Names")))
            WalkNameTree(document, DictOf(document, names->GetValue("EmbeddedFiles")),
                         [&](const std::string &key, TPDFObject *value) { return collector.Add(value, key); });
        // PDF 2.0 and PDF/A-3 name a document's associated files in /AF as well, and a writer may
        // name them there only.
        if (!collector.AddAll(ArrayOf(document, catalog->GetValue("AF"))))
            return std::move(collector.found);
    }
    // Each page is looked up in the page tree: on a tree of shared nodes that is no cheap step. A
    // scope per page: what a page and its annotations pulled in may go once the page is searched, so
    // a long document is not held whole (the attachments found are held on their own).
    const int pages = std::min({document.GetPageCount(), kMaxAnnotatedPages, budget ? budget->Budget().pages : INT_MAX});
    for (int page = 1; page <= pages && (!budget || budget->TimeLeft()); ++page) {
        TSmartPDFDocument::ResolveScope scope(document);
        const TPDFIndRef *ref = document.GetPageRef(page);
        TPDFDictionary *dict = ref ? DictOf(document, document.Resolve(ref->ObjNum(), ref->Generation())) : nullptr;
        if (dict && !collector.AddAll(ArrayOf(document, dict->GetValue("AF"))))
            return std::move(collector.found);
        TPDFArray *annots = dict ? ArrayOf(document, dict->GetValue("Annots")) : nullptr;
        for (int i = 0; annots && i < std::min(annots->GetCount(), kMaxAnnotations); ++i) {
            TPDFDictionary *annotation = DictOf(document, annots->GetItem(i));
            const auto *subtype =
                annotation ? pdf_cast<TPDFName>(document.Resolve(annotation->GetValue("Subtype"))) : nullptr;
            if (subtype && subtype->GetValue() == "FileAttachment" && !collector.Add(annotation->GetValue("FS"), {}))
                return std::move(collector.found);
        }
    }
    return std::move(collector.found);
}

}  // namespace

std::vector<TAttachmentInfo> ListAttachments(TSmartPDFDocument &document, std::size_t decodeCap,
                                             const TFileClock *budget) {
    std::vector<Found> found = collect(document, budget);
    TSmartPDFDocument::ResolveScope scope(document);  // what decoding a stream may resolve
    std::vector<TAttachmentInfo> list;
    std::size_t decoded = 0;
    for (Found &item : found) {
        if (item.info.size < 0 && decodeCap > 0 && decoded++ < kMaxSizedByDecoding) {
            bool tooLarge = false;
            const std::string bytes = pdf_cast<TPDFStream>(item.stream.get())->GetDecodedData(TPDFStream::Truncated::Empty, decodeCap, tooLarge);
            item.info.size = tooLarge ? -1 : static_cast<std::int64_t>(bytes.size());
        }
        list.push_back(std::move(item.info));
    }
    return list;
}

std::optional<std::string> AttachmentBytes(TSmartPDFDocument &document, int index, std::size_t cap,
                                           bool &tooLarge, const TFileClock *budget) {
    tooLarge = false;
    std::vector<Found> found = collect(document, budget);
    TSmartPDFDocument::ResolveScope scope(document);
    if (index < 0 || static_cast<std::size_t>(index) >= found.size())
        return std::nullopt;
    std::string bytes = pdf_cast<TPDFStream>(found[static_cast<std::size_t>(index)].stream.get())->GetDecodedData(
        TPDFStream::Truncated::Empty, cap, tooLarge);
    if (tooLarge)
        return std::nullopt;
    return bytes;
}

}  // namespace pdf
