/*
 * Judges what the bytes after a signed revision change. RevisionChanges reopens the signed prefix
 * as its own document and compares it with the whole file in stages: cross-reference entries,
 * trailers, trailing bytes, and what a reader would show. When those stages find nothing, it
 * passes each changed entry to TChangeJudge. The judge sorts each change into flags (form filled,
 * fields or signatures added, annotations, security data) or records one "other" reason; the first
 * reason recorded wins and ends the per-object pass. HeldAgainst then weighs the flags against the
 * signature's field locks and DocMDP level, and Describe phrases the outcome in German for the
 * user.
 */
#include "pdf/document/signature_changes.h"

#include "pdf/document/revision_entries.h"
#include "pdf/document/file_budget.h"
#include "pdf/document/revision_view.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/view_stream.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>

namespace pdf {

namespace {

// Recorded in place of a judgment when the clock runs out before every changed entry has been
// looked at.
const char *const kOutOfTime = "Prüfzeit erschöpft, Änderungen nicht beurteilbar";

// More changed objects than this are not judged one by one.
constexpr std::size_t kMaxChangedObjects = 100000;
// Bounds each walk up a Parent chain, so a field tree that loops still ends.
constexpr int kMaxParents = 32;
// Pages beyond this count are not read for roles, so their annotation arrays and appearance
// streams stay unregistered.
constexpr int kMaxPagesWalked = 100000;
// Annotation flags that keep a widget off the page: Hidden, NoView.
constexpr std::int64_t kHiddenFlags = 2 | 32;

// Resolves the value first, so an indirect name also counts. A missing key or a value of another
// class gives "", which never equals a type name.
std::string nameOf(TPDFResolver &resolver, const TPDFDictionary &dict, std::string_view key) {
    const auto *n = pdf_cast<TPDFName>(resolver.Resolve(dict.GetValue(key)));
    return n ? n->GetValue() : std::string();
}

// A missing object gives "", so a key absent from one side compares as different from any written
// value.
std::string textOf(const TPDFObject *obj) {
    std::string text;
    if (obj)
        obj->WriteText(text, 0);
    return text;
}

// Empty for anything but a stream, so for two dictionaries only their text decides whether they
// match.
std::string rawOf(const TPDFObject *obj) {
    const auto *stream = pdf_cast<TPDFStream>(obj);
    return stream ? stream->GetRawData() : std::string();
}

// Lets a stream's dictionary be judged like a plain dictionary; null for any other class.
const TPDFDictionary *dictOf(const TPDFObject *obj) {
    if (const auto *stream = pdf_cast<TPDFStream>(obj))
        return &stream->Dictionary();
    return pdf_cast<TPDFDictionary>(obj);
}

// Gives -1 for a direct or missing value; callers test for > 0 to act only on indirect objects.
std::int32_t refNum(const TPDFObject *obj) {
    const auto *ref = pdf_cast<TPDFIndRef>(obj);
    return ref ? ref->ObjNum() : -1;
}

// The keys whose values differ between the two dictionaries (present in one only counts).
std::set<std::string> changedKeys(const TPDFDictionary &before, const TPDFDictionary &after) {
    // Collects the keys of both sides, so a key that was added or removed is compared against "".
    std::set<std::string> keys;
    for (const TPDFDictionary *d : {&before, &after})
        for (int i = 0; i < d->GetCount(); ++i)
            if (const auto entry = d->GetEntry(i); entry.key)
                keys.insert(entry.key->GetValue());
    std::set<std::string> changed;
    // Compares written text, not resolved content: a change inside an object that is only
    // referenced shows under that object's own entry, not here.
    for (const std::string &key : keys)
        if (textOf(before.GetValue(key)) != textOf(after.GetValue(key)))
            changed.insert(key);
    return changed;
}

// An empty set passes, because all_of over nothing is true.
bool onlyKeys(const std::set<std::string> &changed, std::initializer_list<std::string_view> allowed) {
    return std::all_of(changed.begin(), changed.end(), [&](const std::string &key) {
        return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
    });
}

// For example, {"AcroForm", "Names"} becomes "/AcroForm, /Names".
std::string joined(const std::set<std::string> &keys) {
    std::string out;
    for (const std::string &key : keys)
        out += (out.empty() ? "/" : ", /") + key;
    return out;
}

// What an indirect array is to the document: a page's annotations, the form's fields, or neither.
enum class ArrayRole { None, Annots, Fields };

// ReadRoles must run before Judge, because Judge sorts objects by the catalog number, form
// numbers, array roles, page numbers and appearance owners it fills in. All findings go into the
// shared result.
class TChangeJudge {
public:
    // Takes the later link first and the signed one second; each document is read through its own
    // reader.
    TChangeJudge(TSmartPDFLink &after, TSmartPDFLink &before, TPDFChangesAfterSigning &result)
        : after_(*after.Document()), before_(*before.Document()), afterReader_(*after.Reader()),
          beforeReader_(*before.Reader()), r_(result) {}

