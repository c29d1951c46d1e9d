/*
 * Tests TThumbnailCache, the on-disk thumbnail store that other file managers also read. It covers
 * how a path becomes a file URI and an entry name, where the root lies, and what Store,
 * StoreFailure and Find do. The fixture makes one PDF in a temp folder, a cache rooted there with
 * a program id, and a red 99x128 picture. modeOf and touch let tests read permission bits and
 * shift the file's time. Entries carry the URI, modification time and size as PNG text keys, and
 * Find reports Found, Missing or Failed by comparing them with the file as it is now.
 */
#include "explorer/thumbnails/thumbnail_cache.h"
#include "support/test_support.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

namespace {

using explorer::TThumbnailCache;

// The names other file managers give: the MD5s as Python's hashlib computes them.
TEST(ThumbnailCache, NamesAreTheMd5OfTheCanonicalPercentEncodedUri) {
    // Each case pairs a path with its expected URI and entry name; the fourth path, with ./, ..
    // and //, normalises to the first and so shares its name.
    const struct {
        const char *path;
        const char *uri;
        const char *name;
    } cases[] = {
        {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png", "c6ee772d9e49320e97ec29a7eb5b1697.png"},
        {"/tmp/Ordner mit Leer/Rechnung Nr. 4711 (Kopie) [1] #2 50%.pdf",
         "file:///tmp/Ordner%20mit%20Leer/Rechnung%20Nr.%204711%20(Kopie)%20%5B1%5D%20%232%2050%25.pdf",
         "2c591348296e4062d8c36e88217ccf8f.png"},
        {"/tmp/Größe & Maß+a,b;c=d@e~f!g$h'i*j:k.pdf",
         "file:///tmp/Gr%C3%B6%C3%9Fe%20&%20Ma%C3%9F+a,b%3Bc=d@e~f!g$h'i*j:k.pdf", "6c1f181090aa5385c591e48d8fe22e10.png"},
        {"/home/jens/./tmp/../photos//me.png", "file:///home/jens/photos/me.png", "c6ee772d9e49320e97ec29a7eb5b1697.png"},
    };
    for (const auto &c : cases) {
        const QString uri = TThumbnailCache::FileUri(QString::fromUtf8(c.path));
        EXPECT_EQ(uri.toStdString(), c.uri) << c.path;
        EXPECT_EQ(TThumbnailCache::EntryName(uri).toStdString(), c.name) << c.path;
    }
    // 128 pixels selects the normal flavor folder and 256 the large one.
    EXPECT_STREQ(TThumbnailCache::Flavor(128), "normal");
    EXPECT_STREQ(TThumbnailCache::Flavor(256), "large");
}

// GLib's URI of a file (what GLib-based file managers name their entries by), when gio is there.
TEST(ThumbnailCache, TheUriIsTheOneGioGives) {
    // Skipped, not failed, where gio is not installed.
    if (!testsupport::haveTool("gio"))
        GTEST_SKIP() << "gio is not installed";
    testsupport::TempDir dir;
    const auto file = dir / "Größe & Maß+a,b;c=d@e~f!g$h'i*j:k #%[x] ü.pdf";
    testsupport::writeFile(file, "x");
    QProcess gio;
    gio.start("gio", {"info", "-a", "standard::name", QString::fromStdString(file.string())});
    ASSERT_TRUE(gio.waitForFinished(30000));
    const QString out = QString::fromUtf8(gio.readAllStandardOutput());
    const qsizetype at = out.indexOf("uri: ");
    ASSERT_GE(at, 0) << out.toStdString();
    // mid starts 5 characters after the match, past "uri: ", and stops before the newline, so the
    // compared text has neither prefix nor line break.
    EXPECT_EQ(TThumbnailCache::FileUri(QString::fromStdString(file.string())),
              out.mid(at + 5, out.indexOf('\n', at) - at - 5));
}

TEST(ThumbnailCache, TheRootFollowsXdgCacheHome) {
    {
        testsupport::ScopedEnv cache("XDG_CACHE_HOME", "/srv/cache");
        // An absolute XDG_CACHE_HOME is used as given, with thumbnails appended.
        EXPECT_EQ(TThumbnailCache::DefaultRoot(), "/srv/cache/thumbnails");
    }
    testsupport::ScopedEnv home("HOME", "/home/jens");
    // A null, an empty and a relative value all fall back to HOME/.cache/thumbnails.
    for (const char *cache : {static_cast<const char *>(nullptr), "", "relative/cache"}) {
        testsupport::ScopedEnv unset("XDG_CACHE_HOME", cache);
        EXPECT_EQ(TThumbnailCache::DefaultRoot(), "/home/jens/.cache/thumbnails");
    }
}

class ThumbnailCacheTest : public testing::Test {
protected:
    ThumbnailCacheTest() {
        std::filesystem::create_directories(file.parent_path());
        testsupport::writeFile(file, "%PDF-1.4 ...");
        picture.fill(Qt::red);
    }
    // Keeps only the permission bits; if stat fails, st stays zeroed and the result is 0.
    static unsigned modeOf(const std::filesystem::path &path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    // Moves the file's modification time by seconds.
    void touch(int seconds) {
        const auto time = std::filesystem::last_write_time(file);
        // A negative count moves the time back; any shift makes the stored MTime differ.
        std::filesystem::last_write_time(file, time + std::chrono::seconds(seconds));
    }
    QString path() const { return QString::fromStdString(file.string()); }

    testsupport::TempDir dir;
    std::filesystem::path file = dir / "docs" / "Rechnung 1.pdf";
    // The second argument names the folder under fail where failure entries go, as the second test
    // checks.
    TThumbnailCache cache{dir / "cache" / "thumbnails", "orvik-9.9"};
    // At 99x128 the picture already fits the normal size, so it is stored at that size.
    QImage picture{99, 128, QImage::Format_RGB32};
};

TEST_F(ThumbnailCacheTest, AnEntryHasItsKeysAndOwnerOnlyModesAndIsFoundUntilTheFileChanges) {
    ASSERT_TRUE(cache.Store(path(), 128, picture));
    const auto entry = cache.EntryPath(path(), 128);
    EXPECT_EQ(entry.parent_path(), dir / "cache" / "thumbnails" / "normal");
    // Root, flavor folder and entry are readable only by the owner.
    EXPECT_EQ(modeOf(dir / "cache" / "thumbnails"), 0700u);
    EXPECT_EQ(modeOf(entry.parent_path()), 0700u);
    EXPECT_EQ(modeOf(entry), 0600u);
    // Exactly one file in the flavor folder: any temporary file used while writing is gone
    // afterward.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no scratch file stays";

    const QImage stored(QString::fromStdString(entry.string()));
    EXPECT_EQ(stored.text("Thumb::URI"), TThumbnailCache::FileUri(path()));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // MTime is whole seconds and Size the byte count, both as stat reports them for the file.
    EXPECT_EQ(stored.text("Thumb::MTime"), QString::number(st.st_mtime));
    EXPECT_EQ(stored.text("Thumb::Size"), QString::number(st.st_size));
    // Plain tEXt chunks, as the format's readers expect them, however long the URI.
    EXPECT_NE(testsupport::readFile(entry).find("tEXtThumb::URI"), std::string::npos);

    const TThumbnailCache::Lookup found = cache.Find(path(), 128);
    EXPECT_EQ(found.state, TThumbnailCache::State::Found);
    EXPECT_EQ(found.image.size(), picture.size());
    EXPECT_EQ(found.image.pixel(5, 5), qRgb(255, 0, 0));
    // The same file at 256 looks in large, where nothing was stored.
    EXPECT_EQ(cache.Find(path(), 256).state, TThumbnailCache::State::Missing) << "the large flavor is its own";

    touch(-60);
    EXPECT_EQ(cache.Find(path(), 128).state, TThumbnailCache::State::Missing) << "stale time";
    ASSERT_TRUE(cache.Store(path(), 128, picture));
    const auto time = std::filesystem::last_write_time(file);
    // Longer content with the old time restored: only Size differs, and that alone makes the entry
    // Missing.
    testsupport::writeFile(file, "%PDF-1.4 longer now");
    std::filesystem::last_write_time(file, time);
    EXPECT_EQ(cache.Find(path(), 128).state, TThumbnailCache::State::Missing) << "same time, other size";

    // Another file's entry under this name (a copy, a rename) does not count.
    const auto other = dir / "docs" / "Rechnung 2.pdf";
    // The second file gets the same content and time as the first has now, so its entry matches in
    // MTime and Size.
    testsupport::writeFile(other, "%PDF-1.4 longer now");
    std::filesystem::last_write_time(other, time);
    ASSERT_TRUE(cache.Store(QString::fromStdString(other.string()), 128, picture));
    // Copying that entry over this file's leaves only the URI key to tell them apart.
    std::filesystem::copy_file(cache.EntryPath(QString::fromStdString(other.string()), 128), entry,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(cache.Find(path(), 128).state, TThumbnailCache::State::Missing) << "another URI";
}

TEST_F(ThumbnailCacheTest, LargePicturesAreFittedAndFailuresKeptApartUntilTheFileChanges) {
    // 600x300 at 256 is fitted on its longer side with the aspect kept: 256x128.
    ASSERT_TRUE(cache.Store(path(), 256, QImage(600, 300, QImage::Format_RGB32)));
    EXPECT_EQ(cache.Find(path(), 256).image.size(), QSize(256, 128));
    EXPECT_EQ(cache.EntryPath(path(), 256).parent_path().filename(), "large");

    // An entry another program left, with the right keys but far larger than a thumbnail, is
    // not taken (nor decoded).
    QImage huge(3000, 3000, QImage::Format_RGB32);
    huge.fill(Qt::white);
    // The keys come from the real entry, so only the picture size is wrong.
    const QImage fitted(QString::fromStdString(cache.EntryPath(path(), 256).string()));
    for (const char *key : {"Thumb::URI", "Thumb::MTime", "Thumb::Size"})
        huge.setText(key, fitted.text(key));
    ASSERT_TRUE(huge.save(QString::fromStdString(cache.EntryPath(path(), 256).string()), "png"));
    // Missing rather than Found: an entry this large is refused.
    EXPECT_EQ(cache.Find(path(), 256).state, TThumbnailCache::State::Missing);

    const auto lonely = dir / "docs" / "kaputt.pdf";
    testsupport::writeFile(lonely, "kein PDF");
    const QString broken = QString::fromStdString(lonely.string());
    ASSERT_TRUE(cache.StoreFailure(broken));
    const auto failure = cache.FailurePath(broken);
    // Failure entries go under fail and the program id, not a flavor folder, and both levels are
    // owner-only.
    EXPECT_EQ(failure.parent_path(), dir / "cache" / "thumbnails" / "fail" / "orvik-9.9");
    EXPECT_EQ(modeOf(failure.parent_path()), 0700u);
    EXPECT_EQ(modeOf(failure.parent_path().parent_path()), 0700u);
    EXPECT_EQ(modeOf(failure), 0600u);
    const QImage stored(QString::fromStdString(failure.string()));
    EXPECT_EQ(stored.text("Thumb::URI"), TThumbnailCache::FileUri(broken));
    EXPECT_FALSE(stored.text("Thumb::MTime").isEmpty());
    // One failure entry answers Find at both sizes as Failed, with a null image.
    for (int size : {128, 256}) {
        const TThumbnailCache::Lookup lookup = cache.Find(broken, size);
        EXPECT_EQ(lookup.state, TThumbnailCache::State::Failed) << size;
        EXPECT_TRUE(lookup.image.isNull()) << size;
    }
    // Moving the file's time 5 s forward makes the failure stale.
    std::filesystem::last_write_time(lonely, std::filesystem::last_write_time(lonely) + std::chrono::seconds(5));
    EXPECT_EQ(cache.Find(broken, 128).state, TThumbnailCache::State::Missing) << "changed since it failed";

    std::filesystem::remove(lonely);
    // A deleted file finds nothing, and StoreFailure then writes no entry.
    EXPECT_EQ(cache.Find(broken, 128).state, TThumbnailCache::State::Missing);
    EXPECT_FALSE(cache.StoreFailure(broken)) << "no entry for a file that is not there";
}

}  // namespace
