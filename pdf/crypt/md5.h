#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// MD5 (RFC 1321) for the standard security handler and file identifiers. Our own implementation:
// it cannot fail, so there is no "provider failure" result.
namespace platform {
class TStream;
}

namespace pdf {

using TMD5Digest = std::array<std::uint8_t, 16>;

// Incremental digest for data that arrives in slices (streams).
class MD5Context {
public:
    MD5Context();
    void Update(std::string_view data);
    TMD5Digest Final();

private:
    void Transform(const std::uint8_t *block);
    std::array<std::uint32_t, 4> state_;
    std::uint64_t length_ = 0;  // bytes so far
    std::array<std::uint8_t, 64> buffer_{};
};

void MD5OfText(std::string_view data, TMD5Digest &digest);
TMD5Digest MD5OfText(std::string_view data);
// 32 lower-case hexadecimal characters, high half of each byte first.
std::string DigestToHex(const TMD5Digest &digest);
// The 16 digest bytes as a byte string.
std::string DigestToText(const TMD5Digest &digest);
// The digest of a stream's whole content (from its start, in slices of 8000 bytes), 16 bytes.
std::string MD5OfStream(platform::TStream &stream);

}  // namespace pdf
