#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>

class QWidget;

namespace explorer {

// The passwords of encrypted PDFs while the program runs, by exact path: kept in memory only,
// never written anywhere.
class TPdfPasswords {
public:
    const std::string *Find(const std::string &path) const;
    void Remember(const std::string &path, std::string password);
    void Forget(const std::string &path);

private:
    std::map<std::string, std::string> passwords_;
};

// The modal question for the password of an encrypted PDF, in the look of the program's message
// box: the file's name, a password field, a red note when the last password was wrong, "OK" and
// "Abbrechen". The password typed, or nothing when cancelled. Its controls carry the names tests
// look them up by: "PasswordEdit", "NoteLabel", "FB_OK", "FB_BREAK1".
std::optional<QString> AskPdfPassword(QWidget *owner, const QString &fileName, bool wrongBefore);

inline constexpr const char *kPasswordDialogTitle = "Kennwort";
inline constexpr const char *kWrongPasswordNote = "Das Kennwort war falsch. Bitte noch einmal.";

}  // namespace explorer
