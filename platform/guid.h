#pragma once

#include <string>

namespace platform {

// A new random (version 4) GUID in its braced registry form, upper-case hex:
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". Raises EOSError when the system has no randomness.
std::string CreateGuidString();

}  // namespace platform
