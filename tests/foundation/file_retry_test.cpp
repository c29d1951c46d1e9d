/*
 * Tests the retrying file helpers: saving and loading string lists and streams, opening streams,
 * deleting, copying, numbered resource saves and TNewFile, plus TBetterFileStream and RunProcess.
 * Each fixture test installs a ManualClock, so pauses between attempts are counted and summed
 * without real waiting. ScopedFileFault hooks file operations by kind and path, either to make
 * them fail with an error number or to run test code at that point. The expectations pin down the
 * attempt limits and pause lengths. They also pin down that new content goes through an owner-only
 * scratch file, and what becomes of permission bits, links, hard links and cancellations.
 */
#include "foundation/better_file_stream.h"
#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/new_file.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/file_fault.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace foundation;
using namespace std::chrono_literals;
using platform::FileOp;
using platform::FailTimes;
using platform::ScopedFileFault;
using testsupport::TempDir;

namespace {
// Converts a path to a string for the helpers, which take string names.
std::string str(const std::filesystem::path &p) { return p.string(); }

// Keeps the permission bits together with the set-id and sticky bits. The stat result is not
// checked, so a missing file reads as 0.
mode_t modeOf(const std::filesystem::path &p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Names in a folder, to see that no scratch file is left behind.
std::vector<std::string> namesIn(const std::filesystem::path &dir) {
    // Sorted, so comparisons do not depend on the order the folder yields its entries.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The clock is declared before the scope that installs it, so the clock outlives the scope on
// destruction.
class FileRetry : public ::testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScopedClock scope{clock};
    TempDir dir;
};
}  // namespace

TEST_F(FileRetry, SavesCreateTheFolderAndReplaceTheFile) {
    platform::TStringList list;
    list.Add("eins");
    list.Add("zwei");
    const auto name = dir / "new/folder/list.txt";
    // Both missing folders above the file are created by the save.
    SaveStringsRetry(list, str(name));
    // Each list entry is written followed by CRLF.
    EXPECT_EQ(testsupport::readFile(name), "eins\r\nzwei\r\n");
    platform::TMemoryStream bytes(std::string("abc"));
    // The stream is left at its end, and the next check shows the save still writes all of it.
    bytes.Seek(0, platform::soEnd);
    EXPECT_TRUE(SaveStreamRetry(bytes, str(name)));
    EXPECT_EQ(testsupport::readFile(name), "abc");  // the whole stream, whatever its position
    EXPECT_EQ(clock.sleepCount(), 0);
    // Only the saved file remains, so no scratch file was left behind.
    EXPECT_EQ(namesIn(dir / "new/folder"), std::vector<std::string>{"list.txt"});
}

TEST_F(FileRetry, SaveSucceedsOnTheThirdAttempt) {
    const auto name = dir / "locked.txt";
    // The first two Create calls on this name fail. The third succeeds after two pauses of 100 ms
    // each.
    ScopedFileFault fault(FailTimes(name, 2, {FileOp::Create}));
    platform::TStringList list;
    list.Add("x");
    SaveStringsRetry(list, str(name));
    EXPECT_EQ(testsupport::readFile(name), "x\r\n");
    EXPECT_EQ(clock.sleepCount(), 2);
    EXPECT_EQ(clock.elapsed(), 200ms);
}

TEST_F(FileRetry, SaveGivesUpAfterAHundredAttemptsAndKeepsTheOldContent) {
    const auto name = dir / "stuck.txt";
    testsupport::writeFile(name, "old");
    // A count of -1 fails every Write, here with ENOSPC.
    ScopedFileFault fault(FailTimes(name, -1, {FileOp::Write}, ENOSPC));
    platform::TMemoryStream bytes(std::string("new content"));
    EXPECT_THROW(SaveStreamRetry(bytes, str(name)), platform::EWriteError);
    // One hundred attempts take 99 pauses of 100 ms, which gives the 9900 ms below.
    EXPECT_EQ(clock.sleepCount(), 99);  // no pause after the last attempt
    EXPECT_EQ(clock.elapsed(), 9900ms);
    // The failed attempts never touched the old file, and no scratch file is left beside it.
    EXPECT_EQ(testsupport::readFile(name), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"stuck.txt"});
}

