/*
 * Tests importing and moving files into a folder. Taken names are never overwritten, and addresses
 * are downloaded by a separate program that answers through a hand-off file in the temporary
 * folder. Other tests cover copy permissions against the umask, a symlink placed under a reserved
 * name, and moves across file systems that fail or are cancelled. The fixture points TMPDIR at a
 * fresh directory, so the temporary folder and hand-off file live inside it. File operations are
 * steered through hooks that can fail a chosen operation on a chosen path with a chosen errno.
 */
#include "explorer/files/import_files.h"

#include "foundation/folders.h"
#include "platform/clock.h"
#include "platform/file_fault.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Member order matters: dir exists before tmp points TMPDIR at it, and folder and source are built
// from dir. Both end in a slash because the tests join names by plain string concatenation.
class ImportFilesTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp{"TMPDIR", dir.path().c_str()};
    std::string folder = (dir / "docs").string() + "/";
    std::string source = (dir / "source").string() + "/";

    void SetUp() override
    {
        fs::create_directories(folder);
        fs::create_directories(source);
    }
    // The temporary folder as the code under test resolves it after TMPDIR is redirected.
    std::string tempDir() { return foundation::GetTempDirFolder(); }
};

// ImportFiles returns the name of the last file placed. A taken name gets a bracketed counter
// before the extension, skipping taken ones: a.pdf and a[1].pdf exist, so the copy becomes
// a[2].pdf. Without an extension the counter is appended, so readme becomes readme[1].
TEST_F(ImportFilesTest, FreeNamesNeverReplaceAnything)
{
    testsupport::writeFile(folder + "a.pdf", "old");
    testsupport::writeFile(folder + "a[1].pdf", "older");
    testsupport::writeFile(folder + "readme", "x");
    testsupport::writeFile(source + "a.pdf", "new");
    testsupport::writeFile(source + "readme", "new readme");
    fs::create_directories(folder + "b.txt");  // a folder of that name is taken too
    testsupport::writeFile(source + "b.txt", "b");

    EXPECT_EQ(explorer::ImportFiles({source + "a.pdf"}, folder, {}), "a[2].pdf");
    EXPECT_EQ(testsupport::readFile(folder + "a[2].pdf"), "new");
    EXPECT_EQ(testsupport::readFile(folder + "a.pdf"), "old");
    EXPECT_EQ(testsupport::readFile(folder + "a[1].pdf"), "older");

    // A missing source is skipped. The returned name is that of the last successful copy,
    // b[1].txt.
    EXPECT_EQ(explorer::ImportFiles({source + "readme", source + "b.txt", source + "missing.pdf"}, folder, {}),
              "b[1].txt");
    EXPECT_EQ(testsupport::readFile(folder + "readme[1]"), "new readme");
    EXPECT_FALSE(fs::exists(folder + "missing.pdf")) << "a failed copy leaves no reserved name behind";
    // An empty list imports nothing and returns an empty name.
    EXPECT_EQ(explorer::ImportFiles({}, folder, {}), "");
}

TEST_F(ImportFilesTest, AddressesAreFetchedCopiedAndTheirDownloadsDeleted)
{
    int runs = 0;
    std::vector<std::string> seenUrls;
    // Stands in for the download program and is called once per address. It reads the address from
    // the hand-off file, writes a download into the temporary folder, and replaces the hand-off
    // content with that file's path and CRLF.
    auto runner = [&] {
        ++runs;
        std::string handOff = tempDir() + explorer::kHttpHandOffFile;
        std::string url = testsupport::readFile(handOff);
        // Only the first line is the address; everything from the first CR or LF on is cut.
        url = url.substr(0, url.find_first_of("\r\n"));
        seenUrls.push_back(url);
        // The file name is the last path segment, so query and fragment are dropped and the first
        // address yields report.pdf.
        std::string name = explorer::LastUrlSegment(url);
        testsupport::writeFile(tempDir() + name, "downloaded " + name);
        testsupport::writeFile(handOff, tempDir() + name + "\r\n");
    };
    // The scheme is matched without regard to case, so the upper-case address is downloaded too.
    std::string last = explorer::ImportFiles({"https://example.org/x/report.pdf?session=1#p2",
                                              "HTTPS://EXAMPLE.ORG/scan.pdf"},
                                             folder, runner);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(last, "scan.pdf");
    EXPECT_EQ(testsupport::readFile(folder + "report.pdf"), "downloaded report.pdf");
    EXPECT_EQ(testsupport::readFile(folder + "scan.pdf"), "downloaded scan.pdf");
    // After copying, the downloads and the hand-off file are gone from the temporary folder.
    EXPECT_FALSE(fs::exists(tempDir() + "report.pdf"));
    EXPECT_FALSE(fs::exists(tempDir() + "scan.pdf"));
    EXPECT_FALSE(fs::exists(tempDir() + explorer::kHttpHandOffFile));
}

