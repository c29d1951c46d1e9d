#include "signing_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace signtest;

using testsupport::RunResult;

using testsupport::shellQuoted;

class OrvikSign : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki_ = std::make_unique<Pki>(); }
    static void TearDownTestSuite() { pki_.reset(); }

    void SetUp() override {
        trust_ = MakeTrustFolder(*pki_->root.cert);
        base_ = BasePdf(dir_.path());
    }

    RunResult Run(const std::vector<std::string> &args) { return testsupport::runProgram(ORVIK_SIGN, args, dir_.path()); }

    std::string Save(const std::string &name, const std::string &bytes) {
        testsupport::writeFile(dir_ / name, bytes);
        return (dir_ / name).string();
    }

    // pdfsig's verdict per signature (valid and trusted), with an NSS database holding our root;
    // empty when pdfsig or certutil is not installed.
    std::vector<bool> PdfsigVerdicts(const std::string &file) {
        if (testsupport::runCommand("command -v pdfsig >/dev/null && command -v certutil >/dev/null") != 0)
            return {};
        const std::string db = NssDatabase(dir_ / "nss", *pki_->root.cert);
        // Not -no-ocsp: pdfsig 22.12 then calls every chain "Unknown issue with Certificate". Our
        // certificates name no responder, so nothing is asked online either way.
        const std::string out = testsupport::captureCommand("pdfsig -nssdir " + shellQuoted(db) + " " +
                                                            shellQuoted(file) + " 2>&1");
        std::vector<bool> verdicts;
        for (std::size_t at = out.find("Signature #"); at != std::string::npos;) {
            const std::size_t next = out.find("Signature #", at + 1);
            const std::string block = out.substr(at, next == std::string::npos ? std::string::npos : next - at);
            verdicts.push_back(block.find("Signature is Valid.") != std::string::npos &&
                               block.find("Certificate is Trusted.") != std::string::npos);
            at = next;
        }
        return verdicts;
    }

    static std::unique_ptr<Pki> pki_;
    testsupport::TempDir dir_;
    fs::path trust_;
    std::string base_;
};

std::unique_ptr<Pki> OrvikSign::pki_;

struct VerdictCase {
    const char *name;
    std::function<std::string(const std::string &base, const Pki &)> make;
    int status;
    std::vector<std::string> expected;  // lines (or parts) of the text output
    // pdfsig reaches the same verdict; false where the verdicts differ by design (said per case).
    bool pdfsigAgrees = true;
};

