#pragma once

#include <sane/sane.h>

#include <map>
#include <string>
#include <vector>

#include "platform/twain/sane_library.h"

namespace platform::twain {

// The options of one open SANE device by name, read again whenever a change tells that they moved.
class SaneOptions {
public:
    SaneOptions(const SaneFunctions &fn, SANE_Handle handle);

    // True when the option exists and is active.
    bool Has(const std::string &name) const;
    // The value of a single number option (integer or fixed); false when there is none.
    bool GetNumber(const std::string &name, double &value) const;
    bool GetString(const std::string &name, std::string &value) const;
    // Sets a single number option (integer or fixed, rounded for integers); false when refused.
    bool SetNumber(const std::string &name, double value);
    bool SetString(const std::string &name, const std::string &value);
    // The texts a string option offers, the numbers a word-list option offers, the range of a
    // number option (min, max; false when it has no range).
    std::vector<std::string> StringList(const std::string &name) const;
    std::vector<double> WordList(const std::string &name) const;
    bool Range(const std::string &name, double &min, double &max) const;

private:
    void Reload();
    const SANE_Option_Descriptor *Active(const std::string &name, int &index) const;
    bool Set(int index, void *value);

    const SaneFunctions &fn_;
    SANE_Handle handle_;
    std::map<std::string, int> index_;
};

}  // namespace platform::twain