TEST_F(ImportFilesTest, NothingDownloadedImportsNothingAndForeignFilesStay)
{
    std::string outside = (dir / "elsewhere.pdf").string();
    testsupport::writeFile(outside, "not ours");
    auto nothing = [] {};
    // A program that writes no answer imports nothing, and the folder stays empty.
    EXPECT_EQ(explorer::ImportFiles({"http://example.org/a.pdf"}, folder, nothing), "");
    EXPECT_TRUE(fs::is_empty(folder));
    // A download program that names a file outside our temporary folder: copied, never deleted.
    auto foreign = [&] { testsupport::writeFile(tempDir() + explorer::kHttpHandOffFile, outside + "\n"); };
    EXPECT_EQ(explorer::ImportFiles({"http://example.org/b.pdf"}, folder, foreign), "elsewhere.pdf");
    EXPECT_TRUE(fs::exists(outside));
}

// Only the text after the last slash and before any ? or # counts. A segment of . or .., or the
// backslash-separated .. case, gives an empty name, and text without a slash is taken whole.
TEST(LastUrlSegment, TakesTheFileNamePartOnly)
{
    struct Case {
        const char *url, *segment;
    } cases[] = {
        {"http://h/a/b.pdf", "b.pdf"},       {"http://h/a/b.pdf?x=/y#z", "b.pdf"},
        {"http://h/a/", ""},                  {"http://h/..", ""},
        {"http://h/.", ""},                   {"noslash", "noslash"},
        {"http://h/a\\..\\b", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::LastUrlSegment(c.url), c.segment) << c.url;
}

// The real road: the install folder from the registry file, a download program started there.
TEST_F(ImportFilesTest, DownloadProgramFoundThroughTheRegistry)
{
    // XDG_CONFIG_HOME is redirected so the registry file is read from the test directory. The
    // install location comes back with a trailing slash added.
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    fs::create_directories(dir / "config" / "larkspan");
    fs::create_directories(dir / "host");
    testsupport::writeFile(dir / "config" / "larkspan" / "registry.ini",
                           std::string("[") + explorer::kHostUninstallKey + "]\nInstallLocation=" +
                               (dir / "host").string() + "\n");
    EXPECT_EQ(explorer::GetHostInstallLocation(), (dir / "host").string() + "/");
    std::string stub = (dir / "host" / explorer::kDownloadProgram).string();
    // The stub builds the temporary folder from TMPDIR and the user id, and exits unless its only
    // argument is the hand-off file name. It then writes got.pdf and answers with its path and
    // CRLF, the same exchange as the runner above. The import only succeeds if that folder matches
    // the one the code reads.
    testsupport::writeFile(stub, "#!/bin/sh\n"
                                 "t=\"${TMPDIR}/larkspan-$(id -u)/LKTempDir\"\n"
                                 "[ \"$1\" = Orvikhttp.txt ] || exit 1\n"
                                 "echo fetched > \"$t/got.pdf\"\n"
                                 "printf '%s\\r\\n' \"$t/got.pdf\" > \"$t/$1\"\n");
    // Without the execute bit no download program could start.
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    // With no runner given, ImportFiles starts the program found in the install location.
    EXPECT_EQ(explorer::ImportFiles({"https://example.org/got.pdf"}, folder), "got.pdf");
    EXPECT_EQ(testsupport::readFile(folder + "got.pdf"), "fetched\n");
    EXPECT_FALSE(fs::exists(tempDir() + "got.pdf"));
}

}  // namespace

