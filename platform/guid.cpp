/*
 * Builds a random GUID: sixteen bytes from getrandom, with the version and variant bits forced,
 * written as braced upper-case hex in 8-4-4-4-12 groups.
 */
#include "platform/guid.h"

#include "platform/exceptions.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace platform {

std::string CreateGuidString() {
    std::uint8_t bytes[16];
    std::size_t got = 0;
    // getrandom may fill fewer bytes than asked or be interrupted; the loop retries until all
    // sixteen are in, and throws on any other error or a zero return.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EOSError("Systemfehler: keine Zufallszahlen für eine GUID", errno);
        got += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "{";
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0x0F];
    }
    out += '}';
    return out;
}

}  // namespace platform
