// The index's folder and files seen as another user's through the user seam (CI runs as root,
// where the owner alone never refuses).
#include "search/index/index_location.h"
#include "search/index/search_index.h"
#include "search/index/writer_lock.h"
#include "search/indexer/crash_marker.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The reason the call raised, "" when it did not.
std::string refusal(const std::function<void()> &call) {
    try {
        call();
    } catch (const search::TIndexError &e) {
        EXPECT_EQ(e.Fault(), search::TIndexFault::Refused) << e.what();
        return e.what();
    }
    return {};
}

}  // namespace

TEST(IndexFolder, AnotherUsersFolderOrFilesAreRefused) {
    testsupport::TempDir dir;
    const fs::path db = dir / "index.sqlite";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    const search::TIndexUser other{::geteuid() + 1, ::getegid()};
    for (const auto &[name, call] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"folder", [&] { search::TIndexFolder folder(db, other); }},
             {"lock", [&] { search::TWriterLock lock(db, other); }},
             {"marker", [&] { search::TCrashMarker marker(db, other); }},
         })
        EXPECT_NE(refusal(call).find("gehört einem anderen Benutzer"), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(db.string() + ".lock"));
    EXPECT_FALSE(fs::exists(db.string() + ".current"));
    // The caller's own: used.
    EXPECT_EQ(refusal([&] { search::TWriterLock lock(db); }), "");

    // A file of the index that another user made in the folder (a chown needs root).
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    for (const char *suffix : {"", ".lock", ".current"}) {
        const fs::path file = db.string() + suffix;
        testsupport::writeFile(file, "");
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        ASSERT_EQ(::chown(file.c_str(), 4711, 4711), 0);
        const std::string why = refusal([&] {
            search::TIndexFolder folder(db);
            folder.CheckDatabaseFiles();
            search::TWriterLock lock(db);
            search::TCrashMarker marker(db);
        });
        EXPECT_NE(why.find("gehört einem anderen Benutzer"), std::string::npos) << suffix << ": " << why;
        fs::remove(file);
    }
}

// A folder its group may write is open to others unless that group is the user's own (Debian
// makes one per user, and a umask of 002 then gives every folder group write).
TEST(IndexFolder, GroupWriteCountsOnlyForAnotherGroup) {
    testsupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0770), 0);
    const fs::path db = dir / "index.sqlite";
    EXPECT_EQ(refusal([&] { search::TIndexFolder folder(db, {::geteuid(), ::getegid()}); }), "");
    EXPECT_NE(refusal([&] { search::TIndexFolder folder(db, {::geteuid(), ::getegid() + 1}); })
                  .find("für andere beschreibbar"),
              std::string::npos);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    testsupport::writeFile(db, "");
    ASSERT_EQ(::chmod(db.c_str(), 0640), 0);
    EXPECT_EQ(refusal([&] { search::TIndexFolder(db, {::geteuid(), ::getegid()}).CheckDatabaseFiles(); }), "");
    EXPECT_NE(refusal([&] { search::TIndexFolder(db, {::geteuid(), ::getegid() + 1}).CheckDatabaseFiles(); })
                  .find("für andere lesbar"),
              std::string::npos);
}

// The marker is written through its descriptor, emptied first, and taken back whole.
TEST(IndexFolder, CrashMarkerRoundTrip) {
    testsupport::TempDir dir;
    const fs::path db = dir / "index.sqlite";
    {
        search::TCrashMarker marker(db);
        marker.Set("/daten/ein sehr langer Name.pdf");
        marker.Set("/daten/kurz.pdf");
        EXPECT_EQ(testsupport::readFile(db.string() + ".current"), "/daten/kurz.pdf");
    }
    EXPECT_FALSE(fs::exists(db.string() + ".current"));
    testsupport::writeFile(db.string() + ".current", "/daten/boese.pdf");
    ASSERT_EQ(::chmod((db.string() + ".current").c_str(), 0600), 0);
    search::TCrashMarker marker(db);
    EXPECT_EQ(marker.TakeLeftOver(), std::optional<std::string>("/daten/boese.pdf"));
    EXPECT_EQ(marker.TakeLeftOver(), std::nullopt);
}
