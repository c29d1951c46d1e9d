/*
 * Parses a DER CMS SignedData, checks its first signer against detached content pieces or against
 * the content it embeds, and builds RFC 3161 timestamp-token checks on top of that.
 * CheckSignedData decodes the structure and picks the signer certificate from the certificates the
 * file carries. It maps the digest algorithm through SupportedDigest, hashes the content with
 * DigestOf or with a digest the caller supplies, and then verifies either the signed attributes or
 * the raw content. CheckTimestampToken runs CheckSignedData on the token with no detached pieces,
 * so its embedded TSTInfo is the content. It then compares the imprint with a digest of the
 * caller's data and requires an ESS attribute that names the signer. OpenSSL's error queue is
 * marked before these steps and popped after them, so failures leave no errors of their own
 * queued.
 */
#include "signature/signed_data.h"

#include "signature/check_limits.h"

#include <array>
#include <cstdio>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/objects.h>

namespace signature {

namespace {

// Copies the raw bytes of an ASN.1 string, embedded zero bytes included, because the length comes
// from the string and not from a terminator. A null string gives an empty result, so callers
// cannot tell an absent value from an empty one.
std::string bytesOf(const ASN1_STRING *s) {
    return s ? std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)), std::size_t(ASN1_STRING_length(s)))
             : std::string();
}

// The last argument 1 forces the dotted numeric form instead of a short or long name. The
// zero-filled buffer keeps the text terminated, and an OID longer than 127 characters is cut to
// what fits.
std::string oidText(const ASN1_OBJECT *obj) {
    std::array<char, 128> text{};
    OBJ_obj2txt(text.data(), int(text.size()), obj, 1);
    return text.data();
}

}  // namespace

// Hashes the pieces in order as one stream, so {"ab", "c"} and {"abc"} give the same digest. Any
// OpenSSL failure yields an empty string, which callers treat as no digest. A successful result
// has the algorithm's length, for example 32 bytes for SHA-256.
std::string DigestOf(const EVP_MD *md, const std::vector<std::string_view> &pieces) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        return {};
    for (std::string_view piece : pieces)
        if (EVP_DigestUpdate(ctx.get(), piece.data(), piece.size()) != 1)
            return {};
    if (EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1)
        return {};
    return std::string(reinterpret_cast<const char *>(out.data()), length);
}

// Maps the algorithm's NID to one of eight OpenSSL digests. For any other algorithm it returns
// null and writes a name into name: OpenSSL's long name when the OID is known, the dotted OID
// otherwise. On success name is left untouched, so callers must not expect it to be cleared.
const EVP_MD *SupportedDigest(const ASN1_OBJECT *algorithm, std::string &name) {
    switch (OBJ_obj2nid(algorithm)) {
    case NID_sha1: return EVP_sha1();
    case NID_sha224: return EVP_sha224();
    case NID_sha256: return EVP_sha256();
    case NID_sha384: return EVP_sha384();
    case NID_sha512: return EVP_sha512();
    case NID_sha3_256: return EVP_sha3_256();
    case NID_sha3_384: return EVP_sha3_384();
    case NID_sha3_512: return EVP_sha3_512();
    default: break;
    }
    const int nid = OBJ_obj2nid(algorithm);
    name = nid != NID_undef ? OBJ_nid2ln(nid) : oidText(algorithm);
    return nullptr;
}