    // What the two revisions' catalogs, pages and form say the objects are.
    void ReadRoles(std::int32_t catalogNum) {
        // The later trailer's Root, as passed by RevisionChanges; only this object is judged as
        // the catalog.
        catalogNum_ = catalogNum;
        // Roles from both revisions are merged, so an array that held annotations in either one is
        // judged as an annotation array.
        for (TSmartPDFDocument *doc : {&before_, &after_}) {
            const TPDFDictionary *catalog = doc->Catalog();
            if (!catalog)
                continue;
            // Only an indirect form has an entry of its own; a direct one changes with the catalog
            // and reaches JudgeCatalog.
            const std::int32_t form = refNum(catalog->GetValue("AcroForm"));
            if (form > 0)
                acroForms_.insert(form);
            const TPDFObjectHold formHeld = doc->Hold(catalog->GetValue("AcroForm"));
            if (const auto *formDict = pdf_cast<TPDFDictionary>(formHeld.get()); formDict && refNum(formDict->GetValue("Fields")) > 0)
                arrays_[refNum(formDict->GetValue("Fields"))] = ArrayRole::Fields;
            // At most kMaxPagesWalked pages per revision are read.
            const int pages = std::min(doc->GetPageCount(), kMaxPagesWalked);
            for (int i = 1; i <= pages; ++i)
                ReadPage(*doc, doc->GetPageRef(i), doc == &after_);
        }
    }

