/*
 * Builds the test PKI with OpenSSL, writes its certificates as PEM, NSS and PKCS#12 files, makes
 * RFC 3161 timestamp tokens, and edits PDFs only by appending incremental updates. An Update is
 * built once from a file's bytes; objects are then put into it, and Finish appends them with a new
 * xref section whose trailer points back through /Prev. Sign depends on a fixed order. It finishes
 * the update with a placeholder /ByteRange and a zero-filled /Contents, then overwrites the
 * placeholder in place at the same length. Only then does it hash the covered bytes and write the
 * CMS or token as hex over the zeros.
 */
#include "signing_material.h"

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/objects/structure.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "platform/stream.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <openssl/ec.h>
#include <openssl/ess.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

namespace signtest {

namespace {

using signature::BioPtr;
using signature::CmsPtr;

// Every OpenSSL or file failure here ends in a std::runtime_error whose message starts with
// "OpenSSL: ", so a test fails with a reason instead of a crash.
void require(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(std::string("OpenSSL: ") + what);
}

void addExtension(X509 &cert, X509 &issuer, int nid, const std::string &value) {
    // An empty value adds no extension, so a spec with no extended key usage gives a certificate
    // without that extension.
    if (value.empty())
        return;
    X509V3_CTX ctx;
    // The context names both issuer and subject so that "hash" and "keyid:always" can be computed;
    // for a self-signed root both are the same certificate.
    X509V3_set_ctx(&ctx, &issuer, &cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    require(ext, "extension");
    X509_add_ext(&cert, ext, -1);
    X509_EXTENSION_free(ext);
}

std::string der(CMS_ContentInfo *cms) {
    unsigned char *out = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself; it is copied into the string
    // and freed before returning.
    const int length = i2d_CMS_ContentInfo(cms, &out);
    require(length > 0, "CMS encoding");
    std::string bytes(reinterpret_cast<char *>(out), std::size_t(length));
    OPENSSL_free(out);
    return bytes;
}

std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        // Upper-case hex, two characters per byte: the byte 0xA7 becomes "A7", so the hex text is
        // always twice the byte count.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string digestOf(const EVP_MD *md, const std::string &data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest length comes from md, for example 32 bytes for SHA-256; the return value of
    // EVP_Digest is not checked.
    EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
    return std::string(reinterpret_cast<char *>(out), length);
}

// Room for three certificates, the signature and a timestamp token.
constexpr std::size_t kContentsBytes = 12000;
// Each field is exactly ten characters wide, which is the width padded() produces, so replacing
// the placeholder never moves any byte after it.
const std::string kRangePlaceholder = "/ByteRange [0 ********** ********** **********]";

std::string padded(long value) {
    // Numbers of up to ten digits are padded on the right with spaces: 4711 becomes "4711" plus
    // six spaces.
    std::string text = std::to_string(value);
    return text + std::string(10 - text.size(), ' ');
}

}  // namespace

Identity MakeIdentity(const CertSpec &spec, const Identity *issuer) {
    Identity id;
    // Signer keys are either P-256 EC or 2048-bit RSA, depending on spec.ec.
    id.key.reset(spec.ec ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048));
    require(id.key != nullptr, "key");
    id.cert.reset(X509_new());
    X509 &cert = *id.cert;
    // Version value 2 encodes an X.509 v3 certificate, which is needed to carry the extensions
    // added below.
    X509_set_version(&cert, 2);
    // The static counter is shared by every call in the process, so each identity made gets a
    // distinct serial number.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(&cert), serial++);
    X509_NAME *name = X509_get_subject_name(&cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Orvik Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(spec.commonName.c_str()), -1, -1, 0);
    // Without an issuer the certificate names itself as issuer and, further down, signs itself.
    X509_set_issuer_name(&cert, issuer ? X509_get_subject_name(issuer->cert.get()) : name);
    // Validity is given in days relative to now: from -400 to -30 gives a certificate that expired
    // thirty days ago.
    X509_time_adj_ex(X509_getm_notBefore(&cert), int(spec.fromDays), 0, nullptr);
    X509_time_adj_ex(X509_getm_notAfter(&cert), int(spec.toDays), 0, nullptr);
    X509_set_pubkey(&cert, id.key.get());
    X509 &issuerCert = issuer ? *issuer->cert : cert;
    addExtension(cert, issuerCert, NID_basic_constraints, spec.ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    // A CA always gets keyCertSign and cRLSign, and spec.keyUsage is ignored for it.
    addExtension(cert, issuerCert, NID_key_usage, spec.ca ? "critical,keyCertSign,cRLSign" : spec.keyUsage);
    addExtension(cert, issuerCert, NID_ext_key_usage, spec.extendedKeyUsage);
    addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // The subject key identifier is added first; for the self-signed root the authority key
    // identifier is then taken from this same certificate.
    addExtension(cert, issuerCert, NID_authority_key_identifier, "keyid:always");
    if (!spec.email.empty())
        addExtension(cert, issuerCert, NID_subject_alt_name, "email:" + spec.email);
    require(X509_sign(&cert, issuer ? issuer->key.get() : id.key.get(), EVP_sha256()) > 0, "certificate signature");
    return id;
}

namespace {

// The defaults give an end-entity key usage of digitalSignature and nonRepudiation with no
// extended key usage.
CertSpec spec(std::string cn, std::string email, bool ec, bool ca, long from, long to,
              std::string keyUsage = "critical,digitalSignature,nonRepudiation", std::string eku = "") {
    return CertSpec{std::move(cn), std::move(email), ec, ca, from, to, std::move(keyUsage), std::move(eku)};
}

}  // namespace

Pki::Pki() {
    // The RSA root is valid from 1000 days ago to 3650 days ahead, so every chain it anchors is
    // valid now; the intermediate beneath it is EC.
    root = MakeIdentity(spec("Orvik Test Root", "", false, true, -1000, 3650), nullptr);
    intermediate = MakeIdentity(spec("Orvik Test Intermediate", "", true, true, -1000, 3650), &root);
    // This signer has only nonRepudiation, with emailProtection as its extended usage.
    signer = MakeIdentity(spec("Erika Mustermann", "erika@example.org", false, false, -1, 365, "critical,nonRepudiation",
                               "emailProtection"),
                          &intermediate);
    ecSigner = MakeIdentity(spec("Max Mustermann", "max@example.org", true, false, -1, 365), &intermediate);
    expiredSigner = MakeIdentity(spec("Otto Abgelaufen", "", false, false, -400, -30), &intermediate);
    tlsSigner = MakeIdentity(spec("www.example.org", "", true, false, -1, 365, "critical,digitalSignature", "serverAuth"),
                             &intermediate);
    // The timestamp authorities hang directly under the root; expiredTsa expired ten days ago, and
    // recentTsa's validity starts one day ago.
    tsa = MakeIdentity(spec("Orvik Test TSA", "", false, false, -500, 365, "critical,digitalSignature", "critical,timeStamping"),
                       &root);
    recentTsa = MakeIdentity(spec("Orvik Test TSA neu", "", false, false, -1, 365, "critical,digitalSignature",
                                  "critical,timeStamping"),
                             &root);
    expiredTsa = MakeIdentity(spec("Orvik Test TSA alt", "", false, false, -500, -10, "critical,digitalSignature",
                                   "critical,timeStamping"),
                              &root);
    // serverAuth instead of timeStamping: TimestampToken cannot use this identity with the
    // responder, so it signs its tokens through Resigned.
    serverTsa = MakeIdentity(spec("tsa.example.org", "", false, false, -500, 365, "critical,digitalSignature", "serverAuth"),
                             &root);
    // A second self-signed root unrelated to the first one, so strangerSigner's chain ends at a
    // root that the trust folder does not hold.
    strangerRoot = MakeIdentity(spec("Fremde Wurzel", "", true, true, -30, 3650), nullptr);
    strangerSigner = MakeIdentity(spec("Fritz Fremd", "", true, false, -1, 365), &strangerRoot);
}

void WritePem(const std::filesystem::path &file, X509 &cert) {
    BioPtr bio(BIO_new_file(file.c_str(), "w"));
    // Throws if the file cannot be opened or the write fails.
    require(bio && PEM_write_bio_X509(bio.get(), &cert) == 1, "PEM");
}

namespace {

struct SafeBase {
    std::filesystem::path path;
    SafeBase() {
        const char *home = std::getenv("HOME");
        // If HOME is unset or empty, /root is used; mkdtemp replaces the six X characters with a
        // fresh unique name.
        std::string pattern = std::string(home && *home ? home : "/root") + "/.orvik-test-trust-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr, "a folder under the home folder");
        path = pattern;
    }
    ~SafeBase() {
        std::error_code ec;
        // Removal errors are ignored, since this runs as a static destructor when the process
        // exits.
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path &SafeFolder() {
    // Created on the first call and shared by every later one; one base folder per process.
    static const SafeBase base;
    return base.path;
}

std::filesystem::path MakeTrustFolder(X509 &root) {
    namespace fs = std::filesystem;
    // Every call makes a new random subfolder, so trust folders from different calls never share
    // files.
    std::string pattern = (SafeFolder() / "XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "a folder for the trust folder");
    const fs::path folder = fs::path(pattern) / "vertrauen";
    fs::create_directory(folder);
    // The folder is accessible to its owner only, and the root PEM below is made readable and
    // writable by the owner only.
    fs::permissions(folder, fs::perms::owner_all);
    WritePem(folder / "wurzel.pem", root);
    fs::permissions(folder / "wurzel.pem", fs::perms::owner_read | fs::perms::owner_write);
    return folder;
}

std::string NssDatabase(const std::filesystem::path &folder, X509 &root) {
    const std::string name = "sql:" + folder.string();
    // The database is built only when the folder does not exist yet; a later call with the same
    // folder returns the name without touching it.
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directory(folder);
        WritePem(folder / "wurzel.pem", root);
        const std::string d = testsupport::shellQuoted(name);
        // Creates an empty-password database and adds the root under the nickname "wurzel" with
        // trust flags CT,C,C; if either certutil step fails, this throws.
        require(testsupport::runCommand("certutil -N -d " + d + " --empty-password >/dev/null 2>&1 && certutil -A -d " + d +
                                        " -n wurzel -t CT,C,C -i " + testsupport::shellQuoted((folder / "wurzel.pem").string()) +
                                        " >/dev/null 2>&1") == 0,
                "NSS database");
    }
    // The "sql:" prefix selects NSS's SQLite database format, and the name is passed as is to
    // pdfsig's -nssdir.
    return name;
}

void WritePkcs12(const std::filesystem::path &file, const Identity &id, X509 &intermediate) {
    signature::CertStackPtr chain(sk_X509_new_null());
    X509_up_ref(&intermediate);
    sk_X509_push(chain.get(), &intermediate);
    // Password "x", friendly name "unterzeichner"; the zeros select OpenSSL's defaults for
    // algorithms, iteration counts and key type.
    PKCS12 *p12 = PKCS12_create("x", "unterzeichner", id.key.get(), id.cert.get(), chain.get(), 0, 0, 0, 0, 0);
    require(p12, "PKCS#12");
    BioPtr bio(BIO_new_file(file.c_str(), "wb"));
    const bool written = bio && i2d_PKCS12_bio(bio.get(), p12) == 1;
    // The PKCS#12 structure is freed before the check, so a failed write does not leak it.
    PKCS12_free(p12);
    require(written, "PKCS#12 file");
}

namespace {

// The TSTInfo of token signed anew by id, with the ESS certificate id naming id's certificate: a
// token OpenSSL's responder would not make (it signs only with certificates fit for timestamping).
std::string Resigned(const std::string &token, const Identity &id) {
    // The TSTInfo is taken unchanged from the given token, so the message imprint and the time
    // stay those of the authority that issued it.
    const auto *p = reinterpret_cast<const unsigned char *>(token.data());
    CmsPtr original(d2i_CMS_ContentInfo(nullptr, &p, long(token.size())));
    require(original != nullptr, "token to sign anew");
    const ASN1_OCTET_STRING *info = *CMS_get0_content(original.get());
    BioPtr data(BIO_new_mem_buf(ASN1_STRING_get0_data(info), ASN1_STRING_length(info)));
    // CMS_PARTIAL leaves the structure open, so a signer and the ESS attribute can be added before
    // CMS_final computes the signature.
    const unsigned flags = CMS_BINARY | CMS_PARTIAL;
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    require(CMS_set1_eContentType(cms.get(), OBJ_nid2obj(NID_id_smime_ct_TSTInfo)) == 1, "token content type");
    CMS_SignerInfo *si = CMS_add1_signer(cms.get(), id.cert.get(), id.key.get(), EVP_sha256(), flags);
    require(si != nullptr, "token signer");
    // Adds a signingCertificateV2 attribute with the SHA-256 hash of id's certificate, binding the
    // token to that certificate as a timestamp signer does.
    ESS_SIGNING_CERT_V2 *ess = OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), id.cert.get(), nullptr, 0);
    unsigned char *essDer = nullptr;
    const int essLength = i2d_ESS_SIGNING_CERT_V2(ess, &essDer);
    CMS_signed_add1_attr_by_NID(si, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, essDer, essLength);
    OPENSSL_free(essDer);
    ESS_SIGNING_CERT_V2_free(ess);
    require(CMS_final(cms.get(), data.get(), nullptr, flags) == 1, "token signed anew");
    return der(cms.get());
}

}  // namespace

std::string TimestampToken(const Pki &pki, const std::string &digest, const EVP_MD *md, long daysAgo, const Identity *tsa) {
    const Identity &authority = tsa ? *tsa : pki.tsa;
    // An authority that is not fit to sign timestamps gets a token issued by pki.tsa, because the
    // inner call passes no tsa, which is then signed anew by the authority.
    if (X509_check_purpose(authority.cert.get(), X509_PURPOSE_TIMESTAMP_SIGN, 0) != 1)
        return Resigned(TimestampToken(pki, digest, md, daysAgo), authority);
    TS_MSG_IMPRINT *imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR *algorithm = X509_ALGOR_new();
    // The imprint algorithm follows md with NULL parameters, and the responder below accepts only
    // SHA-256 and SHA-1.
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(EVP_MD_get_type(md)), V_ASN1_NULL, nullptr);
    TS_MSG_IMPRINT_set_algo(imprint, algorithm);
    TS_MSG_IMPRINT_set_msg(imprint, reinterpret_cast<unsigned char *>(const_cast<char *>(digest.data())), int(digest.size()));
    TS_REQ *request = TS_REQ_new();
    TS_REQ_set_version(request, 1);
    TS_REQ_set_msg_imprint(request, imprint);
    // Asks for the TSA certificate to be included in the token.
    TS_REQ_set_cert_req(request, 1);
    BioPtr requestBio(BIO_new(BIO_s_mem()));
    i2d_TS_REQ_bio(requestBio.get(), request);
    TS_REQ_free(request);
    TS_MSG_IMPRINT_free(imprint);
    X509_ALGOR_free(algorithm);

