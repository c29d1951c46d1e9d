/*
 * Holds one file's security parameters and the file key that a password opens, and uses them to
 * encrypt or decrypt strings and stream data. Revisions 5 and 6 send a password to KeyR6, which
 * caches its last derivation. Revisions 2 to 4 use MatchesU, which computes a file key and
 * compares it with /U; an owner password is first turned into the user password that /O holds.
 * After SetPassword sets fileKey_, ObjectKey gives each object's key, and DecryptObject walks an
 * object tree with it.
 */
#include "pdf/crypt/standard_security.h"

#include "pdf/crypt/aes128.h"
#include "pdf/crypt/md5.h"
#include "pdf/crypt/rc4.h"
#include "pdf/crypt/saslprep.h"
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
    // Unencrypted files and files of version zero are never understood.
    if (state_ != esEncrypted)
        return false;
    // Version 5 is accepted only with AESV3 and with values long enough for the slices that
    // AES256FileKey takes.
    if (params_.V == 5)
        return (params_.R == 5 || params_.R == 6) && params_.AES256 && params_.O.size() >= 48 &&
               params_.U.size() >= 48 && params_.OE.size() >= 32 && params_.UE.size() >= 32;
    const bool rc4 = (params_.V == 1 || params_.V == 2) && (params_.R == 2 || params_.R == 3);
    const bool v4 = params_.V == 4 && params_.R == 4;
    if (!rc4 && !v4)
        return false;
    // The key length in bits must be whole bytes from 40 to 128; for example, 128 gives 16 key
    // bytes.
    if (params_.KeyLength < 40 || params_.KeyLength > 128 || params_.KeyLength % 8 != 0)
        return false;
    return params_.O.size() >= 32 && params_.U.size() >= 32;
}

// Revision 2 always uses 5 key bytes, whatever KeyLength says.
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
    // Revision 2 defines all 32 bytes of /U; from revision 3 on only the first 16 are computed.
    const std::size_t compare = params_.R == 2 ? 32 : 16;
    // key keeps the computed file key even when the comparison fails.
    return params_.U.size() >= compare && u.compare(0, compare, params_.U, 0, compare) == 0;
}

TAES256Key TSmartPDFCrypt::KeyR6(std::string_view password) const {
    // One entry only, keyed on the raw password before PreparedPasswordR6 is applied.
    if (!haveLastKey_ || lastPassword_ != password) {
        lastKey_ = AES256FileKey(PreparedPasswordR6(password), params_.O, params_.U, params_.OE, params_.UE, params_.R);
        lastPassword_ = std::string(password);
        haveLastKey_ = true;
    }
    return lastKey_;
}

bool TSmartPDFCrypt::CheckUserPassword(std::string_view password) {
    // A file without encryption accepts only the empty password.
    if (state_ == esNone)
        return password.empty();
    if (!Understood())
        return false;
    if (params_.V == 5) {
        const TAES256Key key = KeyR6(password);
        return !key.fileKey.empty() && !key.owner;
    }
    std::string key;
    const std::string legacy = LegacyPassword(password);
    // The one-byte form is tried only when it differs from the bytes as given.
    return MatchesU(password, key) || (legacy != password && MatchesU(legacy, key));
}

std::string TSmartPDFCrypt::UserPasswordFromOwner(std::string_view ownerPassword) const {
    return pdf::UserPasswordFromOwner(params_.O, ownerPassword, params_.R, KeyBytes());
}

bool TSmartPDFCrypt::CheckOwnerPassword(std::string_view password) {
    if (state_ == esNone)
        return password.empty();
    if (!Understood())
        return false;
    if (params_.V == 5) {
        // The owner hash is checked only when the user hash does not fit: a password that is
        // both counts as the user's.
        const TAES256Key key = KeyR6(password);
        return !key.fileKey.empty() && key.owner;
    }
    std::string key;
    const std::string legacy = LegacyPassword(password);
    // An owner password is checked by recovering from /O the user password it stands for and
    // checking that against /U.
    return MatchesU(UserPasswordFromOwner(password), key) ||
           (legacy != password && MatchesU(UserPasswordFromOwner(legacy), key));
}