    // Runs the checks in a fixed order: deleted, new generation, new object, unchanged content,
    // cross-reference or object stream, catalog, form, role array, stream, dictionary. The first
    // check that applies decides.
    void Judge(const TPDFEntryChange &change) {
        const std::int32_t objNum = change.objNum;
        // A removed object is always a change that cannot be judged.
        if (!change.after)
            return Other("Objekt " + std::to_string(objNum) + " gelöscht");
        if (change.generationChanged)
            return Other("Objekt " + std::to_string(objNum) + " mit neuer Generation");
        // Reads the object at the generation the reader stored for it, so the body this entry
        // points at is compared.
        const TPDFObjectHold now = after_.Fetch(objNum, afterReader_.StoredGeneration(objNum));
        const TPDFDictionary *dict = dictOf(now.get());
        const std::string type = dict ? nameOf(after_, *dict, "Type") : std::string();
        // A new object shows only through what refers to it. The only flag it sets is for security
        // data.
        if (!change.before) {
            // New objects show only through what refers to them, apart from security data. An
            // object or cross-reference stream that a page uses is caught by the view comparison.
            if (type == "DSS" || type == "VRI")
                r_.securityData = true;
            return;
        }
        const TPDFObjectHold then = before_.Fetch(objNum, beforeReader_.StoredGeneration(objNum));
        // Same text and same stream bytes mean only the entry moved, for example the body was
        // rewritten at another offset. That is not judged as a change.
        if (textOf(then.get()) == textOf(now.get()) && rawOf(then.get()) == rawOf(now.get()))
            return;
        const TPDFDictionary *old = dictOf(then.get());
        // Their objects are judged one by one (an object stream read anew changes them all).
        if ((type == "XRef" || type == "ObjStm") && old && nameOf(before_, *old, "Type") == type)
            return;
        // Needs both sides as dictionaries; otherwise the catalog falls through to the generic
        // checks below.
        if (objNum == catalogNum_ && old && dict)
            return JudgeCatalog(*old, *dict);
        // A form that has become a stream is not judged as a form; it reaches the stream check
        // below.
        if (acroForms_.count(objNum) && old && dict && !pdf_cast<TPDFStream>(now.get()))
            return JudgeAcroForm(*old, *dict);
        // If either side is not an array, the object falls through and is judged like any other.
        if (const auto role = arrays_.find(objNum); role != arrays_.end()) {
            const auto *a = pdf_cast<TPDFArray>(then.get()), *b = pdf_cast<TPDFArray>(now.get());
            if (a && b)
                return JudgeArray(*a, *b, role->second);
        }
        if (pdf_cast<TPDFStream>(now.get())) {
            // A stream is an annotation's appearance or something a page may draw.
            const auto owner = appearances_.find(objNum);
            // A changed stream that no annotation of the later revision shows as its appearance
            // may be page content, so it cannot be judged.
            if (owner == appearances_.end())
                return Other("Objekt " + std::to_string(objNum) + " geändert");
            // The owner is read from the later revision, where its appearance was recorded.
            const TPDFObjectHold annot = after_.Fetch(owner->second, afterReader_.StoredGeneration(owner->second));
            const auto *annotDict = pdf_cast<TPDFDictionary>(annot.get());
            // A new appearance for a widget counts as filling its field; for any other annotation
            // it counts as an annotation change.
            if (annotDict && IsField(*annotDict))
                return FieldFilled(*annotDict);
            // void() lets the assignment serve as the return expression.
            return void(r_.annotations = true);
        }
        if (!old || !dict)
            return Other("Objekt " + std::to_string(objNum) + " geändert");
        JudgeDictionary(objNum, *old, *dict);
    }

    // Keeps only the first reason, so the message names the first cause found. RevisionChanges
    // stops judging once other is non-empty.
    void Other(const std::string &what) {
        if (r_.other.empty())
            r_.other = what;
    }

private:
    // Records the page's number and its Annots array in both revisions. The appearance owners come
    // from the later revision only, which Judge uses.
    void ReadPage(TSmartPDFDocument &doc, TPDFIndRef *pageRef, bool later) {
        const TPDFObjectHold page = pageRef ? doc.Hold(pageRef) : nullptr;
        const auto *pageDict = pdf_cast<TPDFDictionary>(page.get());
        if (!pageDict)
            return;
        // A page reached through a direct object has no number and is not recorded.
        if (pageRef->ObjNum() > 0)
            pages_.insert(pageRef->ObjNum());
        if (refNum(pageDict->GetValue("Annots")) > 0)
            arrays_[refNum(pageDict->GetValue("Annots"))] = ArrayRole::Annots;
        if (!later)
            return;
        // The appearance streams of the later revision's annotations, by the annotation they belong to.
        const TPDFObjectHold annotsHeld = doc.Hold(pageDict->GetValue("Annots"));
        const auto *annots = pdf_cast<TPDFArray>(annotsHeld.get());
        for (int a = 0; annots && a < annots->GetCount(); ++a) {
            const std::int32_t annotNum = refNum(annots->GetItem(a));
            const TPDFObjectHold annot = doc.Hold(annots->GetItem(a));
            const auto *annotDict = pdf_cast<TPDFDictionary>(annot.get());
            const TPDFObjectHold apHeld = annotDict ? doc.Hold(annotDict->GetValue("AP")) : nullptr;
            const auto *ap = pdf_cast<TPDFDictionary>(apHeld.get());
            // Each AP entry is either a stream reference or a dictionary of states whose values
            // are stream references. Both kinds are mapped to the annotation. emplace keeps the
            // first owner when two annotations share one stream.
            for (int k = 0; annotNum > 0 && ap && k < ap->GetCount(); ++k) {
                const TPDFObject *value = ap->GetEntry(k).value;
                if (refNum(value) > 0)
                    appearances_.emplace(refNum(value), annotNum);
                // Hold takes a non-const object.
                const TPDFObjectHold statesHeld = doc.Hold(const_cast<TPDFObject *>(value));
                const auto *states = pdf_cast<TPDFDictionary>(statesHeld.get());
                for (int s = 0; states && s < states->GetCount(); ++s)
                    if (refNum(states->GetEntry(s).value) > 0)
                        appearances_.emplace(refNum(states->GetEntry(s).value), annotNum);
            }
        }
    }

