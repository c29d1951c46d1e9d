#pragma once

#include "explorer/preview/password_dialog.h"
#include "explorer/preview/pdf_page_count.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

// The preview's own opening of a PDF and its password question: a file is opened with the password
// kept for it (never asking), and asked for one only when the user asks for it; a password that
// opens the file is kept for the session.
namespace explorer {

class TPreviewPasswordQuestion {
public:
    // The question (the file's name, whether the last password was wrong); nothing when cancelled.
    using Question = std::function<std::optional<QString>(const QString &fileName, bool wrongBefore)>;

    // passwords: null keeps the question's own; question: null asks with the program's dialog over
    // dialogParent; countBudget: the CPU time an opening may use.
    TPreviewPasswordQuestion(std::shared_ptr<TPdfPasswords> passwords, Question question, QWidget *dialogParent,
                             std::chrono::nanoseconds countBudget = kPageCountBudget);

    // Opens the file with the password kept for it, within the opening's CPU budget; a kept
    // password that no longer opens it (the file was replaced) is forgotten.
    TPdfOpening Open(const std::string &file);
    // Asks until a password opens the file (then kept) or the question is cancelled; true when one
    // did. A password whose check ran past its budget is kept: the render server tells whether it
    // opens the file.
    bool Ask(const std::string &file);
    // The password to send with a request for the file; empty when none is kept.
    std::string PasswordFor(const std::string &file) const;

    TPdfPasswords &Passwords() { return *passwords_; }

private:
    std::shared_ptr<TPdfPasswords> passwords_;
    Question question_;
    QWidget *dialogParent_;
    TPdfPageCounter counter_;
};

// Whether the file needs a password (none came, or the one that came does not open it).
bool NeedsPassword(pdf::TOpenFailure failure);

}  // namespace explorer
