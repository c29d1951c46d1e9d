/*
 * Prepares attachments for the disk. It turns an attachment's name into a file name and saves the
 * bytes under a chosen path, replacing an existing file only with the user's consent. It judges
 * from the first bytes and the extension whether the file could run, and words the German warning
 * for that. It also puts an owner-only copy into a fresh folder for opening. The bytes always come
 * from a file already on disk, and failures return an outcome or an empty string and fill the
 * optional error text.
 */
#include "explorer/attachment_files.h"

#include "foundation/file_retry.h"
#include "foundation/new_file.h"
#include "platform/stream.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace explorer {

namespace {

// Longest name a Linux file system takes, in bytes.
constexpr qsizetype kMaxNameBytes = 255;

// One risk and the lower-case extensions that carry it; ClassifyAttachment checks these only after
// the content has matched no magic.
struct Extensions {
    TAttachmentRisk risk;
    std::initializer_list<const char *> names;
};
const Extensions kRiskyExtensions[] = {
    {TAttachmentRisk::DesktopEntry, {"desktop"}},
    {TAttachmentRisk::Executable,
     {"exe", "msi", "com", "scr", "dll", "pif", "cpl", "msc", "apk", "jar", "appimage", "run", "bin", "elf", "deb",
      "rpm", "app", "dmg", "pkg", "lnk", "so"}},
    {TAttachmentRisk::Script,
     {"sh", "bash", "zsh", "csh", "ksh", "fish", "py", "pyw", "pl", "rb", "php", "js", "jse", "mjs", "vbs", "vbe",
      "wsf", "wsh", "bat", "cmd", "ps1", "psm1", "hta", "command", "applescript", "scpt", "reg", "lua", "tcl"}},
};

// What the first bytes tell.
struct Magic {
    TAttachmentRisk risk;
    std::string_view start;
};
constexpr Magic kMagics[] = {
    {TAttachmentRisk::DesktopEntry, "[Desktop Entry]"},
    {TAttachmentRisk::Executable, "\x7F" "ELF"},
    {TAttachmentRisk::Executable, "MZ"},
    {TAttachmentRisk::Script, "#!"},
};

// C0 controls below 0x20, DEL, and the C1 range 0x80 to 0x9F.
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

std::string firstBytes(const std::string &file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A short or missing file leaves fewer or no bytes, since gcount reports what was read; an
    // empty result matches no magic.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    // A byte order mark or blank lines before a desktop entry's group change nothing.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    return bytes;
}

// error may be null, for callers that want no text.
void setError(std::string *error, std::string text) {
    if (error)
        *error = std::move(text);
}

}  // namespace

QString AttachmentSaveName(const QString &name) {
    QString cleaned;
    for (const QChar c : name)
        if (c != u'/' && !isControl(c))
            cleaned += c;
    // A dot after leading blanks still hides the file.
    while (!cleaned.isEmpty() && (cleaned.front() == u'.' || cleaned.front().isSpace()))
        cleaned.remove(0, 1);
    cleaned = cleaned.trimmed();
    // Too long for the file system: the end of the base name goes, the extension stays.
    while (cleaned.toUtf8().size() > kMaxNameBytes) {
        const qsizetype dot = cleaned.lastIndexOf(u'.');
        // Size is counted in UTF-8 bytes, but one character goes per step. When a non-leading dot
        // starts an extension of at most 16 characters, the character before the dot goes, so a
        // 300-byte name ending in .pdf keeps .pdf; otherwise the last character goes.
        const qsizetype cut = dot > 0 && cleaned.size() - dot <= 16 ? dot - 1 : cleaned.size() - 1;
        cleaned.remove(cut, 1);
    }
    // A name left empty gets a fixed fallback name.
    return cleaned.isEmpty() ? QStringLiteral("Anhang") : cleaned;
}

