#pragma once

#include "platform/string_list.h"

#include <string>

namespace foundation {

// A title or identifier carried beside a list entry (on its object slot). Whoever puts it on a
// list frees it, or lets the list own its objects.
class TID : public platform::TObject {
public:
    explicit TID(std::string id) : ID(std::move(id)) {}
    std::string ID;
};

// The name=value string list of the program: names compared without regard to case unless
// CaseSensitive; the separator is "=" unless set otherwise.
class TStringListEx : public platform::TStringList {
public:
    // The part of line before the first separator; empty when there is none.
    std::string ExtractName(const std::string &line) const;
    // The value of the first entry whose name matches; empty when absent.
    std::string GetValue(const std::string &name) const { return Values(name); }
    // A non-empty value replaces or appends "name=value"; an empty value deletes the entry.
    void SetValue(const std::string &name, const std::string &value) { SetValues(name, value); }
    // Everything after the name and one separator of entry index; empty for a negative index.
    std::string GetValueFromIndex(int index) const { return ValueFromIndex(index); }

    // Reading the separator before anyone set it fixes it at "=".
    char NameValueSeparator() const override;
    void SetNameValueSeparator(char c) override;
    char GetNameValueSeparator() const { return NameValueSeparator(); }

    // Also copies CaseSensitive and the separator when source is a TStringListEx.
    void Assign(const platform::TStringList &source) override;

private:
    mutable bool separatorSet_ = false;
};

}  // namespace foundation