TEST_F(FileRetry, SaveKeepsReadOnlyAndHiddenFilesSo) {
    const auto name = dir / ".hidden.ini";
    testsupport::writeFile(name, "old");
    ::chmod(name.c_str(), 0444);
    platform::TStringList list;
    list.Add("new");
    SaveStringsRetry(list, str(name));
    EXPECT_EQ(testsupport::readFile(name), "new\r\n");
    EXPECT_EQ(modeOf(name), 0444u);
}

// Another user may look into the folder while a save or a copy runs: the scratch file that
// holds the new content is the owner's alone until it is renamed into place.
TEST_F(FileRetry, TheScratchFileIsTheOwnersAloneWhileTheContentGoesIn) {
    // A new file is expected with 0666 minus the umask; for example, umask 022 gives 0644.
    const mode_t umask = platform::CurrentUmask();
    testsupport::writeFile(dir / "secret.src", std::string(100000, 's'));
    ::chmod((dir / "secret.src").c_str(), 0600);
    const struct {
        const char *name;
        const char *leaf;
        mode_t existing;  // 0: no file at the name yet
        // Performs the save or copy onto the given target path.
        std::function<void(const std::string &target)> write;
        mode_t final;
    } cases[] = {
        {"a new file", "new.txt", 0,
         [](const std::string &target) {
             platform::TStringList list;
             list.Add("private");
             SaveStringsRetry(list, target);
         },
         0666 & ~umask},
        {"a 0600 file replaced", "replaced.txt", 0600,
         [](const std::string &target) {
             platform::TMemoryStream bytes(std::string("private"));
             SaveStreamRetry(bytes, target);
         },
         0600},
        {"a copy of a 0600 source", "copy.txt", 0,
         [this](const std::string &target) { CopyFileSafe(str(dir / "secret.src"), target); }, 0600},
        {"a copy of a 0600 source over a 0644 file", "copied-over.txt", 0644,
         [this](const std::string &target) { CopyFileSafe(str(dir / "secret.src"), target); }, 0600},
    };
    for (const auto &c : cases) {
        const auto folder = dir / "open";
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        const auto target = folder / c.leaf;
        if (c.existing) {
            testsupport::writeFile(target, "old");
            ::chmod(target.c_str(), c.existing);
        }
        // The write is held at the seam while the scratch file is looked at.
        std::vector<mode_t> seen;
        {
            // The hook fails nothing, since it returns 0. Each Write is reported against the
            // target path, and at that moment the hook records the mode of every .tmp file in the
            // folder.
            ScopedFileFault look([&](FileOp op, const std::filesystem::path &p) {
                if (op == FileOp::Write && p == target)
                    for (const auto &e : std::filesystem::directory_iterator(folder))
                        if (e.path().extension() == ".tmp")
                            seen.push_back(modeOf(e.path()));
                return 0;
            });
            c.write(str(target));
        }
        // Guards against a pass that proves nothing because the hook never fired.
        ASSERT_FALSE(seen.empty()) << c.name << ": the write was not seen";
        for (const mode_t mode : seen)
            EXPECT_EQ(mode, 0600u) << c.name << ": the scratch file while written";
        // A new save follows the umask and a replaced 0600 file keeps 0600. A copy takes its 0600
        // from the source, even over a 0644 file.
        EXPECT_EQ(modeOf(target), c.final) << c.name;
        // After the rename, only the target name remains in the folder.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.leaf}) << c.name;
        std::filesystem::remove_all(folder);
    }
}

