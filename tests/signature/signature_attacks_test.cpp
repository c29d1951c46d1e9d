// The attack set (signature_attacks.h) through orvik-sign as a process: no attacked signature is
// called valid, no file changed after signing is reported without changes, and each verdict is the
// one the maker expects. pdfsig, where installed, judges the digest, the signature and the chain of
// every file with an NSS database holding the test root: its lines are compared with ours.
#include "signature_attacks.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace signtest;
using testsupport::shellQuoted;

// The values of key in a JSON text, in order (our JSON quotes no '"' inside these values).
std::vector<std::string> valuesOf(const std::string &json, const std::string &key) {
    std::vector<std::string> values;
    const std::string marker = "\"" + key + "\":";
    for (std::size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        if (json[start] == '"') {
            ++start;
            values.push_back(json.substr(start, json.find('"', start) - start));
        } else {
            values.push_back(json.substr(start, json.find_first_of(",}", start) - start));
        }
    }
    return values;
}

// pdfsig's two lines per signed field: the signature (digest and value) and the certificate.
// pdfsig 22.12 calls the certificate of every signature after the first in one run "Unknown issue
// with Certificate or corrupted data": that line says nothing, and is counted as no verdict.
struct OracleLines {
    bool signatureValid = false;
    bool certificateTrusted = false;
    bool certificateJudged = false;
};

class SignatureAttacks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pki_ = std::make_unique<Pki>();
        cases_ = std::make_unique<std::vector<AttackCase>>(MakeAttackCases(*pki_));
    }
    static void TearDownTestSuite() {
        cases_.reset();
        pki_.reset();
    }

    std::map<std::string, OracleLines> Pdfsig(const fs::path &file) {
        const std::string db = NssDatabase(dir_ / "nss", *pki_->root.cert);
        const std::string out = testsupport::captureCommand("pdfsig -nssdir " + shellQuoted(db) + " " +
                                                            shellQuoted(file.string()) + " 2>/dev/null");
        std::map<std::string, OracleLines> lines;
        for (std::size_t at = out.find("Signature #"); at != std::string::npos;) {
            const std::size_t next = out.find("Signature #", at + 1);
            const std::string block = out.substr(at, next == std::string::npos ? std::string::npos : next - at);
            at = next;
            const std::size_t name = block.find("Signature Field Name: ");
            if (name == std::string::npos || block.find("is not signed") != std::string::npos)
                continue;
            const std::string field = block.substr(name + 22, block.find('\n', name) - name - 22);
            lines[field] = {block.find("Signature Validation: Signature is Valid.") != std::string::npos,
                            block.find("Certificate Validation: Certificate is Trusted.") != std::string::npos,
                            block.find("Certificate Validation: Unknown issue") == std::string::npos};
        }
        return lines;
    }

    static std::unique_ptr<Pki> pki_;
    static std::unique_ptr<std::vector<AttackCase>> cases_;
    testsupport::TempDir dir_;
};

std::unique_ptr<Pki> SignatureAttacks::pki_;
std::unique_ptr<std::vector<AttackCase>> SignatureAttacks::cases_;

