#pragma once

#include <optional>
#include <string>
#include <vector>

// A document's signatures as the render server checked them for the explorer: per signature who
// signed, when, each part of the check with its result in German, the chain, what changed after
// signing and the verdict. The explorer shows what it gets and decides nothing itself.
namespace foundation {

// The verdict of one signature, as the line above the page words it.
enum class SignatureState { Valid = 0, Invalid = 1, Untrusted = 2 };

struct SignaturePart {
    bool ok = false;
    std::string text;  // German: "stimmt", "gültig", the chain's result ...
    bool operator==(const SignaturePart &) const = default;
};

// The certificate a signature's chain ends at, as the user sees it before trusting it.
struct SignatureAnchor {
    std::string pem;  // empty: no certificate to trust
    std::string subject, issuer, sha256, notBefore, notAfter;
    bool selfSigned = false;
    bool operator==(const SignatureAnchor &) const = default;
};

struct DocumentSignature {
    std::string field;  // the field's full name
    bool documentTimestamp = false;
    std::string signer;   // the certificate's common name (or whole subject) and e-mail
    std::string subject;  // the whole subject
    std::string time;
    std::string timeSource;  // where the time comes from, and whether it was checked
    std::string reason, location;
    int revision = 0, revisions = 0;  // the signed revision (1-based, 0: none) of how many
    long long signedEnd = 0;  // the signed revision's end in the file: its bytes up to there
    int page = 0;  // 1-based page of the field's widget; 0 when unknown
    SignaturePart digest, signature, chain;
    std::vector<std::string> chainSubjects;  // signer first
    std::string changes;  // what changed after signing (German)
    bool changesAllowed = true;
    SignatureState state = SignatureState::Invalid;
    std::string verdict;  // "gültig", "ungültig: …", "Zertifikat nicht vertrauenswürdig: …"
    // The verdict as a clerk says it: "Gültig – signiert von … am 3. Dezember 2026, 14:05 Uhr
    // (Zeitstempel geprüft)", "Ungültig – die signierten Daten wurden verändert" ...
    std::string summary;
    std::string timeShown;  // "3. Dezember 2026, 14:05 Uhr", empty when unknown
    SignatureAnchor anchor;
    bool operator==(const DocumentSignature &) const = default;
};

struct DocumentSignatures {
    std::vector<DocumentSignature> signatures;
    // Why the signatures could not be checked at all (German); empty when they were.
    std::string error;
    // "Nicht alle Signaturen geprüft (300 von 256)" when the file holds more than are checked.
    std::string unchecked;
    bool operator==(const DocumentSignatures &) const = default;
};

// Caps the explorer holds a reply to: no file holds more signature fields than the engine reads.
inline constexpr int MaxDocumentSignatures = 256;
inline constexpr int MaxSignatureChain = 16;

// The reply file: UTF-8 JSON. Read gives nothing for bytes that are no such reply.
std::string WriteDocumentSignatures(const DocumentSignatures &signatures);
std::optional<DocumentSignatures> ReadDocumentSignatures(const std::string &bytes);

// The line above the page: "Signiert von … – gültig", "… – ungültig: …" or "… – Zertifikat nicht
// vertrauenswürdig". Every signature valid: all signers; otherwise the first one that is not.
// Signatures left unchecked: the unchecked text, never valid. Empty when the file has no signature.
std::string SignatureLineText(const DocumentSignatures &signatures);

}  // namespace foundation