    TS_RESP_CTX *ctx = TS_RESP_CTX_new();
    require(TS_RESP_CTX_set_signer_cert(ctx, authority.cert.get()) == 1, "TSA certificate");
    TS_RESP_CTX_set_signer_key(ctx, authority.key.get());
    TS_RESP_CTX_set_signer_digest(ctx, EVP_sha256());
    ASN1_OBJECT *policy = OBJ_txt2obj("1.2.3.4.1", 1);
    TS_RESP_CTX_set_def_policy(ctx, policy);
    ASN1_OBJECT_free(policy);
    TS_RESP_CTX_add_md(ctx, EVP_sha256());
    TS_RESP_CTX_add_md(ctx, EVP_sha1());
    // The token's time is now minus daysAgo days: a daysAgo of 2 gives a time 172800 seconds ago.
    // The pointer to daysAgo stays valid because the response is built within this call.
    TS_RESP_CTX_set_time_cb(
        ctx,
        [](TS_RESP_CTX *, void *data, long *sec, long *usec) {
            *sec = long(std::time(nullptr)) - *static_cast<long *>(data) * 86400;
            *usec = 0;
            return 1;
        },
        &daysAgo);
    TS_RESP *response = TS_RESP_create_response(ctx, requestBio.get());
    // Status 0 means granted; an imprint algorithm that was not accepted above or a failing
    // responder throws here.
    require(response && ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response))) == 0,
            "timestamp response");
    unsigned char *out = nullptr;
    const int length = i2d_PKCS7(TS_RESP_get_token(response), &out);
    std::string token(reinterpret_cast<char *>(out), std::size_t(length));
    OPENSSL_free(out);
    TS_RESP_free(response);
    TS_RESP_CTX_free(ctx);
    return token;
}

