// Pelmora's signatures request on files signed in the test: the document reader's reply as the
// explorer reads it, against the system's anchors and the user's trust folder.
#include "foundation/document_signatures.h"
#include "renderserver/document_reader.h"
#include "signature/signing_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;
using foundation::SignatureState;
using namespace signtest;

class SignaturesRequest : public testing::Test {
protected:
    static void SetUpTestSuite() { pki_ = std::make_unique<Pki>(); }
    static void TearDownTestSuite() { pki_.reset(); }

    void SetUp() override {
        trust_ = MakeTrustFolder(*pki_->root.cert);
        base_ = BasePdf(dir_.path());
    }

    // The reply for bytes saved as a file, read back as the explorer reads it.
    foundation::DocumentSignatures Ask(const std::string &bytes, const fs::path &trust) {
        const fs::path file = dir_ / "datei.pdf";
        testsupport::writeFile(file, bytes);
        foundation::DocumentRequest request;
        request.kind = foundation::DocumentRequestKind::Signatures;
        request.trustFolder = trust.string();
        const renderserver::DocumentAnswer answer = renderserver::PDFDocumentReader()(file.string(), "", 0, request);
        EXPECT_EQ(answer.errorText, "");
        const auto reply = foundation::ReadDocumentSignatures(answer.bytes);
        EXPECT_TRUE(reply);
        return reply ? *reply : foundation::DocumentSignatures{};
    }

    static std::unique_ptr<Pki> pki_;
    testsupport::TempDir dir_;
    fs::path trust_;
    std::string base_;
};

std::unique_ptr<Pki> SignaturesRequest::pki_;

TEST_F(SignaturesRequest, VerdictsAsTheExplorerShowsThem) {
    struct Case {
        const char *name;
        std::function<std::string(const std::string &base, const Pki &)> make;
        bool trusted;  // the trust folder goes with the request
        SignatureState state;
        const char *line;
        const char *changes;
    };
    const std::vector<Case> cases = {
        {"valid", [](const std::string &b, const Pki &p) { return Sign(b, p, {}); }, true, SignatureState::Valid,
         "Signiert von Erika Mustermann <erika@example.org> – gültig", "keine"},
        {"anchor only in the folder not sent", [](const std::string &b, const Pki &p) { return Sign(b, p, {}); }, false,
         SignatureState::Untrusted, "Signiert von Erika Mustermann <erika@example.org> – Zertifikat nicht vertrauenswürdig",
         "keine"},
        {"stranger's root", [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.signer = &p.strangerSigner;
             spec.withIntermediate = false;
             spec.carried = &p.strangerRoot;
             return Sign(b, p, spec);
         }, true, SignatureState::Untrusted, "Signiert von Fritz Fremd – Zertifikat nicht vertrauenswürdig", "keine"},
        {"form filled under DocMDP 2", [](const std::string &b, const Pki &p) {
             SignSpec spec;
             spec.docMdp = 2;
             return FillName(Sign(b, p, spec), "Anna");
         }, true, SignatureState::Valid, "Signiert von Erika Mustermann <erika@example.org> – gültig",
         "nur Formularfelder ausgefüllt"},
        {"page added", [](const std::string &b, const Pki &p) { return AddPage(Sign(b, p, {})); }, true,
         SignatureState::Invalid,
         "Signiert von Erika Mustermann <erika@example.org> – ungültig: Änderungen nach dem Signieren nicht erlaubt",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.make(base_, *pki_);
        const foundation::DocumentSignatures reply = Ask(bytes, c.trusted ? trust_ : fs::path());
        ASSERT_EQ(reply.signatures.size(), 1u);
        const foundation::DocumentSignature &s = reply.signatures[0];
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(foundation::SignatureLineText(reply), c.line);
        if (c.changes)
            EXPECT_EQ(s.changes, c.changes);
        EXPECT_EQ(s.field, "Signatur1");
        EXPECT_TRUE(s.digest.ok);
        // The signed revision is the file up to the range's end, where that revision's %%EOF ends.
        ASSERT_GT(s.signedEnd, 0);
        ASSERT_LE(s.signedEnd, static_cast<long long>(bytes.size()));
        const std::string head = bytes.substr(0, std::size_t(s.signedEnd));
        EXPECT_GE(head.rfind("%%EOF"), head.size() - 7);
        EXPECT_EQ(s.revisions, c.state == SignatureState::Invalid || std::string(c.changes) != "keine" ? 4 : 3);
    }
}

TEST_F(SignaturesRequest, OneChangedByteInTheRangeBreaksTheDigest) {
    std::string bytes = Sign(base_, *pki_, {});
    const std::size_t at = bytes.find("/Reason (Einverstanden)");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 9] = 'e';
    const auto reply = Ask(bytes, trust_);
    ASSERT_EQ(reply.signatures.size(), 1u);
    EXPECT_EQ(reply.signatures[0].state, SignatureState::Invalid);
    EXPECT_FALSE(reply.signatures[0].digest.ok);
    EXPECT_EQ(foundation::SignatureLineText(reply).rfind("Signiert von Erika Mustermann <erika@example.org> – ungültig: Prüfsumme", 0), 0u)
        << foundation::SignatureLineText(reply);
}

TEST_F(SignaturesRequest, UnsignedFilesAndRefusedFolders) {
    // No signature, or no PDF (its page says why): nothing to show, and no error.
    EXPECT_EQ(Ask(base_, trust_), foundation::DocumentSignatures{});
    EXPECT_EQ(Ask("%PDF-1.7\nkaputt", trust_), foundation::DocumentSignatures{});
    // A trust folder others may write to is refused with the reason; the file's signature is not
    // judged without it.
    fs::permissions(trust_, fs::perms::others_write, fs::perm_options::add);
    const auto reply = Ask(Sign(base_, *pki_, {}), trust_);
    EXPECT_TRUE(reply.signatures.empty());
    EXPECT_NE(reply.error, "");
}

}  // namespace
