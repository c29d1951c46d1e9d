#pragma once

// Web addresses in shown text: where links begin and end, and the address as a URI action holds
// it. Detection works on the real characters, so text in other scripts never fakes a prefix.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pdfwriter {

struct TTextLink {
    std::size_t start = 0, length = 0;  // in UTF-16 units of the text
};

// The links of the text: for "http://", "ftp://" and "mailto:" in that order (compared without
// case), every occurrence at the start of the text or after a blank, up to the next blank or the
// end of the text.
std::vector<TTextLink> FindTextLinks(std::u16string_view text);

// The address as 7-bit text: printable ASCII stays, every other character (and "%" itself only
// where it does not start an escape already) becomes %XX of its UTF-8 bytes.
std::string EncodeUri(std::u16string_view address);

}  // namespace pdfwriter