namespace {

// Another user who can write the folder swaps the reserved name for a symlink to a file only the
// victim can write, while the copy runs: first from a second thread at the moment the copy writes
// (the first attempt is made to fail, so a retry follows), then in a free-running race.
TEST_F(ImportFilesTest, ASymlinkSwappedForTheReservedNameIsNeverWrittenThrough)
{
    platform::ManualClock clock;
    platform::ScopedClock scope{clock};
    const std::string outside = (dir / "victim.txt").string();
    testsupport::writeFile(outside, "secret");
    testsupport::writeFile(source + "a.pdf", "pasted content");
    const std::string reserved = folder + "a.pdf";

    std::mutex m;
    std::condition_variable cv;
    bool swapNow = false, swapped = false;
    // Waits until the hook signals, then moves the reserved file aside and puts a symlink to the
    // outside file under its name.
    std::thread attacker([&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return swapNow; });
        fs::rename(reserved, folder + "stolen");
        fs::create_symlink(outside, reserved);
        swapped = true;
        cv.notify_all();
    });
    // Fires only on the first write to the reserved name. It lets the other thread swap, waits
    // until the swap is done, then fails the write with ENOSPC so the import must retry against
    // the swapped name.
    platform::ScopedFileFault fault([&, first = true](platform::FileOp op, const fs::path &p) mutable {
        if (op != platform::FileOp::Write || p != reserved || !first) return 0;
        first = false;
        std::unique_lock lock(m);
        swapNow = true;
        cv.notify_all();
        cv.wait(lock, [&] { return swapped; });
        return ENOSPC;
    });
    EXPECT_EQ(explorer::ImportFiles({source + "a.pdf"}, folder, {}), "") << "the name no longer leads to the copy";
    attacker.join();
    EXPECT_EQ(testsupport::readFile(outside), "secret");
    EXPECT_TRUE(fs::is_symlink(reserved)) << "what someone else put there is not ours to remove";

    // The swapped entries are cleared before the free-running round.
    fs::remove(reserved);
    fs::remove(folder + "stolen");
    std::atomic<bool> running{true};
    // Keeps replacing every regular entry in the folder with a symlink to the outside file, with
    // no coordination. Error codes replace exceptions, so an entry that vanishes mid-loop does not
    // throw.
    std::thread racer([&] {
        while (running) {
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path name = it->path();
                if (!it->is_symlink(ec) && fs::remove(name, ec)) fs::create_symlink(outside, name, ec);
            }
        }
    });
    // Forty imports race that loop; whatever names they pick, none may change the outside file.
    for (int i = 0; i < 40; ++i) explorer::ImportFiles({source + "a.pdf"}, folder, {});
    running = false;
    racer.join();
    EXPECT_EQ(testsupport::readFile(outside), "secret");
}

