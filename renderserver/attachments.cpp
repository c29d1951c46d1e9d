/*
 * Gathers a PDF's embedded files for listing and extraction. collect runs a Collector over the
 * EmbeddedFiles name tree, then over FileAttachment annotations page by page, and keeps each found
 * stream with its info. ListAttachments and AttachmentBytes both call collect afresh, so an index
 * from the list picks the same entry as long as the document is unchanged.
 */
#include "renderserver/attachments.h"

#include "pdf/fonts/glyph_names.h"
#include "renderserver/document_objects.h"

#include <algorithm>
#include <set>

namespace renderserver {

namespace {

// Attachments one list may hold, and the pages whose annotations are searched for more.
constexpr std::size_t kMaxAttachments = 10000;
// Only the first 2000 pages are scanned for annotations, and each page's Annots array is read up
// to 10000 entries.
constexpr int kMaxAnnotatedPages = 2000;
constexpr int kMaxAnnotations = 10000;

struct Found {
    foundation::AttachmentInfo info;
    pdf::TPDFStream *stream = nullptr;
};

// Holds the growing list. seen_ keeps the object numbers of streams already taken, across both the
// tree and the annotations.
class Collector {
public:
    explicit Collector(pdf::TSmartPDFDocument &document) : document_(document) {}

    // Adds the embedded file a Filespec dictionary names; false when the list is full.
    bool Add(pdf::TPDFObject *fileSpec, const std::string &key) {
        // false tells collect to stop the annotation scan, and the name-tree callback passes it on
        // to WalkNameTree.
        if (found.size() >= kMaxAttachments)
            return false;
        pdf::TPDFDictionary *filespec = DictOf(document_, fileSpec);
        pdf::TPDFDictionary *ef = filespec ? DictOf(document_, filespec->GetValue("EF")) : nullptr;
        // A spec without EF or without a stream is skipped, but true keeps the walk going.
        if (!ef)
            return true;
        // UF is preferred whenever the key exists, even if F is also present.
        pdf::TPDFObject *ref = ef->IndexOfKey("UF") >= 0 ? ef->GetValue("UF") : ef->GetValue("F");
        pdf::TPDFStream *stream = StreamOf(document_, ref);
        if (!stream)
            return true;
        // The same stream named twice (tree and annotation) is one attachment.
        const auto *indirect = pdf::pdf_cast<pdf::TPDFIndRef>(ref);
        // Only streams reached by reference can be recognised again; a direct stream is added each
        // time it is met.
        if (indirect && !seen_.insert(indirect->ObjNum()).second)
            return true;
        Found item;
        item.stream = stream;
        // The first non-empty name in this order wins. The tree key is the fallback, and
        // annotations pass an empty key, so their name may stay empty.
        for (const char *name : {"UF", "F", "Unix", "DOS", "Mac"})
            if (item.info.name.empty())
                item.info.name = TextOf(document_, filespec->GetValue(name));
        if (item.info.name.empty())
            item.info.name = pdf::DecodePDFTextString(key);
        item.info.description = TextOf(document_, filespec->GetValue("Desc"));
        pdf::TPDFDictionary &dict = stream->Dictionary();
        if (const auto *subtype = pdf::pdf_cast<pdf::TPDFName>(document_.Resolve(dict.GetValue("Subtype"))))
            item.info.mimeType = subtype->GetValue();
        if (pdf::TPDFDictionary *params = DictOf(document_, dict.GetValue("Params")))
            item.info.size = std::max<std::int64_t>(-1, params->GetInteger("Size", -1));
        found.push_back(std::move(item));
        return true;
    }

    std::vector<Found> found;

private:
    pdf::TSmartPDFDocument &document_;
    std::set<std::int32_t> seen_;
};

std::vector<Found> collect(pdf::TSmartPDFDocument &document) {
    Collector collector(document);
    pdf::TPDFDictionary *catalog = document.Catalog();
    if (!catalog)
        return {};
    if (pdf::TPDFDictionary *names = DictOf(document, catalog->GetValue("Names")))
        WalkNameTree(document, DictOf(document, names->GetValue("EmbeddedFiles")),
                     [&](const std::string &key, pdf::TPDFObject *value) { return collector.Add(value, key); });
    const int pages = std::min(document.GetPageCount(), kMaxAnnotatedPages);
    for (int page = 1; page <= pages; ++page) {
        const PageOf found = FindPage(document, page);
        pdf::TPDFArray *annots = found.dict ? ArrayOf(document, found.dict->GetValue("Annots")) : nullptr;
        for (int i = 0; annots && i < std::min(annots->GetCount(), kMaxAnnotations); ++i) {
            pdf::TPDFDictionary *annotation = DictOf(document, annots->GetItem(i));
            const auto *subtype =
                annotation ? pdf::pdf_cast<pdf::TPDFName>(document.Resolve(annotation->GetValue("Subtype"))) : nullptr;
            // When the list is full, what has been gathered so far is returned and the remaining
            // pages are not scanned.
            if (subtype && subtype->GetValue() == "FileAttachment" && !collector.Add(annotation->GetValue("FS"), {}))
                return std::move(collector.found);
        }
    }
    return std::move(collector.found);
}

}  // namespace

std::vector<foundation::AttachmentInfo> ListAttachments(pdf::TSmartPDFDocument &document) {
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    std::vector<foundation::AttachmentInfo> list;
    for (Found &item : collect(document)) {
        if (item.info.size < 0) {
            bool tooLarge = false;
            // Decodes the whole stream just to measure it, capped at the attachment-bytes reply
            // cap. Past the cap, tooLarge leaves the size at -1.
            const std::string bytes = item.stream->GetDecodedData(
                pdf::TPDFStream::Truncated::Empty,
                static_cast<std::size_t>(foundation::DocumentReplyCap(foundation::DocumentRequestKind::AttachmentBytes)),
                tooLarge);
            item.info.size = tooLarge ? -1 : static_cast<std::int64_t>(bytes.size());
        }
        list.push_back(std::move(item.info));
    }
    return list;
}

std::optional<std::string> AttachmentBytes(pdf::TSmartPDFDocument &document, int index, std::size_t cap,
                                           bool &tooLarge) {
    tooLarge = false;
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    std::vector<Found> found = collect(document);
    // A negative index or one past the list gives nothing, with tooLarge left false.
    if (index < 0 || static_cast<std::size_t>(index) >= found.size())
        return std::nullopt;
    std::string bytes = found[static_cast<std::size_t>(index)].stream->GetDecodedData(
        pdf::TPDFStream::Truncated::Empty, cap, tooLarge);
    if (tooLarge)
        return std::nullopt;
    return bytes;
}

}  // namespace renderserver
