#pragma once

#include <string>
#include <string_view>

namespace pdf {

// RC4 as published; the same call encrypts and decrypts. An empty key leaves the data unchanged
// (all real keys come from MD5 digests, but a damaged file can ask for a decryption before any
// key exists).
std::string RC4Crypt(std::string_view key, std::string_view data);

}  // namespace pdf
