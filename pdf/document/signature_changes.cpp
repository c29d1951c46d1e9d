#include "pdf/document/signature_changes.h"

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"

#include <algorithm>
#include <initializer_list>
#include <set>

namespace pdf {

namespace {

// More changed objects than this are not judged one by one.
constexpr std::size_t kMaxChangedObjects = 100000;
constexpr int kMaxParents = 32;

std::string nameOf(TPDFResolver &resolver, const TPDFDictionary &dict, std::string_view key) {
    const auto *n = pdf_cast<TPDFName>(resolver.Resolve(dict.GetValue(key)));
    return n ? n->GetValue() : std::string();
}

std::string textOf(const TPDFObject *obj) {
    std::string text;
    if (obj)
        obj->WriteText(text, 0);
    return text;
}

const TPDFDictionary *dictOf(const TPDFObject *obj) {
    if (const auto *stream = pdf_cast<TPDFStream>(obj))
        return &stream->Dictionary();
    return pdf_cast<TPDFDictionary>(obj);
}

// The keys whose values differ between the two dictionaries (present in one only counts).
std::set<std::string> changedKeys(const TPDFDictionary &before, const TPDFDictionary &after) {
    std::set<std::string> keys;
    for (const TPDFDictionary *d : {&before, &after})
        for (int i = 0; i < d->GetCount(); ++i)
            if (const auto entry = d->GetEntry(i); entry.key)
                keys.insert(entry.key->GetValue());
    std::set<std::string> changed;
    for (const std::string &key : keys)
        if (textOf(before.GetValue(key)) != textOf(after.GetValue(key)))
            changed.insert(key);
    return changed;
}

bool onlyKeys(const std::set<std::string> &changed, std::initializer_list<std::string_view> allowed) {
    return std::all_of(changed.begin(), changed.end(), [&](const std::string &key) {
        return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
    });
}

std::string joined(const std::set<std::string> &keys) {
    std::string out;
    for (const std::string &key : keys)
        out += (out.empty() ? "/" : ", /") + key;
    return out;
}

class TChangeJudge {
public:
    TChangeJudge(TSmartPDFDocument &after, TSmartPDFDocument &before, const TPDFSignaturePermissions &permissions,
                 TPDFChangesAfterSigning &result)
        : after_(after), before_(before), permissions_(permissions), r_(result) {}

    void Judge(std::int32_t objNum, std::int32_t generationAfter, std::int32_t generationBefore, bool existed) {
        const TPDFObjectHold now = after_.Fetch(objNum, generationAfter);
        const TPDFDictionary *dict = dictOf(now.get());
        const std::string type = dict ? nameOf(after_, *dict, "Type") : std::string();
        if (type == "XRef" || type == "ObjStm")
            return;
        if (!existed) {
            // New objects show only through what refers to them, apart from security data.
            if (type == "DSS" || type == "VRI")
                r_.securityData = true;
            return;
        }
        const TPDFObjectHold then = before_.Fetch(objNum, generationBefore);
        if (textOf(then.get()) == textOf(now.get()) && rawOf(then.get()) == rawOf(now.get()))
            return;
        const TPDFDictionary *old = dictOf(then.get());
        if (objNum == catalogNum_ && old && dict) {
            const auto keys = changedKeys(*old, *dict);
            if (!onlyKeys(keys, {"AcroForm", "DSS", "Extensions"}))
                return Other("Katalog geändert (" + joined(keys) + ")");
            if (keys.count("DSS"))
                r_.securityData = true;
            return;
        }
        if (pdf_cast<TPDFArray>(now.get()) && pdf_cast<TPDFArray>(then.get()))
            return JudgeArray(*pdf_cast<TPDFArray>(then.get()), *pdf_cast<TPDFArray>(now.get()));
        if (!old || !dict || pdf_cast<TPDFStream>(now.get()))
            return Other("Objekt " + std::to_string(objNum) + " geändert");
        const std::string oldType = nameOf(before_, *old, "Type");
        const auto keys = changedKeys(*old, *dict);
        if (oldType == "Page") {
            if (!onlyKeys(keys, {"Annots"}))
                return Other("Seite geändert (" + joined(keys) + ")");
            const TPDFObjectHold a = before_.Hold(old->GetValue("Annots")), b = after_.Hold(dict->GetValue("Annots"));
            const auto *oldAnnots = pdf_cast<TPDFArray>(a.get());
            const auto *newAnnots = pdf_cast<TPDFArray>(b.get());
            if (!newAnnots)
                return Other("Anmerkungen einer Seite entfernt");
            TPDFStructure scratch;
            return JudgeArray(oldAnnots ? *oldAnnots : *scratch.NewArray(), *newAnnots);
        }
        if (oldType == "Pages")
            return Other("Seitenbaum geändert");
        if (oldType == "DSS")
            return void(r_.securityData = true);
        if (objNum == acroFormNum_) {
            if (!onlyKeys(keys, {"Fields", "SigFlags", "NeedAppearances", "DR", "DA"}))
                return Other("Formular geändert (" + joined(keys) + ")");
            if (keys.count("Fields")) {
                const TPDFObjectHold a = before_.Hold(old->GetValue("Fields")), b = after_.Hold(dict->GetValue("Fields"));
                const auto *oldFields = pdf_cast<TPDFArray>(a.get());
                const auto *newFields = pdf_cast<TPDFArray>(b.get());
                if (!oldFields || !newFields)
                    return Other("Formularfelder ersetzt");
                JudgeArray(*oldFields, *newFields);
            }
            return;
        }
        if (IsField(*old)) {
            if (!onlyKeys(keys, {"V", "AS", "AP", "Kids", "MK"}))
                return Other("Formularfeld geändert (" + joined(keys) + ")");
            const bool signature = FieldType(*dict) == "Sig";
            if (signature && keys.count("V"))
                SignatureAdded(*dict);
            else
                FieldFilled(*dict);
            return;
        }
        if (old->GetValue("Subtype") && old->GetValue("Rect"))
            return void(r_.annotations = true);
        Other("Objekt " + std::to_string(objNum) + " geändert");
    }

