#pragma once
// The code lists the standard's BR-CL rules name, as the validation artefacts of each syntax give
// them (einvoice/code_lists.cpp is made from them by scripts/make-einvoice-code-lists.py).
#include <string_view>

namespace einvoice {

// " A B C " (space-separated, space at both ends) for a key such as "ubl:BR-CL-04" or
// "ubl:BR-CL-01/2"; empty for an unknown key.
std::string_view CodeListOf(std::string_view key);

}  // namespace einvoice
