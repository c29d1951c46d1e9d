#include "renderserver/idle_memory.h"
#include "renderserver/open_files.h"

#include "platform/clock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using renderserver::FileIdentity;
using renderserver::IdentityOf;
using renderserver::TIdleMemory;
using renderserver::TOpenFiles;

// A file is the same one only while nothing about it changed: written anew in place or renamed
// over, it is another, and so is the same file with another password.
TEST(OpenFilesTest, AFileIsTheSameOnlyWhileItIsUnchangedAndOpenedWithTheSamePassword) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "a.pdf", other = dir / "b.pdf";
    testsupport::writeFile(file, "%PDF-1.4 first");
    const std::optional<FileIdentity> first = IdentityOf(file.string(), "");
    ASSERT_TRUE(first);
    EXPECT_EQ(IdentityOf(file.string(), ""), first);
    EXPECT_NE(IdentityOf(file.string(), "geheim"), first);
    // The same size, written again in place a moment later (the file system's clock may not have
    // moved on in between, so the moment is set).
    const auto written = std::filesystem::last_write_time(file);
    testsupport::writeFile(file, "%PDF-1.4 again");
    std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
    const std::optional<FileIdentity> rewritten = IdentityOf(file.string(), "");
    ASSERT_TRUE(rewritten);
    EXPECT_NE(rewritten, first);
    // Another file renamed over it.
    testsupport::writeFile(other, "%PDF-1.4 other");
    std::filesystem::rename(other, file);
    EXPECT_NE(IdentityOf(file.string(), ""), rewritten);
    EXPECT_FALSE(IdentityOf((dir / "missing.pdf").string(), ""));
    EXPECT_FALSE(IdentityOf(dir.path().string(), "")) << "a folder";
}

FileIdentity identity(const std::string &path, std::int64_t size = 1) {
    FileIdentity id;
    id.path = path;
    id.size = size;
    return id;
}

TEST(OpenFilesTest, AKeptItemGoesToOneTakerOfItsFileAndTheBoundLetsGoOfTheLongestUnused) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    TOpenFiles<int> kept(2);
    kept.Give(identity("/a"), std::make_unique<int>(1));
    EXPECT_EQ(kept.Take(identity("/a", 2)), nullptr) << "the file changed since";
    std::unique_ptr<int> taken = kept.Take(identity("/a"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 1);
    EXPECT_EQ(kept.Take(identity("/a")), nullptr) << "handed out once";
    // Two openings of one file, for two threads, and a third file past the bound.
    kept.Give(identity("/a"), std::make_unique<int>(1));
    kept.Give(identity("/a"), std::make_unique<int>(2));
    kept.Give(identity("/b"), std::make_unique<int>(3));
    EXPECT_EQ(kept.Count(), 2u);
    ASSERT_NE(kept.Take(identity("/b")), nullptr);
    taken = kept.Take(identity("/a"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 2) << "the first given went";
    // Unused for a while, or of a file that is written: let go.
    kept.Give(identity("/a"), std::make_unique<int>(4));
    clock.advance(platform::Clock::Duration(2000));
    kept.Give(identity("/b"), std::make_unique<int>(5));
    kept.ForgetUnusedFor(platform::Clock::Duration(1000));
    EXPECT_EQ(kept.Take(identity("/a")), nullptr);
    kept.Give(identity("/c"), std::make_unique<int>(6));
    kept.Forget("/c");
    EXPECT_EQ(kept.Take(identity("/c")), nullptr);
    EXPECT_NE(kept.Take(identity("/b")), nullptr);
}

// What was kept is let go of on every tick; the heap is handed back once per idle spell, never
// while requests come.
TEST(IdleMemoryTest, TheHeapIsHandedBackOncePerIdleSpell) {
    using D = platform::Clock::Duration;
    std::vector<D> forgotten;
    int trims = 0;
    TIdleMemory idle({[&](D unused) { forgotten.push_back(unused); }, nullptr}, [&] { ++trims; });
    const struct {
        D idle;
        int trims;
    } ticks[] = {
        {D(0), 0},
        {TIdleMemory::kIdleFor - D(1), 0},
        {TIdleMemory::kIdleFor, 1},
        {TIdleMemory::kIdleFor * 5, 1},
        {D(10), 1},  // a request came
        {TIdleMemory::kIdleFor + D(1), 2},
    };
    for (const auto &tick : ticks) {
        idle.Tick(tick.idle);
        EXPECT_EQ(trims, tick.trims) << "idle " << tick.idle.count() << " ms";
    }
    EXPECT_EQ(forgotten, std::vector<D>(std::size(ticks), TIdleMemory::kUnusedFor));
}

}  // namespace