// Accepts UTCTime and GeneralizedTime alike. A null or unreadable time returns an empty string and
// leaves *seconds unchanged. timegm reads tm as UTC, so no local zone shifts the seconds.
std::string TimeText(const ASN1_TIME *time, std::time_t *seconds) {
    struct tm tm {};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return {};
    if (seconds)
        *seconds = timegm(&tm);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. The 64-byte buffer holds
    // the 23-character text with room to spare.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Returns early with error set when the DER is not a SignedData, has no signer, carries more than
// kMaxCertificates certificates, or lacks the signer's certificate. An unknown digest leaves error
// empty and sets only unsupported. Only signer 0 is examined. The result owns the parsed CMS and
// the certificate stack, and signer points into that stack, so signer is usable only while the
// result lives.
SignedDataCheck CheckSignedData(std::string_view der, const std::vector<std::string_view> &detached,
                                const ContentDigest &digestOf) {
    SignedDataCheck c;
    // With the mark set, each return pops exactly the errors this call raised and leaves earlier
    // queued errors in place.
    ERR_set_mark();
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    c.cms.reset(d2i_CMS_ContentInfo(nullptr, &p, long(der.size())));
    if (!c.cms || OBJ_obj2nid(CMS_get0_type(c.cms.get())) != NID_pkcs7_signed) {
        c.error = "keine CMS-Signatur";
        ERR_pop_to_mark();
        return c;
    }
    STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(c.cms.get());
    // An absent or empty SignerInfo set counts as no signer. Any signers after the first are
    // ignored.
    CMS_SignerInfo *si = signers && sk_CMS_SignerInfo_num(signers) > 0 ? sk_CMS_SignerInfo_value(signers, 0) : nullptr;
    // The get1 stack holds its own references to the certificates, which is why the result keeps
    // the stack and lets signer borrow from it.
    c.certs.reset(CMS_get1_certs(c.cms.get()));
    if (!si) {
        c.error = "CMS-Signatur ohne Unterzeichner";
    } else if (c.certs && sk_X509_num(c.certs.get()) > kMaxCertificates) {
        c.error = "zu viele Zertifikate in der Signatur";
    }
    if (!c.error.empty()) {
        ERR_pop_to_mark();
        return c;
    }
    // The signer is matched by the SignerInfo's identifier, not by position in the stack. With no
    // match signer stays null, and the check stops below with an error.
    for (int i = 0; c.certs && i < sk_X509_num(c.certs.get()); ++i)
        if (CMS_SignerInfo_cert_cmp(si, sk_X509_value(c.certs.get(), i)) == 0) {
            c.signer = sk_X509_value(c.certs.get(), i);
            break;
        }
    // The dotted form lets CheckTimestampToken compare the content type against a fixed OID
    // string.
    c.eContentType = oidText(CMS_get0_eContentType(c.cms.get()));
    // A detached signature has no eContent, so the pointer or its target is null and eContent
    // stays empty.
    if (ASN1_OCTET_STRING **content = CMS_get0_content(c.cms.get()); content && *content)
        c.eContent = bytesOf(*content);
    c.signatureValue = bytesOf(CMS_SignerInfo_get0_signature(si));
    // Index -3 makes OpenSSL return the attribute only when it occurs exactly once with a single
    // value. The token's DER is kept so the caller can pass it to CheckTimestampToken.
    if (auto *token = static_cast<ASN1_STRING *>(CMS_unsigned_get0_data_by_OBJ(
            si, OBJ_nid2obj(NID_id_smime_aa_timeStampToken), -3, V_ASN1_SEQUENCE)))
        c.timestampToken = bytesOf(token);
    // signingTime may use either encoding, and UTCTime is tried first. When neither is present,
    // signingTime stays empty and signingSeconds stays 0.
    if (auto *time = static_cast<ASN1_TIME *>(CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(NID_pkcs9_signingTime), -3, V_ASN1_UTCTIME)))
        c.signingTime = TimeText(time, &c.signingSeconds);
    else if (auto *general = static_cast<ASN1_TIME *>(CMS_signed_get0_data_by_OBJ(
                 si, OBJ_nid2obj(NID_pkcs9_signingTime), -3, V_ASN1_GENERALIZEDTIME)))
        c.signingTime = TimeText(general, &c.signingSeconds);

    X509_ALGOR *digestAlg = nullptr, *signatureAlg = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digestAlg, &signatureAlg);
    const ASN1_OBJECT *digestOid = nullptr;
    X509_ALGOR_get0(&digestOid, nullptr, nullptr, digestAlg);
    c.md = SupportedDigest(digestOid, c.unsupported);
    // An unsupported digest returns with error empty and unsupported set. This lets callers tell a
    // refused algorithm apart from a broken file.
    if (!c.md || !c.signer) {
        if (!c.signer)
            c.error = "Zertifikat des Unterzeichners fehlt";
        ERR_pop_to_mark();
        return c;
    }
    // With no detached pieces the embedded content is hashed instead. An empty eContent still
    // yields the digest of zero bytes.
    std::vector<std::string_view> content = detached;
    if (content.empty())
        content.push_back(c.eContent);
    // The caller's ContentDigest is used only for detached content, so a byte range shared by
    // several signatures can be hashed once per algorithm.
    const std::string digest = digestOf && !detached.empty() ? digestOf(c.md) : DigestOf(c.md, content);
    // With signed attributes, the signature covers the attributes, and those attributes carry the
    // content's digest as messageDigest. Both comparisons must hold for the content to be bound to
    // the signature.
    c.signedAttributes = CMS_signed_get_attr_count(si) > 0;
    if (c.signedAttributes) {
        const auto *messageDigest = static_cast<ASN1_OCTET_STRING *>(
            CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
        c.digestOk = messageDigest && !digest.empty() && bytesOf(messageDigest) == digest;
        // Setting the signer certificate gives CMS_SignerInfo_verify the key it needs to check the
        // signature over the attributes.
        CMS_SignerInfo_set1_signer_cert(si, c.signer);
        c.signatureOk = CMS_SignerInfo_verify(si) == 1;
    } else {
        // Without signed attributes the signature is over the content itself.
        c.digestOk = !digest.empty();
        // Streams the same pieces that were digested through EVP_DigestVerify, so the signature is
        // checked directly over the content.
        MdCtxPtr ctx(EVP_MD_CTX_new());
        EVP_PKEY *key = X509_get0_pubkey(c.signer);
        bool ok = ctx && key && EVP_DigestVerifyInit(ctx.get(), nullptr, c.md, nullptr, key) == 1;
        for (std::string_view piece : content)
            ok = ok && EVP_DigestVerifyUpdate(ctx.get(), piece.data(), piece.size()) == 1;
        ok = ok && EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(c.signatureValue.data()),
                                         c.signatureValue.size()) == 1;
        c.signatureOk = ok;
    }
    if (!c.signatureOk) {
        // A key of a kind OpenSSL cannot verify with is named rather than called a broken signature;
        // a key that does not decode at all leaves the signature unverified.
        const EVP_PKEY *signerKey = X509_get0_pubkey(c.signer);
        // A key that does not decode is treated as RSA, so it falls inside the list below and
        // unsupported keeps its earlier value.
        const int kind = signerKey ? EVP_PKEY_get_base_id(signerKey) : EVP_PKEY_RSA;
        // Only key types outside these six get the signature algorithm's dotted OID recorded in
        // unsupported.
        if (kind != EVP_PKEY_RSA && kind != EVP_PKEY_RSA_PSS && kind != EVP_PKEY_EC && kind != EVP_PKEY_ED25519 &&
            kind != EVP_PKEY_ED448 && kind != EVP_PKEY_DSA) {
            const ASN1_OBJECT *signatureOid = nullptr;
            X509_ALGOR_get0(&signatureOid, nullptr, nullptr, signatureAlg);
            c.unsupported = oidText(signatureOid);
        }
    }
    ERR_pop_to_mark();
    return c;
}

