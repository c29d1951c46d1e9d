/*
 * Turns a DocumentSignatures into compact UTF-8 JSON and back, and builds the one-line status text
 * from it. The writer gives each field its own key, writes booleans as the numbers 1 and 0, and
 * writes each SignaturePart as a two-element array. The reader accepts a reply only as a whole:
 * one missing text, malformed part, out-of-range number or list above the caps makes it return
 * nullopt rather than a partial result. SignatureLineText uses only the parsed structure, so it
 * gives the same line on the server and in the explorer.
 */
#include "foundation/document_signatures.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>

namespace foundation {

namespace {

// Passes the explicit size, so the whole byte string is converted from UTF-8, including any zero
// bytes inside it.
QString qs(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// For example, {true, "stimmt"} becomes [1,"stimmt"]; partOf reads the same shape back.
QJsonArray partJson(const SignaturePart &part) { return {part.ok ? 1 : 0, qs(part.text)}; }

// Needs exactly two elements, a number and then a string. Only the number 1 reads as ok, so
// [2,"x"] gives a part that is not ok rather than a rejection.
std::optional<SignaturePart> partOf(const QJsonValue &value) {
    const QJsonArray a = value.toArray();
    if (a.size() != 2 || !a[0].isDouble() || !a[1].isString())
        return std::nullopt;
    return SignaturePart{a[0].toInt() == 1, a[1].toString().toStdString()};
}

// A missing key reads as undefined, not as a string, so an absent text field fails just as a wrong
// type does.
bool isText(const QJsonObject &o, const char *key) { return o.value(key).isString(); }

}  // namespace

std::string WriteDocumentSignatures(const DocumentSignatures &signatures) {
    QJsonArray list;
    for (const DocumentSignature &s : signatures.signatures) {
        QJsonArray chain;
        for (const std::string &subject : s.chainSubjects)
            chain.append(qs(subject));
        // The anchor goes in as a nested object with its own keys; selfSigned follows the same 1/0
        // convention as the other flags.
        const QJsonObject anchor{{"pem", qs(s.anchor.pem)},         {"subject", qs(s.anchor.subject)},
                                 {"issuer", qs(s.anchor.issuer)},   {"sha256", qs(s.anchor.sha256)},
                                 {"notBefore", qs(s.anchor.notBefore)}, {"notAfter", qs(s.anchor.notAfter)},
                                 {"selfSigned", s.anchor.selfSigned ? 1 : 0}};
        // signedEnd is written as a JSON number (a double). The reader accepts it only below 9e15,
        // where a double still holds every integer exactly.
        list.append(QJsonObject{{"field", qs(s.field)},
                                {"stamp", s.documentTimestamp ? 1 : 0},
                                {"signer", qs(s.signer)},
                                {"subject", qs(s.subject)},
                                {"time", qs(s.time)},
                                {"timeSource", qs(s.timeSource)},
                                {"reason", qs(s.reason)},
                                {"location", qs(s.location)},
                                {"revision", s.revision},
                                {"revisions", s.revisions},
                                {"signedEnd", static_cast<double>(s.signedEnd)},
                                {"page", s.page},
                                {"digest", partJson(s.digest)},
                                {"signature", partJson(s.signature)},
                                {"chain", partJson(s.chain)},
                                {"chainSubjects", chain},
                                {"changes", qs(s.changes)},
                                {"changesAllowed", s.changesAllowed ? 1 : 0},
                                {"state", static_cast<int>(s.state)},
                                {"verdict", qs(s.verdict)},
                                {"summary", qs(s.summary)},
                                {"timeShown", qs(s.timeShown)},
                                {"anchor", anchor}});
    }
    // error and unchecked sit beside the list, not inside any signature, because they describe the
    // check as a whole.
    const QJsonObject root{{"signatures", list}, {"error", qs(signatures.error)}, {"unchecked", qs(signatures.unchecked)}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<DocumentSignatures> ReadDocumentSignatures(const std::string &bytes) {
    QJsonParseError error{};
    // The bytes are wrapped without a copy for parsing. A parse error leaves a null document,
    // which fails the isObject test below.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    // Only signatures and error are required. A missing unchecked reads as an empty string.
    if (!doc.isObject() || !doc.object().value("signatures").isArray() || !doc.object().value("error").isString())
        return std::nullopt;
    const QJsonArray list = doc.object().value("signatures").toArray();
    // The cap is checked before any element is parsed, so an oversized list costs no further work.
    if (list.size() > MaxDocumentSignatures)
        return std::nullopt;
    DocumentSignatures out;
    out.error = doc.object().value("error").toString().toStdString();
    out.unchecked = doc.object().value("unchecked").toString().toStdString();
    for (const QJsonValue &value : list) {
        // An element that is not an object becomes an empty object, which then fails the first
        // text check.
        const QJsonObject o = value.toObject();
        for (const char *key : {"field", "signer", "subject", "time", "timeSource", "reason", "location", "changes", "verdict",
                                "summary", "timeShown"})
            if (!isText(o, key))
                return std::nullopt;
        const QJsonObject anchor = o.value("anchor").toObject();
        for (const char *key : {"pem", "subject", "issuer", "sha256", "notBefore", "notAfter"})
            if (!isText(anchor, key))
                return std::nullopt;
        const std::optional<SignaturePart> digest = partOf(o.value("digest")), signature = partOf(o.value("signature")),
                                           chain = partOf(o.value("chain"));
        const QJsonArray subjects = o.value("chainSubjects").toArray();
        // Missing or non-numeric state, revision, revisions, page and signedEnd default to -1, so
        // the range check below rejects them.
        const int state = o.value("state").toInt(-1);
        const double signedEnd = o.value("signedEnd").toDouble(-1);
        DocumentSignature s;
        s.revision = o.value("revision").toInt(-1);
        s.revisions = o.value("revisions").toInt(-1);
        s.page = o.value("page").toInt(-1);
        // state must lie between Valid (0) and Untrusted (2); signedEnd must be in [0, 9e15).
        if (!digest || !signature || !chain || subjects.size() > MaxSignatureChain || state < 0 ||
            state > static_cast<int>(SignatureState::Untrusted) || !(signedEnd >= 0 && signedEnd < 9e15) ||
            s.revision < 0 || s.revisions < 0 || s.page < 0)
            return std::nullopt;
        // Each chain subject must be a string. The count was already limited to MaxSignatureChain
        // above.
        for (const QJsonValue &subject : subjects) {
            if (!subject.isString())
                return std::nullopt;
            s.chainSubjects.push_back(subject.toString().toStdString());
        }
        s.field = o.value("field").toString().toStdString();
        // Only the value 1 sets a flag. A missing stamp or changesAllowed therefore reads as
        // false, even though changesAllowed defaults to true in the struct.
        s.documentTimestamp = o.value("stamp").toInt() == 1;
        s.signer = o.value("signer").toString().toStdString();
        s.subject = o.value("subject").toString().toStdString();
        s.time = o.value("time").toString().toStdString();
        s.timeSource = o.value("timeSource").toString().toStdString();
        s.reason = o.value("reason").toString().toStdString();
        s.location = o.value("location").toString().toStdString();
        // The range check above keeps the value exact and within long long.
        s.signedEnd = static_cast<long long>(signedEnd);
        s.digest = *digest;
        s.signature = *signature;
        s.chain = *chain;
        s.changes = o.value("changes").toString().toStdString();
        s.changesAllowed = o.value("changesAllowed").toInt() == 1;
        s.state = static_cast<SignatureState>(state);
        s.verdict = o.value("verdict").toString().toStdString();
        s.summary = o.value("summary").toString().toStdString();
        s.timeShown = o.value("timeShown").toString().toStdString();
        // Positional initialisation in SignatureAnchor's field order: pem, subject, issuer,
        // sha256, notBefore, notAfter, selfSigned.
        s.anchor = {anchor.value("pem").toString().toStdString(),       anchor.value("subject").toString().toStdString(),
                    anchor.value("issuer").toString().toStdString(),    anchor.value("sha256").toString().toStdString(),
                    anchor.value("notBefore").toString().toStdString(), anchor.value("notAfter").toString().toStdString(),
                    anchor.value("selfSigned").toInt() == 1};
        out.signatures.push_back(std::move(s));
    }
    return out;
}

std::string SignatureLineText(const DocumentSignatures &signatures) {
    const auto &all = signatures.signatures;
    if (all.empty())
        return {};
    // An unchecked note wins over every verdict, so a partially checked file never shows as valid.
    if (!signatures.unchecked.empty())
        return signatures.unchecked;
    // An empty signer is shown as "unbekannt".
    const auto signer = [](const DocumentSignature &s) { return s.signer.empty() ? std::string("unbekannt") : s.signer; };
    // Picks the first signature in list order whose state is Invalid or Untrusted.
    const auto notValid = std::find_if(all.begin(), all.end(), [](const DocumentSignature &s) {
        return s.state != SignatureState::Valid;
    });
    // All valid: each distinct signer is named once, in order of first appearance. For example,
    // signers A, B, A give "Signiert von A, B – gültig".
    if (notValid == all.end()) {
        std::vector<std::string> names;
        std::string line = "Signiert von ";
        for (const DocumentSignature &s : all)
            if (std::find(names.begin(), names.end(), signer(s)) == names.end()) {
                line += (names.empty() ? "" : ", ") + signer(s);
                names.push_back(signer(s));
            }
        return line + " – gültig";
    }
    // Otherwise only the first non-valid signature is named, and the others are left out.
    const std::string head = "Signiert von " + signer(*notValid) + " – ";
    // Untrusted gets the fixed text without details; Invalid gets its verdict, such as "ungültig:
    // …", appended.
    if (notValid->state == SignatureState::Untrusted)
        return head + "Zertifikat nicht vertrauenswürdig";
    return head + notValid->verdict;
}

}  // namespace foundation
