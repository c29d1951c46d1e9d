#include "pdf/document/form.h"

#include "pdf/fonts/glyph_names.h"
#include "pdf/objects/structure.h"

#include <set>

namespace pdf {

namespace {

// Field trees and Parent chains deeper than this are damaged (real forms nest a few levels).
constexpr int kMaxFieldDepth = 64;
// Kids arrays that share subtrees could multiply a small file into an endless list.
constexpr std::size_t kMaxFields = 65536;

constexpr std::uint32_t kRadioFlag = 32768;
constexpr std::uint32_t kPushButtonFlag = 65536;

TPDFObject *resolved(TPDFObject *obj) {
    if (auto *ref = pdf_cast<TPDFIndRef>(obj))
        return ref->Resolve();
    return obj;
}

double numberOf(const TPDFObject *obj) {
    const auto *n = pdf_cast<TPDFNumeric>(obj);
    return n ? n->GetValue() : 0;
}

}  // namespace

TPDFObject *GetInheritedFieldValue(const TPDFDictionary *field, std::string_view key) {
    std::set<const TPDFDictionary *> seen;
    for (int depth = 0; field && depth < kMaxFieldDepth && seen.insert(field).second; ++depth) {
        if (TPDFObject *value = field->GetValue(key))
            return value;
        field = pdf_cast<TPDFDictionary>(resolved(field->GetValue("Parent")));
    }
    return nullptr;
}

TPDFField::TPDFField(TPDFDictionary &field, TPDFIndRef *ref, TPDFForm *form, TPDFField *parent)
    : dict_(field), form_(form), parent_(parent), ref_(ref) {
    GetFieldType();
    if (auto *rect = pdf_cast<TPDFArray>(resolved(field.GetValue("Rect")))) {
        double r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = numberOf(resolved(rect->GetItem(i)));
        left_ = r[0];
        width_ = r[2] - r[0];
        height_ = r[3] - r[1];
        top_ = r[1] + height_;
    }
    if (const auto *t = pdf_cast<TPDFString>(resolved(field.GetValue("T"))))
        name_ = DecodePDFTextString(t->GetValue());
}

TPDFFieldType TPDFField::GetFieldType() {
    if (type_ != ftNone)
        return type_;
    const auto *ft = pdf_cast<TPDFName>(resolved(GetInheritedFieldValue(&dict_, "FT")));
    if (!ft)
        return type_;
    const auto *ffNumber = pdf_cast<TPDFNumeric>(resolved(GetInheritedFieldValue(&dict_, "Ff")));
    const auto ff = static_cast<std::uint32_t>(ffNumber ? ffNumber->AsInteger() : 0);
    const std::string &name = ft->GetValue();
    if (name == "Tx") {
        type_ = ftText;
    } else if (name == "Ch") {
        type_ = ftChoice;
    } else if (name == "Btn") {
        if (ff & kPushButtonFlag)
            type_ = ftPushButton;
        else if (!(ff & kRadioFlag))
            type_ = dict_.GetValue("Kids") ? ftRadioButton : ftCheckBox;
        else
            type_ = ftRadioButton;
    } else if (name == "Sig") {
        type_ = ftSignature;
    }
    return type_;
}

TPDFForm::TPDFForm(TPDFDictionary &acroForm) {
    TPDFStructure &s = acroForm.Owner();
    fieldsArray_ = pdf_cast<TPDFArray>(resolved(acroForm.GetValue("Fields")));
    if (fieldsArray_)
        for (int i = 0; i < fieldsArray_->GetCount(); ++i)
            if (auto *ref = pdf_cast<TPDFIndRef>(fieldsArray_->GetItem(i)))
                AddFieldTree(*ref, nullptr, 0);
    TPDFObject *co = resolved(acroForm.GetValue("CO"));
    co_ = pdf_cast<TPDFArray>(co);
    if (!co) {
        co_ = s.NewArray();
        acroForm.SetValue("CO", co_);
    }
    TPDFObject *dr = resolved(acroForm.GetValue("DR"));
    dr_ = pdf_cast<TPDFDictionary>(dr);
    if (!dr) {
        dr_ = s.NewDictionary();
        acroForm.SetValue("DR", dr_);
    }
}

TPDFField *TPDFForm::GetField(int index) const {
    return index >= 0 && index < GetFieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TPDFForm::AddFieldTree(TPDFIndRef &ref, TPDFField *parent, int depth) {
    auto *dict = pdf_cast<TPDFDictionary>(ref.Resolve());
    if (!dict || depth >= kMaxFieldDepth || fields_.size() >= kMaxFields)
        return;
    // A Kids entry that leads back to a field on the way down would repeat the tree for ever.
    for (TPDFField *up = parent; up; up = up->Parent())
        if (&up->Dictionary() == dict)
            return;
    fields_.push_back(std::make_unique<TPDFField>(*dict, &ref, this, parent));
    TPDFField *field = fields_.back().get();
    const TPDFFieldType type = field->GetFieldType();
    if (type == ftCheckBox || type == ftRadioButton)
        return;
    auto *kids = pdf_cast<TPDFArray>(resolved(dict->GetValue("Kids")));
    if (!kids)
        return;
    field->SetHasKids(true);
    for (int i = 0; i < kids->GetCount(); ++i)
        if (auto *kid = pdf_cast<TPDFIndRef>(kids->GetItem(i)))
            AddFieldTree(*kid, field, depth + 1);
}

}  // namespace pdf