// A replaced file's set-id bits never pass to the new content, and another user's file lends
// none of its rights: the new file is made as if the name had been free.
TEST_F(FileRetry, AReplacedFileKeepsOnlyItsOwnersPermissionBits) {
    // The mode a save gives when no file stood at the name.
    const mode_t fresh = 0666 & ~platform::CurrentUmask();
    const bool root = ::geteuid() == 0;
    const struct {
        const char *name;
        mode_t existing;
        bool foreign;
        mode_t final;
    } cases[] = {
        {"own 04755", 04755, false, 0755},
        {"own 06777", 06777, false, 0777},
        {"own 0640", 0640, false, 0640},
        {"foreign 06777", 06777, true, fresh},
        {"foreign 0600", 0600, true, fresh},
    };
    for (const auto &c : cases) {
        if (c.foreign && !root)
            continue;  // only root can give a file to another user
        const auto name = dir / "out.jpg";
        testsupport::writeFile(name, "old");
        if (c.foreign) {
            // Hands the file to another user and group, which only the superuser may do.
            ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0) << c.name;
        }
        ASSERT_EQ(::chmod(name.c_str(), c.existing), 0) << c.name;
        platform::TMemoryStream bytes(std::string("new"));
        // Saves with SymlinkAtTarget::Replace.
        SaveStreamRetry(bytes, str(name), SymlinkAtTarget::Replace);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.final) << c.name;
        // Whoever owned the old file, the new one belongs to the caller.
        EXPECT_EQ(st.st_uid, ::geteuid()) << c.name;
        EXPECT_EQ(testsupport::readFile(name), "new") << c.name;
        std::filesystem::remove(name);
    }
}

