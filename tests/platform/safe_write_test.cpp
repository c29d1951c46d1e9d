// The safe-write road as another user would attack it: files are seen as another user's through
// the caller seam (CI runs as root, where every file is the caller's by its owner alone).
#include "platform/safe_write.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

using namespace platform;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path &path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The reason WriteBeside gives, "" when it wrote.
std::string writeError(const fs::path &target, const std::string &bytes, const TSafeWrite &how) {
    try {
        WriteBeside(target.string(), bytes, how);
    } catch (const Exception &e) {
        return e.what();
    }
    return {};
}

// Nothing but the named entries in the folder: no temporary file stays behind.
void expectOnly(const fs::path &folder, std::set<std::string> names) {
    std::set<std::string> found;
    for (const auto &entry : fs::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, names);
}

}  // namespace

// Another user's file in a folder the caller may write (a shared folder without the sticky bit):
// neither checked nor written, whatever its mode, and it keeps every byte and bit.
TEST(SafeWrite, AnotherUsersFileIsRefusedAndKept) {
    testsupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const fs::path scan = dir / "scan.pdf";
    testsupport::writeFile(scan, "%PDF-1.4 und ein Programm");
    ASSERT_EQ(::chmod(scan.c_str(), 06777), 0);
    TSafeWrite how;
    how.Replace = true;
    how.Caller = ::geteuid() + 1;

    EXPECT_NE(WriteRefusal(scan.string(), true, how.Caller).find(kOtherUsersFileMessage), std::string::npos);
    EXPECT_NE(writeError(scan, "neu", how).find(kOtherUsersFileMessage), std::string::npos);
    EXPECT_EQ(testsupport::readFile(scan), "%PDF-1.4 und ein Programm");
    EXPECT_EQ(modeOf(scan), 06777u);
    expectOnly(dir.path(), {"scan.pdf"});
    // The same file is the caller's own: written, without the set-id and execute bits.
    how.Caller = ::geteuid();
    EXPECT_EQ(WriteRefusal(scan.string(), true, how.Caller), "");
    EXPECT_EQ(writeError(scan, "neu", how), "");
    EXPECT_EQ(testsupport::readFile(scan), "neu");
    EXPECT_EQ(modeOf(scan), 0666u);
}

TEST(SafeWrite, ModeKeepsReadAndWriteBitsOnly) {
    testsupport::TempDir dir;
    const struct {
        mode_t before, after;
    } cases[] = {{06777, 0666}, {0755, 0644}, {0640, 0640}, {0600, 0600}, {01666, 0666}};
    for (const auto &c : cases) {
        const fs::path file = dir / "a.pdf";
        testsupport::writeFile(file, "alt");
        ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
        TSafeWrite how;
        how.Replace = true;
        EXPECT_EQ(writeError(file, "neu", how), "");
        EXPECT_EQ(modeOf(file), c.after) << std::oct << c.before;
    }
    // A new file: readable by all, as before.
    TSafeWrite fresh;
    EXPECT_EQ(writeError(dir / "b.pdf", "neu", fresh), "");
    EXPECT_EQ(modeOf(dir / "b.pdf"), 0644u);
}

// A symlink or a folder in the target's place is never written through; a file that exists is
// replaced only when asked.
TEST(SafeWrite, LinksFoldersAndTakenNamesAreRefused) {
    testsupport::TempDir dir;
    const fs::path elsewhere = dir / "profile";
    testsupport::writeFile(elsewhere, "export PATH=/usr/bin\n");
    fs::create_symlink(elsewhere, dir / "link.pdf");
    fs::create_directory(dir / "folder.pdf");
    testsupport::writeFile(dir / "taken.pdf", "alt");
    const struct {
        const char *name;
        bool replace;
        const char *reason;
    } cases[] = {
        {"link.pdf", true, "symbolischer Link"},
        {"folder.pdf", true, "keine gewöhnliche Datei"},
        {"taken.pdf", false, "existiert schon"},
    };
    for (const auto &c : cases) {
        TSafeWrite how;
        how.Replace = c.replace;
        EXPECT_NE(writeError(dir / c.name, "neu", how).find(c.reason), std::string::npos) << c.name;
        if (c.replace)
            EXPECT_NE(WriteRefusal((dir / c.name).string(), true).find(c.reason), std::string::npos) << c.name;
    }
    EXPECT_EQ(testsupport::readFile(elsewhere), "export PATH=/usr/bin\n");
    EXPECT_EQ(testsupport::readFile(dir / "taken.pdf"), "alt");
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    expectOnly(dir.path(), {"profile", "link.pdf", "folder.pdf", "taken.pdf"});
}

// Between the checks and the rename someone with write access to the folder puts a file of theirs
// in the target's place, or in the temporary file's: nothing is renamed, their file stays.
TEST(SafeWrite, FileSwappedBeforeTheRenameIsLeftAlone) {
    for (const bool swapTemp : {false, true}) {
        testsupport::TempDir dir;
        const fs::path target = dir / "scan.pdf";
        testsupport::writeFile(target, "mein");
        TSafeWrite how;
        how.Replace = true;
        how.BeforeRename = [&] {
            fs::path victim = target;
            if (swapTemp)
                for (const auto &entry : fs::directory_iterator(dir.path()))
                    if (entry.path().filename().string().starts_with(".scan.pdf."))
                        victim = entry.path();
            testsupport::writeFile(dir / "fremd", "fremd");
            fs::rename(dir / "fremd", victim);
        };
        const std::string error = writeError(target, "neu", how);
        EXPECT_NE(error.find(swapTemp ? "temporäre Datei wurde ersetzt" : "Datei wurde inzwischen ersetzt"),
                  std::string::npos)
            << error;
        EXPECT_EQ(testsupport::readFile(target), swapTemp ? "mein" : "fremd");
    }
}
