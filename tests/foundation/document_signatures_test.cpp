/*
 * Checks that a DocumentSignatures reply comes back unchanged through WriteDocumentSignatures and
 * ReadDocumentSignatures, and that a reply with a single malformed field reads as nothing. It also
 * checks how SignatureLineText builds its one-line summary from the distinct signers and the first
 * verdict that is not valid. The Signed helper fills every field, so any field the writer drops or
 * changes breaks the equality checks.
 */
#include "foundation/document_signatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using foundation::DocumentSignature;
using foundation::DocumentSignatures;
using foundation::SignatureState;

// Every text is non-empty and several hold non-ASCII characters. chain.first is false only for
// Untrusted, and signedEnd exceeds 32 bits, so a narrowing write would show.
DocumentSignature Signed(std::string signer, SignatureState state, std::string verdict) {
    DocumentSignature s;
    s.field = "Signatur1";
    s.signer = std::move(signer);
    s.subject = "CN=" + s.signer;
    s.time = "2026-12-15 03:00:00 UTC";
    s.timeSource = "Angabe des Unterzeichners (nicht geprüft)";
    s.reason = "Freigabe";
    s.location = "Köln";
    s.revision = 3;
    s.revisions = 4;
    s.signedEnd = 123456789012LL;
    s.page = 2;
    s.digest = {true, "stimmt"};
    s.signature = {true, "gültig"};
    s.chain = {state != SignatureState::Untrusted, "vertrauenswürdig"};
    s.chainSubjects = {"CN=" + s.signer, "CN=Zwischen", "CN=Wurzel"};
    s.changes = "keine";
    s.state = state;
    s.verdict = std::move(verdict);
    s.summary = "Gültig – signiert von " + s.signer + " am 15. Dezember 2026, 04:00 Uhr (Zeit nicht geprüft)";
    s.timeShown = "15. Dezember 2026, 04:00 Uhr";
    s.anchor = {"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", "/CN=Wurzel", "/CN=Wurzel", "AB:CD",
                "2026-01-01 00:00:00 UTC", "2036-01-01 00:00:00 UTC", true};
    return s;
}

TEST(DocumentSignatures, ReplyKeepsEveryPartAndEveryText) {
    DocumentSignatures in;
    in.signatures = {Signed("Erika Mustermann <erika@example.org>", SignatureState::Valid, "gültig"),
                     Signed("Fritz Fremd", SignatureState::Untrusted, "Zertifikat nicht vertrauenswürdig: kein Anker")};
    // The second entry differs from the first in flags and change text as well as in signer and
    // state, so fields cannot be crossed between entries unnoticed.
    in.signatures[1].documentTimestamp = true;
    in.signatures[1].changesAllowed = false;
    in.signatures[1].changes = "andere Änderungen: Seitenbaum geändert";
    const auto back = foundation::ReadDocumentSignatures(foundation::WriteDocumentSignatures(in));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, in);

    // A reply with no signatures and only its second member, a message, set must round-trip too.
    const DocumentSignatures refused{{}, "Der Ordner gehört nicht dem Benutzer", {}};
    EXPECT_EQ(foundation::ReadDocumentSignatures(foundation::WriteDocumentSignatures(refused)), refused);

    // Signatures left unchecked travel with the reply and keep the line from "gültig".
    DocumentSignatures many = in;
    many.signatures.pop_back();
    // Removing the untrusted entry leaves only a valid signature, so the line shown must come from
    // the unchecked text and not from the verdict.
    many.unchecked = "Nicht alle Signaturen geprüft (300 von 256)";
    EXPECT_EQ(foundation::ReadDocumentSignatures(foundation::WriteDocumentSignatures(many)), many);
    EXPECT_EQ(foundation::SignatureLineText(many), "Nicht alle Signaturen geprüft (300 von 256)");
}

