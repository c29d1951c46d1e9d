/*
 * Lists the signed signature fields of a PDF form and checks how each one's ByteRange fits the
 * file's raw bytes. ReadSignatureFields walks the form's fields in order and reads each signature
 * dictionary's text entries and permissions. It validates the range against the file, where
 * rangeFault, gapOf and gapHexString require the gap to be exactly the Contents hex string. It
 * maps the signed end to a revision through the %%EOF positions, and finds the widget's page and
 * rectangle. RevisionEnds and RevisionAt expose the same %%EOF scan, and ByteRangeRefusal exposes
 * the same range check.
 */
#include "pdf/document/signature_fields.h"

#include "pdf/document/form.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/reader/smart_pdf_reader.h"

#include <algorithm>
#include <memory>

namespace pdf {

namespace {

// Pages searched for a widget that does not name its page (P): enough for real forms, bounded for
// a hostile page tree.
constexpr int kMaxPagesSearched = 5000;

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which gapHexString takes
// as a gap that is not a hex string.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// PDF white space, NUL included; these bytes may sit between hex digits and are skipped.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// A missing or non-string value reads as an empty string, so an absent M or Reason leaves its
// field empty.
std::string textOf(TSmartPDFDocument &document, const TPDFDictionary &dict, std::string_view key) {
    const auto *s = pdf_cast<TPDFString>(document.Resolve(dict.GetValue(key)));
    return s ? DecodePDFTextString(s->GetValue()) : std::string();
}

std::string nameOf(TSmartPDFDocument &document, const TPDFDictionary &dict, std::string_view key) {
    const auto *n = pdf_cast<TPDFName>(document.Resolve(dict.GetValue(key)));
    return n ? n->GetValue() : std::string();
}

// Prepends each named ancestor and skips unnamed ones: "sig" under "form" under "top" gives
// "top.form.sig", and an unnamed field under "form" gives "form".
std::string qualifiedName(TPDFField &field) {
    std::string name = field.Name();
    for (TPDFField *p = field.Parent(); p; p = p->Parent())
        if (!p->Name().empty())
            name = name.empty() ? p->Name() : p->Name() + "." + name;
    return name;
}

TPDFSignaturePermissions permissionsOf(TSmartPDFDocument &document, const TPDFDictionary &signature) {
    TPDFSignaturePermissions permissions;
    const auto *references = pdf_cast<TPDFArray>(document.Resolve(signature.GetValue("Reference")));
    // At most 16 references are read. A later DocMDP entry overwrites docMdp, and each FieldMDP
    // entry overwrites the action but appends its fields to those already collected.
    for (int i = 0; references && i < std::min(references->GetCount(), 16); ++i) {
        const auto *reference = pdf_cast<TPDFDictionary>(document.Resolve(references->GetItem(i)));
        if (!reference)
            continue;
        const auto *params = pdf_cast<TPDFDictionary>(document.Resolve(reference->GetValue("TransformParams")));
        const std::string method = nameOf(document, *reference, "TransformMethod");
        if (method == "DocMDP") {
            // A missing P means 2; values outside 1..3 are read as the strictest.
            const std::int64_t p = params ? params->GetInteger("P", 2) : 2;
            // For example, P 5 or P 0 becomes 1, and a missing P or missing TransformParams
            // becomes 2.
            permissions.docMdp = p >= 1 && p <= 3 ? int(p) : 1;
        } else if (method == "FieldMDP" && params) {
            permissions.fieldMdpAction = nameOf(document, *params, "Action");
            const auto *fields = pdf_cast<TPDFArray>(document.Resolve(params->GetValue("Fields")));
            // At most 1024 names are taken; entries that do not resolve to strings are skipped.
            for (int f = 0; fields && f < std::min(fields->GetCount(), 1024); ++f)
                if (const auto *s = pdf_cast<TPDFString>(document.Resolve(fields->GetItem(f))))
                    permissions.fieldMdpFields.push_back(DecodePDFTextString(s->GetValue()));
        }
    }
    return permissions;
}

// The 0-based page that holds the widget: its P, else the page whose Annots lists it.
int pageOf(TSmartPDFDocument &document, const TPDFDictionary &widget, std::int32_t widgetNum) {
    // When P is an indirect reference, only object numbers are compared and no Annots are read, so
    // a P that names no page gives -1.
    const auto *p = pdf_cast<TPDFIndRef>(widget.GetValue("P"));
    const int pages = std::min(document.GetPageCount(), kMaxPagesSearched);
    for (int i = 0; i < pages; ++i) {
        // GetPageRef counts from 1; the first page it cannot give ends the search.
        TPDFIndRef *ref = document.GetPageRef(i + 1);
        if (!ref)
            break;
        if (p) {
            if (ref->ObjNum() == p->ObjNum())
                return i;
            continue;
        }
        const TPDFObjectHold page = document.Hold(ref);
        const auto *dict = pdf_cast<TPDFDictionary>(page.get());
        const auto *annots = dict ? pdf_cast<TPDFArray>(document.Resolve(dict->GetValue("Annots"))) : nullptr;
        // Only indirect Annots entries can match, and a widgetNum of 0 (a direct widget) matches
        // none.
        for (int a = 0; annots && widgetNum > 0 && a < annots->GetCount(); ++a)
            if (const auto *r = pdf_cast<TPDFIndRef>(annots->GetItem(a)); r && r->ObjNum() == widgetNum)
                return i;
    }
    return -1;
}

}  // namespace

namespace {

// After %%EOF at, the end of the line end that follows it.
std::size_t lineEndAfter(std::string_view bytes, std::size_t end) {
    // Takes CR, LF or CRLF; with "\n\r" only the LF is taken.
    if (end < bytes.size() && bytes[end] == '\r')
        ++end;
    if (end < bytes.size() && bytes[end] == '\n')
        ++end;
    return end;
}

}  // namespace

namespace {

// Where each %%EOF starts.
std::vector<std::size_t> eofPositions(std::string_view bytes) {
    std::vector<std::size_t> at;
    // Counts every occurrence of the bytes, wherever in the file it lies; the next search starts
    // past the five matched bytes.
    for (std::size_t p = bytes.find("%%EOF"); p != std::string_view::npos; p = bytes.find("%%EOF", p + 5))
        at.push_back(p);
    return at;
}

// An end matches revision i anywhere from just after its %%EOF to the end of its line end. With
// %%EOF at 1000 followed by CRLF, ends 1005, 1006 and 1007 all give revision i+1, and the first
// matching %%EOF wins.
int revisionAt(std::int64_t end, const std::vector<std::size_t> &eofs, std::string_view bytes) {
    for (std::size_t i = 0; i < eofs.size(); ++i)
        if (end >= std::int64_t(eofs[i] + 5) && end <= std::int64_t(lineEndAfter(bytes, eofs[i] + 5)))
            return int(i + 1);
    return 0;
}

}  // namespace

// Each end includes the line end, so it is the largest end that revisionAt accepts for that
// revision.
std::vector<std::int64_t> RevisionEnds(std::string_view bytes) {
    std::vector<std::int64_t> ends;
    for (const std::size_t at : eofPositions(bytes))
        ends.push_back(std::int64_t(lineEndAfter(bytes, at + 5)));
    return ends;
}

int RevisionAt(std::int64_t end, std::string_view bytes) { return revisionAt(end, eofPositions(bytes), bytes); }

namespace {

// The bytes of the hex string that fills the gap exactly ("<", digits and white space, ">"), or
// false when the gap holds anything else.
bool gapHexString(std::string_view gap, std::string &decoded) {
    // "<>" is accepted and decodes to no bytes.
    if (gap.size() < 2 || gap.front() != '<' || gap.back() != '>')
        return false;
    int high = -1;
    for (const char c : gap.substr(1, gap.size() - 2)) {
        if (isSpace(c))
            continue;
        const int v = hexValue(c);
        if (v < 0)
            return false;
        if (high < 0) {
            high = v;
        } else {
            decoded.push_back(char(high << 4 | v));
            high = -1;
        }
    }
    // An odd count of digits pads the last one with 0: "<ABC>" gives the bytes 0xAB and 0xC0.
    if (high >= 0)
        decoded.push_back(char(high << 4));
    return true;
}

// The range's own faults, before its gap is looked at.
std::string rangeFault(const std::int64_t range[4], std::int64_t size) {
    // Negatives are refused first, so the comparisons below work on non-negative values. The test
    // range[3] > size - range[2] avoids overflowing range[2] + range[3].
    for (int i = 0; i < 4; ++i)
        if (range[i] < 0)
            return "ByteRange enthält einen negativen Wert";
    // range[1] is the end of the first signed part and so the start of the gap.
    if (range[0] != 0)
        return "ByteRange beginnt nicht bei 0";
    if (range[2] < range[1])
        return "ByteRange überlappt";
    if (range[2] > size || range[3] > size - range[2])
        return "ByteRange zeigt hinter das Dateiende";
    return {};
}

// Precondition: rangeFault found nothing, so 0 <= range[1] <= range[2] <= size and the substring
// lies in the bytes.
std::string_view gapOf(const std::int64_t range[4], std::string_view bytes) {
    return bytes.substr(std::size_t(range[1]), std::size_t(range[2] - range[1]));
}

}  // namespace

std::string ByteRangeRefusal(const std::int64_t range[4], std::string_view bytes, std::string_view contents) {
    if (std::string fault = rangeFault(range, std::int64_t(bytes.size())); !fault.empty())
        return fault;
    // The gap must be the Contents hex string and nothing else: its delimiters, hex digits and
    // white space, and the very bytes the dictionary's Contents holds.
    std::string decoded;
    // Contents keeps its trailing zero padding, so the gap's padding digits must decode to the
    // same bytes.
    if (!gapHexString(gapOf(range, bytes), decoded) || decoded != contents)
        return "ByteRange lässt mehr als /Contents aus";
    return {};
}

std::vector<TPDFSignatureField> ReadSignatureFields(TSmartPDFDocument &document, std::string_view bytes, bool encrypted,
                                                    TPDFSignatureCount *count) {
    std::vector<TPDFSignatureField> result;
    // The local count lets counting run when the caller passes none.
    TPDFSignatureCount ownCount;
    if (!count)
        count = &ownCount;
    *count = {};
    TSmartPDFDocument::ResolveScope scope(document);
    TPDFDictionary *catalog = document.Catalog();
    if (!catalog)
        return result;
    // The document reads an AcroForm it finds by reference; a direct one gets a form here.
    std::unique_ptr<TPDFForm> ownForm;
    TPDFForm *form = document.Form();
    if (!form)
        if (auto *direct = pdf_cast<TPDFDictionary>(catalog->GetValue("AcroForm"))) {
            // ownForm owns this form until return, and fields taken from it are used only inside
            // the loop.
            ownForm = std::make_unique<TPDFForm>(*direct, document);
            form = ownForm.get();
        }
    if (!form)
        return result;
    count->cut = form->Truncated();
    // The file is searched for its revisions once, not once per field.
    const std::vector<std::size_t> eofs = eofPositions(bytes);
    for (int i = 0; i < form->GetFieldCount(); ++i) {
        TPDFField &field = *form->GetField(i);
        if (field.GetFieldType() != ftSignature)
            continue;
        const TPDFObjectHold valueHeld = GetInheritedFieldValue(&field.Dictionary(), "V", document);
        // The cap on Contents holds before the dictionary is read: one spanning more bytes than a
        // capped Contents needs is refused without parsing it.
        const auto *valueRef = pdf_cast<TPDFIndRef>(valueHeld.get());
        // Only an indirect V stored plainly can be measured unread. Such an entry carries just
        // name, revision count and refusal, and it still counts toward found.
        if (valueRef && document.Reader().PlainObjectExtent(valueRef->ObjNum()) > kMaxSignatureObjectBytes) {
            if (++count->found > kMaxSignatureFields)
                continue;
            TPDFSignatureField s;
            s.fieldName = qualifiedName(field);
            s.revisions = int(eofs.size());
            s.refusal = kContentsTooLarge;
            result.push_back(std::move(s));
            continue;
        }
        const TPDFObjectHold signatureHeld = document.Hold(valueHeld.get());
        const auto *signature = pdf_cast<TPDFDictionary>(signatureHeld.get());
        // A V that is not a dictionary (an unsigned field) is neither counted nor listed. found
        // keeps rising past the cap, so TPDFSignatureCount::All can tell that entries were
        // dropped.
        if (!signature || ++count->found > kMaxSignatureFields)
            continue;
        TPDFSignatureField s;
        s.fieldName = qualifiedName(field);
        s.subFilter = nameOf(document, *signature, "SubFilter");
        // Either the dictionary's Type or its SubFilter marks a document timestamp.
        s.documentTimestamp = nameOf(document, *signature, "Type") == "DocTimeStamp" || s.subFilter == "ETSI.RFC3161";
        s.signingTime = textOf(document, *signature, "M");
        s.reason = textOf(document, *signature, "Reason");
        s.location = textOf(document, *signature, "Location");
        s.name = textOf(document, *signature, "Name");
        s.permissions = permissionsOf(document, *signature);
        s.revisions = int(eofs.size());
        const auto *contents = pdf_cast<TPDFString>(document.Resolve(signature->GetValue("Contents")));
        const auto *range = pdf_cast<TPDFArray>(document.Resolve(signature->GetValue("ByteRange")));
        // The first fault found is kept: ByteRange faults below fill refusal only while it is
        // still empty.
        if (!contents) {
            s.refusal = "Signatur ohne /Contents";
        } else if (contents->GetValue().size() > kMaxSignatureContents) {
            s.refusal = kContentsTooLarge;
        } else {
            s.contents = contents->GetValue();
        }
        if (!range || range->GetCount() != 4) {
            if (s.refusal.empty())
                s.refusal = "ByteRange ist keine Liste aus vier Zahlen";
        } else {
            bool numbers = true;
            for (int r = 0; r < 4; ++r) {
                const auto *n = pdf_cast<TPDFNumeric>(document.Resolve(range->GetItem(r)));
                numbers = numbers && n;
                // A non-numeric entry is stored as -1, which rangeFault refuses if the range is
                // ever checked.
                s.byteRange[r] = n ? n->AsInteger() : -1;
            }
            // An encrypted file keeps the signature's Contents as written (not encrypted): its
            // bytes are the gap's, which the document would have decrypted into noise.
            if (encrypted && numbers && s.refusal.empty() && rangeFault(s.byteRange, std::int64_t(bytes.size())).empty()) {
                std::string written;
                // A gap that is not a hex string leaves the decrypted contents in place, and
                // ByteRangeRefusal then refuses the range.
                if (gapHexString(gapOf(s.byteRange, bytes), written))
                    s.contents = std::move(written);
            }
            if (s.refusal.empty())
                s.refusal = numbers ? ByteRangeRefusal(s.byteRange, bytes, s.contents)
                                    : "ByteRange ist keine Liste aus vier Zahlen";
        }
        if (s.refusal.empty()) {
            // For a range of [0, 840, 960, 200] the signed end is 1160; revision stays 0 when no
            // %%EOF ends there.
            s.signedEnd = s.byteRange[2] + s.byteRange[3];
            s.revision = revisionAt(s.signedEnd, eofs, bytes);
        }
        // The widget: the field itself when it has a rectangle, else its first kid.
        const TPDFDictionary *widget = &field.Dictionary();
        // A direct field has no object number, and 0 then makes pageOf skip the Annots match.
        std::int32_t widgetNum = field.Ref() ? field.Ref()->ObjNum() : 0;
        // Declared outside the branch so that the kid stays held while widget points into it,
        // through pageOf.
        TPDFObjectHold kidHeld;
        if (!widget->GetValue("Rect"))
            if (const auto *kids = pdf_cast<TPDFArray>(document.Resolve(widget->GetValue("Kids"))); kids && kids->GetCount()) {
                const auto *kidRef = pdf_cast<TPDFIndRef>(kids->GetItem(0));
                widgetNum = kidRef ? kidRef->ObjNum() : 0;
                kidHeld = document.Hold(kids->GetItem(0));
                if (const auto *kid = pdf_cast<TPDFDictionary>(kidHeld.get()))
                    widget = kid;
            }
        // rect stays all zeros unless Rect has exactly four entries, and an entry that is not a
        // number leaves its slot at 0.
        if (const auto *rect = pdf_cast<TPDFArray>(document.Resolve(widget->GetValue("Rect"))); rect && rect->GetCount() == 4)
            for (int r = 0; r < 4; ++r)
                if (const auto *n = pdf_cast<TPDFNumeric>(document.Resolve(rect->GetItem(r))))
                    s.rect[r] = n->GetValue();
        s.page = pageOf(document, *widget, widgetNum);
        result.push_back(std::move(s));
    }
    return result;
}

}  // namespace pdf
