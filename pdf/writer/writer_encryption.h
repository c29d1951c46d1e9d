#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

// The standard security handler as the writer applies it: P from the options, /O, /U and the file
// key (through the engine's own key computations), and the per-object RC4 of strings and streams.
namespace pdfwriter {

enum TPDFKeyLength { kl40, kl128 };
enum TPDFCriptoOption {
    coPrint,
    coModifyStructure,
    coCopyInformation,
    coModifyAnnotation,
    coPrintHi,
    coFillAnnotation,
    coExtractInfo,
    coAssemble,
};
using TPDFCtiptoOptions = std::set<TPDFCriptoOption>;

// What a document holds while it is open with protection on.
struct TPDFEncryption {
    bool Enabled = false;
    bool Is128 = false;
    std::string FileKey;  // 5 or 16 bytes
    std::int32_t P = 0;
    std::string O;        // 32 bytes
};

// The permission value for the options and key length.
std::int32_t CalcPermissions(const TPDFCtiptoOptions &options, TPDFKeyLength keyLength);

// /O. An empty owner password takes the user password (the standard's rule): padding an empty
// one as it is would let anyone open the file as owner without a password.
std::string CalcOwnerPassword(std::string_view ownerPassword, std::string_view userPassword, TPDFKeyLength keyLength);
// The file key from the user password, /O, P and the 16 identifier bytes.
std::string CalcEncryptionKey(std::string_view userPassword, std::string_view o, std::int32_t p,
                              std::string_view fileId, TPDFKeyLength keyLength);
// /U: 32 bytes; for 128 bits the 16 significant ones and 16 filler bytes of 32..231.
std::string CalcUserPassword(std::string_view fileKey, std::string_view fileId, TPDFKeyLength keyLength);

// The RC4 of the bytes under the object key; unchanged when disabled or empty.
std::string EncryptString(const TPDFEncryption &e, std::string_view text, int objectNumber);
// The same for a string held as hex digits; the result in upper-case hex.
std::string EncryptHexString(const TPDFEncryption &e, std::string_view hexText, int objectNumber);
// In place.
void EncryptStream(const TPDFEncryption &e, std::string &data, int objectNumber);

}  // namespace pdfwriter
