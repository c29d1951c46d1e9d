/*
 * Opens PDFs for the preview using a password store that can be shared, and asks for a password
 * only on demand. Open never asks: it tries the kept password and forgets it when the file rejects
 * it. Ask repeats the question until a password opens the file or the user cancels, and keeps the
 * password that worked.
 */
#include "explorer/preview/preview_password_question.h"

#include "platform/qt/qstr.h"

#include <filesystem>

namespace explorer {

// True only for the two password failures, so a timeout or a broken file does not count as needing
// a password.
bool NeedsPassword(pdf::TOpenFailure failure)
{
    return failure == pdf::TOpenFailure::PasswordNeeded || failure == pdf::TOpenFailure::PasswordWrong;
}

// A null store is replaced by a fresh one of this object's own, so passwords_ is never null
// afterwards.
TPreviewPasswordQuestion::TPreviewPasswordQuestion(std::shared_ptr<TPdfPasswords> passwords, Question question,
                                                   QWidget *dialogParent, std::chrono::nanoseconds countBudget)
    : passwords_(passwords ? std::move(passwords) : std::make_shared<TPdfPasswords>()),
      question_(std::move(question)), dialogParent_(dialogParent), counter_(countBudget)
{
}

std::string TPreviewPasswordQuestion::PasswordFor(const std::string &file) const
{
    const std::string *kept = passwords_->Find(file);
    return kept ? *kept : std::string();
}

TPdfOpening TPreviewPasswordQuestion::Open(const std::string &file)
{
    const std::string *kept = passwords_->Find(file);
    const TPdfOpening opening = counter_.Open(file, kept ? *kept : std::string());
    // A password kept for this path no longer opens it (the file was replaced): asked for anew.
    if (kept && NeedsPassword(opening.failure)) passwords_->Forget(file);
    return opening;
}

bool TPreviewPasswordQuestion::Ask(const std::string &file)
{
    const QString name = platform::toQString(std::filesystem::path(file).filename().string());
    // The first round asks with wrongBefore false; every later round asks with true, because the
    // previous answer failed.
    for (bool wrong = false;; wrong = true) {
        const std::optional<QString> answer =
            question_ ? question_(name, wrong) : AskPdfPassword(dialogParent_, name, wrong);
        if (!answer) return false;
        const std::string password = answer->toStdString();
        // Any result other than the two password failures counts as accepted, a check that ran out
        // of budget included, and that password is kept.
        if (!NeedsPassword(counter_.Open(file, password).failure)) {
            passwords_->Remember(file, password);
            return true;
        }
    }
}

}  // namespace explorer
