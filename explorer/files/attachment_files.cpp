#include "explorer/files/attachment_files.h"

#include "foundation/file_retry.h"
#include "foundation/new_file.h"
#include "platform/stream.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>

namespace explorer {

namespace {

// Longest name a Linux file system takes, in bytes.
constexpr qsizetype kMaxNameBytes = 255;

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
    {TAttachmentRisk::Executable, "\x7F" "ELF"},
    {TAttachmentRisk::Executable, "MZ"},
    {TAttachmentRisk::Script, "#!"},
};

// Control characters, and the bidirectional controls that would show "gpj.exe" as "exe.jpg".
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The longest start of text whose UTF-8 takes at most bytes, never splitting a character.
QStringView utf8Prefix(QStringView text, qsizetype bytes) {
    qsizetype used = 0, i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char16_t u = text[i].unicode();
        const qsizetype size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (used + size > bytes)
            break;
        used += size;
        i += pair ? 2 : 1;
    }
    return text.first(i);
}

// Past a byte order mark, which changes nothing of what the file is.
void skipByteOrderMark(std::istream &in) {
    char mark[3] = {};
    in.read(mark, 3);
    if (in.gcount() == 3 && std::string_view(mark, 3) == "\xEF\xBB\xBF")
        return;
    in.clear();
    in.seekg(0);
}

std::string firstBytes(const std::string &file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    skipByteOrderMark(in);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return bytes;
}

// A desktop entry's launcher skips blank lines and comments before its first group, so they may
// stand before "[Desktop Entry]"; they are read past one byte at a time, however long.
bool startsAsDesktopEntry(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    skipByteOrderMark(in);
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '#')
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        else if (c != '\n' && c != '\r' && c != ' ' && c != '\t')
            break;
        if (in.peek() == EOF)
            return false;
    }
    in.unget();
    constexpr std::string_view kGroup = "[Desktop Entry]";
    std::string start(kGroup.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    return in.gcount() == static_cast<std::streamsize>(kGroup.size()) && start == kGroup;
}

void setError(std::string *error, std::string text) {
    if (error)
        *error = std::move(text);
}

}  // namespace

QString AttachmentSaveName(const QString &name) {
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name)
        if (c != u'/' && !isControl(c))
            kept += c;
    // A dot after leading blanks still hides the file.
    qsizetype start = 0;
    while (start < kept.size() && (kept[start] == u'.' || kept[start].isSpace()))
        ++start;
    const QStringView cleaned = QStringView(kept).sliced(start).trimmed();
    if (cleaned.isEmpty())
        return QStringLiteral("Anhang");
    // Too long for the file system: the end of the base name goes, a short extension stays.
    const qsizetype dot = cleaned.lastIndexOf(u'.');
    const bool keepsExtension = dot > 0 && cleaned.size() - dot <= 16;
    const QStringView extension = keepsExtension ? cleaned.sliced(dot) : QStringView();
    const QStringView base = keepsExtension ? cleaned.first(dot) : cleaned;
    const qsizetype extensionBytes = extension.toUtf8().size();
    return utf8Prefix(base, kMaxNameBytes - extensionBytes).toString() + extension.toString();
}

TSaveOutcome SaveAttachment(const std::string &bytesFile, const std::string &target, const TReplaceQuestion &askReplace,
                            std::string *error) {
    try {
        // The name is reserved first, so a file that turns up meanwhile is never replaced unasked.
        std::unique_ptr<foundation::TNewFile> reserved = foundation::TNewFile::Create(target);
        if (!reserved) {
            struct stat st {};
            if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
                setError(error, "Am Ziel liegt keine Datei: " + target);
                return TSaveOutcome::Failed;
            }
            if (!askReplace || !askReplace(QString::fromStdString(target)))
                return TSaveOutcome::Declined;
        }
        platform::TMemoryStream bytes;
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
    for (const Magic &magic : kMagics)
        if (start.starts_with(magic.start))
            return magic.risk;
    if (startsAsDesktopEntry(bytesFile))
        return TAttachmentRisk::DesktopEntry;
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
    case TAttachmentRisk::None: return {};
    case TAttachmentRisk::Executable: what = "ein Programm"; break;
    case TAttachmentRisk::Script: what = "ein Skript"; break;
    case TAttachmentRisk::DesktopEntry: what = "ein Starter für Programme"; break;
    }
    return QStringLiteral("<b>„%1“ ist %2.</b><br>Anhänge unbekannter Herkunft können Schaden anrichten. "
                          "Trotzdem öffnen?")
        .arg(AttachmentSaveName(name).toHtmlEscaped(), QString::fromUtf8(what));
}

namespace {

// A new owner-only folder under folder holding the cleaned name, filled by fill, rw for the owner
// only (never executable).
std::string privateFile(const QString &name, const std::filesystem::path &folder, std::string *error,
                        const std::function<void(foundation::TNewFile &)> &fill) {
    try {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string pattern = (folder / "Anhang-XXXXXX").string();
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
        fill(*copy);
        // Read and written by the owner only, never run.
        ::fchmod(copy->Handle(), S_IRUSR | S_IWUSR);
        copy->Keep();
        return target;
    } catch (const std::exception &e) {
        setError(error, e.what());
        return {};
    }
}

}  // namespace

std::string OpenableCopy(const std::string &bytesFile, const QString &name, const std::filesystem::path &folder,
                         std::string *error) {
    return privateFile(name, folder, error,
                       [&](foundation::TNewFile &copy) { foundation::CopyFileSafe(bytesFile, copy); });
}

std::string OpenableFile(std::string_view bytes, const QString &name, const std::filesystem::path &folder,
                         std::string *error) {
    return privateFile(name, folder, error, [&](foundation::TNewFile &copy) {
        copy.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    });
}

}  // namespace explorer
