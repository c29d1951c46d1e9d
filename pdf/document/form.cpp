/*
 * Builds an interactive form's flat field list from the AcroForm's Fields tree and reads each
 * field's attributes, some of them inherited through Parent chains. Building resolves Fields, adds
 * each top-level referenced field and then its Kids depth first, and finally makes sure CO and DR
 * exist. Each TPDFField reads Rect and T when it is made and works out its type from the inherited
 * FT and Ff. The form keeps a hold on every resolved field dictionary and Kids array, so the
 * pointers its fields keep stay valid.
 */
#include "pdf/document/form.h"

#include "pdf/fonts/glyph_names.h"
#include "pdf/objects/structure.h"

#include <set>
#include <vector>

namespace pdf {

namespace {

// Field trees and Parent chains deeper than this are damaged (real forms nest a few levels).
constexpr int kMaxFieldDepth = 64;
// Kids arrays that share subtrees could multiply a small file into an endless list.
constexpr std::size_t kMaxFields = 65536;

constexpr std::uint32_t kRadioFlag = 32768;
constexpr std::uint32_t kPushButtonFlag = 65536;

// A null or non-numeric object reads as 0, so a Rect corner that is not a number becomes 0.
double numberOf(const TPDFObject *obj) {
    const auto *n = pdf_cast<TPDFNumeric>(obj);
    return n ? n->GetValue() : 0;
}

}  // namespace

TPDFObjectHold GetInheritedFieldValue(const TPDFDictionary *field, std::string_view key, TPDFResolver &resolver) {
    std::set<const TPDFDictionary *> seen;
    // The ancestors read so far stay alive, so that no address in seen can be taken again.
    std::vector<TPDFObjectHold> held{Unowned(nullptr)};
    // The walk stops at a Parent that is missing or not a dictionary, at the depth cap, or when a
    // dictionary repeats.
    for (int depth = 0; field && depth < kMaxFieldDepth && seen.insert(field).second; ++depth) {
        if (TPDFObject *value = field->GetValue(key))
            return TPDFObjectHold(held.back(), value);
        held.push_back(resolver.Hold(field->GetValue("Parent")));
        field = pdf_cast<TPDFDictionary>(held.back().get());
    }
    return nullptr;
}

namespace {

// The inherited value with a reference followed, held.
TPDFObjectHold inheritedObject(const TPDFDictionary &field, std::string_view key, TPDFResolver &resolver) {
    TPDFObjectHold value = GetInheritedFieldValue(&field, key, resolver);
    // A value that is itself a reference is resolved and held, so callers get the object rather
    // than the reference.
    return pdf_cast<TPDFIndRef>(value.get()) ? resolver.Hold(value.get()) : value;
}

}  // namespace

TPDFField::TPDFField(TPDFDictionary &field, TPDFIndRef *ref, TPDFForm *form, TPDFField *parent)
    : dict_(field), ownResolver_(field.Owner()), form_(form), parent_(parent), ref_(ref) {
    // The type is worked out and cached before Rect and T are read, using the same resolver.
    GetFieldType();
    TPDFResolver &resolver = Resolver();
    const TPDFObjectHold rectHeld = resolver.Hold(field.GetValue("Rect"));
    if (auto *rect = pdf_cast<TPDFArray>(rectHeld.get())) {
        // Rect is read as [x1 y1 x2 y2] without reordering. For example, [10 20 110 70] gives left
        // 10, width 100, height 50 and top 70; an x2 below x1 gives a negative width.
        double r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = numberOf(resolver.Resolve(rect->GetItem(i)));
        left_ = r[0];
        width_ = r[2] - r[0];
        height_ = r[3] - r[1];
        top_ = r[1] + height_;
    }
    if (const auto *t = pdf_cast<TPDFString>(resolver.Resolve(field.GetValue("T"))))
        name_ = DecodePDFTextString(t->GetValue());
}

// A field built by a form resolves through the form's resolver, which the form's holds cover; a
// field with no form uses a resolver over its dictionary's own structure.
TPDFResolver &TPDFField::Resolver() { return form_ ? form_->Resolver() : ownResolver_; }

TPDFFieldType TPDFField::GetFieldType() {
    // Only a known type is cached. ftNone falls through, so a later call computes the type again.
    if (type_ != ftNone)
        return type_;
    TPDFResolver &resolver = Resolver();
    const TPDFObjectHold ftHeld = inheritedObject(dict_, "FT", resolver);
    const auto *ft = pdf_cast<TPDFName>(ftHeld.get());
    if (!ft)
        return type_;
    const TPDFObjectHold ffHeld = inheritedObject(dict_, "Ff", resolver);
    const auto *ffNumber = pdf_cast<TPDFNumeric>(ffHeld.get());
    // A missing or non-numeric Ff counts as 0, so a Btn with no Ff becomes a check box, or a radio
    // button when it has Kids.
    const auto ff = static_cast<std::uint32_t>(ffNumber ? ffNumber->AsInteger() : 0);
    const std::string &name = ft->GetValue();
    if (name == "Tx") {
        type_ = ftText;
    } else if (name == "Ch") {
        type_ = ftChoice;
    } else if (name == "Btn") {
        // The push-button bit is checked before the radio bit. A Btn with neither bit is a radio
        // button when it has Kids. An FT name other than the four checked here leaves the type
        // ftNone.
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

TPDFForm::TPDFForm(TPDFDictionary &acroForm, TPDFResolver &resolver) : resolver_(resolver) { Build(acroForm); }

TPDFForm::TPDFForm(TPDFDictionary &acroForm)
    : ownResolver_(std::make_unique<TPDFOwnerResolver>(acroForm.Owner())), resolver_(*ownResolver_) {
    Build(acroForm);
}

void TPDFForm::Build(TPDFDictionary &acroForm) {
    TPDFStructure &s = acroForm.Owner();
    held_.push_back(resolver_.Hold(acroForm.GetValue("Fields")));
    fieldsArray_ = pdf_cast<TPDFArray>(held_.back().get());
    if (fieldsArray_)
        for (int i = 0; i < fieldsArray_->GetCount(); ++i)
            if (auto *ref = pdf_cast<TPDFIndRef>(fieldsArray_->GetItem(i)))
                AddFieldTree(*ref, nullptr, 0);
    TPDFObject *co = resolver_.Resolve(acroForm.GetValue("CO"));
    co_ = pdf_cast<TPDFArray>(co);
    // Only a missing CO is made. A CO that is present but not an array leaves co_ null and the
    // entry unchanged; DR below is handled the same way.
    if (!co) {
        co_ = s.NewArray();
        acroForm.SetValue("CO", co_);
    }
    TPDFObject *dr = resolver_.Resolve(acroForm.GetValue("DR"));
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
    // Either cap marks the form truncated. Fields already added are kept.
    if (depth >= kMaxFieldDepth || fields_.size() >= kMaxFields) {
        truncated_ = true;
        return;
    }
    TPDFObjectHold held = resolver_.Hold(&ref);
    auto *dict = pdf_cast<TPDFDictionary>(held.get());
    if (!dict)
        return;
    // A Kids entry that leads back to a field on the way down would repeat the tree for ever.
    for (TPDFField *up = parent; up; up = up->Parent())
        if (&up->Dictionary() == dict)
            return;
    // The dictionary is held only once it passes the checks and becomes a field.
    held_.push_back(std::move(held));
    fields_.push_back(std::make_unique<TPDFField>(*dict, &ref, this, parent));
    TPDFField *field = fields_.back().get();
    const TPDFFieldType type = field->GetFieldType();
    // Check boxes and radio buttons stop here, so their Kids never become fields and HasKids stays
    // false for them.
    if (type == ftCheckBox || type == ftRadioButton)
        return;
    TPDFObjectHold kidsHeld = resolver_.Hold(dict->GetValue("Kids"));
    auto *kids = pdf_cast<TPDFArray>(kidsHeld.get());
    if (!kids)
        return;
    // The kids' references (each field's Ref) point into the array.
    held_.push_back(std::move(kidsHeld));
    field->SetHasKids(true);
    for (int i = 0; i < kids->GetCount(); ++i)
        if (auto *kid = pdf_cast<TPDFIndRef>(kids->GetItem(i)))
            AddFieldTree(*kid, field, depth + 1);
}

}  // namespace pdf
