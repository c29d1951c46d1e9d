/*
 * Checks an X.509 certificate with OpenSSL for a document signature or a timestamp, and turns
 * certificates into readable names. VerifyChain builds the chain from the leaf, the untrusted
 * certificates and the store as of a given time. It records every chain member's name and details
 * of the top certificate, maps OpenSSL's error code to a German message, and only after a verified
 * chain checks the leaf's key usages for the intended use. SignerName and SubjectLine supply the
 * names; topOf and extendedUsages are helpers of VerifyChain. OpenSSL errors queued during set-up
 * and verification are dropped by popping back to a mark.
 */
#include "signature/certificate_chain.h"

#include "signature/check_limits.h"
#include "signature/signed_data.h"

#include <algorithm>
#include <array>
#include <set>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace signature {

namespace {

// Extended key usages that allow signing documents: e-mail protection, any usage, and the
// document-signing usages (RFC 9336 and the two older private ones).
const std::set<std::string> kSigningUsages = {"1.3.6.1.5.5.7.3.4", "2.5.29.37.0", "1.3.6.1.5.5.7.3.36",
                                              "1.3.6.1.4.1.311.10.3.12", "1.2.840.113583.1.1.5"};
// Compared with the dotted strings that extendedUsages returns.
const std::string kTimestamping = "1.3.6.1.5.5.7.3.8";

// present separates a certificate with no extended key usage extension (no restriction) from one
// whose list matches nothing. The flag 1 passed to OBJ_obj2txt yields numeric dotted text, which
// matches the constants above.
std::vector<std::string> extendedUsages(X509 &cert, bool &present) {
    std::vector<std::string> usages;
    int critical = 0;
    auto *eku = static_cast<EXTENDED_KEY_USAGE *>(X509_get_ext_d2i(&cert, NID_ext_key_usage, &critical, nullptr));
    present = eku != nullptr;
    for (int i = 0; eku && i < sk_ASN1_OBJECT_num(eku); ++i) {
        std::array<char, 128> text{};
        OBJ_obj2txt(text.data(), int(text.size()), sk_ASN1_OBJECT_value(eku, i), 1);
        usages.emplace_back(text.data());
    }
    EXTENDED_KEY_USAGE_free(eku);
    return usages;
}

// A missing issuer and a self-signed certificate outside the store both read as untrusted; any
// other code gets OpenSSL's own text after a German prefix.
std::string chainError(int error) {
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "Zertifikat nicht vertrauenswürdig";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "Zertifikat abgelaufen";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "Zertifikat noch nicht gültig";
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
        return "Zertifikatskette zu lang";
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return "Zertifikatskette ungültig: Signatur eines Zertifikats falsch";
    default:
        return std::string("Zertifikatskette ungültig: ") + X509_verify_cert_error_string(error);
    }
}

// Collects the top certificate's PEM text, issuer line, SHA-256 fingerprint, validity times and
// whether it issued itself.
TopCertificate topOf(X509 &cert) {
    TopCertificate top;
    BioPtr bio(BIO_new(BIO_s_mem()));
    // If the memory BIO cannot be created or written, pem stays empty.
    if (bio && PEM_write_bio_X509(bio.get(), &cert) == 1) {
        char *data = nullptr;
        // The memory BIO's data is not NUL-terminated, so the returned length bounds the copy.
        const long length = BIO_get_mem_data(bio.get(), &data);
        top.pem.assign(data, std::size_t(length));
    }
    std::array<char, 512> text{};
    X509_NAME_oneline(X509_get_issuer_name(&cert), text.data(), int(text.size()));
    top.issuer = text.data();
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    X509_digest(&cert, EVP_sha256(), digest.data(), &length);
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned int i = 0; i < length; ++i)
        top.sha256 += std::string(i ? ":" : "") + hex[digest[i] >> 4] + hex[digest[i] & 15];
    top.notBefore = TimeText(X509_get0_notBefore(&cert));
    top.notAfter = TimeText(X509_get0_notAfter(&cert));
    // True when X509_check_issued finds the certificate issued by itself.
    top.selfSigned = X509_check_issued(&cert, &cert) == X509_V_OK;
    return top;
}

}  // namespace

std::string SubjectLine(X509 &cert) {
    std::array<char, 512> text{};
    X509_NAME_oneline(X509_get_subject_name(&cert), text.data(), int(text.size()));
    return text.data();
}

