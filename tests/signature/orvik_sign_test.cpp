#include "signing_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
        trust_ = MakeTrustFolder(dir_ / "vertrauen", *pki_->root.cert);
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
        const fs::path db = dir_ / "nss";
        if (!fs::exists(db)) {
            fs::create_directory(db);
            WritePem(dir_ / "wurzel-nss.pem", *pki_->root.cert);
            const std::string d = shellQuoted("sql:" + db.string());
            EXPECT_EQ(testsupport::runCommand("certutil -N -d " + d + " --empty-password >/dev/null 2>&1 && certutil -A -d " + d +
                                              " -n wurzel -t CT,C,C -i " + shellQuoted((dir_ / "wurzel-nss.pem").string()) +
                                              " >/dev/null 2>&1"),
                      0);
        }
        // Not -no-ocsp: pdfsig 22.12 then calls every chain "Unknown issue with Certificate". Our
        // certificates name no responder, so nothing is asked online either way.
        const std::string out = testsupport::captureCommand("pdfsig -nssdir " + shellQuoted("sql:" + db.string()) + " " +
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

}  // namespace