TEST_F(SignatureAttacks, NoAttackPassesAndNoChangeGoesUnsaid) {
    const fs::path trust = MakeTrustFolder(*pki_->root.cert);
    int wrongValid = 0, changesUnsaid = 0;
    std::set<std::string> classes;
    for (const AttackCase &c : *cases_) {
        SCOPED_TRACE(c.name);
        classes.insert(c.attackClass);
        const fs::path file = dir_ / (c.name + ".pdf");
        testsupport::writeFile(file, c.bytes);
        const auto r = testsupport::runProgram(ORVIK_SIGN, {"check", "--json", "--trust", trust.string(), file.string()}, dir_.path());
        const std::vector<std::string> verdicts = valuesOf(r.out, "verdict");
        const std::vector<std::string> changes = valuesOf(r.out, "changes");
        EXPECT_EQ(verdicts, c.verdicts) << r.out;
        EXPECT_EQ(r.status, c.FileValid() ? 0 : 1) << r.out;
        for (std::size_t i = 0; i < verdicts.size(); ++i) {
            if (verdicts[i] == "gültig" && (i >= c.verdicts.size() || c.verdicts[i] != "gültig"))
                ++wrongValid;
            // The attack follows the first signature: later ones may cover it whole.
            if (i == 0 && c.changedAfterSigning && changes[i] == "keine") {
                ADD_FAILURE() << "signature " << i + 1 << ": no changes reported";
                ++changesUnsaid;
            }
        }
        if (r.status == 0 && !c.FileValid())
            ++wrongValid;
        if (!c.original.empty() && c.original != c.bytes) {
            // The file as it was before the attack: each signature valid, nothing after.
            const fs::path original = dir_ / (c.name + ".orig.pdf");
            testsupport::writeFile(original, c.original);
            const auto o = testsupport::runProgram(ORVIK_SIGN, {"check", "--json", "--trust", trust.string(), original.string()},
                                                   dir_.path());
            EXPECT_EQ(o.status, 0) << o.out;
            for (const std::string &change : valuesOf(o.out, "changes"))
                EXPECT_EQ(change, "keine");
        }
    }
    EXPECT_EQ(wrongValid, 0) << "attacked signatures called valid";
    EXPECT_EQ(changesUnsaid, 0) << "changed files reported without changes";
    EXPECT_EQ(classes, (std::set<std::string>{"shadow-hide", "shadow-replace", "shadow-hide-and-replace", "certification",
                                              "incremental-saving", "signature-wrapping", "universal-forgery",
                                              "fields-past-the-cap", "unchanged"}));
}

// Digest, signature and chain as pdfsig sees them, on every file of the set. pdfsig judges the
// bytes a range names and nothing after: where our verdict rests on what came after the signed
// revision, or on a range that leaves more than /Contents out, the lines still agree, since they
// speak of the digest, the signature and the certificate only.
TEST_F(SignatureAttacks, DigestSignatureAndChainAgreeWithPdfsig) {
    if (testsupport::runCommand("command -v pdfsig >/dev/null && command -v certutil >/dev/null") != 0)
        GTEST_SKIP() << "pdfsig or certutil is not installed";
    const fs::path trust = MakeTrustFolder(*pki_->root.cert);
    std::vector<std::string> disagreements;
    int compared = 0, abstained = 0;
    for (const AttackCase &c : *cases_) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / (c.name + ".pdf");
        testsupport::writeFile(file, c.bytes);
        const auto r = testsupport::runProgram(ORVIK_SIGN, {"check", "--json", "--trust", trust.string(), file.string()}, dir_.path());
        const std::vector<std::string> fields = valuesOf(r.out, "field"), digests = valuesOf(r.out, "digest"),
                                       signatures = valuesOf(r.out, "signature"), chains = valuesOf(r.out, "chain");
        const std::map<std::string, OracleLines> oracle = Pdfsig(file);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto lines = oracle.find(fields[i]);
            if (lines == oracle.end()) {
                disagreements.push_back(c.name + " " + fields[i] + ": bei pdfsig nicht aufgeführt");
                continue;
            }
            ++compared;
            const bool ours = digests[i] == "stimmt" && signatures[i] == "gültig";
            // A range that leaves more than /Contents out is refused here; pdfsig checks the bytes
            // it names. That line differs by design.
            const bool byDesign = digests[i] == "ByteRange lässt mehr als /Contents aus";
            if (ours != lines->second.signatureValid && !byDesign)
                disagreements.push_back(c.name + " " + fields[i] + ": Signature Validation");
            if (!lines->second.certificateJudged)
                ++abstained;
            else if (ours && (chains[i] == "vertrauenswürdig") != lines->second.certificateTrusted)
                disagreements.push_back(c.name + " " + fields[i] + ": Certificate Validation");
        }
    }
    std::cout << "pdfsig: " << compared << " signatures compared, " << disagreements.size() << " disagreements, "
              << abstained << " certificate lines without a verdict\n";
    std::string all;
    for (const std::string &d : disagreements)
        all += d + "\n";
    EXPECT_EQ(all, "") << disagreements.size() << " disagreements with pdfsig";
}

}  // namespace
