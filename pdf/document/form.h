#pragma once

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

// The value of key in the field dictionary or, when absent, in its nearest ancestor through Parent;
// nullptr when no dictionary of the chain holds it. A Parent chain that loops ends the search.
TPDFObject *GetInheritedFieldValue(const TPDFDictionary *field, std::string_view key);

// One field of an interactive form.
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
    TPDFDictionary &dict_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::string name_;
    TPDFFieldType type_ = ftNone;
    TPDFForm *form_;
    TPDFField *parent_;
    bool hasKids_ = false;
    TPDFIndRef *ref_;
};

// The interactive form of a document: every field of the AcroForm's Fields tree in one flat list
// (the kids of buttons are widgets, not fields), with CO and DR made when missing.
class TPDFForm {
public:
    explicit TPDFForm(TPDFDictionary &acroForm);
    TPDFForm(const TPDFForm &) = delete;
    TPDFForm &operator=(const TPDFForm &) = delete;

    int GetFieldCount() const { return static_cast<int>(fields_.size()); }
    TPDFField *GetField(int index) const;
    TPDFArray *FieldsArray() const { return fieldsArray_; }
    TPDFArray *CO() const { return co_; }
    TPDFDictionary *DR() const { return dr_; }

private:
    void AddFieldTree(TPDFIndRef &ref, TPDFField *parent, int depth);

    std::vector<std::unique_ptr<TPDFField>> fields_;
    TPDFArray *fieldsArray_ = nullptr;
    TPDFArray *co_ = nullptr;
    TPDFDictionary *dr_ = nullptr;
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
