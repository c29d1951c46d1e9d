#pragma once

#include "signature/check_part.h"
#include "signature/openssl_ptr.h"

#include <ctime>
#include <string>
#include <vector>

namespace signature {

enum class CertificateUse { Signing, Timestamping };

// The certificate a chain ends at (its anchor, or the last one found when no anchor was reached),
// as the user is shown it before trusting it.
struct TopCertificate {
    std::string pem;
    std::string subject, issuer;
    std::string sha256;  // fingerprint, "AB:CD:..."
    std::string notBefore, notAfter;  // "YYYY-MM-DD HH:MM:SS UTC"
    bool selfSigned = false;
};

struct ChainCheck {
    CheckPart result;
    std::vector<std::string> subjects;  // leaf first
    TopCertificate top;
};

// The leaf's chain to an anchor of store at the time, with untrusted (the file's certificates)
// as candidates only, at most kMaxChainLength long; then what the leaf may be used for: signing
// (digitalSignature or nonRepudiation; an extended key usage must allow document or e-mail
// signing) or timestamping (the timeStamping extended key usage).
ChainCheck VerifyChain(X509 &leaf, STACK_OF(X509) *untrusted, X509_STORE &store, std::time_t at, CertificateUse use);

// The subject's common name (else the whole subject) and its e-mail address, as one line.
std::string SignerName(X509 &cert);
std::string SubjectLine(X509 &cert);

}  // namespace signature