Update::Update(std::string pdf) : pdf_(std::move(pdf)) {
    // Parses the given bytes once to learn what the appended section must carry forward.
    platform::TMemoryStream stream(pdf_);
    pdf::TSmartPDFLink link(stream, "", true);
    require(link.OK(), "PDF to update");
    pdf::TSmartPDFReader &reader = *link.Reader();
    // /Size is taken from the newest trailer and is 0 if that trailer has none.
    size_ = int(reader.GetNewestTrailer()->GetInteger("Size", 0));
    root_ = pdf_cast<pdf::TPDFIndRef>(reader.GetTrailerValue("Root"))->ObjNum();
    // /Prev of the new trailer points at the newest existing xref, chaining the new revision onto
    // the old ones.
    prev_ = reader.GetStartXref();
    // /Encrypt and /ID are copied into the new trailer, so a reader can still decrypt an encrypted
    // file after the update.
    for (const char *key : {"Encrypt", "ID"})
        if (const pdf::TPDFObject *value = reader.GetNewestTrailer()->GetValue(key))
            keptTrailer_ += std::string(" /") + key + " " + value->GetAsText();
}

std::string Update::ObjectText(int objNum) const {
    // Parses pdf_ anew on every call, so the text is that of the file the update was built from.
    platform::TMemoryStream stream(pdf_);
    pdf::TSmartPDFLink link(stream, "", true);
    pdf::TPDFStructure structure;
    pdf::TPDFObject *obj = link.Document()->GetObject(objNum, &structure);
    require(obj, "object to edit");
    return obj->GetAsText();
}

