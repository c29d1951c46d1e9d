#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The key computations of the PDF standard security handler (revisions 2 to 4), one
// implementation for both sides: the reader checks passwords with them, the writer makes /O, /U
// and the file key with them. Keys and values are byte strings.
namespace pdf {

// The 32-byte padded form of a password: its first 32 bytes, filled up from the standard pad.
std::string PadPassword(std::string_view password);

// The RC4 key that /O is made with (and opened with): MD5 of the padded owner password, digested
// 50 times more from revision 3 on, cut to keyBytes.
std::string OwnerKey(std::string_view ownerPassword, int revision, int keyBytes);

// /O: the padded user password under the owner key, 19 more passes with the key XOR 1..19 from
// revision 3 on.
std::string ComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword, int revision,
                              int keyBytes);

// The reverse of ComputeOwnerValue: the padded user password that /O holds for ownerPassword.
std::string UserPasswordFromOwner(std::string_view o, std::string_view ownerPassword, int revision, int keyBytes);

// The file key: MD5 of padded user password, /O, P (low byte first), the first file identifier
// (and four 0xFF bytes for revision 4 when metadata stay plain); 50 more digests from revision 3.
std::string ComputeFileKey(std::string_view userPassword, std::string_view o, std::int32_t p,
                           std::string_view firstId, int revision, int keyBytes, bool encryptMetadata = true);

// /U as far as it is defined: 32 bytes for revision 2, the 16 significant bytes from revision 3
// (a writer adds 16 bytes of its choice).
std::string ComputeUserValue(std::string_view fileKey, std::string_view firstId, int revision);

// The key of one object: MD5 of file key, three bytes of the number, two of the generation (and
// "sAlT" for AES), cut to the file key's length + 5, at most 16.
std::string ObjectKey(std::string_view fileKey, std::int32_t objNum, std::int32_t generation, bool aes = false);

// ---- AES-256, revisions 5 and 6 ----
// The password hash: SHA-256 of password, salt and user data (revision 5), strengthened by the
// rounds of AES-128 and SHA-256/384/512 that revision 6 adds. password is the prepared password
// (PreparedPasswordR6); userData is empty for user-password hashes and the 48 bytes of /U for owner
// hashes. 32 bytes.
std::string PasswordHashR6(std::string_view password, std::string_view salt, std::string_view userData,
                           int revision);

// The file key that a password opens, found by checking it against /U (then /O) and decrypting /UE
// (then /OE); empty when the password is neither. Values shorter than their 48 or 32 bytes fit no
// password.
struct TAES256Key {
    std::string fileKey;
    bool owner = false;  // the owner password opened it
};
TAES256Key AES256FileKey(std::string_view preparedPassword, std::string_view o, std::string_view u,
                         std::string_view oe, std::string_view ue, int revision);

// Whether /Perms, decrypted with the file key, holds "adb" and the P it was written with.
bool PermsMatch(std::string_view fileKey, std::string_view perms, std::int32_t p);

}  // namespace pdf