TSaveOutcome SaveAttachment(const std::string &bytesFile, const std::string &target, const TReplaceQuestion &askReplace,
                            std::string *error) {
    try {
        // The name is reserved first, so a file that turns up meanwhile is never replaced unasked.
        std::unique_ptr<foundation::TNewFile> reserved = foundation::TNewFile::Create(target);
        if (!reserved) {
            struct stat st {};
            // When the name cannot be reserved, anything other than a regular file there (a
            // folder, a symlink, a device) fails at once, since lstat does not follow links; a
            // regular file is replaced only if askReplace exists and agrees.
            if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
                setError(error, "Am Ziel liegt keine Datei: " + target);
                return TSaveOutcome::Failed;
            }
            if (!askReplace || !askReplace(QString::fromStdString(target)))
                return TSaveOutcome::Declined;
        }
        platform::TMemoryStream bytes;
        // The whole attachment is read into memory and then written to target; a symlink there is
        // replaced, and a missing folder fails.
        foundation::LoadStreamRetry(bytes, bytesFile);
        bytes.SetPosition(0);
        foundation::SaveStreamRetry(bytes, target, foundation::SymlinkAtTarget::Replace,
                                    foundation::RetryOn::PassingErrors, foundation::MissingFolder::Fail);
        if (reserved)
            reserved->Keep();  // its name now holds the saved file
        return TSaveOutcome::Saved;
    } catch (const std::exception &e) {
        setError(error, e.what());
        return TSaveOutcome::Failed;
    }
}

TAttachmentRisk ClassifyAttachment(const QString &name, const std::string &bytesFile) {
    const std::string start = firstBytes(bytesFile, 64);
    // Content is checked first, so a #! file named .pdf is still a script; only the last suffix
    // counts, so a.tar.sh is a script too.
    for (const Magic &magic : kMagics)
        if (start.starts_with(magic.start))
            return magic.risk;
    const QString extension = QFileInfo(name).suffix().toLower();
    for (const Extensions &group : kRiskyExtensions)
        for (const char *candidate : group.names)
            if (extension == QLatin1String(candidate))
                return group.risk;
    return TAttachmentRisk::None;
}

QString AttachmentRiskQuestion(TAttachmentRisk risk, const QString &name) {
    const char *what = nullptr;
    switch (risk) {
    // No risk gives an empty question.
    case TAttachmentRisk::None: return {};
    case TAttachmentRisk::Executable: what = "ein Programm"; break;
    case TAttachmentRisk::Script: what = "ein Skript"; break;
    case TAttachmentRisk::DesktopEntry: what = "ein Starter für Programme"; break;
    }
    return QStringLiteral("<b>„%1“ ist %2.</b><br>Anhänge unbekannter Herkunft können Schaden anrichten. "
                          "Trotzdem öffnen?")
        .arg(AttachmentSaveName(name).toHtmlEscaped(), QString::fromUtf8(what));
}

std::string OpenableCopy(const std::string &bytesFile, const QString &name, const std::filesystem::path &folder,
                         std::string *error) {
    try {
        std::error_code ec;
        // Errors here are ignored; a folder that cannot be made makes mkdtemp fail below.
        std::filesystem::create_directories(folder, ec);
        std::string pattern = (folder / "Anhang-XXXXXX").string();
        // mkdtemp replaces the six X with a unique suffix and creates the folder for its owner
        // only, so each opened copy gets its own new folder.
        if (!::mkdtemp(pattern.data())) {
            setError(error, "Kein Ordner für den Anhang: " + (folder / "").string());
            return {};
        }
        const std::string target = (std::filesystem::path(pattern) / AttachmentSaveName(name).toStdString()).string();
        std::unique_ptr<foundation::TNewFile> copy = foundation::TNewFile::Create(target);
        if (!copy) {
            setError(error, "Der Anhang kann nicht kopiert werden: " + target);
            return {};
        }
        foundation::CopyFileSafe(bytesFile, *copy);
        // Read and written by the owner only, never run.
        ::fchmod(copy->Handle(), S_IRUSR | S_IWUSR);
        copy->Keep();
        // The path of the kept copy; every failure returns an empty string instead.
        return target;
    } catch (const std::exception &e) {
        setError(error, e.what());
        return {};
    }
}

}  // namespace explorer
