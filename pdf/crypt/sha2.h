#pragma once

#include <string>
#include <string_view>

// SHA-256, SHA-384 and SHA-512 (FIPS 180-4) for the AES-256 security handler: the key and password
// hashes of revisions 5 and 6. Our own implementation, like MD5 beside it; it cannot fail.
namespace pdf {

// The digests as byte strings: 32, 48 and 64 bytes.
std::string SHA256OfText(std::string_view data);
std::string SHA384OfText(std::string_view data);
std::string SHA512OfText(std::string_view data);

}  // namespace pdf
