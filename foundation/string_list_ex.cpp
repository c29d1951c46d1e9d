/*
 * Extends the string list with a flag recording whether the name-value separator was ever set or
 * even read. Assign carries that flag, the separator and case sensitivity across when the source
 * is the same kind of list.
 */
#include "foundation/string_list_ex.h"

namespace foundation {

// A line without the separator has no name.
std::string TStringListEx::ExtractName(const std::string &line) const {
    const std::size_t p = line.find(NameValueSeparator());
    return p == std::string::npos ? std::string() : line.substr(0, p);
}

char TStringListEx::NameValueSeparator() const {
    separatorSet_ = true;
    return TStringList::NameValueSeparator();
}

void TStringListEx::SetNameValueSeparator(char c) {
    separatorSet_ = true;
    TStringList::SetNameValueSeparator(c);
}

void TStringListEx::Assign(const platform::TStringList &source) {
    TStringList::Assign(source);
    if (const auto *ex = dynamic_cast<const TStringListEx *>(&source)) {
        SetCaseSensitive(ex->CaseSensitive());
        // The base setter is called directly, so the flag is not forced to true before it is
        // copied from the source.
        TStringList::SetNameValueSeparator(ex->TStringList::NameValueSeparator());
        separatorSet_ = ex->separatorSet_;
    }
}

}  // namespace foundation
