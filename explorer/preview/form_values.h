#pragma once

#include "foundation/document_form.h"

#include <set>
#include <string>
#include <vector>

// The shown PDF's form with the values the user typed into it, kept across pages until they are
// saved: which fields differ from the file, and the changes a save writes.
namespace explorer {

class TFormValues {
public:
    // The form read for the file; its values replace whatever was typed.
    void Set(const foundation::DocumentForm &form);
    const foundation::DocumentForm &Form() const { return form_; }
    bool HasFields() const { return !form_.fields.empty(); }
    // The values now, by field.
    const std::vector<std::string> &Values(int field) const { return values_[static_cast<std::size_t>(field)]; }
    // A field's values as typed; false when they are what the field held already (or no such field).
    bool Change(int field, std::vector<std::string> values);
    bool Modified() const { return !changed_.empty(); }
    // The changed fields' values, to be written into target.
    foundation::FormSave Changes(const std::string &target, bool replace) const;
    // The values went into the file: nothing is changed any more.
    void Saved();

private:
    foundation::DocumentForm form_;
    std::vector<std::vector<std::string>> values_;
    std::set<int> changed_;
};

}  // namespace explorer
