/*
 * Computes MD5 digests. MD5Context keeps the four state words, the byte count and a 64-byte buffer
 * for a partial block; Update feeds whole blocks to Transform and buffers the rest, and Final
 * appends padding and the bit length through Update before reading out the state. The free
 * functions wrap one context for a text or a stream and format the 16 bytes as hex or raw bytes.
 */
#include "pdf/crypt/md5.h"

#include "platform/stream.h"

#include <cstring>

namespace pdf {

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr std::uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n comes from kShift, 4 to 23, so neither shift reaches 32.
std::uint32_t Rotl(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

MD5Context::MD5Context() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void MD5Context::Transform(const std::uint8_t *block) {
    std::uint32_t m[16];
    // Message words are read little-endian.
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each round reads the 16 words in its own order: round two starts at word 1 stepping
            // by 5, round three at 5 by 3, round four at 0 by 7.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The four words then rotate one place, the new value going to b.
        const std::uint32_t next = b + Rotl(a + f + kSine[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added to the chaining state modulo 2^32.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void MD5Context::Update(std::string_view data) {
    const auto *p = reinterpret_cast<const std::uint8_t *>(data.data());
    std::size_t n = data.size();
    // length_ % 64 bytes from earlier calls are waiting in buffer_.
    std::size_t used = length_ % 64;
    length_ += n;
    if (used > 0) {
        const std::size_t take = std::min(n, 64 - used);
        std::memcpy(buffer_.data() + used, p, take);
        p += take;
        n -= take;
        used += take;
        // Still short of a full block: all of it is buffered and no transform runs.
        if (used < 64)
            return;
        Transform(buffer_.data());
    }
    // Whole blocks are hashed straight from the input; the remainder, under 64 bytes, waits in the
    // buffer.
    for (; n >= 64; p += 64, n -= 64)
        Transform(p);
    std::memcpy(buffer_.data(), p, n);
}

TMD5Digest MD5Context::Final() {
    // Taken before padding, since the padding's Update raises length_.
    const std::uint64_t bits = length_ * 8;
    static constexpr std::uint8_t kPad[64] = {0x80};
    const std::size_t used = length_ % 64;
    // Pads to 56 mod 64: after 0 bytes 56 bytes of padding, after 60 bytes 60, making 128 with the
    // length; the pad never exceeds the 64 bytes of kPad.
    Update(std::string_view(reinterpret_cast<const char *>(kPad), used < 56 ? 56 - used : 120 - used));
    std::uint8_t tail[8];
    for (int i = 0; i < 8; ++i)
        tail[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // The bit count, least significant byte first, completes the last block.
    Update(std::string_view(reinterpret_cast<const char *>(tail), 8));
    TMD5Digest digest;
    for (int i = 0; i < 16; ++i)
        digest[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(state_[static_cast<std::size_t>(i / 4)] >> (8 * (i % 4)));
    return digest;
}

void MD5OfText(std::string_view data, TMD5Digest &digest) { digest = MD5OfText(data); }

TMD5Digest MD5OfText(std::string_view data) {
    MD5Context ctx;
    ctx.Update(data);
    return ctx.Final();
}

std::string DigestToHex(const TMD5Digest &digest) {
    constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string DigestToText(const TMD5Digest &digest) { return std::string(digest.begin(), digest.end()); }

std::string MD5OfStream(platform::TStream &stream) {
    MD5Context context;
    // Rewinds first, so the digest covers the whole stream whatever its position.
    stream.SetPosition(0);
    std::string slice(8000, '\0');
    for (;;) {
        const std::int64_t n = stream.Read(slice.data(), static_cast<std::int64_t>(slice.size()));
        // A zero or negative read ends the loop.
        if (n <= 0)
            break;
        context.Update(std::string_view(slice.data(), static_cast<std::size_t>(n)));
    }
    return DigestToText(context.Final());
}

}  // namespace pdf
