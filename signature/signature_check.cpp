#include "signature/signature_check.h"

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"
#include "signature/certificate_chain.h"
#include "signature/signed_data.h"

#include <fstream>
#include <sstream>

namespace signature {

namespace {

// A PDF date (D:YYYYMMDDHHmmSSOHH'mm) as "YYYY-MM-DD HH:MM:SS +HH:MM"; other text as it is.
std::string pdfDateText(const std::string &date) {
    std::string d = date.starts_with("D:") ? date.substr(2) : date;
    if (d.size() < 14 || d.find_first_not_of("0123456789") < 14)
        return date;
    std::string text = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " + d.substr(8, 2) + ":" +
                       d.substr(10, 2) + ":" + d.substr(12, 2);
    const std::string zone = d.substr(14);
    if (zone.starts_with("Z"))
        return text + " UTC";
    if (zone.size() >= 3 && (zone[0] == '+' || zone[0] == '-'))
        return text + " " + zone.substr(0, 3) + ":" + (zone.size() >= 6 ? zone.substr(4, 2) : "00");
    return text;
}

const CheckPart kNotChecked{false, "nicht geprüft"};

CheckPart digestPart(bool ok) {
    return ok ? CheckPart{true, "stimmt"} : CheckPart{false, "stimmt nicht (signierte Bytes verändert)"};
}

CheckPart signaturePart(bool ok) { return ok ? CheckPart{true, "gültig"} : CheckPart{false, "ungültig"}; }

void checkTimestampField(SignatureReport &r, const std::vector<std::string_view> &pieces, X509_STORE &store, std::time_t now) {
    const TimestampCheck t = CheckTimestampToken(r.field.contents, pieces);
    if (!t.data.error.empty() || !t.data.unsupported.empty()) {
        r.digest = {false, t.error};
        r.signature = r.chain = kNotChecked;
        return;
    }
    r.digest = digestPart(t.imprintOk);
    r.signature = signaturePart(t.data.digestOk && t.data.signatureOk);
    r.signer = SignerName(*t.data.signer);
    r.subject = SubjectLine(*t.data.signer);
    r.time = t.timeText;
    r.timeSource = "Zeitstempel";
    const ChainCheck chain = VerifyChain(*t.data.signer, t.data.certs.get(), store, now, CertificateUse::Timestamping);
    r.chain = chain.result;
    r.chainSubjects = chain.subjects;
    r.timestamped = r.digest.ok && r.signature.ok && r.chain.ok;
}

void checkSignatureField(SignatureReport &r, const std::vector<std::string_view> &pieces, X509_STORE &store, std::time_t now) {
    const std::string &subFilter = r.field.subFilter;
    const bool sha1 = subFilter == "adbe.pkcs7.sha1";
    if (!sha1 && subFilter != "adbe.pkcs7.detached" && subFilter != "ETSI.CAdES.detached") {
        r.digest = {false, "Signaturart " + (subFilter.empty() ? std::string("(keine)") : subFilter) + " nicht unterstützt"};
        r.signature = r.chain = kNotChecked;
        return;
    }
    const SignedDataCheck sd = sha1 ? CheckSignedData(r.field.contents, {}) : CheckSignedData(r.field.contents, pieces);
    if (sd.signer) {
        r.signer = SignerName(*sd.signer);
        r.subject = SubjectLine(*sd.signer);
    }
    if (!sd.error.empty() || !sd.unsupported.empty()) {
        r.digest = {false, sd.error.empty() ? "Algorithmus " + sd.unsupported + " nicht unterstützt" : sd.error};
        r.signature = r.chain = kNotChecked;
        return;
    }
    // The SHA-1 kind signs the range's SHA-1 digest as its embedded content.
    r.digest = digestPart(sd.digestOk && (!sha1 || sd.eContent == DigestOf(EVP_sha1(), pieces)));
    r.signature = signaturePart(sd.signatureOk);
    std::time_t at = now;
    if (!sd.timestampToken.empty()) {
        const TimestampCheck t = CheckTimestampToken(sd.timestampToken, {sd.signatureValue});
        ChainCheck tsa;
        if (t.error.empty())
            tsa = VerifyChain(*t.data.signer, t.data.certs.get(), store, now, CertificateUse::Timestamping);
        if (t.error.empty() && tsa.result.ok) {
            at = t.time;
            r.time = t.timeText;
            r.timeSource = "Zeitstempel (geprüft)";
            r.timestamped = true;
        } else {
            r.timeSource = "Zeitstempel ungültig: " + (t.error.empty() ? tsa.result.text : t.error) + "; ";
        }
    }
    if (!r.timestamped) {
        const bool own = !sd.signingTime.empty();
        r.time = own ? sd.signingTime : pdfDateText(r.field.signingTime);
        r.timeSource += own ? "Angabe des Unterzeichners (nicht geprüft)" : "Angabe der Datei (nicht geprüft)";
    }
    const ChainCheck chain = VerifyChain(*sd.signer, sd.certs.get(), store, at, CertificateUse::Signing);
    r.chain = chain.result;
    r.chainSubjects = chain.subjects;
}

}  // namespace

VerdictText VerdictOf(const SignatureReport &s) {
    if (s.Valid())
        return {Verdict::Valid, "gültig"};
    if (s.digest.ok && s.signature.ok && s.changes.Allowed())
        return {Verdict::Untrusted, "Zertifikat nicht vertrauenswürdig: " + s.chain.text};
    if (!s.digest.ok)
        return {Verdict::Invalid, "ungültig: Prüfsumme " + s.digest.text};
    if (!s.signature.ok)
        return {Verdict::Invalid, "ungültig: Signatur " + s.signature.text};
    return {Verdict::Invalid, "ungültig: Änderungen nach dem Signieren nicht erlaubt"};
}

FileReport CheckBytes(const std::string &bytes, X509_STORE &store, std::time_t now, const std::string &password) {
    FileReport report;
    if (now == 0)
        now = std::time(nullptr);
    platform::TMemoryStream stream(bytes);
    pdf::TSmartPDFLink link(stream, password, true);
    if (!link.OK() || !link.Document()) {
        report.error = link.PasswordRefused() ? "PDF ist mit einem Kennwort geschützt" : "PDF nicht lesbar";
        return report;
    }
    for (pdf::TPDFSignatureField &field : pdf::ReadSignatureFields(*link.Document(), bytes, link.Reader()->IsEncrypted())) {
        SignatureReport r;
        r.field = std::move(field);
        if (!r.field.refusal.empty()) {
            r.digest = {false, r.field.refusal};
            r.signature = r.chain = kNotChecked;
            r.time = pdfDateText(r.field.signingTime);
            r.timeSource = "Angabe der Datei (nicht geprüft)";
            r.changes.other = "nicht prüfbar";
            report.signatures.push_back(std::move(r));
            continue;
        }
        const std::int64_t *range = r.field.byteRange;
        const std::string_view all(bytes);
        const std::vector<std::string_view> pieces = {all.substr(0, std::size_t(range[1])),
                                                      all.substr(std::size_t(range[2]), std::size_t(range[3]))};
        if (r.field.documentTimestamp)
            checkTimestampField(r, pieces, store, now);
        else
            checkSignatureField(r, pieces, store, now);
        r.changes = pdf::ChangesAfterSigning(link, bytes, r.field.signedEnd, r.field.permissions);
        report.signatures.push_back(std::move(r));
    }
    return report;
}

FileReport CheckFile(const std::filesystem::path &file, X509_STORE &store, std::time_t now, const std::string &password) {
    FileReport report;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        report.error = "nicht lesbar";
        return report;
    }
    if (size > kMaxFileBytes) {
        report.error = "größer als 2 GB";
        return report;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), std::streamsize(size))) {
        report.error = "nicht lesbar";
        return report;
    }
    return CheckBytes(bytes, store, now, password);
}

}  // namespace signature