// Saving through a link writes the file it points at and leaves the link in place.
TEST_F(FileRetry, SaveThroughASymlinkReplacesItsTarget) {
    testsupport::writeFile(dir / "real.txt", "old");
    std::filesystem::create_symlink(dir / "real.txt", dir / "link.txt");
    platform::TMemoryStream bytes(std::string("new"));
    SaveStreamRetry(bytes, str(dir / "link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(testsupport::readFile(dir / "real.txt"), "new");
}

TEST_F(FileRetry, SaveWaitsForAReaderThatDeniesWriting) {
    const auto name = dir / "shared.txt";
    testsupport::writeFile(name, "old");
    // The reader opens with share-deny-write, so the save's Create attempts are refused while it
    // is held.
    auto reader = std::make_unique<platform::TFileStream>(name, platform::fmOpenRead | platform::fmShareDenyWrite);
    platform::TMemoryStream bytes(std::string("new"));
    // The reader lets go before the third attempt.
    ScopedFileFault release([&, attempts = 0](FileOp op, const std::filesystem::path &p) mutable {
        // The counter lives in the mutable lambda. The reader is dropped when the third Create
        // reaches the hook, so that attempt succeeds after two pauses.
        if (op == FileOp::Create && p == name && ++attempts == 3)
            reader.reset();
        return 0;
    });
    SaveStreamRetry(bytes, str(name));
    EXPECT_EQ(testsupport::readFile(name), "new");
    EXPECT_EQ(clock.sleepCount(), 2);
}

TEST_F(FileRetry, LoadLeavesTheListAloneForAMissingFile) {
    platform::TStringList list;
    list.Add("kept");
    // A missing file is not retried and leaves the list's entries as they were.
    LoadStringsRetry(list, str(dir / "missing.txt"));
    EXPECT_EQ(list.ToVector(), std::vector<std::string>{"kept"});
    EXPECT_EQ(clock.sleepCount(), 0);
    platform::TMemoryStream stream(std::string("kept"));
    // A missing file leaves the stream's bytes untouched as well.
    LoadStreamRetry(stream, str(dir / "missing.bin"));
    EXPECT_EQ(stream.Bytes(), "kept");
}

TEST_F(FileRetry, LoadRetriesALockedFile) {
    const auto name = dir / "busy.txt";
    // Uses LF line ends, which still split into two entries.
    testsupport::writeFile(name, "a\nb");
    ScopedFileFault fault(FailTimes(name, 2, {FileOp::Open}));
    platform::TStringList list;
    LoadStringsRetry(list, str(name));
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(clock.sleepCount(), 2);
}

TEST_F(FileRetry, LoadGivesUpWithTheLastFailure) {
    const auto name = dir / "never.bin";
    testsupport::writeFile(name, "x");
    ScopedFileFault fault(FailTimes(name, -1, {FileOp::Open}));
    platform::TMemoryStream stream;
    // After the 100th failed open, that failure is thrown as EFOpenError.
    EXPECT_THROW(LoadStreamRetry(stream, str(name)), platform::EFOpenError);
    EXPECT_EQ(clock.sleepCount(), 99);
}

TEST_F(FileRetry, SaveResourceMovesToNumberedNames) {
    const auto name = dir / "cursors/x.cur";
    // Every Create at the plain name fails, so the save moves to "[1]x.cur" in the same folder
    // after one pause.
    ScopedFileFault fault(FailTimes(name, -1, {FileOp::Create}));
    platform::TMemoryStream bytes(std::string("cursor"));
    std::string saved;
    SaveResourceRetry(bytes, str(name), saved);
    EXPECT_EQ(saved, str(dir / "cursors/[1]x.cur"));
    EXPECT_EQ(testsupport::readFile(saved), "cursor");
    EXPECT_EQ(clock.sleepCount(), 1);
}

TEST_F(FileRetry, OpenFileStreamCreatesTheFolderForCreate) {
    // fmCreate makes the missing folder first.
    auto stream = OpenFileStreamRetry(str(dir / "made/here.bin"), platform::fmCreate);
    stream->WriteString("x");
    // Closing the stream before reading makes the written byte visible.
    stream.reset();
    EXPECT_EQ(testsupport::readFile(dir / "made/here.bin"), "x");
    // Opening a missing file for reading is retried through 100 attempts and then thrown.
    EXPECT_THROW(OpenFileStreamRetry(str(dir / "absent.bin"), platform::fmOpenRead), platform::EFOpenError);
    EXPECT_EQ(clock.sleepCount(), 99);
}

TEST_F(FileRetry, DeleteRetriesWithoutPausesAndReportsALockedFile) {
    const auto name = dir / "del.txt";
    // Deleting a name that does not exist counts as success.
    EXPECT_TRUE(DeleteFileRetry(str(name)));
    testsupport::writeFile(name, "x");
    {
        ScopedFileFault fault(FailTimes(name, -1, {FileOp::Delete}));
        // A delete that keeps failing returns false, and the delete retries with no pauses.
        EXPECT_FALSE(DeleteFileRetry(str(name)));
        EXPECT_EQ(clock.sleepCount(), 0);
    }
    {
        ScopedFileFault fault(FailTimes(name, 3, {FileOp::Delete}));
        // Three failures are outlasted, so the delete tries more than three times.
        EXPECT_TRUE(DeleteFileRetry(str(name)));
    }
    EXPECT_FALSE(SafeFileExists(str(name)));
}

TEST_F(FileRetry, CopyOntoAnExistingNameReplacesItWhole) {
    std::string big(200000, '\0');
    // Byte i holds i mod 251, so the content varies along the file.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 251);
    testsupport::writeFile(dir / "src.bin", big);
    testsupport::writeFile(dir / "dst.bin", "an older and different file");
    EXPECT_TRUE(CopyFileRetry(str(dir / "src.bin"), str(dir / "dst.bin")));
    EXPECT_EQ(testsupport::readFile(dir / "dst.bin"), big);
    // CopyFileSafe creates the missing "sub" folder.
    EXPECT_TRUE(CopyFileSafe(str(dir / "src.bin"), str(dir / "sub/copy.bin")));
    EXPECT_EQ(testsupport::readFile(dir / "sub/copy.bin"), big);
    testsupport::writeFile(dir / "empty", "");
    // A zero-length source gives a zero-length copy.
    EXPECT_TRUE(CopyFileRetry(str(dir / "empty"), str(dir / "empty.copy")));
    EXPECT_EQ(testsupport::readFile(dir / "empty.copy"), "");
    EXPECT_EQ(clock.sleepCount(), 0);
}

TEST_F(FileRetry, CopyOntoALockedDestinationPausesFiveAndAHalfSecondsThenFails) {
    testsupport::writeFile(dir / "src", "new");
    testsupport::writeFile(dir / "dst", "old");
    // Every Create at the destination fails.
    ScopedFileFault fault(FailTimes(dir / "dst", -1, {FileOp::Create}));
    EXPECT_FALSE(CopyFileRetry(str(dir / "src"), str(dir / "dst")));
    // The copy's pauses add up to 5500 ms, far less than the 9900 ms of the saves.
    EXPECT_EQ(clock.elapsed(), 5500ms);
    EXPECT_EQ(testsupport::readFile(dir / "dst"), "old");
    // The old content stays and no scratch file is left.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"dst", "src"}));
    // Where CopyFileRetry returns false, CopyFileSafe throws EFCreateError.
    EXPECT_THROW(CopyFileSafe(str(dir / "src"), str(dir / "dst")), platform::EFCreateError);
}

TEST_F(FileRetry, CopyRecoversFromAFailureHalfWay) {
    std::string big(150000, 'z');
    // A distinct first byte would show a retry that resumed mid-file instead of writing from the
    // start.
    big[0] = 'A';
    testsupport::writeFile(dir / "src", big);
    // The first attempt breaks off after the first block; the next one must start again.
    ScopedFileFault fault([&, writes = 0](FileOp op, const std::filesystem::path &p) mutable {
        // Only the second Write to the destination fails, so one retry follows after a 100 ms
        // pause.
        return op == FileOp::Write && p == dir / "dst" && ++writes == 2 ? ENOSPC : 0;
    });
    EXPECT_TRUE(CopyFileRetry(str(dir / "src"), str(dir / "dst")));
    EXPECT_EQ(testsupport::readFile(dir / "dst"), big);
    EXPECT_EQ(clock.elapsed(), 100ms);
}

TEST_F(FileRetry, CopyRespectsADestinationHeldByOurStreams) {
    testsupport::writeFile(dir / "src", "new");
    testsupport::writeFile(dir / "dst", "old");
    // An exclusive stream of our own keeps the destination. The copy reports false and the content
    // stays "old".
    platform::TFileStream writer(dir / "dst", platform::fmOpenReadWrite | platform::fmShareExclusive);
    EXPECT_FALSE(CopyFileRetry(str(dir / "src"), str(dir / "dst")));
    EXPECT_EQ(testsupport::readFile(dir / "dst"), "old");
}

TEST_F(FileRetry, CopyOntoItselfIsRefusedAndTheFileKept) {
    testsupport::writeFile(dir / "same", "precious");
    std::filesystem::create_hard_link(dir / "same", dir / "alias");
    // Copying a file onto its own name is refused.
    EXPECT_FALSE(CopyFileRetry(str(dir / "same"), str(dir / "same")));
    // The hard link names the same file, so it is refused too.
    EXPECT_FALSE(CopyFileRetry(str(dir / "same"), str(dir / "alias")));
    EXPECT_THROW(CopyFileSafe(str(dir / "same"), str(dir / "alias")), platform::EFCreateError);
    EXPECT_EQ(testsupport::readFile(dir / "same"), "precious");
}

TEST_F(FileRetry, CopyOfAMissingSource) {
    // CopyFileSafe does not retry: it throws at once, without a pause.
    EXPECT_THROW(CopyFileSafe(str(dir / "nothing"), str(dir / "dst")), platform::EFOpenError);
    EXPECT_EQ(clock.sleepCount(), 0);
    // CopyFileRetry throws the same error after 100 attempts and 99 pauses.
    EXPECT_THROW(CopyFileRetry(str(dir / "nothing"), str(dir / "dst")), platform::EFOpenError);
    EXPECT_EQ(clock.sleepCount(), 99);
    // A failed copy never creates the destination.
    EXPECT_FALSE(SafeFileExists(str(dir / "dst")));
}

TEST_F(FileRetry, CopyOntoASymlinkReplacesTheLinkNotItsTarget) {
    testsupport::writeFile(dir / "outside", "secret");
    testsupport::writeFile(dir / "src", "new");
    ASSERT_EQ(::chmod((dir / "src").c_str(), 0640), 0);
    std::filesystem::create_symlink(dir / "outside", dir / "dst");
    // The destination is a link to another file.
    EXPECT_TRUE(CopyFileSafe(str(dir / "src"), str(dir / "dst")));
    EXPECT_EQ(testsupport::readFile(dir / "outside"), "secret");
    // The link itself was replaced by a regular file; the file it pointed at kept its content.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "dst"));
    EXPECT_EQ(testsupport::readFile(dir / "dst"), "new");
    // The copy has no bit the 0640 source lacks.
    EXPECT_EQ(modeOf(dir / "dst") & ~0640, 0u) << "never wider than the source";
    // A file that is replaced keeps its own bits where they are narrower.
    testsupport::writeFile(dir / "narrow", "old");
    ASSERT_EQ(::chmod((dir / "narrow").c_str(), 0600), 0);
    EXPECT_TRUE(CopyFileRetry(str(dir / "src"), str(dir / "narrow")));
    // 0600 is narrower than the source's 0640, so it is kept.
    EXPECT_EQ(modeOf(dir / "narrow"), 0600u);
}

// Copies report every chunk; zero chunks stay holes; a cancel is raised at once, never retried,
// and the reserved file goes.
TEST_F(FileRetry, ChunkedCopiesKeepHolesAndStopWhenCancelled) {
    // 1 << 20 bytes, that is 1 MiB.
    constexpr std::uintmax_t MiB = 1 << 20;
    {
        std::ofstream src(dir / "sparse", std::ios::binary);
        src << "head";
        // Writing after a 3 MiB seek leaves a gap between "head" and "middle".
        src.seekp(static_cast<std::streamoff>(3 * MiB));
        src << "middle";
    }
    // Growing the file to 6 MiB adds a second gap at the end.
    std::filesystem::resize_file(dir / "sparse", 6 * MiB);
    std::uint64_t reported = 0;
    int chunks = 0;
    {
        auto copy = TNewFile::Create(str(dir / "copy"));
        ASSERT_NE(copy, nullptr);
        // The callback receives each chunk's byte count.
        EXPECT_TRUE(CopyFileSafe(str(dir / "sparse"), *copy, [&](std::uint64_t n) {
            reported += n;
            ++chunks;
        }));
    }
    EXPECT_EQ(reported, 6 * MiB);
    // The sizes add up to the whole file; 6 MiB in 96 chunks averages 64 KiB a chunk.
    EXPECT_EQ(chunks, 96);
    EXPECT_EQ(testsupport::readFile(dir / "copy"), testsupport::readFile(dir / "sparse"));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "copy").c_str(), &st), 0);
    // st_blocks counts 512-byte units. Less than 3 MiB allocated for a 6 MiB file shows the gaps
    // were not filled in.
    EXPECT_LT(static_cast<std::uintmax_t>(st.st_blocks) * 512, 3 * MiB) << "the holes stay holes";

    {
        auto cancelled = TNewFile::Create(str(dir / "cancelled"));
        ASSERT_NE(cancelled, nullptr);
        int seen = 0;
        EXPECT_THROW(CopyFileSafe(str(dir / "sparse"), *cancelled,
                                  [&](std::uint64_t) {
                                      // The second chunk throws ECopyCancelled from inside the
                                      // callback, which ends the copy.
                                      if (++seen == 2) throw ECopyCancelled();
                                  }),
                     ECopyCancelled);
        EXPECT_EQ(seen, 2) << "no second attempt";
    }
    // The cancelled TNewFile went out of scope without being kept, so its name is gone.
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled"));
    // Neither copy paused.
    EXPECT_EQ(clock.elapsed(), 0ms);
}

