#pragma once

#include "signature/openssl_ptr.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace signature {

// A CMS SignedData (a PDF signature's Contents or an RFC 3161 token) checked against its content:
// the detached pieces given, or the content it embeds when none are given. Only the first signer
// counts (a PDF signature has one).
struct SignedDataCheck {
    std::string error;  // non-empty: not a SignedData that can be checked (German)
    std::string unsupported;  // an algorithm named but not supported (its name)
    CmsPtr cms;
    CertStackPtr certs;  // the certificates the file carries: chain candidates only
    X509 *signer = nullptr;  // one of certs
    const EVP_MD *md = nullptr;
    bool digestOk = false;  // the content's digest equals the signed messageDigest
    bool signedAttributes = false;
    bool signatureOk = false;  // the signature verifies with the signer's public key
    std::string signingTime;  // the signed attribute, "" when absent
    std::time_t signingSeconds = 0;
    std::string eContent;  // the embedded content
    std::string eContentType;  // its type's dotted OID
    std::string signatureValue;
    std::string timestampToken;  // the unsigned timestamp token attribute's DER, "" when absent
};

// The digest of the content for an algorithm; given by a caller that has it at hand (one range
// shared by several signatures is hashed once).
using ContentDigest = std::function<std::string(const EVP_MD *md)>;

SignedDataCheck CheckSignedData(std::string_view der, const std::vector<std::string_view> &detached,
                                const ContentDigest &digestOf = {});

// The digest of the pieces, one after another.
std::string DigestOf(const EVP_MD *md, const std::vector<std::string_view> &pieces);

// The digest algorithms accepted (SHA-1 and the SHA-2 and SHA-3 families); others are named and refused.
const EVP_MD *SupportedDigest(const ASN1_OBJECT *algorithm, std::string &name);

// "YYYY-MM-DD HH:MM:SS UTC", and the seconds since 1970 (0 when it cannot be read).
std::string TimeText(const ASN1_TIME *time, std::time_t *seconds = nullptr);

// An RFC 3161 timestamp token over data: its own signature and the imprint; the TSA's chain is
// checked by the caller with the token's certificates.
struct TimestampCheck {
    SignedDataCheck data;
    bool imprintOk = false;
    // The token's signing-certificate attribute (ESS, either version) names its signer's certificate.
    bool certificateNamed = false;
    std::time_t time = 0;
    std::string timeText;
    std::string error;  // why it does not count, "" when imprint, signature and certificate id hold
};
TimestampCheck CheckTimestampToken(std::string_view der, const std::vector<std::string_view> &data);

}  // namespace signature
