/*
 * Writes the virtual files of a drop to disk and turns saved Internet shortcuts back into their
 * URLs. SaveVirtualFiles gets each file's contents device and names the file with
 * MakeSafeFileName, made unique by uniqueName. It creates the file with createFresh and copies the
 * contents in blocks through writeAll. When all files are written, shortcutUrl replaces each
 * ".url" path that holds a shortcut with its URL. Any failure is thrown and caught once in
 * SaveVirtualFiles, which then returns false.
 */
#include "ui/tree/virtual_files.h"

#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/str_utils.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "platform/string_list.h"

#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace ui {

namespace {

// Size of the one buffer that is reused to copy every file.
constexpr qsizetype kCopyBlock = 32768;
constexpr int kMaxNameBytes = 255;

// Writes all of bytes to fd.
void writeAll(int fd, const char *bytes, qint64 count) {
    while (count > 0) {
        // A write may take fewer bytes than asked, so the loop moves on by what it took. An
        // interrupted write is retried; an error or a write of nothing throws.
        const ssize_t n = ::write(fd, bytes, static_cast<std::size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("write");
        bytes += n;
        count -= n;
    }
}

// A new file of its own: an existing regular file of that name is replaced, a link in its place
// removed rather than followed.
int createFresh(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str());
    // With O_EXCL and O_NOFOLLOW the open fails rather than reuse or follow anything still at the
    // path, such as a directory or a link made after the unlink.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("create");
    return fd;
}

// Puts "[n]" before the last suffix until the name is free, then reserves it. With "a.txt" taken,
// the next becomes "a[1].txt"; "x.tar.gz" becomes "x.tar[1].gz", and "notes" becomes "notes[1]".
QString uniqueName(const QString &name, QSet<QString> &taken) {
    QString candidate = name;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = name.left(name.size() - suffix.size());
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = QStringLiteral("%1[%2]%3").arg(base).arg(n).arg(suffix);
    taken.insert(candidate);
    return candidate;
}

// The URL of an Internet shortcut file, empty when it is none.
QString shortcutUrl(const std::string &path) {
    platform::TStringList lines;
    foundation::LoadStringsRetry(lines, path);
    // The marker may stand anywhere and in any case. The URL is the rest of the first line that
    // begins with "URL=", in any case.
    if (!platform::toQString(lines.Text()).toUpper().contains(QStringLiteral("[INTERNETSHORTCUT]")))
        return {};
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = platform::toQString(lines.Strings(i));
        if (line.startsWith(QStringLiteral("URL="), Qt::CaseInsensitive))
            return line.mid(4);
    }
    return {};
}

}  // namespace

QString MakeSafeFileName(const QString &name) {
    static const QString kForbidden = QStringLiteral("\\?|><:/*\"");
    QString safe;
    for (const QChar c : name)
        if (c.unicode() >= 32 && !kForbidden.contains(c))
            safe += c;
    safe = safe.trimmed();
    // A name such as ".." or "..." counts as empty and so gets a number.
    if (!safe.isEmpty() && safe.count(QLatin1Char('.')) == safe.size())
        safe.clear();
    if (safe.isEmpty())
        return QString::number(foundation::NewGuidHash());
    // Example: a 300-byte name ending in ".pdf" keeps ".pdf" and loses characters from its base
    // until the whole is at most 255 bytes. A suffix longer than 32 characters is not kept apart.
    if (safe.toUtf8().size() > kMaxNameBytes) {
        const QString suffix = QFileInfo(safe).suffix();
        const QString tail = suffix.isEmpty() || suffix.size() > 32 ? QString() : QLatin1Char('.') + suffix;
        QString base = safe.left(safe.size() - tail.size());
        while (!base.isEmpty() && (base + tail).toUtf8().size() > kMaxNameBytes)
            base.chop(1);
        // Chopping may leave the first half of a surrogate pair at the end, so that half goes too.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        safe = base + tail;
    }
    return safe;
}

bool SaveVirtualFiles(const std::vector<TVirtualFile> &files, QStringList &result) {
    result.clear();
    try {
        const std::string folder = foundation::GetTempDirFolder("VirtualTempPath");
        QSet<QString> taken;
        QByteArray buffer(kCopyBlock, '\0');
        for (const TVirtualFile &file : files) {
            // A file without a contents function, or whose function gives no device, is skipped
            // and adds nothing to the result.
            std::unique_ptr<QIODevice> contents = file.Contents ? file.Contents() : nullptr;
            if (!contents)
                continue;
            const QString name = uniqueName(MakeSafeFileName(file.Name), taken);
            const std::string path = folder + platform::toStdString(name);
            const int fd = createFresh(path);
            result.append(platform::toQString(path));
            const platform::ScopeExit closeFile([fd] { ::close(fd); });
            if (!contents->isOpen())
                contents->open(QIODevice::ReadOnly);
            contents->seek(0);
            // Until a read gives nothing: a reported size may be missing or wrong.
            for (;;) {
                const qint64 n = contents->read(buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                writeAll(fd, buffer.constData(), n);
            }
        }
        // A ".url" with no marker or no URL line stays a path.
        for (QString &entry : result)
            if (entry.endsWith(QStringLiteral(".url"), Qt::CaseInsensitive))
                if (const QString url = shortcutUrl(platform::toStdString(entry)); !url.isEmpty())
                    entry = url;
    } catch (...) {
        // Any failure ends the whole save. The result keeps the paths appended so far.
        return false;
    }
    return true;
}

}  // namespace ui
