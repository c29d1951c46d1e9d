/*
 * Keeps a working copy of each form field's values beside the form read from the file; values_ is
 * indexed like form_.fields. Set copies the file's values, and Change updates one field and
 * records whether it now differs from the file. Changes collects the differing fields for a save,
 * and Saved makes them the new baseline.
 */
#include "explorer/preview/form_values.h"

#include <utility>

namespace explorer {

void TFormValues::Set(const foundation::DocumentForm &form)
{
    form_ = form;
    values_.clear();
    for (const foundation::FormFieldInfo &field : form_.fields) values_.push_back(field.values);
    changed_.clear();
}

bool TFormValues::Change(int field, std::vector<std::string> values)
{
    if (field < 0 || static_cast<std::size_t>(field) >= values_.size()) return false;
    auto &now = values_[static_cast<std::size_t>(field)];
    if (now == values) return false;
    now = std::move(values);
    // A field typed back to the file's value leaves changed_, so Modified turns false again.
    if (now == form_.fields[static_cast<std::size_t>(field)].values)
        changed_.erase(field);
    else
        changed_.insert(field);
    return true;
}

foundation::FormSave TFormValues::Changes(const std::string &target, bool replace) const
{
    foundation::FormSave save;
    save.target = target;
    save.replace = replace;
    for (const int field : changed_) save.changes.push_back({field, values_[static_cast<std::size_t>(field)]});
    return save;
}

void TFormValues::Saved()
{
    for (const int field : changed_) form_.fields[static_cast<std::size_t>(field)].values = values_[static_cast<std::size_t>(field)];
    changed_.clear();
}

}  // namespace explorer
