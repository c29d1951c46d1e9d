/*
 * Checks where the platform folders come from: which environment variables each one reads and in
 * what order, the per-user private temp and runtime folders, what EnsurePrivateFolder refuses, and
 * the fresh folder chosen when someone else holds the usual temp name. ScopedEnv sets a variable
 * for its scope, or unsets it when given nullptr.
 */
#include "platform/exceptions.h"
#include "platform/folders.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {
using testsupport::ScopedEnv;

// lstat reports on a link itself rather than on its target, and the mask keeps only the permission
// bits, so a result can be compared with 0700 directly.
mode_t modeOf(const std::filesystem::path &p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}
}  // namespace

TEST(Folders, CommonDocumentsFromTheEnvironmentInOrder) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv a("LARKSPAN_COMMON_DOCUMENTS", "/srv/docs");
        ScopedEnv b("XDG_DATA_HOME", "/data");
        EXPECT_EQ(CommonDocumentsFolder(), "/srv/docs");
    }
    {
        ScopedEnv a("LARKSPAN_COMMON_DOCUMENTS", nullptr);
        ScopedEnv b("XDG_DATA_HOME", "/data");
        EXPECT_EQ(CommonDocumentsFolder(), "/data");
    }
    ScopedEnv a("LARKSPAN_COMMON_DOCUMENTS", nullptr);
    // An empty XDG_DATA_HOME counts as unset, so the folder falls back to HOME followed by
    // .local/share.
    ScopedEnv b("XDG_DATA_HOME", "");
    EXPECT_EQ(CommonDocumentsFolder(), "/home/someone/.local/share");
}

TEST(Folders, TempAndRuntimeFoldersArePrivatePerUser) {
    testsupport::TempDir dir;
    ScopedEnv tmp("TMPDIR", dir.path().c_str());
    const auto temp = SystemTempFolder();
    // The temp folder is TMPDIR plus larkspan- and the effective user id, and it is created with
    // mode 0700.
    EXPECT_EQ(temp, dir / ("larkspan-" + std::to_string(::geteuid())));
    EXPECT_EQ(modeOf(temp), 0700u);
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        // With no XDG_RUNTIME_DIR, the runtime folder is the temp folder itself.
        EXPECT_EQ(RuntimeFolder(), temp);
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    EXPECT_EQ(RuntimeFolder(), dir / "larkspan");
    EXPECT_EQ(modeOf(dir / "larkspan"), 0700u);
}

TEST(Folders, RefusesSymlinksAndOtherOwners) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "link");
    EXPECT_THROW(EnsurePrivateFolder(dir / "link"), EInOutError);
    testsupport::writeFile(dir / "file", "x");
    EXPECT_THROW(EnsurePrivateFolder(dir / "file"), EInOutError);
    // A folder whose parent is missing is refused rather than created along with its parents.
    EXPECT_THROW(EnsurePrivateFolder(dir / "missing" / "child"), EInOutError);

    std::filesystem::create_directory(dir / "foreign");
    // Only root can give a folder to another owner, so the foreign-owner check runs only when that
    // chown succeeds.
    if (::geteuid() == 0 && ::chown((dir / "foreign").c_str(), 12345, 12345) == 0) {
        EXPECT_THROW(EnsurePrivateFolder(dir / "foreign"), EInOutError);
    }

    // An existing folder of ours that is too open is closed down.
    std::filesystem::create_directory(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    EnsurePrivateFolder(dir / "open");
    EXPECT_EQ(modeOf(dir / "open"), 0700u);
}

TEST(Folders, ATakenTempFolderIsRefusedAndAFreshPrivateOneUsedInstead) {
    testsupport::TempDir dir;
    ScopedEnv tmp("TMPDIR", dir.path().c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv chosen("LARKSPAN_PRIVATE_TEMP", nullptr);
    // Someone else was first at the usual name (here a symlink to a folder of theirs; as root,
    // a folder another user owns).
    const auto usual = dir / ("larkspan-" + std::to_string(::geteuid()));
    std::filesystem::create_directory(dir / "theirs");
    std::filesystem::create_directory_symlink(dir / "theirs", usual);
    (void)TakeFolderNotice();
    const auto fresh = RuntimeFolder();
    EXPECT_NE(fresh, usual);
    EXPECT_EQ(fresh.parent_path(), dir.path());
    // The fresh folder sits beside the usual one, with the usual name plus a dash and a suffix.
    EXPECT_TRUE(fresh.filename().string().starts_with(usual.filename().string() + "-"));
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "theirs")) << "nothing of ours lands in their folder";
    // The user is told once; every later call, and a program started from this one, finds the
    // same folder.
    const std::string notice = TakeFolderNotice();
    EXPECT_NE(notice.find(usual.string()), std::string::npos);
    EXPECT_NE(notice.find(fresh.string()), std::string::npos);
    EXPECT_EQ(TakeFolderNotice(), "");
    EXPECT_EQ(SystemTempFolder(), fresh);
    // The chosen folder is published in LARKSPAN_PRIVATE_TEMP so that a program started from this
    // one finds the same folder.
    const char *passed = std::getenv("LARKSPAN_PRIVATE_TEMP");
    EXPECT_EQ(std::string(passed ? passed : ""), fresh.string());
    EXPECT_EQ(TakeFolderNotice(), "");
}

TEST(Folders, ProgramFolderHoldsTheTestProgram) {
    // platform_tests is the name this test program is expected to carry.
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "platform_tests"));
}