TEST_F(OrvikSign, VerdictsPerSignature) {
    const std::vector<VerdictCase> cases = {
        {"rsa-sha256-detached", [](const std::string &b, const Pki &p) { return Sign(b, p, {}); }, 0,
         {"Feld: Signatur1", "Unterzeichner: Erika Mustermann <erika@example.org>", "Grund: Einverstanden", "Ort: Berlin",
          "Revision: 3 von 3", "Prüfsumme: stimmt", "Signatur: gültig",
          "Zertifikatskette: vertrauenswürdig (Sperrstatus nicht geprüft)", "Erika Mustermann <erika@example.org>\n      "
          "Orvik Test Intermediate\n      Orvik Test Root", "Zeit: 20", "(Angabe des Unterzeichners (nicht geprüft))",
          "Änderungen danach: keine", "Ergebnis: gültig"}},
        {"ecdsa-sha256-cades",
         [](const std::string &b, const Pki &p) { return Sign(b, p, {SignKind::CAdES, EVP_sha256(), &p.ecSigner}); }, 0,
         {"Unterzeichner: Max Mustermann <max@example.org>", "Prüfsumme: stimmt", "Ergebnis: gültig"}},
        {"rsa-sha1-detached",
         [](const std::string &b, const Pki &p) { return Sign(b, p, {SignKind::Detached, EVP_sha1()}); }, 0,
         {"Ergebnis: gültig"}},
        {"ecdsa-sha1-pkcs7-sha1-kind",
         [](const std::string &b, const Pki &p) { return Sign(b, p, {SignKind::Sha1, EVP_sha1(), &p.ecSigner}); }, 0,
         {"Prüfsumme: stimmt", "Ergebnis: gültig"}},
        {"with-timestamp",
         [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.timestamp = true;
             return Sign(b, p, spec);
         },
         0, {"(Zeitstempel (geprüft))", "Ergebnis: gültig"}},
        // The chain's root travels in the CMS: a candidate, never an anchor.
        {"untrusted-root",
         [](const std::string &b, const Pki &p) {
             SignSpec spec{SignKind::Detached, EVP_sha256(), &p.strangerSigner};
             spec.withIntermediate = false;
             spec.carried = &p.strangerRoot;
             return Sign(b, p, spec);
         },
         1, {"Prüfsumme: stimmt", "Signatur: gültig", "Zertifikatskette: Zertifikat nicht vertrauenswürdig",
             "Ergebnis: Zertifikat nicht vertrauenswürdig"}},
        {"expired-signer",
         [](const std::string &b, const Pki &p) { return Sign(b, p, {SignKind::Detached, EVP_sha256(), &p.expiredSigner}); }, 1,
         {"Zertifikatskette: Zertifikat abgelaufen"}},
        // A timestamp from when the certificate was still valid: the chain is judged at its time.
        // pdfsig judges the chain now.
        {"expired-signer-timestamped-while-valid",
         [](const std::string &b, const Pki &p) {
             SignSpec spec{SignKind::Detached, EVP_sha256(), &p.expiredSigner};
             spec.timestamp = true;
             spec.timestampDaysAgo = 100;
             return Sign(b, p, spec);
         },
         0, {"(Zeitstempel (geprüft))", "Zertifikatskette: vertrauenswürdig", "Ergebnis: gültig"}, false},
        // A token dated before its authority's certificate was valid counts for nothing: the
        // signer is judged now, and has expired.
        {"backdated-timestamp",
         [](const std::string &b, const Pki &p) {
             SignSpec spec{SignKind::Detached, EVP_sha256(), &p.expiredSigner};
             spec.timestamp = true;
             spec.timestampDaysAgo = 60;
             spec.tsa = &p.recentTsa;
             return Sign(b, p, spec);
         },
         1, {"Zeitstempel ungültig: Zertifikat noch nicht gültig", "Zertifikatskette: Zertifikat abgelaufen",
             "Ergebnis: Zertifikat nicht vertrauenswürdig: Zertifikat abgelaufen"}},
        // An authority whose certificate has expired since the token was made: normal in an
        // archive, the token counts. pdfsig judges the chain now.
        {"timestamp-authority-expired-since",
         [](const std::string &b, const Pki &p) {
             SignSpec spec{SignKind::Detached, EVP_sha256(), &p.expiredSigner};
             spec.timestamp = true;
             spec.timestampDaysAgo = 100;
             spec.tsa = &p.expiredTsa;
             return Sign(b, p, spec);
         },
         0, {"(Zeitstempel (geprüft); Zeitstempel eines inzwischen abgelaufenen Zertifikats)", "Ergebnis: gültig"}, false},
        // An authority whose certificate is not for timestamping: the token is refused, the
        // signature judged now (when it still holds).
        {"timestamp-authority-not-for-timestamping",
         [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.timestamp = true;
             spec.tsa = &p.serverTsa;
             return Sign(b, p, spec);
         },
         0, {"Zeitstempel ungültig: Zertifikat nicht für Zeitstempel bestimmt", "Ergebnis: gültig"}},
        // A certificate made only for TLS servers does not sign documents.
        {"tls-server-certificate",
         [](const std::string &b, const Pki &p) { return Sign(b, p, {SignKind::Detached, EVP_sha256(), &p.tlsSigner}); }, 1,
         {"Zertifikatskette: Zertifikat nicht zum Signieren von Dokumenten bestimmt"}},
        {"one-byte-changed",
         [](const std::string &b, const Pki &p) {
             std::string signedFile = Sign(b, p, {});
             const std::size_t at = signedFile.find("/Reason (Einverstanden)");
             signedFile[at + 9] = 'e';
             return signedFile;
         },
         1, {"Prüfsumme: stimmt nicht (signierte Bytes verändert)", "Ergebnis: ungültig: Prüfsumme"}},
        {"form-filled-docmdp-2",
         [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.docMdp = 2;
             return FillName(Sign(b, p, spec), "Erika");
         },
         0, {"Revision: 3 von 4", "Änderungen danach: nur Formularfelder ausgefüllt", "Ergebnis: gültig"}},
        {"form-filled-docmdp-1",
         [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.docMdp = 1;
             return FillName(Sign(b, p, spec), "Erika");
         },
         // pdfsig does not judge what came after the signed revision.
         1, {"nicht erlaubt: die Signatur erlaubt keine Änderungen", "Ergebnis: ungültig: Änderungen"}, false},
        {"locked-field-filled",
         [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.lockedField = "Name";
             return FillName(Sign(b, p, spec), "Erika");
         },
         1, {"nicht erlaubt: gesperrtes Feld „Name“ geändert"}, false},
        // MD5 is no digest a signature may rest on: named, never valid.
        {"md5-digest", [](const std::string &b, const Pki &p) { return Sign(b, p, {SignKind::Detached, EVP_md5()}); }, 1,
         {"Prüfsumme: Algorithmus md5 nicht unterstützt", "Signatur: nicht geprüft"}},
        {"note-added-without-docmdp", [](const std::string &b, const Pki &p) { return AddNote(Sign(b, p, {})); }, 0,
         {"Änderungen danach: nur Anmerkungen", "Ergebnis: gültig"}},
        {"note-added-docmdp-2",
         [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.docMdp = 2;
             return AddNote(Sign(b, p, spec));
         },
         1, {"nicht erlaubt: die Signatur erlaubt keine Anmerkungen"}, false},
        // pdfsig does not judge what came after the signed revision.
        {"page-added",
         [](const std::string &b, const Pki &p) { return AddPage(Sign(b, p, {})); }, 1,
         {"Änderungen danach: andere Änderungen: Seitenzahl geändert", "Ergebnis: ungültig: Änderungen"}, false},
        // The range leaves ten bytes before /Contents out: they could be anything. pdfsig checks
        // only the bytes the range names.
        {"range-leaves-out-more",
         [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.gapExtra = 10;
             return Sign(b, p, spec);
         },
         1, {"Prüfsumme: ByteRange lässt mehr als /Contents aus"}, false},
    };
    for (const VerdictCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Save(std::string(c.name) + ".pdf", c.make(base_, *pki_));
        const RunResult r = Run({"check", "--trust", trust_.string(), file});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        for (const std::string &part : c.expected)
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
        const std::vector<bool> pdfsig = PdfsigVerdicts(file);
        if (!pdfsig.empty() && c.pdfsigAgrees) {
            ASSERT_EQ(pdfsig.size(), 1u);
            EXPECT_EQ(pdfsig[0], c.status == 0) << "pdfsig disagrees";
        }
    }
}

