/*
 * Checks every signature field of a PDF. CheckFile vets the file's size, takes a streaming path
 * when no field needs the bytes, and otherwise reads the whole file into memory and passes it to
 * CheckBytes. CheckBytes opens the document under one CPU budget and reads the fields. It turns
 * each refused field into a report, and checks each other field either as a document timestamp or
 * as a CMS signature. It then holds the changes made after the signed revision against that
 * field's permissions. RangeDigests lets fields that share a byte range share its hashes.
 * VerdictOf, ClerkVerdict and VerdictWord turn a finished report into text.
 */
#include "signature/signature_check.h"

#include "pdf/document/file_budget.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/view_stream.h"
#include "signature/certificate_chain.h"
#include "signature/signed_data.h"

#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>

namespace signature {

namespace {

// A PDF date (D:YYYYMMDDHHmmSSOHH'mm) as "YYYY-MM-DD HH:MM:SS +HH:MM"; other text as it is. The
// seconds since 1970 go to seconds (0 when the date cannot be read).
std::string pdfDateText(const std::string &date, std::time_t *seconds = nullptr) {
    // Needs 14 leading digits (YYYYMMDDHHmmSS) after an optional "D:". For example,
    // "D:20240131120000+01'00" gives "2024-01-31 12:00:00 +01:00".
    std::string d = date.starts_with("D:") ? date.substr(2) : date;
    if (d.size() < 14 || d.find_first_not_of("0123456789") < 14)
        return date;
    std::string text = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " + d.substr(8, 2) + ":" +
                       d.substr(10, 2) + ":" + d.substr(12, 2);
    const std::string zone = d.substr(14);
    if (seconds) {
        struct tm tm {};
        tm.tm_year = std::stoi(d.substr(0, 4)) - 1900;
        tm.tm_mon = std::stoi(d.substr(4, 2)) - 1;
        tm.tm_mday = std::stoi(d.substr(6, 2));
        tm.tm_hour = std::stoi(d.substr(8, 2));
        tm.tm_min = std::stoi(d.substr(10, 2));
        tm.tm_sec = std::stoi(d.substr(12, 2));
        // timegm reads the fields as UTC, so the zone offset is removed afterwards: a "+" zone is
        // ahead of UTC and is subtracted. In the example above, 12:00 at +01'00 becomes 11:00 UTC.
        std::time_t t = timegm(&tm);
        // The hours need two digits after the sign. Minutes are read at positions 4–5, past the
        // apostrophe, and only when they are digits. For example, "-05'30" gives 330 minutes,
        // which adds 19800 seconds.
        if (zone.size() >= 3 && (zone[0] == '+' || zone[0] == '-') && zone.find_first_not_of("0123456789", 1) >= 3) {
            const int minutes = std::stoi(zone.substr(1, 2)) * 60 +
                                (zone.size() >= 6 && zone.find_first_not_of("0123456789", 4) >= 6 ? std::stoi(zone.substr(4, 2)) : 0);
            t -= (zone[0] == '+' ? 1 : -1) * minutes * 60;
        }
        *seconds = t;
    }
    // "Z" means UTC. A signed zone without minutes shows ":00". A zone with no sign leaves the
    // time without any zone.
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

// A signature that cannot be checked for a reason outside its digest.
void faulted(SignatureReport &r, const std::string &why) {
    r.fault = why;
    // With every part unchecked, VerdictOf reports the fault itself rather than any part.
    r.digest = r.signature = r.chain = kNotChecked;
}

// The digests of the signed ranges: one range that several fields share is hashed once per algorithm.
class RangeDigests {
public:
    // Holds only a view: the bytes must outlive this object and every closure returned by For.
    explicit RangeDigests(std::string_view bytes) : bytes_(bytes) {}

    // The range is read as [start1, length1, start2, length2], with the first piece always taken
    // from offset 0. For example, {0, 1000, 5000, 200} gives bytes 0–999 and 5000–5199.
    std::vector<std::string_view> Pieces(const std::int64_t range[4]) const {
        return {bytes_.substr(0, std::size_t(range[1])), bytes_.substr(std::size_t(range[2]), std::size_t(range[3]))};
    }

    // Returns a lazy closure that hashes on first use per algorithm and caches the result under
    // the range and the algorithm type. Two fields with the same range that both ask for SHA-256
    // hash it once. The closure captures this.
    ContentDigest For(const std::int64_t range[4]) {
        return [this, key = std::make_tuple(range[0], range[1], range[2], range[3]), pieces = Pieces(range)](const EVP_MD *md) {
            auto &slot = digests_[{key, EVP_MD_get_type(md)}];
            if (slot.empty())
                slot = DigestOf(md, pieces);
            return slot;
        };
    }

private:
    using Range = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
    std::string_view bytes_;
    std::map<std::pair<Range, int>, std::string> digests_;
};

// The token's authority at the token's own time; whether its certificate has expired since.
struct AuthorityCheck {
    ChainCheck chain;
    bool expiredSince = false;
};

// The authority's chain is judged at the token's own time, with the timestamping use. expiredSince
// is set only for a trusted chain whose notAfter lies before now.
AuthorityCheck checkAuthority(const TimestampCheck &t, X509_STORE &store, std::time_t now) {
    AuthorityCheck a;
    a.chain = VerifyChain(*t.data.signer, t.data.certs.get(), store, t.time, CertificateUse::Timestamping);
    a.expiredSince = a.chain.result.ok && X509_cmp_time(X509_get0_notAfter(t.data.signer), &now) < 0;
    return a;
}

// A document timestamp: the token itself is the signature, and its message imprint must match the
// signed ranges.
void checkTimestampField(SignatureReport &r, const std::vector<std::string_view> &pieces, X509_STORE &store, std::time_t now) {
    const TimestampCheck t = CheckTimestampToken(r.field.contents, pieces);
    if (!t.data.error.empty() || !t.data.unsupported.empty())
        return faulted(r, t.error);
    r.digest = digestPart(t.imprintOk);
    r.signature = signaturePart(t.data.digestOk && t.data.signatureOk && t.certificateNamed);
    r.signer = SignerName(*t.data.signer);
    r.subject = SubjectLine(*t.data.signer);
    r.time = t.timeText;
    r.when = t.time;
    r.timeSource = "Zeitstempel";
    const AuthorityCheck authority = checkAuthority(t, store, now);
    r.chain = authority.chain.result;
    r.chainSubjects = authority.chain.subjects;
    r.top = authority.chain.top;
    r.timestampExpiredSince = authority.expiredSince;
    if (authority.expiredSince)
        r.timeSource += "; Zeitstempel eines inzwischen abgelaufenen Zertifikats";
    // A document timestamp counts as timestamped only when imprint, signature and authority chain
    // all pass.
    r.timestamped = r.digest.ok && r.signature.ok && r.chain.ok;
}

void checkSignatureField(SignatureReport &r, const std::vector<std::string_view> &pieces, const ContentDigest &digest,
                         X509_STORE &store, std::time_t now) {
    const std::string &subFilter = r.field.subFilter;
    const bool sha1 = subFilter == "adbe.pkcs7.sha1";
    // Only three sub-filters are checked. The SHA-1 kind carries its content embedded, so no
    // pieces are passed for it.
    if (!sha1 && subFilter != "adbe.pkcs7.detached" && subFilter != "ETSI.CAdES.detached")
        return faulted(r, "Signaturart " + (subFilter.empty() ? std::string("(keine)") : subFilter) + " nicht unterstützt");
    const SignedDataCheck sd = sha1 ? CheckSignedData(r.field.contents, {}) : CheckSignedData(r.field.contents, pieces, digest);
    // The signer is named before the error check, so a faulted report still shows who signed.
    if (sd.signer) {
        r.signer = SignerName(*sd.signer);
        r.subject = SubjectLine(*sd.signer);
    }
    if (!sd.error.empty())
        return faulted(r, sd.error);
    // An unsupported algorithm fails the digest instead of setting a fault. VerdictOf then gives
    // "ungültig: Prüfsumme Algorithmus … nicht unterstützt".
    if (!sd.unsupported.empty()) {
        r.digest = {false, "Algorithmus " + sd.unsupported + " nicht unterstützt"};
        r.signature = r.chain = kNotChecked;
        return;
    }
    // The SHA-1 kind signs the range's SHA-1 digest as its embedded content.
    r.digest = digestPart(sd.digestOk && (!sha1 || sd.eContent == digest(EVP_sha1())));
    r.signature = signaturePart(sd.signatureOk);
    // The chain is judged at the present time unless a trusted embedded timestamp moves it back to
    // the token's time.
    std::time_t at = now;
    if (!sd.timestampToken.empty()) {
        // The token counts only when its authority was trusted at the token's own time.
        const TimestampCheck t = CheckTimestampToken(sd.timestampToken, {sd.signatureValue});
        AuthorityCheck authority;
        if (t.error.empty())
            authority = checkAuthority(t, store, now);
        if (t.error.empty() && authority.chain.result.ok) {
            at = t.time;
            r.time = t.timeText;
            r.when = t.time;
            r.timeSource = "Zeitstempel (geprüft)";
            r.timestamped = true;
            r.timestampExpiredSince = authority.expiredSince;
            if (authority.expiredSince)
                r.timeSource += "; Zeitstempel eines inzwischen abgelaufenen Zertifikats";
        } else {
            // The text ends with "; " so that the fallback source below is appended to it, giving
            // "Zeitstempel ungültig: …; Angabe des Unterzeichners (nicht geprüft)".
            r.timeSource = "Zeitstempel ungültig: " + (t.error.empty() ? authority.chain.result.text : t.error) + "; ";
        }
    }
    if (!r.timestamped) {
        // Without a trusted token, the CMS signing time is preferred over the file's date. Neither
        // is verified.
        const bool own = !sd.signingTime.empty();
        r.time = own ? sd.signingTime : pdfDateText(r.field.signingTime, &r.when);
        if (own)
            r.when = sd.signingSeconds;
        r.timeSource += own ? "Angabe des Unterzeichners (nicht geprüft)" : "Angabe der Datei (nicht geprüft)";
    }
    // The signer's chain is judged at `at`, so a trusted token lets a certificate be judged at the
    // token's time rather than now.
    const ChainCheck chain = VerifyChain(*sd.signer, sd.certs.get(), store, at, CertificateUse::Signing);
    r.chain = chain.result;
    r.chainSubjects = chain.subjects;
    r.top = chain.top;
}

// Indexed by tm_mon, which runs from 0 to 11.
constexpr std::array<const char *, 12> kMonths = {"Januar", "Februar", "März",     "April",   "Mai",      "Juni",
                                                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// A refusal of the range is about what was hashed; any other says the signature could not be read.
bool aboutTheRange(const std::string &refusal) { return refusal.starts_with("ByteRange"); }

// A field whose range or value is refused before any check.
SignatureReport refusedReport(pdf::TPDFSignatureField field) {
    SignatureReport r;
    r.field = std::move(field);
    // A refused range fails the digest, while any other refusal becomes a fault. The changes
    // cannot be compared without a checked field.
    if (aboutTheRange(r.field.refusal)) {
        r.digest = {false, r.field.refusal};
        r.signature = r.chain = kNotChecked;
    } else {
        faulted(r, r.field.refusal);
    }
    r.time = pdfDateText(r.field.signingTime, &r.when);
    r.timeSource = "Angabe der Datei (nicht geprüft)";
    r.changes.other = "nicht prüfbar";
    return r;
}

// The file's signatures when none needs the file's bytes: no signature field, or only values
// refused unread for their size. Read through the file, so that a file of hundreds of megabytes is
// not taken into memory for them.
std::optional<FileReport> withoutTheBytes(const std::filesystem::path &file, const std::string &password) {
    pdf::TSmartPDFLink link(file, password, true);
    if (!link.OK() || !link.Document())
        return std::nullopt;
    FileReport report;
    // No bytes are passed. The first field that is not refused for size returns nullopt and sends
    // the caller to a full read. A file with no fields gives a report with no signatures.
    std::vector<pdf::TPDFSignatureField> fields =
        pdf::ReadSignatureFields(*link.Document(), {}, link.Reader()->IsEncrypted(), &report.count);
    for (pdf::TPDFSignatureField &field : fields) {
        if (field.refusal != pdf::kContentsTooLarge)
            return std::nullopt;
        report.signatures.push_back(refusedReport(std::move(field)));
    }
    return report;
}

}  // namespace

// Invalid, and any value outside the enum, fall through to "ungültig".
const char *VerdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Valid: return "gültig";
    case Verdict::Untrusted: return "nicht vertrauenswürdig";
    case Verdict::Invalid: break;
    }
    return "ungültig";
}

// The order is valid, then fault, then untrusted (digest, signature and changes hold but the chain
// does not), then the first failing digest, signature or changes. A chain text equal to the head
// is shown alone rather than repeated after a colon.
VerdictText VerdictOf(const SignatureReport &s) {
    if (s.Valid())
        return {Verdict::Valid, "gültig"};
    if (!s.fault.empty())
        return {Verdict::Invalid, "ungültig: " + s.fault};
    if (s.digest.ok && s.signature.ok && s.changes.Allowed()) {
        const std::string head = "Zertifikat nicht vertrauenswürdig";
        return {Verdict::Untrusted, s.chain.text == head ? head : head + ": " + s.chain.text};
    }
    if (!s.digest.ok)
        return {Verdict::Invalid, "ungültig: Prüfsumme " + s.digest.text};
    if (!s.signature.ok)
        return {Verdict::Invalid, "ungültig: Signatur " + s.signature.text};
    return {Verdict::Invalid, "ungültig: Änderungen nach dem Signieren nicht erlaubt"};
}

// A time of 0 or a failed conversion gives an empty string. The day is not padded but hours and
// minutes are, as in "3. Dezember 2026, 14:05 Uhr".
std::string GermanTime(std::time_t when) {
    struct tm tm {};
    if (when == 0 || !localtime_r(&when, &tm))
        return {};
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return std::to_string(tm.tm_mday) + ". " + kMonths[std::size_t(tm.tm_mon)] + " " + std::to_string(tm.tm_year + 1900) +
           ", " + clock + " Uhr";
}

std::string ClerkVerdict(const SignatureReport &s) {
    const VerdictText verdict = VerdictOf(s);
    if (verdict.verdict == Verdict::Valid) {
        const std::string when = GermanTime(s.when);
        // The name alone: the address stands in the signer's own row.
        const std::string name = s.signer.substr(0, s.signer.find(" <"));
        std::string text = "Gültig – signiert von " + (name.empty() ? std::string("unbekannt") : name);
        if (!when.empty())
            text += " am " + when + (s.timestamped ? " (Zeitstempel geprüft)" : " (Zeit nicht geprüft)");
        return text;
    }
    if (verdict.verdict == Verdict::Untrusted)
        return "Nicht vertrauenswürdig – " +
               (s.chain.text == "Zertifikat nicht vertrauenswürdig" ? std::string("Aussteller unbekannt") : s.chain.text);
    if (!s.fault.empty())
        return "Ungültig – " + s.fault;
    if (!s.digest.ok)
        return s.digest.text.starts_with("stimmt nicht") ? std::string("Ungültig – die signierten Daten wurden verändert")
                                                         : "Ungültig – " + s.digest.text;
    if (!s.signature.ok)
        return "Ungültig – die Signatur passt nicht zum Zertifikat";
    // The changes' own description is preferred, with the refused changes used when it is empty.
    return "Ungültig – nach dem Signieren geändert: " + (s.changes.other.empty() ? s.changes.refused : s.changes.other);
}

// The time note uses the CPU limit of a default TFileBudget. count.cut adds "mehr als" when fields
// beyond the cap were not even counted.
std::string FileReport::UncheckedText() const {
    if (AllChecked())
        return {};
    if (outOfTime)
        return "Nicht alle Signaturen geprüft (Prüfzeit von " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(pdf::TFileBudget{}.cpu).count()) +
               " s erschöpft)";
    return "Nicht alle Signaturen geprüft (" + (count.cut ? std::string("mehr als ") : std::string()) +
           std::to_string(count.found) + " von " + std::to_string(pdf::kMaxSignatureFields) + ")";
}