// Returns the common name, or the whole subject line when there is none, followed by an e-mail
// address in angle brackets when one is found. The address comes from the subject, or else from
// the first rfc822 alternative name. For example, CN "A B" and mail "a@b" give "A B <a@b>".
std::string SignerName(X509 &cert) {
    X509_NAME *subject = X509_get_subject_name(&cert);
    std::array<char, 256> cn{}, mail{};
    const bool hasCn = X509_NAME_get_text_by_NID(subject, NID_commonName, cn.data(), int(cn.size())) > 0;
    bool hasMail = X509_NAME_get_text_by_NID(subject, NID_pkcs9_emailAddress, mail.data(), int(mail.size())) > 0;
    std::string email = hasMail ? mail.data() : "";
    if (!hasMail) {
        auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(&cert, NID_subject_alt_name, nullptr, nullptr));
        // The email.empty() condition stops the loop at the first e-mail alternative name.
        for (int i = 0; names && i < sk_GENERAL_NAME_num(names) && email.empty(); ++i) {
            const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
            if (name->type == GEN_EMAIL)
                email.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(name->d.rfc822Name)),
                             std::size_t(ASN1_STRING_length(name->d.rfc822Name)));
        }
        GENERAL_NAMES_free(names);
    }
    std::string line = hasCn ? cn.data() : SubjectLine(cert);
    return email.empty() ? line : line + " <" + email + ">";
}

ChainCheck VerifyChain(X509 &leaf, STACK_OF(X509) *untrusted, X509_STORE &store, std::time_t at, CertificateUse use) {
    ChainCheck check;
    ERR_set_mark();
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    // If the context cannot be made or initialised, the result has no subjects and no top
    // certificate.
    if (!ctx || X509_STORE_CTX_init(ctx.get(), &store, &leaf, untrusted) != 1) {
        ERR_pop_to_mark();
        check.result.text = "Zertifikatskette nicht prüfbar";
        return check;
    }
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx.get());
    // Verifying at `at` rather than now lets a certificate that has expired since then still pass,
    // as long as it was valid at that time.
    X509_VERIFY_PARAM_set_depth(param, kMaxChainLength);
    X509_VERIFY_PARAM_set_time(param, at);
    // A timestamp authority's certificate as RFC 3161 wants it: timeStamping its only extended
    // usage, marked critical (what openssl ts -verify holds a token to as well).
    if (use == CertificateUse::Timestamping)
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_TIMESTAMP_SIGN);
    const bool verified = X509_verify_cert(ctx.get()) == 1;
    // The chain is read even after a failure, so the names reached so far are still shown. Its
    // last element is the top, meaning the root or the highest certificate found.
    if (STACK_OF(X509) *chain = X509_STORE_CTX_get0_chain(ctx.get()); chain && sk_X509_num(chain) > 0) {
        for (int i = 0; i < sk_X509_num(chain); ++i)
            check.subjects.push_back(SignerName(*sk_X509_value(chain, i)));
        X509 &top = *sk_X509_value(chain, sk_X509_num(chain) - 1);
        check.top = topOf(top);
        // topOf leaves subject empty, so it is filled in here.
        check.top.subject = SubjectLine(top);
    }
    if (!verified) {
        const int error = X509_STORE_CTX_get_error(ctx.get());
        // A purpose failure while checking a timestamp gets the same message as the usage check
        // below.
        check.result.text = error == X509_V_ERR_INVALID_PURPOSE && use == CertificateUse::Timestamping
                                ? "Zertifikat nicht für Zeitstempel bestimmt"
                                : chainError(error);
        ERR_pop_to_mark();
        return check;
    }
    ERR_pop_to_mark();
    bool hasEku = false;
    const std::vector<std::string> usages = extendedUsages(leaf, hasEku);
    // Beyond the purpose OpenSSL checked, the leaf's extended usages must list timestamping.
    if (use == CertificateUse::Timestamping) {
        if (std::find(usages.begin(), usages.end(), kTimestamping) == usages.end()) {
            check.result.text = "Zertifikat nicht für Zeitstempel bestimmt";
            return check;
        }
    } else {
        // X509_get_key_usage returns all bits set when the extension is absent, so a certificate
        // without key usage passes this check.
        const std::uint32_t keyUsage = X509_get_key_usage(&leaf);
        if (!(keyUsage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION))) {
            check.result.text = "Zertifikat nicht zum Signieren bestimmt (Schlüsselverwendung)";
            return check;
        }
        // With no extended key usage extension there is no restriction; when the extension is
        // present, at least one of its usages must be a signing usage.
        if (hasEku && std::none_of(usages.begin(), usages.end(), [](const std::string &u) { return kSigningUsages.count(u); })) {
            check.result.text = "Zertifikat nicht zum Signieren von Dokumenten bestimmt (erweiterte Schlüsselverwendung)";
            return check;
        }
    }
    check.result.ok = true;
    check.result.text = "vertrauenswürdig";
    return check;
}

}  // namespace signature
