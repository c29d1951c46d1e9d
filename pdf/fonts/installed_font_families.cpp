#include "pdf/fonts/installed_font_families.h"

#include <algorithm>

#include "platform/fonts/installed_fonts.h"

namespace pdf {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool lessNoCase(const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

bool equalNoCase(const std::string &a, const std::string &b) { return !lessNoCase(a, b) && !lessNoCase(b, a); }

}  // namespace

const std::vector<std::string> &GetInstalledFontFamilies() {
    static const std::vector<std::string> families = [] {
        std::vector<std::string> list{"Default"};
        for (auto &family : platform::InstalledFontFamilies())
            if (!equalNoCase(family, list.back()))
                list.push_back(std::move(family));
        std::stable_sort(list.begin(), list.end(), lessNoCase);
        return list;
    }();
    return families;
}

}  // namespace pdf
