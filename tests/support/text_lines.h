#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A content stream of lines of 12-point /F1 text, 14 points apart, from near a 300-point page's
// top (see pdfOfPages); strings are PDF literal strings' insides.
inline std::string textLinesContent(const std::vector<std::string> &lines) {
    std::string content = "BT /F1 12 Tf 20 270 Td";
    for (const std::string &line : lines)
        content += " (" + line + ") Tj 0 -14 Td";
    return content + " ET";
}

}  // namespace testsupport
