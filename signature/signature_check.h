#pragma once

#include "pdf/document/signature_changes.h"
#include "pdf/document/signature_fields.h"
#include "signature/check_limits.h"
#include "signature/check_part.h"
#include "signature/trust_store.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace signature {

struct SignatureReport {
    pdf::TPDFSignatureField field;
    std::string signer;  // the signer certificate's common name (or whole subject) and e-mail
    std::string subject;
    // The time shown and where it comes from; only a verified timestamp's time is trusted.
    std::string time;
    std::string timeSource;
    bool timestamped = false;  // an RFC 3161 token was verified (for a document timestamp: itself)
    CheckPart digest, signature, chain;
    std::vector<std::string> chainSubjects;  // signer first, anchor last (when it was built)
    pdf::TPDFChangesAfterSigning changes;
    static constexpr const char *kRevocation = "Sperrstatus nicht geprüft";

    // Digest and signature hold, the chain is trusted and nothing disallowed came after.
    bool Valid() const { return digest.ok && signature.ok && chain.ok && changes.Allowed(); }
};

// What a signature comes to: valid; untrusted (the signed bytes hold and nothing disallowed came
// after, but the chain ends at no trusted anchor); invalid, for the first reason that makes it so.
enum class Verdict { Valid, Invalid, Untrusted };
struct VerdictText {
    Verdict verdict = Verdict::Invalid;
    std::string text;  // "gültig", "Zertifikat nicht vertrauenswürdig: …", "ungültig: …"
};
VerdictText VerdictOf(const SignatureReport &report);

struct FileReport {
    std::string error;  // non-empty: the file could not be checked (German)
    std::vector<SignatureReport> signatures;
};

struct CheckOptions {
    TrustSources trust;
    std::time_t now = 0;  // 0: the present time
};

// Reads and checks every signature of the file against a store made once (MakeTrustStore) for
// any number of files; now 0 is the present time. password opens an encrypted file.
FileReport CheckFile(const std::filesystem::path &file, X509_STORE &store, std::time_t now,
                     const std::string &password = {});

// The same for a file's bytes.
FileReport CheckBytes(const std::string &bytes, X509_STORE &store, std::time_t now, const std::string &password = {});

}  // namespace signature