namespace {

// Whether the token's ESS signing-certificate attribute (v1 or v2) names the certificate it was
// signed with: without it a token could be passed off as another authority's.
bool namesSigner(const SignedDataCheck &token) {
    // Signer 0 is the one CheckSignedData already required to exist and matched to token.signer.
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(token.cms.get()), 0);
    // Index -3 rejects a repeated attribute. An absent attribute gives an empty string, which is
    // then not decoded.
    const auto attribute = [si](int nid) -> std::string {
        const auto *value = static_cast<ASN1_STRING *>(CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(nid), -3, V_ASN1_SEQUENCE));
        return bytesOf(value);
    };
    const std::string v1 = attribute(NID_id_smime_aa_signingCertificate);
    const std::string v2 = attribute(NID_id_smime_aa_signingCertificateV2);
    const auto *p1 = reinterpret_cast<const unsigned char *>(v1.data());
    const auto *p2 = reinterpret_cast<const unsigned char *>(v2.data());
    // A decode failure leaves the pointer null, just as an absent attribute does.
    ESS_SIGNING_CERT *ss = v1.empty() ? nullptr : d2i_ESS_SIGNING_CERT(nullptr, &p1, long(v1.size()));
    ESS_SIGNING_CERT_V2 *ssv2 = v2.empty() ? nullptr : d2i_ESS_SIGNING_CERT_V2(nullptr, &p2, long(v2.size()));
    CertStackPtr chain(sk_X509_new_null());
    bool named = false;
    // At least one version must decode. The chain holds only the signer, and the last argument 1
    // requires the attribute's certificate id to match it.
    if ((ss || ssv2) && chain && sk_X509_push(chain.get(), token.signer) > 0) {
        // The push takes no reference of its own, so one is added here for the stack to hold.
        X509_up_ref(token.signer);
        named = OSSL_ESS_check_signing_certs(ss, ssv2, chain.get(), 1) > 0;
    }
    // Both free functions accept null, so they are called whether or not decoding succeeded.
    ESS_SIGNING_CERT_free(ss);
    ESS_SIGNING_CERT_V2_free(ssv2);
    return named;
}

}  // namespace