// The timestamps of the cases above against openssl ts -verify at the token's own time, with the
// test root as the only anchor: a token counts for us exactly when OpenSSL verifies it.
TEST_F(OrvikSign, TimestampsAgreeWithOpensslTs) {
    struct Case {
        const char *name;
        const Identity *tsa;
        long daysAgo;
    };
    const Case cases[] = {{"current", nullptr, 0}, {"backdated", &pki_->recentTsa, 60}, {"expired-since", &pki_->expiredTsa, 100},
                          {"server-certificate", &pki_->serverTsa, 0}};
    WritePem(dir_ / "wurzel-ts.pem", *pki_->root.cert);
    int disagreements = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SignSpec spec{SignKind::Detached, EVP_sha256(), &pki_->expiredSigner};
        spec.timestamp = true;
        spec.timestampDaysAgo = c.daysAgo;
        spec.tsa = c.tsa;
        const std::string file = Save(std::string(c.name) + "-ts.pdf", Sign(base_, *pki_, spec));
        const RunResult r = Run({"check", "--trust", trust_.string(), file});
        const bool ours = r.out.find("(Zeitstempel (geprüft)") != std::string::npos;
        // The token and the signature value it stamps, taken from the file's CMS.
        const std::string bytes = testsupport::readFile(file);
        const std::size_t open = bytes.rfind("/Contents <") + 11;
        std::string der;
        for (std::size_t i = open; bytes[i] != '>'; i += 2)
            der.push_back(char(std::stoi(bytes.substr(i, 2), nullptr, 16)));
        const auto *p = reinterpret_cast<const unsigned char *>(der.data());
        signature::CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(der.size())));
        ASSERT_TRUE(cms);
        CMS_SignerInfo *si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
        const auto *token = static_cast<ASN1_STRING *>(
            CMS_unsigned_get0_data_by_OBJ(si, OBJ_nid2obj(NID_id_smime_aa_timeStampToken), -3, V_ASN1_SEQUENCE));
        ASSERT_TRUE(token);
        const ASN1_OCTET_STRING *value = CMS_SignerInfo_get0_signature(si);
        testsupport::writeFile(dir_ / "token.der", std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(token)),
                                                              std::size_t(ASN1_STRING_length(token))));
        testsupport::writeFile(dir_ / "value.bin", std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                                                              std::size_t(ASN1_STRING_length(value))));
        const std::string d = shellQuoted(dir_.path().string());
        const std::string when = testsupport::captureCommand(
            "openssl ts -reply -token_in -in " + d + "/token.der -token_out -text 2>/dev/null | sed -n 's/^Time stamp: //p'");
        const std::string at = testsupport::captureCommand("date -u -d " + shellQuoted(when.substr(0, when.find('\n'))) + " +%s");
        const int verified = testsupport::runCommand("openssl ts -verify -token_in -in " + d + "/token.der -data " + d +
                                                     "/value.bin -CAfile " + d + "/wurzel-ts.pem -attime " +
                                                     at.substr(0, at.find('\n')) + " >/dev/null 2>&1");
        EXPECT_EQ(ours, verified == 0) << r.out;
        disagreements += ours != (verified == 0);
    }
    std::cout << "openssl ts -verify: " << std::size(cases) << " tokens, " << disagreements << " disagreements\n";
}

