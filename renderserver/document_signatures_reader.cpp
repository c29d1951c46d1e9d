/*
 * Turns the signature checker's report on a PDF file into the explorer's signature list.
 * ReadDocumentSignatures first opens the file through a link and reads its signature fields, and
 * answers an empty list when there are none or the file does not open. Otherwise it builds a trust
 * store from the system's anchors and the extra folder, checks the file, and maps each signature's
 * report through signatureOf. signatureOf copies the field and certificate facts and adds the
 * state, verdict, summary and shown time.
 */
#include "renderserver/document_signatures_reader.h"

#include "pdf/document/signature_fields.h"
#include "pdf/document/smart_pdf_link.h"
#include "signature/signature_check.h"

namespace renderserver {

namespace {

foundation::SignaturePart partOf(const signature::CheckPart &part) { return {part.ok, part.text}; }

// Invalid, and any value outside the three named ones, maps to Invalid.
foundation::SignatureState stateOf(signature::Verdict verdict) {
    switch (verdict) {
    case signature::Verdict::Valid: return foundation::SignatureState::Valid;
    case signature::Verdict::Untrusted: return foundation::SignatureState::Untrusted;
    case signature::Verdict::Invalid: break;
    }
    return foundation::SignatureState::Invalid;
}

foundation::DocumentSignature signatureOf(const signature::SignatureReport &r) {
    foundation::DocumentSignature s;
    s.field = r.field.fieldName;
    s.documentTimestamp = r.field.documentTimestamp;
    s.signer = r.signer;
    s.subject = r.subject;
    s.time = r.time;
    s.timeSource = r.timeSource;
    s.reason = r.field.reason;
    s.location = r.field.location;
    s.revision = r.field.revision;
    s.revisions = r.field.revisions;
    // A refused range names no revision that could be shown as signed.
    s.signedEnd = r.field.refusal.empty() ? r.field.signedEnd : 0;
    // The report's page is 0-based and negative when unknown; here it is 1-based, with 0 for
    // unknown.
    s.page = r.field.page >= 0 ? r.field.page + 1 : 0;
    s.digest = partOf(r.digest);
    s.signature = partOf(r.signature);
    s.chain = partOf(r.chain);
    // Only the first MaxSignatureChain subjects of the chain are kept.
    s.chainSubjects.assign(r.chainSubjects.begin(),
                           r.chainSubjects.begin() + std::min<std::size_t>(r.chainSubjects.size(),
                                                                           foundation::MaxSignatureChain));
    s.changes = r.changes.Describe();
    s.changesAllowed = r.changes.Allowed();
    const signature::VerdictText verdict = signature::VerdictOf(r);
    s.state = stateOf(verdict.verdict);
    s.verdict = verdict.text;
    s.summary = signature::ClerkVerdict(r);
    s.timeShown = signature::GermanTime(r.when);
    // The anchor is copied from the report's top certificate.
    s.anchor = {r.top.pem, r.top.subject, r.top.issuer, r.top.sha256, r.top.notBefore, r.top.notAfter, r.top.selfSigned};
    return s;
}

}  // namespace

foundation::DocumentSignatures ReadDocumentSignatures(const std::string &pdfFileName, const std::string &password,
                                                      const std::string &trustFolder) {
    foundation::DocumentSignatures out;
    {
        // Most files carry none: their form says so without the whole file in memory. A file that
        // does not open is told so by its page; no signature of it is known.
        pdf::TSmartPDFLink link(pdfFileName, password, true);
        if (!link.OK() || !link.Document() || pdf::ReadSignatureFields(*link.Document(), {}).empty())
            return out;
    }
    signature::TrustSources sources;
    sources.extraFolder = trustFolder;
    std::string reason;
    const signature::TrustStorePtr store = signature::MakeTrustStore(sources, reason);
    // Without a trust store, the reason is the reply's error and no signature is listed.
    if (!store) {
        out.error = reason;
        return out;
    }
    const signature::FileReport report = signature::CheckFile(pdfFileName, *store, 0, password);
    out.error = report.error;
    // The report's error and unchecked text are passed on alongside the signatures found.
    out.unchecked = report.UncheckedText();
    for (const signature::SignatureReport &r : report.signatures)
        out.signatures.push_back(signatureOf(r));
    return out;
}

}  // namespace renderserver