int Update::PageNumber(int page) const {
    platform::TMemoryStream stream(pdf_);
    pdf::TSmartPDFLink link(stream, "", true);
    // Page 1 is the first page; the object number of its page object is returned.
    return link.Document()->GetPageRef(page)->ObjNum();
}

std::string Update::Finish() const {
    std::string out = pdf_;
    // Ensures the first new object starts on a line of its own and is not joined to a trailing
    // %%EOF.
    if (!out.ends_with("\n"))
        out += "\n";
    std::vector<Entry> entries = entries_;
    for (const auto &[num, text] : objects_) {
        entries.push_back({num, long(out.size()), 'n'});
        out += std::to_string(num) + " 0 obj\n" + text + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The xref starts with the head of the free list, object 0; every further entry forms a
    // one-object subsection of its own.
    out += "xref\n0 1\n0000000000 65535 f \n";
    for (const Entry &e : entries) {
        char line[32];
        // Each entry line is exactly 20 bytes: a ten-digit offset, a five-digit generation, the
        // kind and a two-byte end, as xref tables require. Entries that are not in use get offset
        // 0 and generation 1.
        std::snprintf(line, sizeof line, "%010ld %05d %c \n", e.kind == 'n' ? e.offset : 0L, e.kind == 'n' ? 0 : 1, e.kind);
        out += std::to_string(e.objNum) + " 1\n" + line;
    }
    out += "trailer\n<< /Size " + std::to_string(size_) + " /Root " + std::to_string(root_) + " 0 R /Prev " +
           std::to_string(prev_) + keptTrailer_ + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string WithEntry(const std::string &text, const std::string &entry) {
    // Inserts before the last ">>", which closes the outermost dictionary even when nested
    // dictionaries come first: "<< /A << /B 1 >> >>" gains the entry after the inner one.
    const std::size_t end = text.rfind(">>");
    return text.substr(0, end) + " " + entry + " " + text.substr(end);
}

std::string BasePdf(const std::filesystem::path &folder, bool encrypted) {
    pdfwriter::TPDFWriterDocument writer;
    writer.SetFileName((folder / (encrypted ? "base-encrypted.pdf" : "base.pdf")).string());
    if (encrypted) {
        // Only an owner password is set, so the file opens without a password but is still
        // encrypted.
        writer.SetProtectionEnabled(true);
        writer.SetOwnerPassword("geheim");
    }
    writer.BeginDoc();
    writer.CurrentPage()->ShowTextLayer({{"Vertrag", 72, 100, 160, 114, 111, 0}});
    writer.EndDoc();
    Update update(testsupport::readFile(writer.UsedFileName()));
    // A second revision adds a text field "Name" on page 1, the form that lists it, the page's
    // /Annots and the catalog's /AcroForm. Sign, AddNote and AddPage rely on these.
    const int page = update.PageNumber(1), field = update.NewNumber(), form = update.NewNumber();
    update.Put(field, "<< /FT /Tx /T (Name) /Type /Annot /Subtype /Widget /Rect [72 600 300 620] /P " +
                          std::to_string(page) + " 0 R /F 4 >>");
    update.Put(form, "<< /Fields [" + std::to_string(field) + " 0 R] /DA (/Helv 10 Tf 0 g) >>");
    update.Put(page, WithEntry(update.ObjectText(page), "/Annots [" + std::to_string(field) + " 0 R]"));
    update.Put(update.RootNumber(), WithEntry(update.ObjectText(update.RootNumber()), "/AcroForm " + std::to_string(form) + " 0 R"));
    return update.Finish();
}

std::string Sign(const std::string &pdf, const Pki &pki, const SignSpec &spec) {
    Update update(pdf);
    const int root = update.RootNumber(), page = update.PageNumber(1);
    const int value = update.NewNumber(), field = update.NewNumber();
    const bool timestampOnly = spec.kind == SignKind::DocTimestamp;
    // Detached, CAdES and Sha1 each map to their own SubFilter; any other kind, the document
    // timestamp, gets ETSI.RFC3161.
    const char *subFilter = spec.kind == SignKind::Detached ? "adbe.pkcs7.detached"
                            : spec.kind == SignKind::CAdES  ? "ETSI.CAdES.detached"
                            : spec.kind == SignKind::Sha1   ? "adbe.pkcs7.sha1"
                                                            : "ETSI.RFC3161";
    // /Contents starts as 24000 hex zeros, room for kContentsBytes of DER, and is overwritten
    // after the ByteRange is known.
    std::string signature = std::string("<< /Type /") + (timestampOnly ? "DocTimeStamp" : "Sig") +
                            " /Filter /Adobe.PPKLite /SubFilter /" + subFilter + " " + kRangePlaceholder +
                            " /Contents <" + std::string(2 * kContentsBytes, '0') + ">";
    if (!timestampOnly)
        signature += " /M (D:20261214100000+01'00') /Reason (Einverstanden) /Location (Berlin) /Name (Erika)";
    if (spec.docMdp || !spec.lockedField.empty()) {
        signature += " /Reference [";
        if (spec.docMdp)
            signature += "<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type /TransformParams /P " +
                         std::to_string(spec.docMdp) + " /V /1.2 >> >>";
        if (!spec.lockedField.empty())
            signature += "<< /Type /SigRef /TransformMethod /FieldMDP /TransformParams << /Type /TransformParams"
                         " /Action /Include /Fields [(" + spec.lockedField + ")] /V /1.2 >> >>";
        signature += "]";
    }
    update.Put(value, signature + " >>");
    // The field's widget has a zero-size rectangle on page 1, so the signature has no visible
    // appearance.
    update.Put(field, "<< /FT /Sig /T (" + spec.field + ") /V " + std::to_string(value) +
                          " 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 /P " + std::to_string(page) + " 0 R >>");
    // The form and the page gain the field; the form is the one the base update made.
    const std::string catalog = update.ObjectText(root);
    // Assumes the catalog holds /AcroForm as an indirect reference, as BasePdf writes it; stoi
    // reads the object number and stops at the space after it.
    const std::size_t at = catalog.find("/AcroForm ");
    const int form = std::stoi(catalog.substr(at + 10));
    std::string formText = update.ObjectText(form);
    // The new field reference goes before the "]" that closes /Fields.
    formText.insert(formText.find("]", formText.find("/Fields")), " " + std::to_string(field) + " 0 R");
    update.Put(form, WithEntry(formText, "/SigFlags 3"));
    std::string pageText = update.ObjectText(page);
    pageText.insert(pageText.find("]", pageText.find("/Annots")), " " + std::to_string(field) + " 0 R");
    update.Put(page, pageText);
    if (spec.docMdp)
        update.Put(root, WithEntry(catalog, "/Perms << /DocMDP " + std::to_string(value) + " 0 R >>"));
    std::string out = update.Finish();

    // rfind selects the placeholder in the section just appended; the placeholders of earlier
    // signatures have already been replaced by numbers.
    const std::size_t rangeAt = out.rfind(kRangePlaceholder);
    // The +10 lands on the '<' of /Contents, so the range leaves out the hex string together with
    // its brackets.
    const std::size_t open = out.find("/Contents <", rangeAt) + 10;
    const std::size_t close = out.find('>', open) + 1;
    // With '<' at 5000, 24000 hex digits and a 30000-byte file, close is 29002 and the range is [0
    // 5000 29002 998]; gapExtra moves b back and leaves bytes before '<' uncovered too.
    const long b = long(open) - spec.gapExtra, c = long(close), d = long(out.size()) - c;
    out.replace(rangeAt, kRangePlaceholder.size(),
                "/ByteRange [0 " + padded(b) + " " + padded(c) + " " + padded(d) + "]");
    // The covered bytes are taken after the range is written, since the /ByteRange itself lies
    // inside them.
    const std::string signedBytes = out.substr(0, std::size_t(b)) + out.substr(std::size_t(c));

    std::string contents;
    if (timestampOnly) {
        contents = TimestampToken(pki, digestOf(EVP_sha256(), signedBytes), EVP_sha256());
    } else {
        const Identity &signer = spec.signer ? *spec.signer : pki.signer;
        signature::CertStackPtr chain(sk_X509_new_null());
        if (spec.withIntermediate) {
            X509_up_ref(pki.intermediate.cert.get());
            sk_X509_push(chain.get(), pki.intermediate.cert.get());
        }
        if (spec.carried) {
            X509_up_ref(spec.carried->cert.get());
            sk_X509_push(chain.get(), spec.carried->cert.get());
        }
        const bool sha1Kind = spec.kind == SignKind::Sha1;
        // adbe.pkcs7.sha1 encapsulates the SHA-1 digest of the covered bytes, while the other
        // kinds sign those bytes detached with spec.md.
        const unsigned flags = CMS_BINARY | CMS_PARTIAL | (sha1Kind ? 0 : CMS_DETACHED);
        CmsPtr cms(CMS_sign(nullptr, nullptr, chain.get(), nullptr, flags));
        CMS_SignerInfo *si = CMS_add1_signer(cms.get(), signer.cert.get(), signer.key.get(), spec.md, flags);
        require(si, "signer");
        const std::string content = sha1Kind ? digestOf(EVP_sha1(), signedBytes) : signedBytes;
        BioPtr data(BIO_new_mem_buf(content.data(), int(content.size())));
        require(CMS_final(cms.get(), data.get(), nullptr, flags) == 1, "CMS");
        // The token covers the SHA-256 of the signature value CMS_final just computed, and is
        // added as an unsigned attribute, so that signature stays valid.
        if (spec.timestamp) {
            const ASN1_OCTET_STRING *value = CMS_SignerInfo_get0_signature(si);
            const std::string bytes(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)), std::size_t(ASN1_STRING_length(value)));
            const std::string token = TimestampToken(pki, digestOf(EVP_sha256(), bytes), EVP_sha256(), spec.timestampDaysAgo, spec.tsa);
            require(CMS_unsigned_add1_attr_by_NID(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.data(),
                                                  int(token.size())) == 1, "timestamp attribute");
        }
        contents = der(cms.get());
    }
    // DER larger than 12000 bytes would not fit into the zeros, and this throws.
    require(contents.size() <= kContentsBytes, "room for the signature");
    const std::string hexContents = hex(contents);
    // Overwrites only as many zeros as the hex needs; the rest stay as padding, so the file length
    // and the range remain correct.
    out.replace(open + 1, hexContents.size(), hexContents);
    return out;
}