std::string TSmartPDFCrypt::LegacyPassword(std::string_view password) {
    std::string latin;
    for (std::size_t i = 0; i < password.size(); ++i) {
        const auto b = static_cast<unsigned char>(password[i]);
        if (b < 0x80) {
            latin.push_back(static_cast<char>(b));
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < password.size() &&
                   (static_cast<unsigned char>(password[i + 1]) & 0xC0) == 0x80) {
            // Lead bytes C2 and C3 cover U+0080 to U+00FF: the lead's low two bits and the
            // continuation's low six bits make the byte. Example: é, encoded C3 A9, gives 0xC0 |
            // 0x29 = 0xE9.
            latin.push_back(static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(password[++i]) & 0x3F)));
        } else {
            // Any other non-ASCII byte, or a lead byte without a continuation, means there is no
            // one-byte form, so the bytes are returned unchanged.
            return std::string(password);
        }
    }
    return latin;
}

bool TSmartPDFCrypt::SetPassword(std::string_view password) {
    if (!Understood())
        return false;
    if (params_.V == 5) {
        const TAES256Key key = KeyR6(password);
        // A hit must give a 32-byte key; on failure fileKey_ keeps its previous value.
        if (key.fileKey.size() != 32)
            return false;
        fileKey_ = key.fileKey;
        // A /Perms mismatch is only recorded; the password still succeeds.
        permsValid_ = PermsMatch(fileKey_, params_.Perms, params_.P);
        return true;
    }
    std::string key;
    const std::string legacy = LegacyPassword(password);
    // The given bytes are tried before the one-byte form, each first as user and then as owner
    // password; on a match, MatchesU has already left that file key in key.
    for (const std::string_view candidate : {std::string_view(password), std::string_view(legacy)})
        if (MatchesU(candidate, key) || MatchesU(UserPasswordFromOwner(candidate), key)) {
            fileKey_ = key;
            return true;
        }
    return false;
}

std::string TSmartPDFCrypt::ObjectKey(std::int32_t objNum, std::int32_t generation) const {
    // AES-256 uses the file key itself for every object, whatever its number or generation.
    if (params_.AES256)
        return fileKey_;
    return pdf::ObjectKey(fileKey_, objNum, generation, params_.AES);
}

std::string TSmartPDFCrypt::DecryptBytes(std::string_view key, std::string_view data) const {
    // params_.AES selects AES for both AES-128 and AES-256; RC4 encrypts and decrypts with the
    // same call.
    return params_.AES ? AESDecryptText(key, data) : RC4Crypt(key, data);
}

std::string TSmartPDFCrypt::EncryptBytes(std::string_view key, std::string_view data) const {
    return params_.AES ? AESEncryptText(key, data) : RC4Crypt(key, data);
}

void TSmartPDFCrypt::DecryptObject(std::string_view key, TPDFObject *object) const { Walk(key, object, true, 0); }

void TSmartPDFCrypt::Walk(std::string_view key, TPDFObject *object, bool decrypt, int depth) const {
    // Depth counts nesting from the object passed in; anything nested deeper than kMaxDepth is
    // left untouched.
    if (!object || depth > kMaxDepth)
        return;
    const auto crypt = [&](std::string_view data) { return decrypt ? DecryptBytes(key, data) : EncryptBytes(key, data); };
    // Only string values and stream data are transformed; other object types pass through
    // unchanged.
    if (auto *s = pdf_cast<TPDFString>(object)) {
        if (!params_.StringsIdentity)
            s->SetValue(crypt(s->GetValue()));
    } else if (auto *stream = pdf_cast<TPDFStream>(object)) {
        if (!params_.StreamsIdentity)
            stream->SetRawData(crypt(stream->GetRawData()));
        // The stream's dictionary is walked too, so strings inside it get the same key.
        Walk(key, &stream->Dictionary(), decrypt, depth + 1);
    } else if (auto *dict = pdf_cast<TPDFDictionary>(object)) {
        // Only dictionary values are visited; keys are not transformed.
        for (int i = 0; i < dict->GetCount(); ++i)
            Walk(key, dict->GetEntry(i).value, decrypt, depth + 1);
    } else if (auto *array = pdf_cast<TPDFArray>(object)) {
        for (int i = 0; i < array->GetCount(); ++i)
            Walk(key, array->GetItem(i), decrypt, depth + 1);
    }
}

}  // namespace pdf
