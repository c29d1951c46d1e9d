/*
 * Implements the AES block cipher and the CBC text functions built on it. makeTables builds the
 * S-box, its inverse and the field products once, at compile time. A constructor expands the key
 * into round keys, which EncryptBlock walks forward and DecryptBlock backward over one 16-byte
 * block in place. cipherFor picks AES-256 or AES-128 from the key length, and the text functions
 * prefix or read a 16-byte IV and chain blocks through cbcEncrypt and cbcDecrypt; the raw
 * functions take the IV apart and add no padding.
 */
#include "pdf/crypt/aes128.h"

#include <memory>
#include <random>

namespace pdf {

namespace {

// Doubles a byte in GF(2^8): the shift drops bit 7, and when it was set 0x1B is folded back in.
constexpr std::uint8_t xtime(std::uint8_t x) {
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Shift-and-add product: for each set bit of b, from the low end, the current multiple of a is
// XORed in, and a doubles per bit; gmul(a, 3) is a ^ xtime(a).
constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

// Products by the MixColumns constants 2 and 3 and the inverse-MixColumns constants 9, 11, 13 and
// 14, indexed by the other byte.
struct Tables {
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inv{};
    std::array<std::uint8_t, 256> mul2{}, mul3{}, mul9{}, mul11{}, mul13{}, mul14{};
};

constexpr Tables makeTables() {
    Tables t;
    // The S-box from the multiplicative inverse in GF(2^8) and the affine transform.
    std::uint8_t p = 1, q = 1;
    // p steps through all 255 nonzero elements as powers of 3 while q is divided by 3 each step,
    // so q stays the inverse of p; the loop ends when p comes back to 1.
    do {
        p = static_cast<std::uint8_t>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1B : 0));
        q ^= static_cast<std::uint8_t>(q << 1);
        q ^= static_cast<std::uint8_t>(q << 2);
        q ^= static_cast<std::uint8_t>(q << 4);
        if (q & 0x80)
            q ^= 0x09;
        const auto rotl = [](std::uint8_t x, int s) { return static_cast<std::uint8_t>((x << s) | (x >> (8 - s))); };
        const std::uint8_t x = static_cast<std::uint8_t>(q ^ rotl(q, 1) ^ rotl(q, 2) ^ rotl(q, 3) ^ rotl(q, 4));
        t.sbox[p] = static_cast<std::uint8_t>(x ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and is never reached by the loop, so its entry is set here.
    t.sbox[0] = 0x63;
    for (int i = 0; i < 256; ++i) {
        // Reading the S-box backwards needs every S-box entry filled first, which the loops above
        // ensure.
        t.inv[t.sbox[i]] = static_cast<std::uint8_t>(i);
        const auto b = static_cast<std::uint8_t>(i);
        t.mul2[i] = gmul(b, 2);
        t.mul3[i] = gmul(b, 3);
        t.mul9[i] = gmul(b, 9);
        t.mul11[i] = gmul(b, 11);
        t.mul13[i] = gmul(b, 13);
        t.mul14[i] = gmul(b, 14);
    }
    return t;
}

constexpr Tables T = makeTables();

void addRoundKey(TTarnwellAES::Block &s, const std::uint8_t *k) {
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

}  // namespace

TTarnwellAES::TTarnwellAES(const std::array<std::uint8_t, 16> &key) { Expand(key.data(), 4); }

TTarnwellAES::TTarnwellAES(const std::array<std::uint8_t, 32> &key) { Expand(key.data(), 8); }

void TTarnwellAES::Expand(const std::uint8_t *key, int keyWords) {
    // 4 key words give 10 rounds and 176 round-key bytes; 8 give 14 rounds and 240 bytes, the full
    // size of roundKeys_.
    rounds_ = keyWords + 6;
    const int keyBytes = 4 * keyWords;
    const int total = 16 * (rounds_ + 1);
    std::copy(key, key + keyBytes, roundKeys_.begin());
    std::uint8_t rcon = 1;
    for (int i = keyBytes; i < total; i += 4) {
        std::uint8_t w[4] = {roundKeys_[i - 4], roundKeys_[i - 3], roundKeys_[i - 2], roundKeys_[i - 1]};
        // At the start of each key-length group the previous word is rotated one byte left and
        // substituted, its first byte gets the round constant, and the constant doubles.
        if (i % keyBytes == 0) {
            const std::uint8_t first = w[0];
            w[0] = static_cast<std::uint8_t>(T.sbox[w[1]] ^ rcon);
            w[1] = T.sbox[w[2]];
            w[2] = T.sbox[w[3]];
            w[3] = T.sbox[first];
            rcon = xtime(rcon);
        } else if (keyWords > 6 && i % keyBytes == 16) {
            for (auto &b : w)
                b = T.sbox[b];
        }
        for (int j = 0; j < 4; ++j)
            roundKeys_[i + j] = static_cast<std::uint8_t>(roundKeys_[i - keyBytes + j] ^ w[j]);
    }
}

void TTarnwellAES::EncryptBlock(Block &s) const {
    addRoundKey(s, roundKeys_.data());
    for (int round = 1; round <= rounds_; ++round) {
        // SubBytes and ShiftRows together (the state is column-major: byte r + 4c).
        Block t;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                t[r + 4 * c] = T.sbox[s[r + 4 * ((c + r) & 3)]];
        // The last round has no MixColumns.
        if (round < rounds_) {
            for (int c = 0; c < 4; ++c) {
                const std::uint8_t a0 = t[4 * c], a1 = t[4 * c + 1], a2 = t[4 * c + 2], a3 = t[4 * c + 3];
                s[4 * c] = static_cast<std::uint8_t>(T.mul2[a0] ^ T.mul3[a1] ^ a2 ^ a3);
                s[4 * c + 1] = static_cast<std::uint8_t>(a0 ^ T.mul2[a1] ^ T.mul3[a2] ^ a3);
                s[4 * c + 2] = static_cast<std::uint8_t>(a0 ^ a1 ^ T.mul2[a2] ^ T.mul3[a3]);
                s[4 * c + 3] = static_cast<std::uint8_t>(T.mul3[a0] ^ a1 ^ a2 ^ T.mul2[a3]);
            }
        } else {
            s = t;
        }
        addRoundKey(s, roundKeys_.data() + 16 * round);
    }
}

void TTarnwellAES::DecryptBlock(Block &s) const {
    addRoundKey(s, roundKeys_.data() + 16 * rounds_);
    for (int round = rounds_ - 1; round >= 0; --round) {
        // Inverse ShiftRows and inverse SubBytes.
        Block t;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                t[r + 4 * ((c + r) & 3)] = T.inv[s[r + 4 * c]];
        addRoundKey(t, roundKeys_.data() + 16 * round);
        // Inverse MixColumns follows the round key, the order the inverse cipher needs; round 0
        // has none.
        if (round > 0) {
            for (int c = 0; c < 4; ++c) {
                const std::uint8_t a0 = t[4 * c], a1 = t[4 * c + 1], a2 = t[4 * c + 2], a3 = t[4 * c + 3];
                s[4 * c] = static_cast<std::uint8_t>(T.mul14[a0] ^ T.mul11[a1] ^ T.mul13[a2] ^ T.mul9[a3]);
                s[4 * c + 1] = static_cast<std::uint8_t>(T.mul9[a0] ^ T.mul14[a1] ^ T.mul11[a2] ^ T.mul13[a3]);
                s[4 * c + 2] = static_cast<std::uint8_t>(T.mul13[a0] ^ T.mul9[a1] ^ T.mul14[a2] ^ T.mul11[a3]);
                s[4 * c + 3] = static_cast<std::uint8_t>(T.mul11[a0] ^ T.mul13[a1] ^ T.mul9[a2] ^ T.mul14[a3]);
            }
        } else {
            s = t;
        }
    }
}

namespace {

// Copies the first N bytes; callers check the key has at least N.
template <std::size_t N>
std::array<std::uint8_t, N> keyBytes(std::string_view key) {
    std::array<std::uint8_t, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<std::uint8_t>(key[i]);
    return out;
}

// AES-256 for a key of 32 bytes or more, AES-128 for one of 16 or more, nothing for a shorter one.
std::unique_ptr<TTarnwellAES> cipherFor(std::string_view key) {
    if (key.size() >= 32)
        return std::make_unique<TTarnwellAES>(keyBytes<32>(key));
    if (key.size() >= 16)
        return std::make_unique<TTarnwellAES>(keyBytes<16>(key));
    return nullptr;
}

// Each thread has its own generator, seeded once, so concurrent callers share no state.
std::uint32_t randomIVWord() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<std::uint32_t>(0, 16777214)(engine);
}

TTarnwellAES::Block blockAt(std::string_view data, std::size_t pos) {
    TTarnwellAES::Block b;
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<std::uint8_t>(data[pos + i]);
    return b;
}

// Cipher block chaining over the whole 16-byte blocks of data, appended to out; chain starts as the IV.
void cbcEncrypt(const TTarnwellAES &aes, TTarnwellAES::Block chain, std::string_view data, std::string &out) {
    for (std::size_t pos = 0; pos + 16 <= data.size(); pos += 16) {
        for (int i = 0; i < 16; ++i)
            chain[i] ^= static_cast<std::uint8_t>(data[pos + i]);
        aes.EncryptBlock(chain);
        out.append(reinterpret_cast<const char *>(chain.data()), 16);
    }
}

void cbcDecrypt(const TTarnwellAES &aes, TTarnwellAES::Block prev, std::string_view data, std::string &out) {
    for (std::size_t pos = 0; pos + 16 <= data.size(); pos += 16) {
        // The cipher block is kept before decryption in place: it chains into the next block.
        const TTarnwellAES::Block cipher = blockAt(data, pos);
        TTarnwellAES::Block block = cipher;
        aes.DecryptBlock(block);
        for (int i = 0; i < 16; ++i)
            out.push_back(static_cast<char>(block[i] ^ prev[i]));
        prev = cipher;
    }
}

std::unique_ptr<TTarnwellAES> exactCipher(std::string_view key) {
    // The raw functions take only exact key sizes, while the text functions use the leading bytes
    // of a longer key.
    return key.size() == 16 || key.size() == 32 ? cipherFor(key) : nullptr;
}

}  // namespace

std::string AESEncryptText(std::string_view key, std::string_view data, const IVSource &iv) {
    const auto cipher = cipherFor(key);
    if (!cipher)
        return std::string(data);
    // Always 1 to 16: 5 bytes of data get 11 bytes of value 11, and 32 bytes a whole block of 16s.
    const std::size_t pad = 16 - data.size() % 16;
    std::string out;
    out.reserve(16 + data.size() + pad);
    TTarnwellAES::Block chain;
    // Each word is stored least significant byte first: 0x00010203 gives bytes 03 02 01 00.
    for (int w = 0; w < 4; ++w) {
        const std::uint32_t n = iv ? iv() : randomIVWord();
        for (int b = 0; b < 4; ++b)
            chain[4 * w + b] = static_cast<std::uint8_t>(n >> (8 * b));
    }
    out.append(reinterpret_cast<const char *>(chain.data()), 16);
    std::string padded(data);
    padded.append(pad, static_cast<char>(pad));
    cbcEncrypt(*cipher, chain, padded, out);
    return out;
}

std::string AESDecryptText(std::string_view key, std::string_view data) {
    const auto cipher = cipherFor(key);
    if (!cipher)
        return std::string(data);
    if (data.size() < 16)
        return {};
    std::string out;
    out.reserve(data.size() - 16);
    cbcDecrypt(*cipher, blockAt(data, 0), data.substr(16), out);
    if (!out.empty()) {
        // Read as unsigned, so bytes 0x80 and above count as 128 or more.
        const std::size_t pad = static_cast<std::uint8_t>(out.back());
        out.resize(pad > out.size() ? 0 : out.size() - pad);
    }
    return out;
}

std::string AESCBCEncryptRaw(std::string_view key, std::string_view iv, std::string_view data) {
    const auto aes = exactCipher(key);
    if (!aes || iv.size() != 16)
        return {};
    std::string out;
    out.reserve(data.size());
    cbcEncrypt(*aes, blockAt(iv, 0), data, out);
    return out;
}

std::string AESCBCDecryptRaw(std::string_view key, std::string_view iv, std::string_view data) {
    const auto aes = exactCipher(key);
    if (!aes || iv.size() != 16)
        return {};
    std::string out;
    out.reserve(data.size());
    cbcDecrypt(*aes, blockAt(iv, 0), data, out);
    return out;
}

}  // namespace pdf
