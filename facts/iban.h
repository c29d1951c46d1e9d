#pragma once

#include <string>
#include <string_view>

namespace facts {

// Whether text (letters and digits, no blanks) is an IBAN: a country code, two check digits, an
// account part of the country's length where it is known, and the mod-97 checksum.
bool IsIban(std::string_view text);

}  // namespace facts
