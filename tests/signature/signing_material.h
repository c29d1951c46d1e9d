#pragma once

// Keys, certificates, timestamp tokens and signed PDF files made in the test: a CA with an
// intermediate and signers under it, a second CA nobody trusts, and the project's writer's PDF
// signed by an incremental update whose signature OpenSSL makes over the computed byte range.

#include "signature/openssl_ptr.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace signtest {

using KeyPtr = signature::OpenSslPtr<EVP_PKEY, EVP_PKEY_free>;

struct Identity {
    KeyPtr key;
    signature::X509Ptr cert;
};

// Validity in days from now; usages as OpenSSL's configuration writes them ("" leaves one out).
struct CertSpec {
    std::string commonName;
    std::string email;
    bool ec = false;
    bool ca = false;
    long fromDays = -1, toDays = 365;
    std::string keyUsage = "critical,digitalSignature,nonRepudiation";
    std::string extendedKeyUsage;
};

Identity MakeIdentity(const CertSpec &spec, const Identity *issuer);

struct Pki {
    Identity root, intermediate, signer, ecSigner, expiredSigner, tlsSigner, tsa;
    // Timestamp authorities: valid since yesterday only, expired ten days ago, and one whose
    // certificate is not for timestamping.
    Identity recentTsa, expiredTsa, serverTsa;
    Identity strangerRoot, strangerSigner;
    Pki();
};

// The certificate as PEM into file.
void WritePem(const std::filesystem::path &file, X509 &cert);

// A folder whose parents pass the trust folder's rules (the temporary folder, which all may write
// to, does not): made for this process under the user's home, removed when the process ends.
const std::filesystem::path &SafeFolder();

// A trust folder as a user keeps one: a folder "vertrauen" (for the owner alone) in a new folder
// under SafeFolder(), holding root's certificate, readable by the owner alone. Returns the folder.
std::filesystem::path MakeTrustFolder(X509 &root);

// An NSS database in folder (made when missing) holding root as a trusted CA, for pdfsig; returns
// its "sql:" name.
std::string NssDatabase(const std::filesystem::path &folder, X509 &root);

// The identity with its chain's intermediate as a PKCS#12 file (password "x") into file.
void WritePkcs12(const std::filesystem::path &file, const Identity &id, X509 &intermediate);

// An RFC 3161 token by the TSA (the PKI's own when nullptr) over digest (made with md), stamped
// daysAgo days before now.
std::string TimestampToken(const Pki &pki, const std::string &digest, const EVP_MD *md, long daysAgo = 0,
                           const Identity *tsa = nullptr);

enum class SignKind { Detached, CAdES, Sha1, DocTimestamp };

struct SignSpec {
    SignKind kind = SignKind::Detached;
    const EVP_MD *md = EVP_sha256();
    const Identity *signer = nullptr;  // nullptr: the PKI's RSA signer
    bool withIntermediate = true;  // the intermediate travels in the CMS
    const Identity *carried = nullptr;  // one more certificate in the CMS (e.g. a root)
    bool timestamp = false;  // an RFC 3161 token as unsigned attribute
    long timestampDaysAgo = 0;  // its time, days before now
    const Identity *tsa = nullptr;  // its authority; nullptr: the PKI's TSA
    int docMdp = 0;  // 1..3 sets a DocMDP reference
    std::string lockedField{};  // a FieldMDP reference that locks this field
    std::string field = "Signatur1";
    long gapExtra = 0;  // the ByteRange leaves this many bytes more than /Contents out
};

// An incremental update written by hand: objects as text, a table section, the trailer with Prev.
class Update {
public:
    explicit Update(std::string pdf);
    int NewNumber() { return size_++; }
    // The object's text (as the engine reads it) for editing.
    std::string ObjectText(int objNum) const;
    int RootNumber() const { return root_; }
    int PageNumber(int page) const;  // the 1-based page's object number
    void Put(int objNum, const std::string &text) { objects_.emplace_back(objNum, text); }
    // A table entry without a body of its own: the object at offset (kind 'n'), or freed ('f').
    void Point(int objNum, long offset, char kind = 'n') { entries_.push_back({objNum, offset, kind}); }
    // What the trailer says instead of the file's own: another Prev, another Root, more entries.
    void SetPrev(long prev) { prev_ = prev; }
    void SetRoot(int root) { root_ = root; }
    void AddToTrailer(const std::string &entries) { keptTrailer_ += " " + entries; }
    long Prev() const { return prev_; }
    std::string Finish() const;

private:
    struct Entry {
        int objNum;
        long offset;
        char kind;
    };
    std::string pdf_;
    int size_ = 0, root_ = 0;
    long prev_ = 0;
    std::string keptTrailer_;  // Encrypt and ID, which every trailer repeats
    std::vector<std::pair<int, std::string>> objects_;
    std::vector<Entry> entries_;
};

// text with value inserted before the dictionary's closing ">>" (the last one).
std::string WithEntry(const std::string &dictionaryText, const std::string &entry);

// A one-page PDF of the project's writer, with a text field "Name" added by an update; encrypted
// with an empty user password when asked.
std::string BasePdf(const std::filesystem::path &folder, bool encrypted = false);

// pdf with a signature (or document timestamp) appended as an update.
std::string Sign(const std::string &pdf, const Pki &pki, const SignSpec &spec);

// The signed file with the field Name filled by an update.
std::string FillName(const std::string &pdf, const std::string &value);

// The signed file with a note (a text annotation) added to its page by an update.
std::string AddNote(const std::string &pdf);

// The signed file with a page added by an update.
std::string AddPage(const std::string &pdf);

}  // namespace signtest
