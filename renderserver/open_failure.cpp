#include "renderserver/open_failure.h"

#include "pdf/document/smart_pdf_link.h"

namespace renderserver {

OpenFailureReason OpenFailureOf(pdf::TOpenFailure failure, const std::string &encryptionName) {
    struct Reason {
        pdf::TOpenFailure failure;
        RenderOutcome outcome;
        const char *text;
    };
    static constexpr Reason kReasons[] = {
        {pdf::TOpenFailure::NotPDF, RenderOutcome::NotPDF, "Die Datei ist keine PDF-Datei."},
        {pdf::TOpenFailure::Damaged, RenderOutcome::Damaged, "Die PDF-Datei ist beschädigt und kann nicht gelesen werden."},
        {pdf::TOpenFailure::PasswordNeeded, RenderOutcome::PasswordNeeded, "Die PDF-Datei ist verschlüsselt und braucht ein Kennwort."},
        {pdf::TOpenFailure::PasswordWrong, RenderOutcome::PasswordWrong, "Das Kennwort öffnet die PDF-Datei nicht."},
    };
    if (failure == pdf::TOpenFailure::EncryptionUnsupported)
        return {RenderOutcome::EncryptionUnsupported, "Verschlüsselung nicht unterstützt: " + encryptionName};
    for (const Reason &r : kReasons)
        if (r.failure == failure)
            return {r.outcome, r.text};
    return {RenderOutcome::FileUnreadable, "Die PDF-Datei kann nicht geöffnet werden."};
}

foundation::RenderFailure FailureKindOf(RenderOutcome outcome) {
    using F = foundation::RenderFailure;
    switch (outcome) {
    case RenderOutcome::NotPDF: return F::NotPDF;
    case RenderOutcome::Damaged: return F::Damaged;
    case RenderOutcome::PasswordNeeded: return F::PasswordNeeded;
    case RenderOutcome::PasswordWrong: return F::PasswordWrong;
    case RenderOutcome::EncryptionUnsupported: return F::EncryptionUnsupported;
    default: return F::Other;
    }
}

}  // namespace renderserver
