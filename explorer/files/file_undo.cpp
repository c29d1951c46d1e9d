/*
 * Takes back one Ctrl+Z step by picking an overload for the kind it holds: trashed files come back
 * from the trash, a rename is reversed, or a filed file goes back to its old folder. Each overload
 * returns the full paths that went back and a mini-HTML message built from titled sections. The
 * message stays empty when everything returned under its old name. errno is read right after the
 * platform call fails, so no other call may come between them.
 */
#include "explorer/files/file_undo.h"

#include "explorer/files/import_files.h"
#include "explorer/files/rename_failure.h"
#include "platform/file_rename.h"
#include "platform/qt/qstr.h"
#include "ui/html_escape.h"

#include <QFileInfo>

#include <cerrno>
#include <filesystem>

namespace explorer {

namespace {

// Escapes the name for HTML and puts it between German quotation marks.
QString quoted(const QString &name) { return QStringLiteral("„") + ui::HtmlQuote(name) + QStringLiteral("“"); }

QString fileName(const std::string &path) { return QFileInfo(platform::toQString(path)).fileName(); }

// A titled paragraph of the message, one line per entry; nothing when there are none.
QString section(const char *title, const QStringList &lines) {
    // An empty section gives an empty string, so joinSections leaves it out.
    if (lines.isEmpty())
        return {};
    return QStringLiteral("<b>") + QString::fromUtf8(title) + QStringLiteral("</b><br>") + lines.join(QStringLiteral("<br>"));
}

// Puts a blank line between the sections that have text; when all are empty the message is empty
// and nothing needs telling.
QString joinSections(const QStringList &sections) {
    QStringList shown;
    for (const QString &text : sections)
        if (!text.isEmpty())
            shown << text;
    return shown.join(QStringLiteral("<br><br>"));
}

// Nothing comes back; the message only says there is nothing to undo.
TUndoOutcome undo(const std::monostate &) { return {{}, QStringLiteral("Es gibt nichts rückgängig zu machen.")}; }

TUndoOutcome undo(const TUndoDelete &step) {
    TUndoOutcome outcome;
    QStringList failed, renamed, forGood;
    // Each trashed file is restored on its own; one that fails is named and the rest still go on.
    for (const TTrashedEntry &entry : step.trashed) {
        const std::string restored = platform::RestoreFromTrash(entry.trashed, entry.original);
        if (restored.empty()) {
            const int error = errno;
            // ENOENT here means the trash no longer holds the file.
            const QString reason =
                error == ENOENT ? QStringLiteral("Die Datei ist nicht mehr im Papierkorb.") : RenameFailureText(error);
            failed << quoted(fileName(entry.original)) + QStringLiteral(": ") + ui::HtmlQuote(reason);
            continue;
        }
        outcome.restored << platform::toQString(restored);
        // A file that came back under another path still counts as restored; the message only says
        // its old name was taken.
        if (restored != entry.original)
            renamed << quoted(fileName(entry.original)) + QStringLiteral(" heißt jetzt ") + quoted(fileName(restored)) +
                           QStringLiteral(": Der alte Name ist vergeben.");
    }
    // Files deleted for good cannot come back; they are always listed when there are any.
    for (const QString &name : step.deletedForGood)
        forGood << quoted(name);
    outcome.message = joinSections({
        section("Nicht wiederhergestellt:", failed),
        section("Endgültig gelöscht, nicht rückgängig zu machen:", forGood),
        section("Unter neuem Namen wiederhergestellt:", renamed),
    });
    return outcome;
}

TUndoOutcome undo(const TUndoRename &step) {
    const std::string from = platform::toStdString(step.folder + step.newName);
    const std::string to = platform::toStdString(step.folder + step.oldName);
    // RenameNoReplace fails with EEXIST instead of overwriting a file that took the old name in
    // the meantime.
    if (platform::RenameNoReplace(from, to))
        return {{platform::toQString(to)}, {}};
    const int error = errno;
    const QString reason = error == EEXIST
                               ? QStringLiteral("Der alte Name ") + quoted(step.oldName) + QStringLiteral(" ist inzwischen vergeben.")
                           : error == ENOENT ? QStringLiteral("Die Datei ") + quoted(step.newName) + QStringLiteral(" ist nicht mehr da.")
                                             : ui::HtmlQuote(RenameFailureText(error));
    return {{}, QStringLiteral("<b>Namen nicht zurückgeändert:</b><br>") + reason};
}

TUndoOutcome undo(const TUndoMove &step) {
    const std::filesystem::path from(step.from);
    std::string failure;
    // Moves the file back into the folder of from under its old name, with "[n]" added while that
    // name is taken; the folder needs its trailing "/".
    const std::string name = MoveFileAs(step.to, from.parent_path().string() + '/', from.filename().string(), &failure);
    if (name.empty()) {
        std::error_code ec;
        // When the filed file no longer exists, the message says it is gone rather than giving
        // MoveFileAs's reason.
        const QString reason = std::filesystem::exists(step.to, ec) ? platform::toQString(failure) : RenameFailureText(ENOENT);
        return {{}, QStringLiteral("<b>Nicht zurückgelegt:</b><br>") + quoted(fileName(step.to)) + QStringLiteral(": ") +
                        ui::HtmlQuote(reason)};
    }
    const std::string back = (from.parent_path() / name).string();
    // undone runs only once the file is back.
    if (step.undone)
        step.undone();
    TUndoOutcome outcome{{platform::toQString(back)}, {}};
    if (back != step.from)
        outcome.message = section("Unter neuem Namen zurückgelegt:", {quoted(fileName(step.from)) + QStringLiteral(" heißt jetzt ") +
                                                                         quoted(platform::toQString(name)) +
                                                                         QStringLiteral(": Der alte Name ist vergeben.")});
    return outcome;
}

}  // namespace

TUndoOutcome UndoStep(const TUndoStep &step) {
    return std::visit([](const auto &s) { return undo(s); }, step);
}

}  // namespace explorer
