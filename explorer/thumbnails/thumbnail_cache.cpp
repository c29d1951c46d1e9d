/*
 * Reads and writes a thumbnail cache on disk in which each entry is a PNG carrying the source
 * file's URI, modification time and size in text keys. EntryPath and FailurePath name an entry by
 * the MD5 of the file's URI. Find reads entries back and accepts one only while its keys match the
 * file's current stat. Store and StoreFailure go through write, which stats the file again, makes
 * each missing folder owner-only, inserts the keys into the encoded PNG and writes it under a
 * scratch name before renaming it into place.
 */
#include "explorer/thumbnails/thumbnail_cache.h"

#include <QImageReader>

#include "platform/qt/qstr.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#ifndef ORVIK_VERSION
// Used only when the build defines no version; the failure folder is then named with "0".
#define ORVIK_VERSION "0"
#endif

namespace explorer {

namespace {

constexpr int kNormalSize = 128;
constexpr int kLargeSize = 256;
constexpr const char *kUri = "Thumb::URI";
constexpr const char *kMTime = "Thumb::MTime";
constexpr const char *kSize = "Thumb::Size";

// The file's modification time in seconds and its size, as the keys give them.
struct FileState {
    // Both are decimal text of the stat values, so they can be put into keys and compared as
    // numbers.
    QString mtime, size;
};

// Anything that is not a regular file, such as a folder or a missing path, gives no state, so Find
// reports Missing and write stores nothing.
std::optional<FileState> stateOf(const QString &path) {
    struct stat st {};
    if (::stat(platform::toStdString(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileState{QString::number(static_cast<qint64>(st.st_mtime)), QString::number(static_cast<qint64>(st.st_size))};
}

// A number key compared as a number: "0123" and "123" are one time.
bool sameNumber(const QString &stored, const QString &actual) {
    bool ok = false;
    // Only the stored side is trimmed and must parse; a key holding " 0123" still matches an mtime
    // of 123.
    const qint64 value = stored.trimmed().toLongLong(&ok);
    return ok && value == actual.toLongLong();
}

// Whether the entry at file was made of the file at path as it is now; its picture in image. The
// keys are read from the image itself: QImageReader::text() cuts keys at their first colon.
bool matches(const std::filesystem::path &file, const QString &path, const FileState &state, QImage *image) {
    // Other programs write this cache too: a picture larger than its folder allows is not decoded.
    QImageReader reader(QString::fromStdString(file.string()), "png");
    // The size comes from the header without decoding, so an oversized picture costs no pixel
    // memory before it is rejected.
    const QSize side = reader.size();
    if (!side.isValid() || side.width() > kLargeSize || side.height() > kLargeSize)
        return false;
    QImage entry = reader.read();
    // A URI mismatch also catches an MD5 name shared by two different files.
    if (entry.isNull() || entry.text(kUri) != TThumbnailCache::FileUri(path) ||
        !sameNumber(entry.text(kMTime), state.mtime))
        return false;
    // Size is optional; when present it must agree.
    if (const QString size = entry.text(kSize); !size.isEmpty() && !sameNumber(size, state.size))
        return false;
    // A failure check passes null, so its placeholder picture is never kept.
    if (image)
        *image = std::move(entry);
    return true;
}

// A PNG text chunk (Latin-1 keyword and text), CRC over its type and data.
QByteArray textChunk(const QByteArray &key, const QByteArray &text) {
    // The chunk type is part of body because the CRC must cover both type and data.
    const QByteArray body = "tEXt" + key + '\0' + text;
    QByteArray chunk;
    // Writes big-endian, most significant byte first, as PNG lengths and CRCs require.
    const auto putUint = [&chunk](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(static_cast<char>((v >> shift) & 0xFF));
    };
    // The length counts only key, NUL and text: a 10-byte key with a 20-byte text gives a body of
    // 35 and a length of 31.
    putUint(static_cast<quint32>(body.size() - 4));
    chunk.append(body);
    putUint(static_cast<quint32>(
        ::crc32(0, reinterpret_cast<const Bytef *>(body.constData()), static_cast<uInt>(body.size()))));
    return chunk;
}

// The PNG with the keys in tEXt chunks right after its header chunk (signature 8 bytes, IHDR 25).
QByteArray pngWithKeys(const QImage &image, const std::vector<std::pair<QByteArray, QByteArray>> &keys) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An encoded PNG shorter than 33 bytes cannot hold a full header chunk, so nothing is returned
    // rather than splicing into it.
    if (!image.save(&buffer, "PNG") || png.size() < 33)
        return {};
    QByteArray chunks;
    for (const auto &[key, text] : keys)
        chunks += textChunk(key, text);
    // Text chunks may not come before the header chunk, so they go directly after it and ahead of
    // the image data.
    return png.insert(33, chunks);
}

// Makes the folder owner-only when it is not there (its parents as usual).
bool makeFolder(const std::filesystem::path &folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return true;
    std::filesystem::create_directories(folder.parent_path(), ec);
    // If mkdir fails because another process created the folder in the meantime, the second
    // directory check still reports success.
    return ::mkdir(folder.c_str(), 0700) == 0 || std::filesystem::is_directory(folder, ec);
}

bool writeWhole(const std::filesystem::path &entry, const QByteArray &bytes) {
    // mkstemp creates the scratch file in the entry's own folder, so the later rename stays on one
    // file system and replaces the entry in one step.
    std::string scratch = entry.string() + ".XXXXXX";
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0)
        return false;
    qsizetype done = 0;
    // write may accept fewer bytes than asked, so the loop continues from where it stopped; an
    // error or a zero return leaves done short.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    const bool written = ::fchmod(fd, 0600) == 0 && done == bytes.size();
    // On any failure the scratch file is removed and the old entry, if there is one, stays as it
    // was.
    if (::close(fd) != 0 || !written || ::rename(scratch.c_str(), entry.c_str()) != 0) {
        ::unlink(scratch.c_str());
        return false;
    }
    return true;
}

}  // namespace

TThumbnailCache::TThumbnailCache(std::filesystem::path root, std::string failFolder)
    : root_(std::move(root)), failFolder_(std::move(failFolder)) {}

std::filesystem::path TThumbnailCache::DefaultRoot() {
    const char *cache = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored; when HOME is unset or empty, Qt's home path is used
    // instead.
    if (cache && *cache == '/')
        return std::filesystem::path(cache) / "thumbnails";
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : QDir::homePath().toStdString()) / ".cache" / "thumbnails";
}

std::string TThumbnailCache::DefaultFailFolder() { return std::string("orvik-") + ORVIK_VERSION; }

QString TThumbnailCache::FileUri(const QString &path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The name's own bytes, also where they are not UTF-8.
    const QByteArray bytes = QByteArray::fromStdString(platform::toStdString(absolute));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("!$&'()*+,/:=@"));
}

