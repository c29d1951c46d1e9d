#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/crypt/standard_keys.h"

namespace pdf {

class TPDFObject;

// What the Encrypt dictionary says, read once by TSmartPDFInfo.
struct TSecurityParams {
    int KeyLength = 0;  // bits
    int R = 0;
    int V = 0;
    std::string O;
    std::string U;
    std::int32_t P = 0;
    bool AES = false;               // the crypt filter is AESV2
    bool EncryptMetadata = true;    // false adds four 0xFF bytes to the key digest (revision 4)
    bool StringsIdentity = false;   // StrF /Identity: strings are stored plain
    bool StreamsIdentity = false;   // StmF /Identity: streams are stored plain
};

// Encryption state of a file: no Encrypt entry, a usable V, or V 0 / missing.
enum TEncryptionState { esNone = 0, esEncrypted = 1, esVersionZero = 2 };

// The standard security handler (ISO 32000-1, 7.6.3): password checks, the file key, object
// keys and the recursive decryption of strings and stream data inside an object.
class TSmartPDFCrypt {
public:
    TSmartPDFCrypt(const TSecurityParams &params, std::string firstID, int state);

    // Tries the password as user password, then as owner password; on success the file key is
    // set. Returns whether one of them fitted.
    bool SetPassword(std::string_view password);
    bool CheckUserPassword(std::string_view password);
    bool CheckOwnerPassword(std::string_view password);

    // The key of one object: MD5 of file key, number, generation (and "sAlT" for AES), cut to n+5.
    std::string ObjectKey(std::int32_t objNum, std::int32_t generation) const;
    // Walks dictionaries and arrays; decrypts strings and stream data in place.
    void DecryptObject(std::string_view key, TPDFObject *object) const;
    void EncryptObject(std::string_view key, TPDFObject *object) const;
    std::string DecryptBytes(std::string_view key, std::string_view data) const;
    std::string EncryptBytes(std::string_view key, std::string_view data) const;

    const std::string &FileKey() const { return fileKey_; }
    // True when the parameters are ones this handler can decrypt.
    bool Understood() const;

private:
    int KeyBytes() const;
    std::string ComputeKey(std::string_view userPassword) const;
    std::string ComputeU(const std::string &key) const;
    // Decrypts O with the owner key: the user password the owner password stands for.
    std::string UserPasswordFromOwner(std::string_view ownerPassword) const;
    bool MatchesU(std::string_view userPassword, std::string &key) const;
    void Walk(std::string_view key, TPDFObject *object, bool decrypt, int depth) const;

    TSecurityParams params_;
    std::string firstID_;
    int state_;
    std::string fileKey_;
};

}  // namespace pdf
