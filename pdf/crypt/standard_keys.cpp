/*
 * Derives the keys and check values of the PDF standard security handler from passwords, using
 * MD5, RC4, AES and SHA-2. For revisions 2 to 4, the padded password, /O, P and the first file
 * identifier are digested into the file key, and each object key is MD5 of that key with the
 * object number and generation. /O and /U there are RC4 encryptions, repeated with XOR-ed keys
 * from revision 3 on. For revisions 5 and 6, PasswordHashR6 checks a password against the hash at
 * the front of /U or /O, and AES256FileKey decrypts /UE or /OE. No function keeps state.
 */
#include "pdf/crypt/standard_keys.h"

#include <algorithm>

#include "pdf/crypt/aes128.h"
#include "pdf/crypt/md5.h"
#include "pdf/crypt/rc4.h"
#include "pdf/crypt/sha2.h"

namespace pdf {

namespace {

// The fixed pad; PadPassword appends its first 32 - n bytes to a password of n bytes.
constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The MD5 digest as a std::string, so callers can cut it with substr and append it.
std::string md5(std::string_view data) { return DigestToText(MD5OfText(data)); }

// Four bytes, low byte first: P = -4, cast to 0xFFFFFFFC, becomes FC FF FF FF.
std::string le32(std::uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

// Value 0 leaves the key unchanged, which the last pass of UserPasswordFromOwner relies on.
std::string xorKey(std::string_view key, int value)
{
    std::string out(key);
    for (char &c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ value);
    return out;
}

// MD5 again and again over the first keyBytes of the digest, as revision 3 and later ask.
std::string strengthen(std::string digest, int revision, int keyBytes)
{
    // Each of the 50 rounds hashes only the first keyBytes of the previous digest; revision 2
    // skips the rounds and is only cut to length.
    if (revision >= 3)
        for (int i = 0; i < 50; ++i) digest = md5(std::string_view(digest).substr(0, keyBytes));
    return digest.substr(0, keyBytes);
}

}  // namespace

std::string PadPassword(std::string_view password)
{
    // Bytes beyond 32 are dropped, and an empty password becomes the whole pad.
    std::string out(password.substr(0, 32));
    out.append(reinterpret_cast<const char *>(kPadding), 32 - out.size());
    return out;
}

std::string OwnerKey(std::string_view ownerPassword, int revision, int keyBytes)
{
    return strengthen(md5(PadPassword(ownerPassword)), revision, keyBytes);
}

std::string ComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword, int revision,
                              int keyBytes)
{
    const std::string key = OwnerKey(ownerPassword, revision, keyBytes);
    std::string o = RC4Crypt(key, PadPassword(userPassword));
    // Each extra pass uses a key whose every byte is XOR-ed with the pass number, 1 to 19.
    if (revision >= 3)
        for (int i = 1; i <= 19; ++i) o = RC4Crypt(xorKey(key, i), o);
    return o;
}

std::string UserPasswordFromOwner(std::string_view o, std::string_view ownerPassword, int revision, int keyBytes)
{
    const std::string key = OwnerKey(ownerPassword, revision, keyBytes);
    std::string user(o.substr(0, 32));
    if (revision == 2) return RC4Crypt(key, user);
    // Undoes ComputeOwnerValue in reverse order, from XOR 19 down to i = 0, which is the plain
    // owner key; RC4 is its own inverse, so each pass removes one.
    for (int i = 19; i >= 0; --i) user = RC4Crypt(xorKey(key, i), user);
    return user;
}

std::string ComputeFileKey(std::string_view userPassword, std::string_view o, std::int32_t p,
                           std::string_view firstId, int revision, int keyBytes, bool encryptMetadata)
{
    std::string input = PadPassword(userPassword);
    // Order matters: padded password (32 bytes), the first 32 bytes of /O, P (4 bytes), the
    // identifier, then the optional marker.
    input += o.substr(0, 32);
    input += le32(static_cast<std::uint32_t>(p));
    input += firstId;
    if (revision >= 4 && !encryptMetadata) input += le32(0xFFFFFFFFu);
    return strengthen(md5(input), revision, keyBytes);
}

std::string ComputeUserValue(std::string_view fileKey, std::string_view firstId, int revision)
{
    if (revision == 2) return RC4Crypt(fileKey, PadPassword(""));
    // From revision 3 on, MD5 of the pad and the identifier (16 bytes) is encrypted and then
    // passed 19 more times, the same way as /O.
    std::string u = RC4Crypt(fileKey, md5(PadPassword("") + std::string(firstId)));
    for (int i = 1; i <= 19; ++i) u = RC4Crypt(xorKey(fileKey, i), u);
    return u;
}

std::string ObjectKey(std::string_view fileKey, std::int32_t objNum, std::int32_t generation, bool aes)
{
    std::string input(fileKey);
    // The unsigned casts keep the byte extraction well defined for negative values; higher bytes
    // than the ones taken are dropped.
    const auto num = static_cast<std::uint32_t>(objNum);
    const auto gen = static_cast<std::uint32_t>(generation);
    input += static_cast<char>(num & 0xFF);
    input += static_cast<char>((num >> 8) & 0xFF);
    input += static_cast<char>((num >> 16) & 0xFF);
    input += static_cast<char>(gen & 0xFF);
    input += static_cast<char>((gen >> 8) & 0xFF);
    if (aes) input += "sAlT";
    // Example: a 5-byte file key gives a 10-byte object key, and a 16-byte key stays at 16.
    const std::size_t n = std::min<std::size_t>(fileKey.size() + 5, 16);
    return md5(input).substr(0, n);
}

std::string PasswordHashR6(std::string_view password, std::string_view salt, std::string_view userData,
                           int revision)
{
    std::string k = SHA256OfText(std::string(password) + std::string(salt) + std::string(userData));
    if (revision < 6) return k;
    // Each round encrypts 64 copies of the unit, so the plaintext length is always a multiple of
    // the 16-byte AES block.
    for (int round = 1;; ++round) {
        std::string k1;
        const std::string unit = std::string(password) + k + std::string(userData);
        k1.reserve(unit.size() * 64);
        for (int i = 0; i < 64; ++i) k1 += unit;
        // The first 16 bytes of the current hash are the AES-128 key and the next 16 the IV; k
        // always has at least 32 bytes.
        const std::string e = AESCBCEncryptRaw(std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), k1);
        // The first 16 bytes as a big-endian number modulo 3: 256 is 1 modulo 3, so the byte sum.
        int sum = 0;
        for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[i]);
        static constexpr std::string (*kHashes[])(std::string_view) = {SHA256OfText, SHA384OfText, SHA512OfText};
        // The residue picks SHA-256, SHA-384 or SHA-512, so k may be 32, 48 or 64 bytes going into
        // the next round.
        k = kHashes[sum % 3](e);
        // The loop runs at least 64 rounds; after that the threshold rises by one each round, so
        // it ends by round 287 at the latest, when round - 32 reaches 255.
        if (round >= 64 && static_cast<unsigned char>(e.back()) <= round - 32) break;
    }
    return k.substr(0, 32);
}

