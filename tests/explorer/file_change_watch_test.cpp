// The previewed file is looked at only after the system says something changed: at rest nothing
// is read, a write in place and a rename over the name are both told, and a replaced file's watch
// is taken up on the new file.

#include "explorer/preview/file_change_watch.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using explorer::TFileChangeWatch;

// The notifications reach the watch through the event loop.
bool toldWithin(const TFileChangeWatch &watch, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents();
        if (watch.MayHaveChanged())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (clock.elapsed() < ms);
    return false;
}

TEST(FileChangeWatch, OnlyAChangeIsToldAndAReplacedFileIsFollowedOn) {
    testsupport::TempDir dir;
    const fs::path file = dir / "brief.pdf";
    testsupport::writeFile(file, "eins");
    TFileChangeWatch watch;
    watch.Follow(QString::fromStdString(file.string()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.MayHaveChanged()) << "at rest";

    struct Step {
        const char *name;
        void (*change)(const fs::path &file);
    };
    const Step steps[] = {
        {"written in place", [](const fs::path &f) { testsupport::writeFile(f, "zwei"); }},
        {"renamed over",
         [](const fs::path &f) {
             testsupport::writeFile(f.parent_path() / "neu.tmp", "drei");
             fs::rename(f.parent_path() / "neu.tmp", f);
         }},
        {"written in place after the rename", [](const fs::path &f) { testsupport::writeFile(f, "vier"); }},
        {"removed", [](const fs::path &f) { fs::remove(f); }},
        {"there again", [](const fs::path &f) { testsupport::writeFile(f, "fünf"); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change(file);
        EXPECT_TRUE(toldWithin(watch));
        watch.Settled();
        QCoreApplication::processEvents();
        EXPECT_FALSE(watch.MayHaveChanged()) << "settled";
    }
    // Another file followed: the first one's changes are no longer told.
    const fs::path other = dir / "sub" / "anderer.pdf";
    fs::create_directories(other.parent_path());
    testsupport::writeFile(other, "x");
    watch.Follow(QString::fromStdString(other.string()));
    testsupport::writeFile(file, "sechs");
    EXPECT_FALSE(toldWithin(watch, 300));
    testsupport::writeFile(other, "y");
    EXPECT_TRUE(toldWithin(watch));
}

// Nothing followed: nothing to tell. A file whose folder cannot be watched may always have changed.
TEST(FileChangeWatch, WithoutNotificationsTheFileMayAlwaysHaveChanged) {
    TFileChangeWatch watch;
    watch.Follow(QString());
    EXPECT_FALSE(watch.MayHaveChanged());
    watch.Follow(QStringLiteral("/kein/solcher/ordner/datei.pdf"));
    EXPECT_TRUE(watch.MayHaveChanged());
}

}  // namespace
