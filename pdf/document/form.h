#pragma once

#include "pdf/objects/resolver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TPDFObject;
class TPDFDictionary;
class TPDFArray;
class TPDFIndRef;
class TPDFForm;

// Field types, computed from the inherited FT and Ff.
enum TPDFFieldType : std::uint8_t {
    ftNone = 0,
    ftText = 1,
    ftPushButton = 2,
    ftCheckBox = 3,
    ftRadioButton = 4,
    ftChoice = 5,
    ftSignature = 6,
};

// The value of key in the field dictionary or, when absent, in its nearest ancestor through Parent,
// held together with the dictionary that holds it; empty when no dictionary of the chain holds it.
// A Parent chain that loops ends the search.
TPDFObjectHold GetInheritedFieldValue(const TPDFDictionary *field, std::string_view key, TPDFResolver &resolver);

// One field of an interactive form. Its references resolve through its form's resolver, or through
// the dictionary's own structure for a field without a form.
class TPDFField {
public:
    TPDFField(TPDFDictionary &field, TPDFIndRef *ref = nullptr, TPDFForm *form = nullptr, TPDFField *parent = nullptr);

    // The type from FT and Ff; once known it is kept (ftNone is computed again on each call).
    TPDFFieldType GetFieldType();

    TPDFDictionary &Dictionary() const { return dict_; }
    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    // The T entry as UTF-8, empty when it is no string.
    const std::string &Name() const { return name_; }
    TPDFForm *Form() const { return form_; }
    TPDFField *Parent() const { return parent_; }
    bool HasKids() const { return hasKids_; }
    void SetHasKids(bool hasKids) { hasKids_ = hasKids; }
    TPDFIndRef *Ref() const { return ref_; }

private:
    TPDFResolver &Resolver();

    TPDFDictionary &dict_;
    TPDFOwnerResolver ownResolver_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::string name_;
    TPDFFieldType type_ = ftNone;
    TPDFForm *form_;
    TPDFField *parent_;
    bool hasKids_ = false;
    TPDFIndRef *ref_;
};

// The interactive form of a document: every field of the AcroForm's Fields tree in one flat list
// (the kids of buttons are widgets, not fields), with CO and DR made when missing. The form holds
// every object its fields point into, so they stay valid however many objects the resolver's cache
// lets go of; the resolver must outlive the form.
class TPDFForm {
public:
    TPDFForm(TPDFDictionary &acroForm, TPDFResolver &resolver);
    // Resolves through the AcroForm's own structure.
    explicit TPDFForm(TPDFDictionary &acroForm);
    TPDFForm(const TPDFForm &) = delete;
    TPDFForm &operator=(const TPDFForm &) = delete;

    int GetFieldCount() const { return static_cast<int>(fields_.size()); }
    TPDFField *GetField(int index) const;
    TPDFArray *FieldsArray() const { return fieldsArray_; }
    TPDFArray *CO() const { return co_; }
    TPDFDictionary *DR() const { return dr_; }
    TPDFResolver &Resolver() const { return resolver_; }
    // Fields were left out: the tree is deeper or holds more fields than the form reads.
    bool Truncated() const { return truncated_; }

private:
    void Build(TPDFDictionary &acroForm);
    void AddFieldTree(TPDFIndRef &ref, TPDFField *parent, int depth);

    std::unique_ptr<TPDFOwnerResolver> ownResolver_;
    TPDFResolver &resolver_;
    // The field dictionaries and Kids arrays read from the resolver, and the Fields array.
    std::vector<TPDFObjectHold> held_;
    std::vector<std::unique_ptr<TPDFField>> fields_;
    TPDFArray *fieldsArray_ = nullptr;
    TPDFArray *co_ = nullptr;
    TPDFDictionary *dr_ = nullptr;
    bool truncated_ = false;
};

// The annotation array of the writable document's current page.
class TPDFAnnots {
public:
    TPDFAnnots() { Reset(); }
    void SetPage(TPDFArray *annots) { annots_ = annots; }
    void Reset() {
        annots_ = nullptr;
        selected_ = -1;
    }
    TPDFArray *Annots() const { return annots_; }
    int Selected() const { return selected_; }

private:
    TPDFArray *annots_ = nullptr;
    int selected_ = -1;
};

}  // namespace pdf
