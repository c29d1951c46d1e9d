#include "pdf/crypt/standard_security.h"

#include "pdf/crypt/aes128.h"
#include "pdf/crypt/md5.h"
#include "pdf/crypt/rc4.h"
#include "pdf/crypt/standard_keys.h"
#include "pdf/objects/structure.h"

#include <algorithm>

namespace pdf {

namespace {

// Nested containers deeper than this are left alone; a damaged file cannot overflow the stack.
constexpr int kMaxDepth = 64;

}  // namespace

TSmartPDFCrypt::TSmartPDFCrypt(const TSecurityParams &params, std::string firstID, int state)
    : params_(params), firstID_(std::move(firstID)), state_(state) {}

bool TSmartPDFCrypt::Understood() const {
    if (state_ != esEncrypted)
        return false;
    const bool rc4 = (params_.V == 1 || params_.V == 2) && (params_.R == 2 || params_.R == 3);
    const bool v4 = params_.V == 4 && params_.R == 4;
    if (!rc4 && !v4)
        return false;
    if (params_.KeyLength < 40 || params_.KeyLength > 128 || params_.KeyLength % 8 != 0)
        return false;
    return params_.O.size() >= 32 && params_.U.size() >= 32;
}

int TSmartPDFCrypt::KeyBytes() const { return params_.R == 2 ? 5 : params_.KeyLength / 8; }

std::string TSmartPDFCrypt::ComputeKey(std::string_view userPassword) const {
    return ComputeFileKey(userPassword, params_.O, params_.P, firstID_, params_.R, KeyBytes(),
                          params_.EncryptMetadata);
}

std::string TSmartPDFCrypt::ComputeU(const std::string &key) const {
    return ComputeUserValue(key, firstID_, params_.R);
}

bool TSmartPDFCrypt::MatchesU(std::string_view userPassword, std::string &key) const {
    key = ComputeKey(userPassword);
    const std::string u = ComputeU(key);
    const std::size_t compare = params_.R == 2 ? 32 : 16;
    return params_.U.size() >= compare && u.compare(0, compare, params_.U, 0, compare) == 0;
}

bool TSmartPDFCrypt::CheckUserPassword(std::string_view password) {
    if (state_ == esNone)
        return password.empty();
    if (!Understood())
        return false;
    std::string key;
    return MatchesU(password, key);
}

std::string TSmartPDFCrypt::UserPasswordFromOwner(std::string_view ownerPassword) const {
    return pdf::UserPasswordFromOwner(params_.O, ownerPassword, params_.R, KeyBytes());
}

bool TSmartPDFCrypt::CheckOwnerPassword(std::string_view password) {
    if (state_ == esNone)
        return password.empty();
    if (!Understood())
        return false;
    std::string key;
    return MatchesU(UserPasswordFromOwner(password), key);
}

bool TSmartPDFCrypt::SetPassword(std::string_view password) {
    if (!Understood())
        return false;
    std::string key;
    if (MatchesU(password, key) || MatchesU(UserPasswordFromOwner(password), key)) {
        fileKey_ = key;
        return true;
    }
    return false;
}

std::string TSmartPDFCrypt::ObjectKey(std::int32_t objNum, std::int32_t generation) const {
    return pdf::ObjectKey(fileKey_, objNum, generation, params_.AES);
}

std::string TSmartPDFCrypt::DecryptBytes(std::string_view key, std::string_view data) const {
    return params_.AES ? AESDecryptText(key, data) : RC4Crypt(key, data);
}

std::string TSmartPDFCrypt::EncryptBytes(std::string_view key, std::string_view data) const {
    return params_.AES ? AESEncryptText(key, data) : RC4Crypt(key, data);
}

void TSmartPDFCrypt::DecryptObject(std::string_view key, TPDFObject *object) const { Walk(key, object, true, 0); }

void TSmartPDFCrypt::EncryptObject(std::string_view key, TPDFObject *object) const { Walk(key, object, false, 0); }

void TSmartPDFCrypt::Walk(std::string_view key, TPDFObject *object, bool decrypt, int depth) const {
    if (!object || depth > kMaxDepth)
        return;
    const auto crypt = [&](std::string_view data) { return decrypt ? DecryptBytes(key, data) : EncryptBytes(key, data); };
    if (auto *s = pdf_cast<TPDFString>(object)) {
        if (!params_.StringsIdentity)
            s->SetValue(crypt(s->GetValue()));
    } else if (auto *stream = pdf_cast<TPDFStream>(object)) {
        if (!params_.StreamsIdentity)
            stream->SetRawData(crypt(stream->GetRawData()));
        Walk(key, &stream->Dictionary(), decrypt, depth + 1);
    } else if (auto *dict = pdf_cast<TPDFDictionary>(object)) {
        for (int i = 0; i < dict->GetCount(); ++i)
            Walk(key, dict->GetEntry(i).value, decrypt, depth + 1);
    } else if (auto *array = pdf_cast<TPDFArray>(object)) {
        for (int i = 0; i < array->GetCount(); ++i)
            Walk(key, array->GetItem(i), decrypt, depth + 1);
    }
}

}  // namespace pdf