    // Only AcroForm, DSS and Extensions may change. A change to Extensions alone passes without a
    // flag.
    void JudgeCatalog(const TPDFDictionary &old, const TPDFDictionary &now) {
        const auto keys = changedKeys(old, now);
        if (!onlyKeys(keys, {"AcroForm", "DSS", "Extensions"}))
            return Other("Katalog geändert (" + joined(keys) + ")");
        if (keys.count("DSS"))
            r_.securityData = true;
        if (keys.count("AcroForm")) {
            // A form put in the old one's place is judged as that form changed.
            const TPDFObjectHold a = before_.Hold(old.GetValue("AcroForm")), b = after_.Hold(now.GetValue("AcroForm"));
            const auto *oldForm = pdf_cast<TPDFDictionary>(a.get());
            const auto *newForm = pdf_cast<TPDFDictionary>(b.get());
            if (!newForm)
                return Other("Formular entfernt");
            // When the signed revision had no form, an empty scratch dictionary stands in for it,
            // so every key of the new form counts as changed. For example, a new form with Fields
            // and SigFlags passes, and one with XFA is reported.
            TPDFStructure scratch;
            JudgeAcroForm(oldForm ? *oldForm : *scratch.NewDictionary(), *newForm);
        }
    }

    // Fields, SigFlags, NeedAppearances, DR and DA may change; any other changed key makes the
    // form change unjudgeable.
    void JudgeAcroForm(const TPDFDictionary &old, const TPDFDictionary &now) {
        const auto keys = changedKeys(old, now);
        if (!onlyKeys(keys, {"Fields", "SigFlags", "NeedAppearances", "DR", "DA"}))
            return Other("Formular geändert (" + joined(keys) + ")");
        if (keys.count("Fields")) {
            const TPDFObjectHold a = before_.Hold(old.GetValue("Fields")), b = after_.Hold(now.GetValue("Fields"));
            const auto *oldFields = pdf_cast<TPDFArray>(a.get());
            const auto *newFields = pdf_cast<TPDFArray>(b.get());
            // Fields that are missing or not an array in the later revision are reported, even if
            // the earlier revision had none.
            if (!newFields)
                return Other("Formularfelder ersetzt");
            TPDFStructure scratch;
            // An earlier form without a Fields array is compared as if it had an empty one, so
            // every field becomes an addition.
            JudgeArray(oldFields ? *oldFields : *scratch.NewArray(), *newFields, ArrayRole::Fields);
        }
    }