TAES256Key AES256FileKey(std::string_view preparedPassword, std::string_view o, std::string_view u,
                         std::string_view oe, std::string_view ue, int revision)
{
    const std::string zeroIV(16, '\0');
    // /U holds the 32-byte hash, an 8-byte validation salt at offset 32 and an 8-byte key salt at
    // offset 40. The user check comes first, so a password that fits both counts as the user's.
    if (u.size() >= 48 && ue.size() >= 32 &&
        PasswordHashR6(preparedPassword, u.substr(32, 8), {}, revision) == u.substr(0, 32))
        return {AESCBCDecryptRaw(PasswordHashR6(preparedPassword, u.substr(40, 8), {}, revision), zeroIV, ue.substr(0, 32)),
                false};
    // The owner hashes also take the first 48 bytes of /U as user data.
    if (o.size() >= 48 && u.size() >= 48 && oe.size() >= 32) {
        const std::string_view userData = u.substr(0, 48);
        if (PasswordHashR6(preparedPassword, o.substr(32, 8), userData, revision) == o.substr(0, 32))
            return {AESCBCDecryptRaw(PasswordHashR6(preparedPassword, o.substr(40, 8), userData, revision), zeroIV,
                                     oe.substr(0, 32)),
                    true};
    }
    return {};
}

bool PermsMatch(std::string_view fileKey, std::string_view perms, std::int32_t p)
{
    // Only a 32-byte key and at least 16 bytes of /Perms can match.
    if (perms.size() < 16 || fileKey.size() != 32) return false;
    const std::string plain = AESCBCDecryptRaw(fileKey, std::string(16, '\0'), perms.substr(0, 16));
    // Bytes 9 to 11 must read "adb" and bytes 0 to 3 must hold P low byte first; the other bytes
    // are not checked.
    return plain.compare(9, 3, "adb") == 0 && plain.compare(0, 4, le32(static_cast<std::uint32_t>(p))) == 0;
}

}  // namespace pdf
