#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Saving and opening the files a PDF carries. Their names and bytes come from the document, so
// both are outside data: a name never picks a folder, a saved file never replaces another
// without the user's yes, and an opened copy can never run as a program.
namespace explorer {

// The name proposed for saving: '/', NUL and other control characters (C0, DEL, C1) and the
// bidirectional controls (U+202A to U+202E, U+2066 to U+2069) removed, blanks trimmed, leading dots
// removed, cut to 255 bytes of UTF-8 keeping a short extension; "Anhang" when nothing is left.
// Takes time in proportion to the name's length, however long.
QString AttachmentSaveName(const QString &name);

// Asked before an existing file is replaced: true to replace it.
using TReplaceQuestion = std::function<bool(const QString &existingFile)>;

enum class TSaveOutcome { Saved, Declined, Failed };
// Copies the attachment's bytes (the file the client handed out) to target through
// SaveStreamRetry. An existing target (also a symlink or other non-file) is replaced only when
// askReplace says yes, and only a regular file is ever replaced. error gets why it failed.
TSaveOutcome SaveAttachment(const std::string &bytesFile, const std::string &target, const TReplaceQuestion &askReplace,
                            std::string *error = nullptr);

// What opening an attachment may set off, for the question asked first.
enum class TAttachmentRisk {
    None,          // a document
    Executable,    // a program (by its first bytes or its name: ELF, PE/MZ, .exe, .msi, .apk, .jar ...)
    Script,        // a script ("#!" or .sh, .py, .js, .vbs, .bat, .cmd, .ps1 ...)
    DesktopEntry,  // a .desktop file or one whose first group, past blank lines and comments, is "[Desktop Entry]"
};
// Told by the name's extension (any letter case) and by the first bytes of the file.
TAttachmentRisk ClassifyAttachment(const QString &name, const std::string &bytesFile);
// The question for a risk (empty for None).
QString AttachmentRiskQuestion(TAttachmentRisk risk, const QString &name);

// A private copy of the attachment to open: a new folder of its own (owner-only) under folder,
// holding the cleaned name, its rights rw for the owner only (never executable). The path, or
// empty with error set.
std::string OpenableCopy(const std::string &bytesFile, const QString &name, const std::filesystem::path &folder,
                         std::string *error = nullptr);
// The same for bytes in memory.
std::string OpenableFile(std::string_view bytes, const QString &name, const std::filesystem::path &folder,
                         std::string *error = nullptr);

}  // namespace explorer