    // Checks page, page tree, DSS, field and annotation in this order; an object that matches none
    // of them is reported.
    void JudgeDictionary(std::int32_t objNum, const TPDFDictionary &old, const TPDFDictionary &now) {
        const std::string oldType = nameOf(before_, old, "Type");
        const auto keys = changedKeys(old, now);
        // A page is known either from the page trees read by ReadRoles or by its earlier Type.
        if (pages_.count(objNum) || oldType == "Page") {
            if (!onlyKeys(keys, {"Annots"}))
                return Other("Seite geändert (" + joined(keys) + ")");
            const TPDFObjectHold a = before_.Hold(old.GetValue("Annots")), b = after_.Hold(now.GetValue("Annots"));
            const auto *oldAnnots = pdf_cast<TPDFArray>(a.get());
            const auto *newAnnots = pdf_cast<TPDFArray>(b.get());
            TPDFStructure scratch;
            // A missing Annots array on either side counts as empty, so a page's first annotation
            // is judged as an addition.
            return JudgeArray(oldAnnots ? *oldAnnots : *scratch.NewArray(), newAnnots ? *newAnnots : *scratch.NewArray(),
                              ArrayRole::Annots);
        }
        if (oldType == "Pages")
            return Other("Seitenbaum geändert");
        // Returns after setting the security-data flag.
        if (oldType == "DSS")
            return void(r_.securityData = true);
        if (IsField(old)) {
            // A field may change only its value, appearance state, appearance, kids and MK
            // entries.
            if (!onlyKeys(keys, {"V", "AS", "AP", "Kids", "MK"}))
                return Other("Formularfeld geändert (" + joined(keys) + ")");
            if (FieldType(now) == "Sig" && keys.count("V")) {
                // Signing an empty signature field; one signed before keeps its signature.
                if (old.GetValue("V"))
                    return Other("Signatur eines Feldes ersetzt");
                // The field already existed in the signed revision, so its visibility is not
                // weighed.
                return SignatureAdded(now, false);
            }
            // New kids mean new widgets or fields below this one.
            if (keys.count("Kids"))
                r_.fieldsAdded = true;
            return FieldFilled(now);
        }
        // An object with a Subtype and a Rect is taken as an annotation.
        if (old.GetValue("Subtype") && old.GetValue("Rect"))
            return void(r_.annotations = true);
        Other("Objekt " + std::to_string(objNum) + " geändert");
    }

    // An array of annotations or fields: what it gained or lost tells the kind of change.
    void JudgeArray(const TPDFArray &before, const TPDFArray &after, ArrayRole role) {
        // Items are matched by their written text. An item counts as added or removed only when no
        // item with the same text is on the other side, so reordering alone changes nothing.
        std::set<std::string> had, has;
        for (int i = 0; i < before.GetCount(); ++i)
            had.insert(textOf(before.GetItem(i)));
        for (int i = 0; i < after.GetCount(); ++i) {
            const std::string text = textOf(after.GetItem(i));
            has.insert(text);
            if (had.count(text))
                continue;
            const TPDFObjectHold held = after_.Hold(after.GetItem(i));
            const auto *item = pdf_cast<TPDFDictionary>(held.get());
            // A new item that is not a dictionary, or that is neither a field nor an annotation in
            // an Annots array, is reported.
            if (!item)
                return Other("Liste mit fremdem Eintrag ergänzt");
            // A new signature field goes through SignatureAdded as a new field, so its visibility
            // is weighed. Any other new field only sets fieldsAdded.
            if (IsField(*item)) {
                if (FieldType(*item) == "Sig")
                    SignatureAdded(*item, true);
                else
                    r_.fieldsAdded = true;
            } else if (role == ArrayRole::Annots && item->GetValue("Subtype") && item->GetValue("Rect")) {
                r_.annotations = true;
            } else {
                return Other("Liste mit fremdem Eintrag ergänzt");
            }
        }
        // Removed items: losing a field anywhere, or losing a widget or unreadable item from a
        // page, is reported. Losing a plain annotation only sets the annotation flag.
        for (int i = 0; i < before.GetCount(); ++i) {
            if (has.count(textOf(before.GetItem(i))))
                continue;
            const TPDFObjectHold held = before_.Hold(before.GetItem(i));
            const auto *item = pdf_cast<TPDFDictionary>(held.get());
            // A field or its widget taken away hides what was filled or signed.
            if (role == ArrayRole::Fields || !item || IsField(*item))
                return Other("Formularfeld entfernt");
            r_.annotations = true;
        }
    }

    // A dictionary with FT, with Parent, or with Subtype Widget counts as a field, so widget
    // annotations count too.
    bool IsField(const TPDFDictionary &dict) {
        return dict.GetValue("FT") || dict.GetValue("Parent") || nameOf(after_, dict, "Subtype") == "Widget";
    }

