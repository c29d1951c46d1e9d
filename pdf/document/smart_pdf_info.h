#pragma once

#include "pdf/crypt/standard_security.h"

#include <memory>
#include <string>
#include <string_view>

namespace pdf {

class TSmartPDFReader;
class TPDFDictionary;
class TPDFStream;

// Reads a standard-handler Encrypt dictionary (nullptr: one that could not be read): the state
// of a file that has an Encrypt entry, and params when the handler is one we know. A V2 crypt
// filter without Length gets cryptFilterDefaultBits.
int ReadSecurityParams(const TPDFDictionary *encrypt, TSecurityParams &params, int cryptFilterDefaultBits = 40);

// The security information of a file opened by the direct-access reader: reads the trailer's
// Encrypt and ID entries, decides whether the encryption is one we understand, checks passwords
// and decrypts what the reader hands out.
class TSmartPDFInfo {
public:
    TSmartPDFInfo(TSmartPDFReader &reader, std::string_view password);

    // True when the password opens the file as user or as owner password.
    bool CheckPassword(std::string_view password);
    // Gives the password to the crypt once the file is accepted.
    void SetPassword(std::string_view password);
    // The reader's callback for object streams.
    void DecryptObjectEvent(std::int32_t objNum, TPDFStream *stream);

    int GetState() const { return state_; }
    bool Understood() const { return crypt_->Understood(); }
    const TSecurityParams &Params() const { return params_; }
    TSmartPDFCrypt &Crypt() { return *crypt_; }

private:
    void ReadEncryptDictionary(TPDFDictionary *encrypt);

    TSmartPDFReader &reader_;
    int state_ = esNone;
    TSecurityParams params_;
    std::unique_ptr<TSmartPDFCrypt> crypt_;
};

}  // namespace pdf
