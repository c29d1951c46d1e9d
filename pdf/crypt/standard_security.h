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
    bool AES = false;               // the crypt filter is AESV2 or AESV3
    bool AES256 = false;            // AESV3: the file key itself encrypts every object
    std::string OE, UE, Perms;      // revisions 5 and 6: the encrypted file key and permissions
    std::string Filter;             // the security handler's name ("Standard", "Adobe.PubSec", ...)
    std::string CFM;                // the standard crypt filter's method, when there is one
    bool EncryptMetadata = true;    // false adds four 0xFF bytes to the key digest (revision 4)
    bool StringsIdentity = false;   // StrF /Identity: strings are stored plain
    bool StreamsIdentity = false;   // StmF /Identity: streams are stored plain
};

// Encryption state of a file: no Encrypt entry, a usable V, or V 0 / missing.
enum TEncryptionState { esNone = 0, esEncrypted = 1, esVersionZero = 2 };

// The standard security handler: password checks, the file key, object keys and the recursive
// decryption of strings and stream data inside an object. Revisions 2 to 4 (RC4, AES-128) and 5
// and 6 (AES-256: UTF-8 passwords after SASLprep, one key for every object).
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
    std::string DecryptBytes(std::string_view key, std::string_view data) const;
    std::string EncryptBytes(std::string_view key, std::string_view data) const;

    const std::string &FileKey() const { return fileKey_; }
    // True when the parameters are ones this handler can decrypt.
    bool Understood() const;
    // Revisions 5 and 6, once a password fitted: whether /Perms matched P. A mismatch does not
    // keep the file from opening (other readers open it too); it only says the flags are not sure.
    bool PermsValid() const { return permsValid_; }

private:
    int KeyBytes() const;
    std::string ComputeKey(std::string_view userPassword) const;
    std::string ComputeU(const std::string &key) const;
    // Decrypts O with the owner key: the user password the owner password stands for.
    std::string UserPasswordFromOwner(std::string_view ownerPassword) const;
    bool MatchesU(std::string_view userPassword, std::string &key) const;
    // Revisions 5 and 6: the file key the password opens (empty when none), and whether as owner.
    TAES256Key KeyR6(std::string_view password) const;
    // The password as revisions 2 to 4 take it: bytes as given; UTF-8 text whose characters all
    // fit in one byte also in that one-byte form.
    static std::string LegacyPassword(std::string_view password);
    void Walk(std::string_view key, TPDFObject *object, bool decrypt, int depth) const;

    TSecurityParams params_;
    std::string firstID_;
    int state_;
    std::string fileKey_;
    bool permsValid_ = false;
    // The last revision 5/6 key derivation: opening checks one password several times, and each
    // revision 6 hash costs dozens of rounds of AES and SHA-2.
    mutable std::string lastPassword_;
    mutable TAES256Key lastKey_;
    mutable bool haveLastKey_ = false;
};

}  // namespace pdf