FileReport CheckBytes(std::string_view bytes, X509_STORE &store, std::time_t now, const std::string &password) {
    FileReport report;
    // A now of 0 means the present time, taken once so every field is judged at the same moment.
    if (now == 0)
        now = std::time(nullptr);
    // One budget clock serves the link and every revision comparison, and it is checked before
    // each field. When it runs out, the loop stops, leaving the later fields out and setting
    // outOfTime.
    const pdf::TFileClock budget{pdf::TFileBudget{}};
    platform::TViewStream stream(bytes);
    pdf::TSmartPDFLink link(stream, password, true, &budget);
    if (!link.OK() || !link.Document()) {
        report.error = link.PasswordRefused() ? "PDF ist mit einem Kennwort geschützt" : "PDF nicht lesbar";
        return report;
    }
    RangeDigests digests(bytes);
    // One comparison per signed revision, held against each signature's permissions.
    std::map<std::int64_t, pdf::TPDFChangesAfterSigning> revisions;
    for (pdf::TPDFSignatureField &field :
         pdf::ReadSignatureFields(*link.Document(), bytes, link.Reader()->IsEncrypted(), &report.count)) {
        if (!budget.TimeLeft()) {
            report.outOfTime = true;
            break;
        }
        if (!field.refusal.empty()) {
            report.signatures.push_back(refusedReport(std::move(field)));
            continue;
        }
        SignatureReport r;
        r.field = std::move(field);
        // A document timestamp hashes these pieces itself. A CMS signature gets the cached digests
        // through For.
        const std::vector<std::string_view> pieces = digests.Pieces(r.field.byteRange);
        if (r.field.documentTimestamp)
            checkTimestampField(r, pieces, store, now);
        else
            checkSignatureField(r, pieces, digests.For(r.field.byteRange), store, now);
        auto revision = revisions.find(r.field.signedEnd);
        if (revision == revisions.end())
            revision = revisions.emplace(r.field.signedEnd, pdf::RevisionChanges(link, bytes, r.field.signedEnd, password, &budget)).first;
        r.changes = pdf::HeldAgainst(revision->second, r.field.permissions);
        report.signatures.push_back(std::move(r));
    }
    return report;
}

// The checks run in order: readable, a regular file, within kMaxFileBytes (2^31 bytes), then the
// streaming path, then a full read.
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
    // The streaming path is tried first, so a large file whose only fields are refused for size is
    // never read whole into memory.
    if (std::optional<FileReport> unread = withoutTheBytes(file, password))
        return *unread;
    std::ifstream in(file, std::ios::binary);
    // The reports hold views into bytes, which must stay alive while CheckBytes runs.
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), std::streamsize(size))) {
        report.error = "nicht lesbar";
        return report;
    }
    return CheckBytes(bytes, store, now, password);
}

}  // namespace signature
