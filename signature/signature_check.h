#pragma once

#include "pdf/document/signature_changes.h"
#include "pdf/document/signature_fields.h"
#include "signature/check_limits.h"
#include "signature/certificate_chain.h"
#include "signature/check_part.h"
#include "signature/trust_store.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace signature {

struct SignatureReport {
    pdf::TPDFSignatureField field;
    std::string signer;  // the signer certificate's common name (or whole subject) and e-mail
    std::string subject;
    // The time shown and where it comes from; only a verified timestamp's time is trusted.
    std::string time;
    std::string timeSource;
    std::time_t when = 0;  // the time shown in seconds, 0 when it cannot be read
    bool timestamped = false;  // an RFC 3161 token was verified (for a document timestamp: itself)
    // The token's authority certificate has expired since the token was made (which an archive
    // expects); the token counts all the same.
    bool timestampExpiredSince = false;
    CheckPart digest, signature, chain;
    // Why the signature could not be checked at all, where that is no matter of the digest (no CMS,
    // a kind not supported, no signer certificate ...); empty otherwise.
    std::string fault;
    std::vector<std::string> chainSubjects;  // signer first, anchor last (when it was built)
    TopCertificate top;  // where the chain ends, for the user to trust
    pdf::TPDFChangesAfterSigning changes;
    static constexpr const char *kRevocation = "Sperrstatus nicht geprüft";

    // Digest and signature hold, the chain is trusted and nothing disallowed came after.
    bool Valid() const { return fault.empty() && digest.ok && signature.ok && chain.ok && changes.Allowed(); }
};

// What a signature comes to: valid; untrusted (the signed bytes hold and nothing disallowed came
// after, but the chain ends at no trusted anchor); invalid, for the first reason that makes it so.
enum class Verdict { Valid, Invalid, Untrusted };
struct VerdictText {
    Verdict verdict = Verdict::Invalid;
    std::string text;  // "gültig", "Zertifikat nicht vertrauenswürdig: …", "ungültig: …"
};
VerdictText VerdictOf(const SignatureReport &report);

// The verdict as a clerk would say it: "Gültig – signiert von … am 3. Dezember 2026, 14:05 Uhr
// (Zeitstempel geprüft)", "Ungültig – die signierten Daten wurden verändert", "Nicht
// vertrauenswürdig – Aussteller unbekannt" ...
std::string ClerkVerdict(const SignatureReport &report);

// "gültig", "ungültig" or "nicht vertrauenswürdig".
const char *VerdictWord(Verdict verdict);

// A time in German words, local time: "3. Dezember 2026, 14:05 Uhr".
std::string GermanTime(std::time_t when);

struct FileReport {
    std::string error;  // non-empty: the file could not be checked (German)
    std::vector<SignatureReport> signatures;
    pdf::TPDFSignatureCount count;  // how many signature fields the file has (past the cap too)
    bool outOfTime = false;  // the file's CPU budget ran out before every signature was checked

    // Every signature field was checked: none left out past the cap or the budget.
    bool AllChecked() const { return !outOfTime && count.All(signatures.size()); }
    // "Nicht alle Signaturen geprüft (300 von 256)", "… (Prüfzeit von 20 s erschöpft)", or "" when all were.
    std::string UncheckedText() const;
};

struct CheckOptions {
    TrustSources trust;
    std::time_t now = 0;  // 0: the present time
};

// Reads and checks every signature of the file against a store made once (MakeTrustStore) for
// any number of files, within 20 s of the thread's CPU time (what is left unchecked is said);
// now 0 is the present time. password opens an encrypted file.
FileReport CheckFile(const std::filesystem::path &file, X509_STORE &store, std::time_t now,
                     const std::string &password = {});

// The same for a file's bytes.
FileReport CheckBytes(std::string_view bytes, X509_STORE &store, std::time_t now, const std::string &password = {});

}  // namespace signature