    void SetRoots(std::int32_t catalogNum, std::int32_t acroFormNum) {
        catalogNum_ = catalogNum;
        acroFormNum_ = acroFormNum;
    }

    void Other(const std::string &what) {
        if (r_.other.empty())
            r_.other = what;
    }

private:
    static std::string rawOf(const TPDFObject *obj) {
        const auto *stream = pdf_cast<TPDFStream>(obj);
        return stream ? stream->GetRawData() : std::string();
    }

    // An array of annotations or fields: what it gained tells the kind of change.
    void JudgeArray(const TPDFArray &before, const TPDFArray &after) {
        std::set<std::string> had;
        for (int i = 0; i < before.GetCount(); ++i)
            had.insert(textOf(before.GetItem(i)));
        std::set<std::string> has;
        for (int i = 0; i < after.GetCount(); ++i) {
            has.insert(textOf(after.GetItem(i)));
            if (had.count(textOf(after.GetItem(i))))
                continue;
            const TPDFObjectHold held = after_.Hold(after.GetItem(i));
            const auto *item = pdf_cast<TPDFDictionary>(held.get());
            if (!item)
                return Other("Liste mit fremdem Eintrag ergänzt");
            if (IsField(*item)) {
                if (FieldType(*item) == "Sig")
                    SignatureAdded(*item);
                else
                    FieldFilled(*item);
            } else if (item->GetValue("Subtype") && item->GetValue("Rect")) {
                r_.annotations = true;
            } else {
                return Other("Liste mit fremdem Eintrag ergänzt");
            }
        }
        for (const std::string &item : had)
            if (!has.count(item))
                r_.annotations = true;  // removed annotations or fields
    }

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

    void SignatureAdded(const TPDFDictionary &field) {
        const TPDFObjectHold value = after_.Hold(field.GetValue("V"));
        const auto *signature = pdf_cast<TPDFDictionary>(value.get());
        if (signature && (nameOf(after_, *signature, "Type") == "DocTimeStamp" ||
                          nameOf(after_, *signature, "SubFilter") == "ETSI.RFC3161"))
            r_.securityData = true;
        else
            r_.signaturesAdded = true;
    }

    void FieldFilled(const TPDFDictionary &field) {
        r_.formFilled = true;
        const std::string name = QualifiedName(field);
        const auto &fields = permissions_.fieldMdpFields;
        const bool listed = std::find(fields.begin(), fields.end(), name) != fields.end();
        const std::string &action = permissions_.fieldMdpAction;
        if ((action == "All" || (action == "Include" && listed) || (action == "Exclude" && !listed)) &&
            r_.refused.empty())
            r_.refused = "gesperrtes Feld „" + name + "“ geändert";
    }