// The explorer holds nothing that is no such reply: each case is a reply with one fault.
TEST(DocumentSignatures, MalformedRepliesReadAsNothing) {
    DocumentSignatures one;
    one.signatures = {Signed("A", SignatureState::Valid, "gültig")};
    const std::string good = foundation::WriteDocumentSignatures(one);
    ASSERT_TRUE(foundation::ReadDocumentSignatures(good));
    // Replaces the first occurrence of a fragment of the good reply. The EXPECT_NE makes a
    // fragment that is absent fail loudly instead of silently testing the unaltered good bytes.
    const auto with = [&](const std::string &from, const std::string &to) {
        std::string bytes = good;
        const std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    // i runs from 0 to MaxSignatureChain inclusive, so the array holds one entry more than the cap
    // allows.
    std::string manyChain = "[";
    for (int i = 0; i <= foundation::MaxSignatureChain; ++i)
        manyChain += std::string(i ? "," : "") + "\"CN=x\"";
    manyChain += "]";
    // Refused here: a state outside 0..2, an error that is no text, a part array missing its text,
    // a negative page or signedEnd, a chain past its cap, and a chain entry or fingerprint that is
    // a number.
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"not JSON", "Signiert"},
        {"an array", "[]"},
        {"no error text", with("\"error\":\"\"", "\"error\":0")},
        {"state out of range", with("\"state\":0", "\"state\":3")},
        {"negative state", with("\"state\":0", "\"state\":-1")},
        {"part without its text", with("\"digest\":[1,\"stimmt\"]", "\"digest\":[1]")},
        {"signer not a text", with("\"signer\":\"A\"", "\"signer\":[]")},
        {"negative page", with("\"page\":2", "\"page\":-2")},
        {"negative signed end", with("\"signedEnd\":123456789012", "\"signedEnd\":-5")},
        {"chain past its cap", with("\"chainSubjects\":[\"CN=A\",\"CN=Zwischen\",\"CN=Wurzel\"]", "\"chainSubjects\":" + manyChain)},
        {"chain entry not a text", with("\"chainSubjects\":[\"CN=A\"", "\"chainSubjects\":[7")},
        {"anchor's fingerprint not a text", with("\"sha256\":\"AB:CD\"", "\"sha256\":1")},
    };
    for (const auto &[name, bytes] : cases)
        EXPECT_FALSE(foundation::ReadDocumentSignatures(bytes)) << name;
}

TEST(DocumentSignatures, TheLineNamesTheVerdict) {
    const auto valid = Signed("Erika Mustermann", SignatureState::Valid, "gültig");
    const auto second = Signed("Max Mustermann", SignatureState::Valid, "gültig");
    const auto untrusted = Signed("Fritz Fremd", SignatureState::Untrusted, "Zertifikat nicht vertrauenswürdig: kein Anker");
    const auto broken = Signed("Otto", SignatureState::Invalid, "ungültig: Prüfsumme stimmt nicht (signierte Bytes verändert)");
    struct Case {
        std::vector<DocumentSignature> signatures;
        const char *line;
    };
    // An Untrusted verdict appears only up to its colon, while an Invalid verdict appears whole.
    // An empty signer is shown as unbekannt, and repeated signers are listed once.
    const std::vector<Case> cases = {
        {{}, ""},
        {{valid}, "Signiert von Erika Mustermann – gültig"},
        // Every signer once, in the file's order.
        {{valid, second, valid}, "Signiert von Erika Mustermann, Max Mustermann – gültig"},
        {{valid, untrusted}, "Signiert von Fritz Fremd – Zertifikat nicht vertrauenswürdig"},
        {{broken}, "Signiert von Otto – ungültig: Prüfsumme stimmt nicht (signierte Bytes verändert)"},
        // The first that is not valid speaks, whatever follows it.
        {{untrusted, broken}, "Signiert von Fritz Fremd – Zertifikat nicht vertrauenswürdig"},
        {{Signed("", SignatureState::Invalid, "ungültig: Signatur ungültig")}, "Signiert von unbekannt – ungültig: Signatur ungültig"},
    };
    // The last two members are empty, so the line depends only on the signatures.
    for (const Case &c : cases)
        EXPECT_EQ(foundation::SignatureLineText({c.signatures, {}, {}}), c.line);
}

}  // namespace
