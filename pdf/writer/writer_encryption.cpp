/*
 * Computes the standard security handler's values for the writer: the P permission word, /O, the
 * file key and /U, at revision 2 with 5-byte keys for 40 bits or revision 3 with 16-byte keys for
 * 128 bits. Strings and streams are then RC4-encrypted under each object's key, always with
 * generation 0.
 */
#include "pdf/writer/writer_encryption.h"

#include <array>
#include <random>

#include "pdf/crypt/rc4.h"
#include "pdf/crypt/standard_keys.h"
#include "pdf/writer/pdf_misc.h"

namespace pdfwriter {

namespace {

// Any key length other than kl128 counts as 40 bits, here and in keyBytes.
int revision(TPDFKeyLength k) { return k == kl128 ? 3 : 2; }
int keyBytes(TPDFKeyLength k) { return k == kl128 ? 16 : 5; }

}  // namespace

std::int32_t CalcPermissions(const TPDFCtiptoOptions &options, TPDFKeyLength keyLength)
{
    static constexpr std::array<std::int32_t, 8> kBits = {4, 8, 16, 32, 2048, 256, 512, 1024};
    // For 40 bits only the first four options add their bit, so {coPrint, coAssemble} gives -64 +
    // 4 = -60; for 128 bits the same set gives -3904 + 4 + 1024 = -2876.
    std::int32_t p = keyLength == kl128 ? -3904 : -64;
    for (TPDFCriptoOption o : options)
        if (keyLength == kl128 || o <= coModifyAnnotation) p += kBits[static_cast<std::size_t>(o)];
    return p;
}

std::string CalcOwnerPassword(std::string_view ownerPassword, std::string_view userPassword, TPDFKeyLength keyLength)
{
    // The substitution happens before the owner value is computed, so an empty owner password
    // yields the same /O as passing the user password twice.
    const std::string_view owner = ownerPassword.empty() ? userPassword : ownerPassword;
    return pdf::ComputeOwnerValue(owner, userPassword, revision(keyLength), keyBytes(keyLength));
}

std::string CalcEncryptionKey(std::string_view userPassword, std::string_view o, std::int32_t p,
                              std::string_view fileId, TPDFKeyLength keyLength)
{
    return pdf::ComputeFileKey(userPassword, o, p, fileId, revision(keyLength), keyBytes(keyLength));
}

std::string CalcUserPassword(std::string_view fileKey, std::string_view fileId, TPDFKeyLength keyLength)
{
    std::string u = pdf::ComputeUserValue(fileKey, fileId, revision(keyLength));
    // Only 128-bit /U is padded to 32 bytes with random filler; the 40-bit value is returned as
    // computed.
    if (keyLength == kl128) {
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<int> filler(32, 231);
        while (u.size() < 32) u += static_cast<char>(filler(random));
    }
    return u;
}

std::string EncryptString(const TPDFEncryption &e, std::string_view text, int objectNumber)
{
    if (!e.Enabled || text.empty()) return std::string(text);
    return pdf::RC4Crypt(pdf::ObjectKey(e.FileKey, objectNumber, 0), text);
}

std::string EncryptHexString(const TPDFEncryption &e, std::string_view hexText, int objectNumber)
{
    std::string bytes;
    // Pairs of digits are read; an odd final digit is ignored, and a non-hex pair makes std::stoi
    // throw.
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hexText.substr(i, 2)), nullptr, 16));
    std::string out;
    for (unsigned char c : EncryptString(e, bytes, objectNumber)) out += ByteToHex(c);
    return out;
}

void EncryptStream(const TPDFEncryption &e, std::string &data, int objectNumber)
{
    if (e.Enabled && !data.empty()) data = pdf::RC4Crypt(pdf::ObjectKey(e.FileKey, objectNumber, 0), data);
}

}  // namespace pdfwriter
