#pragma once

#include <cstdlib>
#include <string>

// "K" or "K-M", as --page takes it: first and last page (last = first for one page).
inline void ParsePageRange(const std::string &range, int &first, int &last) {
    first = std::atoi(range.c_str());
    const std::size_t dash = range.find('-');
    last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
}