TEST_F(FileRetry, NewFilesAreWrittenOnlyThroughTheirDescriptor) {
    testsupport::writeFile(dir / "taken", "x");
    // Create returns null for a name that is already taken.
    EXPECT_EQ(TNewFile::Create(str(dir / "taken")), nullptr);
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    // A dangling link also counts as taken, and nothing is created at its target.
    EXPECT_EQ(TNewFile::Create(str(dir / "dangling")), nullptr) << "a dangling link is never created through";
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    // A missing folder is an error, not a taken name.
    EXPECT_THROW(TNewFile::Create(str(dir / "no/such/folder")), platform::EFCreateError);

    std::string big(150000, 'q');
    testsupport::writeFile(dir / "src", big);
    {
        auto copy = TNewFile::Create(str(dir / "copy"));
        ASSERT_NE(copy, nullptr);
        // The new file starts owner-only.
        EXPECT_EQ(modeOf(dir / "copy"), 0600u);
        // A write that breaks off is tried again from the start, into the same descriptor.
        ScopedFileFault fault([&, writes = 0](FileOp op, const std::filesystem::path &p) mutable {
            return op == FileOp::Write && p == dir / "copy" && ++writes == 2 ? ENOSPC : 0;
        });
        EXPECT_TRUE(CopyFileSafe(str(dir / "src"), *copy));
    }
    EXPECT_EQ(testsupport::readFile(dir / "copy"), big);
    // The one failed write cost a single 100 ms pause.
    EXPECT_EQ(clock.elapsed(), 100ms);

    // Never kept: the name goes, but only while it is still the file created here.
    { auto gone = TNewFile::Create(str(dir / "gone")); }
    // A TNewFile left unused is deleted when it goes out of scope.
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    {
        auto swapped = TNewFile::Create(str(dir / "swapped"));
        // The name now belongs to a different file. The copy notices this and throws
        // EFCreateError, and the stranger's content stays.
        std::filesystem::rename(dir / "swapped", dir / "moved");
        testsupport::writeFile(dir / "swapped", "someone else's");
        EXPECT_THROW(CopyFileSafe(str(dir / "src"), *swapped), platform::EFCreateError);
    }
    EXPECT_EQ(testsupport::readFile(dir / "swapped"), "someone else's");
    // A missing source throws EFOpenError.
    auto missing = TNewFile::Create(str(dir / "m"));
    EXPECT_THROW(CopyFileSafe(str(dir / "nothing"), *missing), platform::EFOpenError);
}

