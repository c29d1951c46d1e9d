#pragma once

#include <string>
#include <string_view>

namespace pdf {

// The SASLprep profile of stringprep as the AES-256 handler prepares its passwords: non-ASCII
// spaces become U+0020, characters commonly mapped to nothing are dropped, and the text is put in
// normalisation form KC. The normalisation covers the Latin, Greek and Cyrillic letters with their
// diacritics, punctuation, letterlike and number forms, ligatures and fullwidth ASCII; other
// characters pass unchanged. Prohibited characters are kept rather than refused: a password that
// holds one simply does not match. Text that is not valid UTF-8 is returned unchanged.
std::string SASLprep(std::string_view utf8);

// The bytes the revision 5 and 6 key computations take: the SASLprepped UTF-8, cut to 127 bytes.
std::string PreparedPasswordR6(std::string_view utf8);

}  // namespace pdf