    TSmartPDFDocument &after_;
    TSmartPDFDocument &before_;
    const TPDFSignaturePermissions &permissions_;
    TPDFChangesAfterSigning &r_;
    std::int32_t catalogNum_ = -1;
    std::int32_t acroFormNum_ = -1;
};

// Where the object's definition lies in the file; -1 when the table does not say.
std::int64_t definitionOffset(const TSmartPDFReader &reader, std::int32_t objNum) {
    const auto &table = reader.XrefTable();
    const auto &entry = table[std::size_t(objNum)];
    if (entry.kind == 'n')
        return entry.offset + reader.HeaderShift();
    if (entry.kind == 'c' && entry.offset >= 0) {
        const auto &stream = table[std::size_t(entry.offset)];
        return stream.kind == 'n' ? stream.offset + reader.HeaderShift() : -1;
    }
    return -1;
}

std::int32_t refNum(const TPDFObject *obj) {
    const auto *ref = pdf_cast<TPDFIndRef>(obj);
    return ref ? ref->ObjNum() : -1;
}

}  // namespace

std::string TPDFChangesAfterSigning::Describe() const {
    if (!other.empty())
        return "andere Änderungen: " + other;
    if (!any || !(formFilled || signaturesAdded || annotations || securityData))
        return "keine";
    std::string parts;
    const auto add = [&](bool on, const char *what) {
        if (on)
            parts += (parts.empty() ? "" : ", ") + std::string(what);
    };
    add(formFilled, "Formularfelder ausgefüllt");
    add(signaturesAdded, "weitere Signaturen");
    add(annotations, "Anmerkungen");
    add(securityData, "Sicherheitsdaten oder Zeitstempel ergänzt");
    return "nur " + parts + (refused.empty() ? "" : " – nicht erlaubt: " + refused);
}

TPDFChangesAfterSigning ChangesAfterSigning(TSmartPDFLink &link, std::string_view fileBytes, std::int64_t signedEnd,
                                            const TPDFSignaturePermissions &permissions) {
    TPDFChangesAfterSigning result;
    if (signedEnd >= std::int64_t(fileBytes.size()))
        return result;
    result.any = true;
    TSmartPDFReader &reader = *link.Reader();
    TSmartPDFDocument &after = *link.Document();
    platform::TMemoryStream prefix{std::string(fileBytes.substr(0, std::size_t(signedEnd)))};
    TSmartPDFLink signedLink(prefix, "", true);
    if (!signedLink.OK() || !signedLink.Document()) {
        result.other = "signierte Fassung nicht lesbar";
        return result;
    }
    TSmartPDFReader &signedReader = *signedLink.Reader();
    TSmartPDFDocument &before = *signedLink.Document();
    TSmartPDFDocument::ResolveScope scopeAfter(after), scopeBefore(before);

    TChangeJudge judge(after, before, permissions, result);
    const std::int32_t catalogNum = refNum(reader.GetTrailerValue("Root"));
    if (catalogNum != refNum(signedReader.GetTrailerValue("Root")))
        judge.Other("Katalog ersetzt");
    const TPDFDictionary *catalog = after.Catalog();
    judge.SetRoots(catalogNum, catalog ? refNum(catalog->GetValue("AcroForm")) : -1);

    const std::vector<std::int32_t> numbers = reader.ObjectNumbers(kMaxChangedObjects + 1);
    const std::vector<std::int32_t> signedNumbers = signedReader.ObjectNumbers(kMaxChangedObjects + 1);
    const std::set<std::int32_t> inUse(numbers.begin(), numbers.end());
    const std::set<std::int32_t> signedInUse(signedNumbers.begin(), signedNumbers.end());
    if (numbers.size() > kMaxChangedObjects)
        judge.Other("zu viele Objekte");
    for (const std::int32_t objNum : signedNumbers)
        if (!inUse.count(objNum))
            judge.Other("Objekt " + std::to_string(objNum) + " gelöscht");
    for (const std::int32_t objNum : numbers) {
        if (!result.other.empty())
            break;
        if (definitionOffset(reader, objNum) < signedEnd)
            continue;
        judge.Judge(objNum, reader.StoredGeneration(objNum), signedReader.StoredGeneration(objNum),
                    signedInUse.count(objNum) > 0);
    }
    if (result.other.empty() && result.refused.empty()) {
        const int p = permissions.docMdp;
        if (p == 1 && (result.formFilled || result.signaturesAdded || result.annotations))
            result.refused = "die Signatur erlaubt keine Änderungen";
        else if (p == 2 && result.annotations)
            result.refused = "die Signatur erlaubt keine Anmerkungen";
    }
    return result;
}

}  // namespace pdf