// A document timestamp over a signed file: both hold, and the timestamp is the kind of change a
// signature allows after it whatever its DocMDP.
TEST_F(OrvikSign, DocumentTimestampOverASignature) {
    SignSpec first;
    first.docMdp = 1;
    SignSpec stamp;
    stamp.kind = SignKind::DocTimestamp;
    stamp.field = "Zeitstempel1";
    const std::string file = Save("stamped.pdf", Sign(Sign(base_, *pki_, first), *pki_, stamp));
    const RunResult r = Run({"check", "--trust", trust_.string(), file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char *part : {"Signatur 1\n    Feld: Signatur1", "Änderungen danach: nur Sicherheitsdaten oder Zeitstempel ergänzt",
                             "Dokumentzeitstempel 2\n    Feld: Zeitstempel1\n    Unterzeichner: Orvik Test TSA",
                             "(Zeitstempel)", "Revision: 4 von 4"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // Without our root the timestamp's authority is a stranger too.
    const RunResult untrusted = Run({"check", file});
    EXPECT_EQ(untrusted.status, 1);
    const std::vector<bool> pdfsig = PdfsigVerdicts(file);
    if (!pdfsig.empty())
        EXPECT_TRUE(pdfsig[0]) << "pdfsig: the signature under the timestamp";
}

// A signature another program made (pdfsig with our signer's key in its NSS database): its layout
// of field, dictionary and range is read as well as ours.
TEST_F(OrvikSign, SignatureMadeByPdfsig) {
    if (testsupport::runCommand("command -v pdfsig >/dev/null && command -v certutil >/dev/null && "
                                "command -v pk12util >/dev/null") != 0)
        GTEST_SKIP() << "pdfsig or the NSS tools are not installed";
    const fs::path db = dir_ / "signer-nss";
    fs::create_directory(db);
    WritePkcs12(dir_ / "signer.p12", pki_->signer, *pki_->intermediate.cert);
    const std::string d = shellQuoted("sql:" + db.string());
    const std::string in = Save("unsigned.pdf", base_), out = (dir_ / "pdfsig-signed.pdf").string();
    ASSERT_EQ(testsupport::runCommand("certutil -N -d " + d + " --empty-password >/dev/null 2>&1 && pk12util -i " +
                                      shellQuoted((dir_ / "signer.p12").string()) + " -d " + d + " -W x >/dev/null 2>&1 && "
                                      "pdfsig -nssdir " + d + " -add-signature -nick unterzeichner -reason Geprüft " +
                                      shellQuoted(in) + " " + shellQuoted(out) + " >/dev/null 2>&1"),
              0);
    const RunResult r = Run({"check", "--trust", trust_.string(), out});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char *part : {"Unterzeichner: Erika Mustermann <erika@example.org>", "Grund: Geprüft", "Prüfsumme: stimmt",
                             "Signatur: gültig", "Zertifikatskette: vertrauenswürdig", "Revision: 3 von 3", "Ergebnis: gültig"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

// An encrypted file stores a signature's Contents unencrypted: read as written, not decrypted.
TEST_F(OrvikSign, EncryptedFileSignature) {
    const std::string file = Save("encrypted.pdf", Sign(BasePdf(dir_.path(), true), *pki_, {}));
    const RunResult r = Run({"check", "--trust", trust_.string(), file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Prüfsumme: stimmt"), std::string::npos) << r.out;
    const std::vector<bool> pdfsig = PdfsigVerdicts(file);
    if (!pdfsig.empty())
        EXPECT_EQ(pdfsig, std::vector<bool>{true});
}

TEST_F(OrvikSign, JsonHasOneObjectPerFileWithTheNamedKeys) {
    const std::string signedFile = Save("signed.pdf", Sign(base_, *pki_, {}));
    const std::string unsigned_ = Save("unsigned.pdf", base_);
    const RunResult r = Run({"check", "--json", "--trust", trust_.string(), signedFile, unsigned_});
    EXPECT_EQ(r.status, 1) << "a file without signatures fails the run";
    EXPECT_EQ(r.out, "{\"file\":\"" + signedFile +
                         "\",\"signatures\":[{\"field\":\"Signatur1\",\"signer\":\"Erika Mustermann <erika@example.org>\","
                         "\"time\":\"" + r.out.substr(r.out.find("\"time\":\"") + 8, 23) +
                         "\",\"time_source\":\"unterzeichner\",\"digest\":\"stimmt\",\"signature\":\"gültig\","
                         "\"chain\":\"vertrauenswürdig\",\"changes\":\"keine\",\"verdict\":\"gültig\",\"valid\":true}],"
                         "\"all_checked\":true}\n"
                         "{\"file\":\"" + unsigned_ + "\",\"signatures\":[],\"all_checked\":true}\n");
    EXPECT_EQ(Run({"check", "--trust", trust_.string(), signedFile}).status, 0);
}

TEST_F(OrvikSign, ErrorsAndRefusedTrustFolders) {
    const std::string signedFile = Save("signed.pdf", Sign(base_, *pki_, {}));
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({}).status, 2);
    EXPECT_EQ(Run({"check"}).status, 2);
    EXPECT_EQ(Run({"check", (dir_ / "fehlt.pdf").string()}).status, 2);
    const std::string notPdf = Save("text.pdf", "kein PDF");
    RunResult r = Run({"check", notPdf});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("PDF nicht lesbar"), std::string::npos) << r.err;

    // Anyone who may write into the trust folder could add an anchor.
    fs::permissions(trust_ / "wurzel.pem", fs::perms::others_write, fs::perm_options::add);
    r = Run({"check", "--trust", trust_.string(), signedFile});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("wurzel.pem gehört nicht dem Benutzer oder ist für andere beschreibbar"), std::string::npos) << r.err;
    fs::permissions(trust_ / "wurzel.pem", fs::perms::others_write, fs::perm_options::remove);
    fs::permissions(trust_, fs::perms::group_write, fs::perm_options::add);
    r = Run({"check", "--trust", trust_.string(), signedFile});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Vertrauensordner"), std::string::npos) << r.err;
    fs::permissions(trust_, fs::perms::group_write, fs::perm_options::remove);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((trust_ / "wurzel.pem").c_str(), 65534, 65534), 0);
        EXPECT_EQ(Run({"check", "--trust", trust_.string(), signedFile}).status, 2);
        ASSERT_EQ(::chown((trust_ / "wurzel.pem").c_str(), 0, 0), 0);
    }
    EXPECT_EQ(Run({"check", "--trust", trust_.string(), signedFile}).status, 0);
}

// The folder is judged where it really lies, and so is every folder above it: another user who
// may write to a parent (sticky or not) could put a folder of his own in its place. Root's
// folders that only root may write to pass (the safe folder's parents are such).
TEST_F(OrvikSign, TrustFolderParentsAndLinks) {
    const std::string signedFile = Save("signed.pdf", Sign(base_, *pki_, {}));
    const fs::path open = SafeFolder() / "offen";
    fs::create_directory(open);
    const fs::path inOpen = open / "vertrauen";
    fs::create_directory(inOpen);
    fs::permissions(inOpen, fs::perms::owner_all);
    fs::copy_file(trust_ / "wurzel.pem", inOpen / "wurzel.pem");
    const fs::path link = SafeFolder() / "verweis";
    fs::create_directory_symlink(inOpen, link);
    struct Case {
        fs::perms mode;
        const char *name;
    };
    for (const Case c : {Case{fs::perms(0777), "world-writable"}, Case{fs::perms(01777), "sticky"}, Case{fs::perms(0775), "group"}}) {
        SCOPED_TRACE(c.name);
        fs::permissions(open, c.mode);
        for (const fs::path &folder : {inOpen, link}) {
            const RunResult r = Run({"check", "--trust", folder.string(), signedFile});
            EXPECT_EQ(r.status, 2) << r.out;
            EXPECT_NE(r.err.find("liegt in " + open.string()), std::string::npos) << r.err;
        }
    }
    fs::permissions(open, fs::perms(0755));
    EXPECT_EQ(Run({"check", "--trust", link.string(), signedFile}).status, 0);
    // A certificate linked in from a folder others may write to.
    fs::permissions(open, fs::perms(0777));
    fs::create_symlink(inOpen / "wurzel.pem", trust_ / "verlinkt.pem");
    const RunResult r = Run({"check", "--trust", trust_.string(), signedFile});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("verlinkt.pem führt an einen Ort, den andere ändern können"), std::string::npos) << r.err;
}

// Text from the file (the reason, the place) reaches the terminal with its control characters
// written out: no escape sequence retitles or clears it, no bidi control turns text round.
TEST_F(OrvikSign, ControlCharactersAreWrittenOut) {
    std::string signedFile = Sign(base_, *pki_, {});
    const std::string reason = "/Reason (Einverstanden)";
    const std::size_t at = signedFile.find(reason);
    // Same length, so the signed bytes stay where the range says: the signature breaks, the text shows.
    signedFile.replace(at, reason.size(), "/Reason <1B5D323B5807> ");
    const std::string file = Save("escape.pdf", signedFile);
    for (const bool json : {false, true}) {
        const RunResult r = Run(json ? std::vector<std::string>{"check", "--json", file} : std::vector<std::string>{"check", file});
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.out.find('\x07'), std::string::npos);
        if (!json)
            EXPECT_NE(r.out.find("Grund: \\x1b]2;X\\x07\n"), std::string::npos) << r.out;
    }
}

}  // namespace
