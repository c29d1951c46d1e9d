/*
 * Computes SHA-256, SHA-384 and SHA-512 with one shared template. digest feeds the whole 64- or
 * 128-byte blocks of the input to compress, builds one or two padded tail blocks in a local buffer
 * and compresses those too. It then writes the eight state words out big-endian and cuts the
 * result to the digest length. A traits struct per word size supplies the round count, block size,
 * length-field size, round constants and four sigma functions, so compress and digest are written
 * once. SHA-384 and SHA-512 share Sha512Traits and differ only in their starting state and the
 * bytes they keep.
 */
#include "pdf/crypt/sha2.h"

#include <array>
#include <cstdint>

namespace pdf {

namespace {

// One round constant per round of the 32-bit family; Sha256Traits::K reads it with indexes 0 to
// 63.
constexpr std::array<std::uint32_t, 64> kK256 = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// One round constant per round of the 64-bit family; Sha512Traits::K reads it with indexes 0 to
// 79.
constexpr std::array<std::uint64_t, 80> kK512 = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

template <typename Word>
constexpr Word rotr(Word x, int n) {
    // Right rotation built from two shifts, so n must stay within 1 to bits-1; a shift by the full
    // word width is undefined in C++, and every caller here passes an amount in range. Example for
    // 32 bits and n = 8: 0x12345678 becomes 0x78123456.
    return static_cast<Word>((x >> n) | (x << (sizeof(Word) * 8 - n)));
}

// The two hash families differ only in word size, constants, rotation amounts and rounds.
struct Sha256Traits {
    using Word = std::uint32_t;
    static constexpr int kRounds = 64;
    static constexpr int kBlock = 64;
    // Size of the message-length field that closes the padded message; digest writes the bit count
    // into its last eight bytes.
    static constexpr int kLengthBytes = 8;
    static Word K(int i) { return kK256[i]; }
    // S0 and S1 mix the working variables a and e inside each round, while the lowercase s0 and s1
    // extend the message schedule and end with a plain shift instead of a third rotation.
    static Word S0(Word a) { return rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22); }
    static Word S1(Word e) { return rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25); }
    static Word s0(Word w) { return rotr(w, 7) ^ rotr(w, 18) ^ (w >> 3); }
    static Word s1(Word w) { return rotr(w, 17) ^ rotr(w, 19) ^ (w >> 10); }
};

// The 64-bit family: wider words, 128-byte blocks, 80 rounds and a 16-byte length field.
struct Sha512Traits {
    using Word = std::uint64_t;
    static constexpr int kRounds = 80;
    static constexpr int kBlock = 128;
    static constexpr int kLengthBytes = 16;
    static Word K(int i) { return kK512[i]; }
    static Word S0(Word a) { return rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39); }
    static Word S1(Word e) { return rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41); }
    static Word s0(Word w) { return rotr(w, 1) ^ rotr(w, 8) ^ (w >> 7); }
    static Word s1(Word w) { return rotr(w, 19) ^ rotr(w, 61) ^ (w >> 6); }
};

template <typename T>
void compress(std::array<typename T::Word, 8> &h, const unsigned char *block) {
    using Word = typename T::Word;
    constexpr int bytes = sizeof(Word);
    // The message schedule holds one word per round, so the same code serves both 64 and 80
    // rounds.
    std::array<Word, T::kRounds> w{};
    // The first 16 words are the block read big-endian: for 32-bit words the bytes 12 34 56 78
    // give 0x12345678.
    for (int i = 0; i < 16; ++i) {
        Word v = 0;
        for (int b = 0; b < bytes; ++b)
            v = static_cast<Word>((v << 8) | block[i * bytes + b]);
        w[i] = v;
    }
    // Each later word mixes four earlier ones, and the cast keeps the sum wrapped to the word
    // size.
    for (int i = 16; i < T::kRounds; ++i)
        w[i] = static_cast<Word>(T::s1(w[i - 2]) + w[i - 7] + T::s0(w[i - 15]) + w[i - 16]);
    // Working copies of the eight state words; k plays the eighth variable.
    Word a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < T::kRounds; ++i) {
        // t1 adds the eighth variable, S1(e), the choose function (bits of f where e is 1, of g
        // where e is 0), the round constant and the schedule word; t2 is S0(a) plus the majority
        // of a, b and c.
        const Word t1 = static_cast<Word>(k + T::S1(e) + ((e & f) ^ (~e & g)) + T::K(i) + w[i]);
        const Word t2 = static_cast<Word>(T::S0(a) + ((a & b) ^ (a & c) ^ (b & c)));
        // The shift runs from the last variable to the first, so each assignment reads a value
        // that has not yet been overwritten.
        k = g;
        g = f;
        f = e;
        e = static_cast<Word>(d + t1);
        d = c;
        c = b;
        b = a;
        a = static_cast<Word>(t1 + t2);
    }
    const Word out[8] = {a, b, c, d, e, f, g, k};
    // Adding the block's result into the running state makes every block depend on all the blocks
    // before it.
    for (int i = 0; i < 8; ++i)
        h[i] = static_cast<Word>(h[i] + out[i]);
}

template <typename T>
std::string digest(std::array<typename T::Word, 8> h, std::string_view data, std::size_t outBytes) {
    using Word = typename T::Word;
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    // Whole blocks are compressed straight from the input; only the remaining 0 to kBlock-1 bytes
    // are copied into tail.
    std::size_t full = data.size() / T::kBlock;
    for (std::size_t i = 0; i < full; ++i)
        compress<T>(h, p + i * T::kBlock);
    // The tail, a 0x80 byte, zeros and the bit length big-endian in the last kLengthBytes.
    std::array<unsigned char, 2 * T::kBlock> tail{};
    const std::size_t rest = data.size() - full * T::kBlock;
    for (std::size_t i = 0; i < rest; ++i)
        tail[i] = p[full * T::kBlock + i];
    // tail is zero-initialized, so only the 0x80 marker and the length bytes need writing.
    tail[rest] = 0x80;
    // Example for SHA-256: 55 leftover bytes give 55+1+8 = 64, which fits in one block; 56 give
    // 65, which needs two.
    const std::size_t tailBlocks = rest + 1 + T::kLengthBytes <= T::kBlock ? 1 : 2;
    // Only the eight low bytes of the bit count are stored; for the 16-byte field of the 64-bit
    // family the upper eight stay zero from initialization.
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * T::kBlock - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t i = 0; i < tailBlocks; ++i)
        compress<T>(h, tail.data() + i * T::kBlock);
    std::string out;
    out.reserve(8 * sizeof(Word));
    for (Word v : h)
        for (int b = sizeof(Word) - 1; b >= 0; --b)
            out.push_back(static_cast<char>(v >> (8 * b)));
    // All eight words are serialized first, giving 32 or 64 bytes; SHA-384 then keeps the first 48
    // of its 64 bytes.
    out.resize(outBytes);
    return out;
}

}  // namespace

std::string SHA256OfText(std::string_view data) {
    return digest<Sha256Traits>({0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c,
                                 0x1f83d9ab, 0x5be0cd19},
                                data, 32);
}

// Shares the compression with SHA-512 but starts from its own state; only the first six words
// reach the 48-byte output.
std::string SHA384OfText(std::string_view data) {
    return digest<Sha512Traits>({0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
                                 0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4},
                                data, 48);
}

std::string SHA512OfText(std::string_view data) {
    return digest<Sha512Traits>({0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                                 0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179},
                                data, 64);
}

}  // namespace pdf