QString TThumbnailCache::EntryName(const QString &uri) {
    // The URI is pure ASCII after percent-encoding, so its UTF-8 bytes are exactly the bytes that
    // were hashed.
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) + ".png";
}

// 128 gives "normal" and 129 gives "large", so any request above 128 shares the 256-pixel folder.
const char *TThumbnailCache::Flavor(int size) { return size <= kNormalSize ? "normal" : "large"; }

std::filesystem::path TThumbnailCache::EntryPath(const QString &path, int size) const {
    return root_ / Flavor(size) / EntryName(FileUri(path)).toStdString();
}

std::filesystem::path TThumbnailCache::FailurePath(const QString &path) const {
    return root_ / "fail" / failFolder_ / EntryName(FileUri(path)).toStdString();
}

TThumbnailCache::Lookup TThumbnailCache::Find(const QString &path, int size) const {
    Lookup lookup;
    const std::optional<FileState> state = stateOf(path);
    if (!state)
        return lookup;
    // A picture takes precedence over a failure entry for the same file.
    if (matches(EntryPath(path, size), path, *state, &lookup.image))
        lookup.state = State::Found;
    else if (matches(FailurePath(path), path, *state, nullptr))
        lookup.state = State::Failed;
    // A picture read from an entry that was then rejected is cleared, so the image is set only for
    // Found.
    if (lookup.state != State::Found)
        lookup.image = QImage();
    return lookup;
}

bool TThumbnailCache::Store(const QString &path, int size, const QImage &image) const {
    // A request for 200 uses the 256 limit, so a 300×150 picture is stored as 256×128; smaller
    // pictures are never enlarged.
    const int limit = size <= kNormalSize ? kNormalSize : kLargeSize;
    const QImage fitted = image.width() > limit || image.height() > limit
                              ? image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    return !fitted.isNull() && write(EntryPath(path, size), path, fitted);
}

bool TThumbnailCache::StoreFailure(const QString &path) const {
    // The failure entry's picture is a single transparent pixel; only its keys carry meaning.
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    return write(FailurePath(path), path, empty);
}

bool TThumbnailCache::write(const std::filesystem::path &entry, const QString &path, const QImage &image) const {
    // The keys describe the file when the entry is written, not when the picture was made.
    const std::optional<FileState> state = stateOf(path);
    if (!state)
        return false;
    std::filesystem::path folder = root_;
    bool made = makeFolder(folder);
    // Walks from root_ down to the entry's folder, for example "fail" and then the failure folder,
    // and makes each one owner-only; after the first failure no further folders are made.
    for (const auto &step : entry.parent_path().lexically_relative(root_))
        made = made && makeFolder(folder /= step);
    if (!made)
        return false;
    const QByteArray png = pngWithKeys(image, {{kUri, FileUri(path).toLatin1()},
                                               {kMTime, state->mtime.toLatin1()},
                                               {kSize, state->size.toLatin1()},
                                               {"Software", "Orvik"}});
    return !png.isEmpty() && writeWhole(entry, png);
}

}  // namespace explorer
