#include "pdf/crypt/standard_security.h"

#include "pdf/crypt/aes128.h"
#include "pdf/crypt/md5.h"
#include "pdf/crypt/rc4.h"
#include "pdf/objects/structure.h"

#include <algorithm>

namespace pdf {

namespace {

constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Nested containers deeper than this are left alone; a damaged file cannot overflow the stack.
constexpr int kMaxDepth = 64;

std::string md5(std::string_view data) { return DigestToText(MD5OfText(data)); }

std::string le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

std::string xorKey(const std::string &key, int value) {
    std::string out = key;
    for (char &c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ value);
    return out;
}

}  // namespace

std::string PadPassword(std::string_view password) {
    std::string out(password.substr(0, 32));
    out.append(reinterpret_cast<const char *>(kPadding), 32 - out.size());
    return out;
}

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
    const int n = KeyBytes();
    std::string input = PadPassword(userPassword);
    input += params_.O.substr(0, 32);
    input += le32(static_cast<std::uint32_t>(params_.P));
    input += firstID_;
    if (params_.R >= 4 && !params_.EncryptMetadata)
        input += le32(0xFFFFFFFFu);
    std::string digest = md5(input);
    if (params_.R >= 3)
        for (int i = 0; i < 50; ++i)
            digest = md5(std::string_view(digest).substr(0, n));
    return digest.substr(0, n);
}

std::string TSmartPDFCrypt::ComputeU(const std::string &key) const {
    if (params_.R == 2)
        return RC4Crypt(key, PadPassword(""));
    std::string u = RC4Crypt(key, md5(PadPassword("") + firstID_));
    for (int i = 1; i <= 19; ++i)
        u = RC4Crypt(xorKey(key, i), u);
    return u;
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

std::string TSmartPDFCrypt::OwnerKey(std::string_view ownerPassword) const {
    const int n = KeyBytes();
    std::string digest = md5(PadPassword(ownerPassword));
    if (params_.R >= 3)
        for (int i = 0; i < 50; ++i)
            digest = md5(std::string_view(digest).substr(0, n));
    return digest.substr(0, n);
}

std::string TSmartPDFCrypt::UserPasswordFromOwner(std::string_view ownerPassword) const {
    const std::string key = OwnerKey(ownerPassword);
    std::string user = params_.O.substr(0, 32);
    if (params_.R == 2) {
        user = RC4Crypt(key, user);
    } else {
        for (int i = 19; i >= 0; --i)
            user = RC4Crypt(xorKey(key, i), user);
    }
    return user;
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
    std::string input = fileKey_;
    const auto num = static_cast<std::uint32_t>(objNum);
    const auto gen = static_cast<std::uint32_t>(generation);
    input += static_cast<char>(num & 0xFF);
    input += static_cast<char>((num >> 8) & 0xFF);
    input += static_cast<char>((num >> 16) & 0xFF);
    input += static_cast<char>(gen & 0xFF);
    input += static_cast<char>((gen >> 8) & 0xFF);
    if (params_.AES)
        input += "sAlT";
    const std::size_t n = std::min<std::size_t>(fileKey_.size() + 5, 16);
    return md5(input).substr(0, n);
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