    // The inherited FT of a field (through Parent).
    std::string FieldType(const TPDFDictionary &dict) {
        const TPDFDictionary *d = &dict;
        TPDFObjectHold held;
        for (int i = 0; d && i < kMaxParents; ++i) {
            if (d->GetValue("FT"))
                return nameOf(after_, *d, "FT");
            held = after_.Hold(d->GetValue("Parent"));
            d = pdf_cast<TPDFDictionary>(held.get());
        }
        return {};
    }

    // Prepends each T found going upward. For example, a leaf "Name" under a parent "Person" gives
    // "Person.Name". Levels without T are skipped.
    std::string QualifiedName(const TPDFDictionary &dict) {
        std::string name;
        const TPDFDictionary *d = &dict;
        TPDFObjectHold held;
        for (int i = 0; d && i < kMaxParents; ++i) {
            if (const auto *t = pdf_cast<TPDFString>(after_.Resolve(d->GetValue("T")))) {
                const std::string part = DecodePDFTextString(t->GetValue());
                name = name.empty() ? part : part + "." + name;
            }
            held = after_.Hold(d->GetValue("Parent"));
            d = pdf_cast<TPDFDictionary>(held.get());
        }
        return name;
    }

    // Whether a widget (the field itself, or one of its kids) takes room on its page and may be seen.
    bool Visible(const TPDFDictionary &field) {
        // Keeps every resolved object alive while pointers into it are in use.
        std::vector<TPDFObjectHold> held;
        std::vector<const TPDFDictionary *> widgets = {&field};
        held.push_back(after_.Hold(field.GetValue("Kids")));
        if (const auto *kids = pdf_cast<TPDFArray>(held.back().get()))
            for (int i = 0; i < std::min(kids->GetCount(), 64); ++i) {
                held.push_back(after_.Hold(kids->GetItem(i)));
                if (const auto *kid = pdf_cast<TPDFDictionary>(held.back().get()))
                    widgets.push_back(kid);
            }
        for (const TPDFDictionary *w : widgets) {
            held.push_back(after_.Hold(w->GetValue("Rect")));
            const auto *rect = pdf_cast<TPDFArray>(held.back().get());
            // Skips a widget without a four-number Rect, or one marked Hidden or NoView.
            if (!rect || rect->GetCount() != 4 || (w->GetInteger("F", 0) & kHiddenFlags))
                continue;
            double v[4] = {0, 0, 0, 0};
            for (int r = 0; r < 4; ++r)
                if (const auto *n = pdf_cast<TPDFNumeric>(after_.Resolve(rect->GetItem(r))))
                    v[r] = n->GetValue();
            // Needs non-zero width and height. For example, [10 10 110 40] is visible and [0 0 0
            // 0] is not. A coordinate that is not a number reads as 0.
            if (v[0] != v[2] && v[1] != v[3])
                return true;
        }
        return false;
    }

    // A document timestamp, by type or by subfilter, counts as security data and not as a
    // signature.
    void SignatureAdded(const TPDFDictionary &field, bool newField) {
        const TPDFObjectHold value = after_.Hold(field.GetValue("V"));
        const auto *signature = pdf_cast<TPDFDictionary>(value.get());
        if (signature && (nameOf(after_, *signature, "Type") == "DocTimeStamp" ||
                          nameOf(after_, *signature, "SubFilter") == "ETSI.RFC3161"))
            r_.securityData = true;
        else
            r_.signaturesAdded = true;
        if (newField && Visible(field))
            r_.visibleSignatureAdded = true;
    }

    // Records the qualified name, which HeldAgainst checks against the field locks.
    void FieldFilled(const TPDFDictionary &field) {
        r_.formFilled = true;
        r_.filledFields.push_back(QualifiedName(field));
    }