TEST(BetterFileStream, OpensAReadOnlyFileForWritingAndRestoresIt) {
    TempDir dir;
    const auto name = dir / "ro.txt";
    testsupport::writeFile(name, "abc");
    ::chmod(name.c_str(), 0444);
    {
        // Opening a 0444 file for writing changes its mode and records the old one. The old mode
        // returns when the stream closes.
        TBetterFileStream s(str(name), true, TBetterFileStream::OpenAlways);
        EXPECT_TRUE(s.AttributesChanged());
        EXPECT_EQ(s.SavedAttributes(), 0444u);
        s.Seek(0, platform::soEnd);
        s.WriteString("def");
    }
    EXPECT_EQ(testsupport::readFile(name), "abcdef");
    EXPECT_EQ(modeOf(name), 0444u);
    {
        // With false, AttributesChanged stays false. CreateAlways leaves the file empty.
        TBetterFileStream s(str(name), false, TBetterFileStream::CreateAlways);
        EXPECT_FALSE(s.AttributesChanged());
    }
    EXPECT_EQ(testsupport::readFile(name), "");
    try {
        TBetterFileStream s(str(dir / "no/such/file"), true, TBetterFileStream::CreateAlways);
        FAIL();
    } catch (const platform::EFCreateError &e) {
        // The message names the path, with its text in German.
        EXPECT_EQ(e.Message(), "Datei " + str(dir / "no/such/file") + " kann nicht erstellt werden");
    }
}

TEST(RunProcess, SplitsParametersWithoutAShell) {
    TempDir dir;
    const auto out = dir / "out.txt";
    // The argument string is split honouring quotes and no shell is involved: "a b" stays one word
    // and ';x' is passed as plain text. Inside the script, $1, $2 and $3 are those words and the
    // output path.
    const auto pid = RunProcess("sh", "-c 'printf \"%s|%s\" \"$1\" \"$2\" > \"$3\"' sh \"a b\" ';x' " + str(out), true);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(testsupport::readFile(out), "a b|;x");
    // A program that cannot be found gives 0 instead of a process id.
    EXPECT_EQ(RunProcess("no-such-program-anywhere", "", false), 0);
}