// An error or unsupported algorithm in the token's own SignedData ends the check with a message
// built from it. After the content type and the TSTInfo parse, the imprint, then the signature,
// then the ESS attribute are judged, and the first failure keeps the message.
TimestampCheck CheckTimestampToken(std::string_view der, const std::vector<std::string_view> &data) {
    TimestampCheck t;
    // With no detached pieces, the token's embedded TSTInfo is the content its signature covers.
    t.data = CheckSignedData(der, {});
    if (!t.data.error.empty() || !t.data.unsupported.empty()) {
        t.error = t.data.error.empty() ? "Zeitstempel: Algorithmus " + t.data.unsupported + " nicht unterstützt"
                                       : "Zeitstempel: " + t.data.error;
        return t;
    }
    // The token must declare this content type before its eContent is parsed as a TSTInfo.
    if (t.data.eContentType != "1.2.840.113549.1.9.16.1.4") {
        t.error = "kein Zeitstempel";
        return t;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(t.data.eContent.data());
    TstInfoPtr info(d2i_TS_TST_INFO(nullptr, &p, long(t.data.eContent.size())));
    if (!info) {
        t.error = "Zeitstempel nicht lesbar";
        return t;
    }
    // time stays 0 when the TSTInfo's time cannot be read.
    t.timeText = TimeText(TS_TST_INFO_get_time(info.get()), &t.time);
    TS_MSG_IMPRINT *imprint = TS_TST_INFO_get_msg_imprint(info.get());
    const ASN1_OBJECT *algorithm = nullptr;
    X509_ALGOR_get0(&algorithm, nullptr, nullptr, TS_MSG_IMPRINT_get_algo(imprint));
    std::string unsupported;
    // The imprint's algorithm is independent of the token's own signer digest and may differ from
    // it.
    const EVP_MD *md = SupportedDigest(algorithm, unsupported);
    t.imprintOk = md && DigestOf(md, data) == bytesOf(TS_MSG_IMPRINT_get_msg(imprint));
    if (!md)
        t.error = "Zeitstempel: Algorithmus " + unsupported + " nicht unterstützt";
    else if (!t.imprintOk)
        t.error = "Zeitstempel gehört nicht zu diesen Daten";
    else if (!t.data.digestOk || !t.data.signatureOk)
        t.error = "Signatur des Zeitstempels ungültig";
    // The ESS check runs even after an earlier failure, so certificateNamed is always filled in.
    // Its own mark keeps any errors it raises out of the queue.
    ERR_set_mark();
    t.certificateNamed = namesSigner(t.data);
    ERR_pop_to_mark();
    // This is reported only when nothing else failed, so the first failure found keeps its
    // message.
    if (t.error.empty() && !t.certificateNamed)
        t.error = "Zeitstempel nennt das Zertifikat seines Ausstellers nicht";
    return t;
}

}  // namespace signature