    TSmartPDFDocument &after_;
    TSmartPDFDocument &before_;
    TSmartPDFReader &afterReader_;
    TSmartPDFReader &beforeReader_;
    TPDFChangesAfterSigning &r_;
    std::int32_t catalogNum_ = -1;
    // Object numbers of the forms and pages in either revision.
    std::set<std::int32_t> acroForms_, pages_;
    std::map<std::int32_t, ArrayRole> arrays_;
    std::map<std::int32_t, std::int32_t> appearances_;  // appearance stream -> its annotation
};

// An empty view counts as blank.
bool blank(std::string_view bytes) { return bytes.find_first_not_of(" \t\r\n\f") == std::string_view::npos; }

// Bytes after the signed revision that no later section of the chain accounts for: a body and a
// trailer without a table, or anything behind the last %%EOF. A reader that rebuilds its table
// would take them; this one would not, so they are a change it cannot judge.
std::string unaccountedBytes(const TSmartPDFReader &later, std::string_view bytes, std::int64_t signedEnd) {
    // The bytes after the signature are accounted for only if some section of the chain starts at
    // or after signedEnd.
    const auto &sections = later.SectionOffsets();
    const bool newSection =
        std::any_of(sections.begin(), sections.end(), [&](std::int64_t at) { return at >= signedEnd; });
    const std::size_t lastEof = bytes.rfind("%%EOF");
    if (!blank(bytes.substr(std::size_t(signedEnd))) && !newSection)
        return "Daten nach der signierten Fassung ohne Querverweise";
    // Looks at an %%EOF that ends at or after signedEnd. If the appended bytes have no %%EOF of
    // their own, the last one is the signed revision's (lastEof + 5 == signedEnd), so any
    // non-blank update is reported.
    if (lastEof != std::string_view::npos && lastEof + 5 >= std::size_t(signedEnd) && !blank(bytes.substr(lastEof + 5)))
        return "Daten hinter dem letzten %%EOF";
    return {};
}

// Why the trailers of the two revisions differ in what a reader takes from them, or "".
std::string trailerDifference(TSmartPDFReader &before, TSmartPDFReader &after) {
    // Compares Root, then Encrypt, then Info by their written text, and reports the first that
    // differs.
    if (textOf(before.GetTrailerValue("Root")) != textOf(after.GetTrailerValue("Root")))
        return "Katalog ersetzt";
    if (textOf(before.GetTrailerValue("Encrypt")) != textOf(after.GetTrailerValue("Encrypt")))
        return "Verschlüsselung geändert";
    if (textOf(before.GetTrailerValue("Info")) != textOf(after.GetTrailerValue("Info")))
        return "Dokumentinformationen ersetzt";
    return {};
}

}  // namespace

// A recorded other reason wins. Otherwise the set flags are listed, followed by any refusal.
// visibleSignatureAdded is never listed and matters only through the refusal.
std::string TPDFChangesAfterSigning::Describe() const {
    if (!other.empty())
        return "andere Änderungen: " + other;
    // "keine" also covers bytes whose changes set no flag, for example only new objects that
    // nothing visible refers to.
    if (!any || !(formFilled || signaturesAdded || fieldsAdded || annotations || securityData))
        return "keine";
    std::string parts;
    const auto add = [&](bool on, const char *what) {
        if (on)
            parts += (parts.empty() ? "" : ", ") + std::string(what);
    };
    add(formFilled, "Formularfelder ausgefüllt");
    add(fieldsAdded, "Formularfelder ergänzt");
    add(signaturesAdded, "weitere Signaturen");
    add(annotations, "Anmerkungen");
    add(securityData, "Sicherheitsdaten oder Zeitstempel ergänzt");
    return "nur " + parts + (refused.empty() ? "" : " – nicht erlaubt: " + refused);
}

// Returns any=false when nothing follows signedEnd. Otherwise it fills in flags or one other
// reason; the order is entries, trailer, trailing bytes, view, then object by object.
TPDFChangesAfterSigning RevisionChanges(TSmartPDFLink &link, std::string_view fileBytes, std::int64_t signedEnd,
                                        std::string_view password, const TFileClock *budget) {
    TPDFChangesAfterSigning result;
    // Requires signedEnd < size, which the substr calls below rely on.
    if (signedEnd >= std::int64_t(fileBytes.size()))
        return result;
    result.any = true;
    TSmartPDFReader &reader = *link.Reader();
    TSmartPDFDocument &after = *link.Document();
    // The reader of the signed revision sees only the bytes up to signedEnd, as if they were the
    // whole file.
    platform::TViewStream prefix(fileBytes.substr(0, std::size_t(signedEnd)));
    TSmartPDFLink signedLink(prefix, password, true, budget);
    if (!signedLink.OK() || !signedLink.Document()) {
        result.other = "signierte Fassung nicht lesbar";
        return result;
    }
    TSmartPDFReader &signedReader = *signedLink.Reader();
    TSmartPDFDocument &before = *signedLink.Document();
    // Keeps resolution open in both documents for the rest of the judgment.
    TSmartPDFDocument::ResolveScope scopeAfter(after), scopeBefore(before);

    TChangeJudge judge(link, signedLink, result);
    // An entry fault is recorded but does not stop the trailer and byte checks. It does keep the
    // view and per-object stages from running.
    const TPDFEntryChanges entries = ChangedEntries(signedReader, reader, kMaxChangedObjects);
    if (!entries.fault.empty())
        judge.Other(entries.fault);
    if (const std::string trailer = trailerDifference(signedReader, reader); !trailer.empty())
        judge.Other(trailer);
    if (const std::string unaccounted = unaccountedBytes(reader, fileBytes, signedEnd); !unaccounted.empty())
        judge.Other(unaccounted);
    // With no budget, there is always time.
    const auto timeLeft = [budget] { return !budget || budget->TimeLeft(); };
    // The view comparison runs only when the cheaper checks found nothing.
    if (result.other.empty())
        if (const std::string view = ViewDifference(before, after, timeLeft); !view.empty())
            judge.Other(view);
    if (result.other.empty()) {
        // Roles are read only when the per-object pass will run.
        judge.ReadRoles(refNum(reader.GetTrailerValue("Root")));
        for (const TPDFEntryChange &change : entries.changes) {
            if (!result.other.empty())
                break;
            // The clock is checked before each entry. When it runs out, kOutOfTime is recorded and
            // the next pass of the loop breaks.
            if (!timeLeft())
                judge.Other(kOutOfTime);
            else
                judge.Judge(change);
        }
    }
    // Reading may have found the table wrong and rebuilt it: then no entry can be trusted.
    if (reader.WasRepaired() || signedReader.WasRepaired())
        result.other = "Querverweise beschädigt, Änderungen nicht beurteilbar";
    // A repaired table on either side overrides every finding above with its own reason.
    return result;
}

// Takes the result by value and adds at most one refusal. A result that already has another reason
// is returned as is.
TPDFChangesAfterSigning HeldAgainst(TPDFChangesAfterSigning r, const TPDFSignaturePermissions &permissions) {
    if (!r.other.empty())
        return r;
    const auto &locked = permissions.fieldMdpFields;
    const std::string &action = permissions.fieldMdpAction;
    for (const std::string &name : r.filledFields) {
        const bool listed = std::find(locked.begin(), locked.end(), name) != locked.end();
        // All locks every field; Include locks only the listed ones; Exclude locks every field not
        // listed. The first locked field that was filled decides.
        if (action == "All" || (action == "Include" && listed) || (action == "Exclude" && !listed)) {
            r.refused = "gesperrtes Feld „" + name + "“ geändert";
            return r;
        }
    }
    // P 1 refuses every change except security data. P 2 refuses annotations, then new fields,
    // then new visible signature fields, in that order. Other values add no refusal here.
    const int p = permissions.docMdp;
    if (p == 1 && (r.formFilled || r.signaturesAdded || r.fieldsAdded || r.annotations))
        r.refused = "die Signatur erlaubt keine Änderungen";
    else if (p == 2 && r.annotations)
        r.refused = "die Signatur erlaubt keine Anmerkungen";
    else if (p == 2 && r.fieldsAdded)
        r.refused = "die Signatur erlaubt keine neuen Formularfelder";
    else if (p == 2 && r.visibleSignatureAdded)
        r.refused = "die Signatur erlaubt keine neuen sichtbaren Signaturfelder";
    // Describe shows the refusal after the list of changes.
    return r;
}

}  // namespace pdf