// Under umask 022 the copy keeps the source bits minus the umask and minus setuid: 0666 becomes
// 0644 and 04755 becomes 0755. Under umask 077 a 0644 source gives 0600. The previous umask is
// saved to be put back at the end.
TEST_F(ImportFilesTest, CopiesKeepTheSourcesPermissionsWithinTheUmask)
{
    const mode_t saved = ::umask(022);
    struct Case {
        mode_t source, copy;
    } cases[] = {{0640, 0640}, {0600, 0600}, {0755, 0755}, {0666, 0644}, {04755, 0755}};
    for (const Case &c : cases) {
        const std::string name = source + "m" + std::to_string(c.source);
        testsupport::writeFile(name, "x");
        ASSERT_EQ(::chmod(name.c_str(), c.source), 0);
        const std::string copy = explorer::ImportFiles({name}, folder, {});
        struct stat st {};
        ASSERT_EQ(::stat((folder + copy).c_str(), &st), 0) << c.source;
        // Masking with 07777 keeps the special bits in the comparison, so a carried-over setuid
        // bit would show.
        EXPECT_EQ(st.st_mode & 07777, c.copy) << std::oct << c.source;
    }
    ::umask(077);
    testsupport::writeFile(source + "open", "x");
    ASSERT_EQ(::chmod((source + "open").c_str(), 0644), 0);
    struct stat st {};
    ASSERT_EQ(::stat((folder + explorer::ImportFiles({source + "open"}, folder, {})).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(saved);
}

}  // namespace

namespace {

// Renames into the folder refused as between two file systems: the move has to copy.
platform::FileFaultHook acrossFileSystems(const std::string &folder)
{
    // Fails each rename whose target sits directly in the folder with EXDEV, the error of a rename
    // between file systems, and passes every other operation. The trailing slash makes parent_path
    // return the folder itself.
    return [folder = fs::path(folder).parent_path()](platform::FileOp op, const fs::path &p) {
        return op == platform::FileOp::Rename && p.parent_path() == folder ? EXDEV : 0;
    };
}

}  // namespace

// A move takes free names as an import does, by a rename on one file system and by a copy and
// delete across two; a file already in the folder stays, a missing one is named.
TEST_F(ImportFilesTest, MovesTakeFreeNamesOnOneFileSystemAndAcrossTwo)
{
    testsupport::writeFile(folder + "a.pdf", "old");
    testsupport::writeFile(folder + "here.pdf", "here");
    testsupport::writeFile(source + "a.pdf", "new");
    testsupport::writeFile(source + "b.pdf", "bee");
    // The same moves run by rename and then with renames refused. Each round first removes the
    // previous results and restores the sources.
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "one file system");
        fs::remove(folder + "a[1].pdf");
        fs::remove(folder + "b.pdf");
        testsupport::writeFile(source + "a.pdf", "new");
        testsupport::writeFile(source + "b.pdf", "bee");
        std::optional<platform::ScopedFileFault> fault;
        if (across) fault.emplace(acrossFileSystems(folder));
        std::vector<std::string> failures;
        explorer::TImportProgress progress;
        // here.pdf is already in the folder and stays without a failure. The missing source is the
        // only failure, and the return is the last name moved, b.pdf.
        EXPECT_EQ(explorer::MoveFiles({source + "a.pdf", folder + "here.pdf", source + "missing.pdf", source + "b.pdf"},
                                      folder, &failures, &progress),
                  "b.pdf");
        EXPECT_EQ(testsupport::readFile(folder + "a[1].pdf"), "new");
        EXPECT_EQ(testsupport::readFile(folder + "a.pdf"), "old");
        EXPECT_EQ(testsupport::readFile(folder + "b.pdf"), "bee");
        EXPECT_EQ(testsupport::readFile(folder + "here.pdf"), "here");
        EXPECT_FALSE(fs::exists(source + "a.pdf"));
        EXPECT_FALSE(fs::exists(source + "b.pdf"));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(failures[0].starts_with(source + "missing.pdf: ")) << failures[0];
        // Progress ends at 6 in both modes, so a copy-and-delete move counts the same as a rename.
        EXPECT_EQ(progress.Done, 6u);
    }
}

// Across file systems a copy that fails or is cancelled deletes nothing and leaves nothing behind.
TEST_F(ImportFilesTest, AFailedOrCancelledMoveAcrossFileSystemsKeepsTheSource)
{
    const std::string big(200 * 1024, 'x');  // several chunks, so a cancel lands mid-copy
    testsupport::writeFile(source + "a.pdf", big);
    testsupport::writeFile(source + "b.pdf", "bee");
    const platform::FileFaultHook across = acrossFileSystems(folder);
    explorer::TImportProgress progress;
    {
        // The user cancels while a.pdf is being copied.
        const platform::ScopedFileFault cancel([&](platform::FileOp op, const fs::path &p) {
            // Marks the move cancelled once the copy target a.pdf is created, then passes on to
            // the rename refusal.
            if (op == platform::FileOp::Create && p == folder + "a.pdf") progress.Cancelled = true;
            return across(op, p);
        });
        EXPECT_EQ(explorer::MoveFiles({source + "a.pdf", source + "b.pdf"}, folder, nullptr, &progress), "");
    }
    // The source stays whole, b.pdf is not attempted, and no partial copy remains.
    EXPECT_EQ(testsupport::readFile(source + "a.pdf"), big);
    EXPECT_TRUE(fs::exists(source + "b.pdf")) << "nothing after the cancel is moved";
    EXPECT_TRUE(fs::is_empty(folder));

    const platform::FileFaultHook unreadable = platform::FailTimes(source + "a.pdf", -1, {platform::FileOp::Open}, EACCES);
    // Opening the source fails with EACCES; the first nonzero error of the two hooks wins.
    const platform::ScopedFileFault faults([&](platform::FileOp op, const fs::path &p) {
        const int error = unreadable(op, p);
        return error != 0 ? error : across(op, p);
    });
    std::vector<std::string> failures;
    // The unreadable source is reported once and kept, while b.pdf still moves.
    EXPECT_EQ(explorer::MoveFiles({source + "a.pdf", source + "b.pdf"}, folder, &failures), "b.pdf");
    EXPECT_EQ(testsupport::readFile(source + "a.pdf"), big);
    EXPECT_FALSE(fs::exists(folder + "a.pdf"));
    EXPECT_EQ(failures.size(), 1u);
}
