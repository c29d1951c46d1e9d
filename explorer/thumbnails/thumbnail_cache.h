#pragma once

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

// The thumbnail cache that file managers share (the freedesktop layout): below the cache's
// "thumbnails" folder, "normal" holds pictures up to 128 pixels, "large" up to 256, each named by
// the MD5 of the file's canonical file:// URI and carrying that URI, the file's modification time
// and size in PNG text keys; "fail/<program>-<version>" holds one empty PNG per file this program
// could not make a picture of. An entry counts only while the file's time and size still match.
// Folders are made owner-only, files owner-only, written beside their name and renamed, so a
// reader never sees half a file. Everything here reads or writes the disk: not for the GUI thread.
namespace explorer {

class TThumbnailCache {
public:
    // root: the "thumbnails" folder; failFolder: the name of this program's failure folder.
    explicit TThumbnailCache(std::filesystem::path root = DefaultRoot(), std::string failFolder = DefaultFailFolder());

    // $XDG_CACHE_HOME/thumbnails when that is an absolute path, else ~/.cache/thumbnails.
    static std::filesystem::path DefaultRoot();
    // "orvik-" and the program's version.
    static std::string DefaultFailFolder();

    // The canonical URI of a local file: absolute, cleaned of "." and "..", each byte of its UTF-8
    // path percent-encoded (upper-case hex) except letters, digits and -._~!$&'()*+,/:=@.
    static QString FileUri(const QString &path);
    // The MD5 of the URI, lower-case hex, and ".png".
    static QString EntryName(const QString &uri);
    // "normal" for sizes up to 128, "large" above.
    static const char *Flavor(int size);

    std::filesystem::path EntryPath(const QString &path, int size) const;
    std::filesystem::path FailurePath(const QString &path) const;

    enum class State { Missing, Found, Failed };
    struct Lookup {
        State state = State::Missing;
        QImage image;  // when Found
    };
    // What the cache holds for the file as it is now: a picture, a failure, or nothing (also for
    // an entry made of an older state of the file, or for a file that is not there).
    Lookup Find(const QString &path, int size) const;
    // Stores the picture (scaled down to the flavor's size when larger) or a failure for the file
    // as it is now; false when the file is gone or the entry could not be written.
    bool Store(const QString &path, int size, const QImage &image) const;
    bool StoreFailure(const QString &path) const;

    const std::filesystem::path &Root() const { return root_; }

private:
    bool write(const std::filesystem::path &entry, const QString &path, const QImage &image) const;

    std::filesystem::path root_;
    std::string failFolder_;
};

}  // namespace explorer