std::string FillName(const std::string &pdf, const std::string &value) {
    Update update(pdf);
    platform::TMemoryStream stream(pdf);
    pdf::TSmartPDFLink link(stream, "", true);
    // Takes the first object whose text contains "/T (Name)" and gives it a /V in a new revision;
    // throws if no object matches.
    for (std::int32_t num : link.Reader()->ObjectNumbers(10000)) {
        const std::string text = update.ObjectText(num);
        if (text.find("/T (Name)") != std::string::npos) {
            update.Put(num, WithEntry(text, "/V (" + value + ")"));
            return update.Finish();
        }
    }
    throw std::runtime_error("no field Name");
}

std::string AddNote(const std::string &pdf) {
    Update update(pdf);
    const int page = update.PageNumber(1), note = update.NewNumber();
    update.Put(note, "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (Bitte prüfen) >>");
    std::string pageText = update.ObjectText(page);
    // Needs an existing /Annots array on page 1, as BasePdf makes; the note is appended before its
    // closing "]".
    pageText.insert(pageText.find("]", pageText.find("/Annots")), " " + std::to_string(note) + " 0 R");
    update.Put(page, pageText);
    return update.Finish();
}

std::string AddPage(const std::string &pdf) {
    Update update(pdf);
    const std::string catalog = update.ObjectText(update.RootNumber());
    // The page tree's object number is read from the catalog's /Pages entry.
    const int pages = std::stoi(catalog.substr(catalog.find("/Pages ") + 7));
    const int page = update.NewNumber();
    // The new page is A4 in points and has no content stream, so it shows as empty.
    update.Put(page, "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 595 842] >>");
    std::string tree = update.ObjectText(pages);
    tree.insert(tree.find("]", tree.find("/Kids")), " " + std::to_string(page) + " 0 R");
    const std::size_t count = tree.find("/Count ") + 7;
    const int n = std::stoi(tree.substr(count));
    // Replaces exactly the old digits, so "/Count 9" becomes "/Count 10" without overwriting what
    // follows.
    tree.replace(count, std::to_string(n).size(), std::to_string(n + 1));
    update.Put(pages, tree);
    return update.Finish();
}

}  // namespace signtest
