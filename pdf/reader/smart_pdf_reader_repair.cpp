// The repair road of the reader: a file whose cross-reference data cannot be trusted gets its
// table rebuilt from a scan of its object headers, and an object found misplaced is looked for
// again there.
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/reader/file_source.h"
#include "pdf/reader/xref_scan.h"
#include "pdf/objects/parser.h"

#include "pdf/base/byte_reader.h"
#include "pdf/base/warnings.h"
#include "platform/ascii.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"

#include <algorithm>

namespace pdf {

namespace {

constexpr std::size_t npos = std::string_view::npos;

}  // namespace

bool TSmartPDFReader::TryChain(std::int64_t shift, bool &rootListed) {
    rootListed = false;
    table_ = NewTable();
    offsets_ = {};
    trailers_.clear();
    sections_.clear();
    section_ = 0;
    shift_ = shift;
    if (ReadChain() && !trailers_.empty() && trailers_.front()) {
        // A Root that names no object of the table, or none at all (a linearized file whose end
        // leads only to the main table), means the chain is not the whole file; the caller then
        // tries the other roads and keeps this chain only when they fail.
        newestTrailer_ = trailers_.front();
        const auto *root = pdf_cast<TPDFIndRef>(GetTrailerValue("Root"));
        newestTrailer_ = nullptr;
        rootListed = root && root->ObjNum() > 0 && table_[static_cast<std::size_t>(root->ObjNum())].objNum == root->ObjNum() &&
                     table_[static_cast<std::size_t>(root->ObjNum())].kind != 'f';
        if (!rootListed)
            Warn(root ? "the trailer's Root is no object of the cross-reference table" : "no trailer names a Root");
        return true;
    }
    shift_ = 0;
    return false;
}

bool TSmartPDFReader::Repair() {
    if (repairTried_)
        return false;
    repairTried_ = true;
    const TXrefScan scan = [this] {
        const auto hold = source_->Lock();
        return ScanObjectHeaders(stream_, fileSize_, keepGoing_);
    }();
    if (scan.stopped) {
        scanStopped_ = true;
        Warn("the rebuild of the cross-reference table was stopped: the reading budget is spent");
        return false;
    }
    if (scan.tooMany) {
        Warn("more than " + std::to_string(TXrefScan::kMaxObjects) + " object headers; the table is not rebuilt");
        return false;
    }
    std::int32_t highest = 0;
    for (const TXrefScan::Object &o : scan.objects)
        if (o.num <= kMaxObjectNumber)
            highest = std::max(highest, o.num);
    if (highest == 0)
        return false;
    XrefTableType table = NewTable();
    table.Extend(static_cast<std::int64_t>(highest) + 1);
    TObjectNumberTable<std::int64_t> definedAt(DenseBound(), -1);
    definedAt.Extend(static_cast<std::int64_t>(table.size()));
    TSortedNumberList offsets;
    for (const TXrefScan::Object &o : scan.objects) {
        if (o.num > kMaxObjectNumber)
            continue;
        XrefEntry *slot = table.Slot(o.num);
        if (!slot)
            continue;
        offsets.Add(o.offset);
        // The last definition in the file wins, as with incremental updates.
        *slot = XrefEntry{o.num, o.offset, o.generation, 'n', 0};
        *definedAt.Slot(o.num) = o.offset;
    }
    for (const auto &list : {scan.trailers, scan.boundaries})
        for (const std::int64_t at : list)
            if (at <= INT32_MAX)
                offsets.Add(static_cast<std::int32_t>(at));
    offsets.Sort();

    // Trailers, newest (last in the file) first: the "trailer" dictionaries and the dictionaries of
    // cross-reference streams, which carry the same keys.
    std::vector<std::pair<std::int64_t, TPDFDictionary *>> found;
    for (const std::int64_t at : scan.trailers)
        if (TPDFDictionary *t = ReadDictionaryAt(at, 0))
            found.emplace_back(at, t);
    std::vector<std::pair<std::int32_t, std::int64_t>> objStms;
    std::int32_t catalog = 0;
    for (const TXrefScan::Object &o : scan.objects) {
        if (o.num > highest || definedAt[static_cast<std::size_t>(o.num)] != o.offset)
            continue;
        if (o.flags & TXrefScan::fXRef) {
            const std::string head = ReadAt(o.offset, 4096);
            const std::size_t obj = head.find("obj");
            TPDFDictionary *dict = nullptr;
            try {
                if (obj != npos)
                    dict = pdf_cast<TPDFDictionary>(own_.ParseObject(std::string_view(head).substr(obj + 3)));
            } catch (const std::exception &) {
                dict = nullptr;
            }
            if (dict && dict->GetTypeName() == "XRef")
                found.emplace_back(o.offset, dict);
        }
        if (o.flags & TXrefScan::fObjStm)
            objStms.emplace_back(o.num, o.offset);
        if (o.flags & TXrefScan::fCatalog)
            catalog = o.num;
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // A repair after opening keeps the trailers read then: callers may be walking that list, and
    // the chain that gave them was read whole.
    std::vector<TPDFDictionary *> trailers;
    for (const auto &[at, dict] : found)
        trailers.push_back(dict);
    if (opened_ || trailers.empty())
        trailers = trailers_;
    // A Root that no trailer gives, or one that names no object found, is the last catalog found.
    const TPDFIndRef *root = nullptr;
    for (std::size_t i = 0; !root && i < trailers.size(); ++i)
        root = pdf_cast<TPDFIndRef>(trailers[i]->GetValue("Root"));
    const bool rootFound = opened_ || (root && root->ObjNum() > 0 &&
                           (table[static_cast<std::size_t>(root->ObjNum())].kind == 'n' || !objStms.empty()));
    if (!rootFound && catalog == 0 && objStms.empty())
        return false;
    Warn("cross-reference data unusable; the table is rebuilt from the " + std::to_string(scan.objects.size()) +
         " objects found in the file");
    table_ = std::move(table);
    definedAt_ = std::move(definedAt);
    offsets_ = std::move(offsets);
    if (!opened_) {
        trailers_ = std::move(trailers);
        newestTrailer_ = trailers_.empty() ? nullptr : trailers_.front();
    }
    pendingObjStms_ = std::move(objStms);
    shift_ = 0;
    sections_.clear();
    repaired_ = true;
    // Objects already cached stay: they were read at their headers. Object streams are looked up
    // again through the new table.
    objectStreams_.Clear();
    if (rootFound)
        return true;
    // No trailer names the catalog: the last one found, which may lie in an object stream (no
    // trailer means no Encrypt either, so the streams can be read now).
    IndexObjectStreams(0);
    std::vector<std::int32_t> compressed;
    table_.ForEach([&](std::int32_t n, const XrefEntry &entry) {
        if (entry.kind == 'c')
            compressed.push_back(n);
    });
    for (auto it = compressed.rbegin(); catalog == 0 && it != compressed.rend(); ++it) {
        const std::int32_t n = *it;
        const std::string text = ReadObjectText(n);
        const std::size_t at = text.find("/Catalog");
        if (at != npos && (at + 8 == text.size() || IsPDFWhiteSpace(text[at + 8]) || IsPDFDelimiter(text[at + 8])))
            catalog = n;
    }
    if (catalog == 0)
        return false;
    TPDFDictionary *made = own_.NewDictionary();
    made->SetValue("Root", own_.NewIndRef(catalog, StoredGeneration(catalog)));
    trailers_.insert(trailers_.begin(), made);
    newestTrailer_ = made;
    return true;
}

void TSmartPDFReader::IndexObjectStreams(std::int32_t asked) {
    if (pendingObjStms_.empty() || indexing_)
        return;
    // The Encrypt dictionary is read before any key exists; object streams wait for the key.
    if (encrypted_) {
        const TPDFIndRef *encrypt = GetTrailerRef("Encrypt");
        if (!decrypt_ || (encrypt && encrypt->ObjNum() == asked))
            return;
    }
    indexing_ = true;
    const platform::ScopeExit done([this] { indexing_ = false; });
    const auto pending = std::move(pendingObjStms_);
    pendingObjStms_.clear();
    // An object stream's own numbers are taken whatever they are, up to the format's limit.
    for (const auto &[streamNum, at] : pending) {
        ObjectStream *os = DecodedObjectStream(streamNum);
        if (!os)
            continue;
        for (std::size_t i = 0; i < os->pairs.size(); ++i) {
            const std::int32_t num = os->pairs[i].first;
            if (num <= 0 || num > kMaxObjectNumber || num == streamNum)
                continue;
            table_.Extend(static_cast<std::int64_t>(num) + 1);
            definedAt_.Extend(static_cast<std::int64_t>(num) + 1);
            XrefEntry *slot = table_.Slot(num);
            std::int64_t *defined = definedAt_.Slot(num);
            // A plain object later in the file than the object stream replaces what it holds.
            if (!slot || !defined || *defined > at)
                continue;
            *slot = XrefEntry{num, streamNum, static_cast<std::int32_t>(i), 'c', 0};
            *defined = at;
        }
    }
    definedAt_ = TObjectNumberTable<std::int64_t>(0, -1);
}

bool TSmartPDFReader::HeaderAt(std::int64_t offset, std::int32_t objNum) {
    const std::string head = ReadAt(offset, 64);
    std::size_t i = 0;
    const auto skip = [&](auto pred) {
        const std::size_t from = i;
        while (i < head.size() && pred(head[i]))
            ++i;
        return i - from;
    };
    skip(IsPDFWhiteSpace);
    const std::size_t numStart = i;
    if (skip(IsDecimalDigit) == 0 ||
        (objNum >= 0 && platform::DecimalOr(std::string_view(head).substr(numStart, i - numStart), std::int64_t{-1}) != objNum))
        return false;
    if (skip(IsPDFWhiteSpace) == 0 || skip(IsDecimalDigit) == 0)
        return false;
    skip(IsPDFWhiteSpace);
    return std::string_view(head).substr(i, 3) == "obj";
}

bool TSmartPDFReader::BoundaryAt(std::int64_t offset) {
    if (HeaderAt(offset, -1))
        return true;
    const std::string head = ReadAt(offset, 64);
    const std::size_t at = std::min(head.size(), static_cast<std::size_t>(std::find_if_not(head.begin(), head.end(), IsPDFWhiteSpace) - head.begin()));
    return std::string_view(head).substr(at).starts_with("xref");
}

}  // namespace pdf
