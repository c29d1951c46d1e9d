/*
 * Tests MoveToTrash and RestoreFromTrash against a top folder that TTrashEnvironment reports for
 * every path, so the rules for a trash outside the home folder apply. Each case prepares .Trash or
 * .Trash-<uid> with chosen modes, owners and symlinks, then checks where the file lands, what its
 * .trashinfo says and the permissions. Other tests cover numbering when a name is taken, byte-wise
 * percent encoding, a file on another file system, and restoring to a free name.
 */
#include "platform/trash.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder is created with 0700 and then chmod-ed, because mkdir's mode is masked by the umask;
// chmod sets the exact bits, sticky bit included.
void makeFolder(const fs::path &p, mode_t mode) {
    ASSERT_EQ(::mkdir(p.c_str(), 0700), 0) << p;
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

// A top folder standing in for a mount point other than the home folder's, with one file in it.
struct TrashFixture {
    testsupport::TempDir dir;
    // Resolving symlinks in the temp path keeps the expected paths built from `top` directly
    // comparable with the returned ones.
    fs::path top = fs::canonical(dir.path());
    fs::path file = top / "Briefe" / "Rechnung März.pdf";
    // The user id handed to MoveToTrash; one case raises it to act as another user.
    uid_t uid = ::geteuid();
    std::string uidText = std::to_string(::geteuid());

    TrashFixture() {
        fs::create_directory(top / "Briefe");
        std::ofstream(file) << "%PDF-1.4 secret";
    }
    // Passes the user id, an empty second field, a top-folder callback that answers this fixture's
    // folder for any path, and a fixed deletion time, so the expected trashinfo text is known.
    TTrashEnvironment env() const {
        const std::string topText = top.string();
        return {uid, {}, [topText](const std::string &) { return topText; }, [] { return std::string("2026-12-14T09:30:00"); }};
    }
};

}  // namespace

TEST(Trash, OutsideHomeGoesToTheFirstTrashThatIsOursAndPrivate) {
    // What the top folder holds before the delete, and where the file must end up ("" = nowhere:
    // it stays, and the caller asks to delete it for good).
    struct Case {
        const char *name;
        std::function<void(TrashFixture &)> prepare;
        std::string expected;  // relative to the top folder, with <uid> replaced
    };
    // Mode 01777 is world-writable with the sticky bit.
    const auto sticky = [](TrashFixture &f) { makeFolder(f.top / ".Trash", 01777); };
    // .Trash/<uid> is used only when .Trash is a real sticky folder and <uid> inside it is a real
    // private folder of this user. Otherwise .Trash-<uid> is used, made if absent. If that folder
    // exists but is readable by others, is a symlink or belongs to someone else, the file stays
    // where it is.
    const std::vector<Case> cases = {
        {"nothing there: .Trash-uid is made", [](TrashFixture &) {}, ".Trash-<uid>"},
        {"a sticky .Trash", sticky, ".Trash/<uid>"},
        {".Trash not sticky", [](TrashFixture &f) { makeFolder(f.top / ".Trash", 0777); }, ".Trash-<uid>"},
        {".Trash a symlink to a sticky folder",
         [](TrashFixture &f) {
             makeFolder(f.top / "elsewhere", 01777);
             fs::create_directory_symlink(f.top / "elsewhere", f.top / ".Trash");
         },
         ".Trash-<uid>"},
        {".Trash/uid readable by others",
         [&](TrashFixture &f) {
             sticky(f);
             makeFolder(f.top / ".Trash" / f.uidText, 0755);
         },
         ".Trash-<uid>"},
        {".Trash/uid a symlink to a private folder",
         [&](TrashFixture &f) {
             sticky(f);
             makeFolder(f.top / "planted", 0700);
             fs::create_directory_symlink(f.top / "planted", f.top / ".Trash" / f.uidText);
         },
         ".Trash-<uid>"},
        {".Trash-uid readable by others",
         [](TrashFixture &f) { makeFolder(f.top / (".Trash-" + f.uidText), 0755); }, ""},
        {".Trash-uid a symlink to a private folder",
         [](TrashFixture &f) {
             makeFolder(f.top / "planted", 0700);
             fs::create_directory_symlink(f.top / "planted", f.top / (".Trash-" + f.uidText));
         },
         ""},
        // We act as another user: every folder the test made belongs to someone else.
        {"both folders made by another user",
         [&](TrashFixture &f) {
             // The uid passed in the environment is one above ours, so every folder the test made
             // belongs, as MoveToTrash sees it, to someone else.
             f.uid = ::geteuid() + 1;
             f.uidText = std::to_string(f.uid);
             sticky(f);
             makeFolder(f.top / ".Trash" / f.uidText, 0700);
             makeFolder(f.top / (".Trash-" + f.uidText), 0700);
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrashFixture f;
        c.prepare(f);
        const auto moved = MoveToTrash(f.file.string(), f.env());
        if (c.expected.empty()) {
            EXPECT_FALSE(moved);
            EXPECT_TRUE(fs::exists(f.file));
            continue;
        }
        ASSERT_TRUE(moved);
        std::string folder = c.expected;
        // "<uid>" is five characters long; it is replaced by the number.
        folder.replace(folder.find("<uid>"), 5, f.uidText);
        const fs::path trash = f.top / folder;
        EXPECT_FALSE(fs::exists(f.file));
        // The name is kept, under the trash's files folder.
        EXPECT_EQ(moved->file, (trash / "files" / "Rechnung März.pdf").string());
        EXPECT_EQ(readAll(moved->file), "%PDF-1.4 secret");
        EXPECT_EQ(moved->info, (trash / "info" / "Rechnung März.pdf.trashinfo").string());
        // Relative to the top folder, as the layout asks for trashes outside the home folder.
        EXPECT_EQ(readAll(moved->info),
                  "[Trash Info]\nPath=Briefe/Rechnung%20M%C3%A4rz.pdf\nDeletionDate=2026-12-14T09:30:00\n");
        // The trash folder must be exactly 0700, and the info file must have no group or other
        // permission bits.
        struct stat st {};
        ASSERT_EQ(::stat(trash.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(::stat(moved->info.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
}

TEST(Trash, ATakenNameGetsANumberAndNothingIsReplaced) {
    TrashFixture f;
    const auto first = MoveToTrash(f.file.string(), f.env());
    ASSERT_TRUE(first);
    std::ofstream(f.file) << "second";
    // The name is taken, so the second copy gets ".2" before the extension; the first copy keeps
    // its content.
    const auto second = MoveToTrash(f.file.string(), f.env());
    ASSERT_TRUE(second);
    EXPECT_EQ(fs::path(second->file).filename(), "Rechnung März.2.pdf");
    EXPECT_EQ(fs::path(second->info).filename(), "Rechnung März.2.pdf.trashinfo");
    EXPECT_EQ(readAll(first->file), "%PDF-1.4 secret");
    EXPECT_EQ(readAll(second->file), "second");
}

TEST(Trash, NamesGoByTheirBytes) {
    TrashFixture f;
    // This name's bytes are not UTF-8; Path encodes them byte for byte instead of converting them.
    const fs::path latin1 = f.top / "Briefe" / std::string("Gr\xFC\xDF" "e.txt");
    std::ofstream(latin1) << "x";
    const auto moved = MoveToTrash(latin1.string(), f.env());
    ASSERT_TRUE(moved);
    EXPECT_FALSE(fs::exists(latin1));
    EXPECT_NE(readAll(moved->info).find("Path=Briefe/Gr%FC%DFe.txt\n"), std::string::npos);
    // The unreserved characters ~ - _ . and the slashes stay, while the space and each UTF-8 byte
    // of ä become %XX.
    EXPECT_EQ(TrashInfoPath("/a b/ä~-_.x"), "/a%20b/%C3%A4~-_.x");
}

TEST(Trash, AFileOnAnotherFileSystemThanTheTopFolderStays) {
    TrashFixture f;
    TTrashEnvironment env = f.env();
    // /proc lies on another file system than the file, so nothing is moved and the file stays.
    env.topFolder = [](const std::string &) { return std::string("/proc"); };
    EXPECT_FALSE(MoveToTrash(f.file.string(), env));
    EXPECT_TRUE(fs::exists(f.file));
}

// A trashed file goes back under its name, or the first free "[n]" one when that is taken, and its
// info file goes; a file no longer in the trash cannot go back and nothing else changes.
TEST(Trash, RestoreTakesTheOldNameOrAFreeOneAndRemovesTheInfo) {
    TrashFixture f;
    const std::string original = f.file.string();
    const auto first = MoveToTrash(original, f.env());
    ASSERT_TRUE(first);
    // Restore returns the path it used, here the original one, and removes both the trashed file
    // and its info.
    EXPECT_EQ(RestoreFromTrash(*first, original), original);
    EXPECT_EQ(readAll(f.file), "%PDF-1.4 secret");
    EXPECT_FALSE(fs::exists(first->file));
    EXPECT_FALSE(fs::exists(first->info));

    const auto second = MoveToTrash(original, f.env());
    ASSERT_TRUE(second);
    std::ofstream(f.file) << "newer";
    // The original name is now held by "newer", so restore takes the first free "[1]" name before
    // the extension.
    const std::string numbered = (f.top / "Briefe" / "Rechnung März[1].pdf").string();
    EXPECT_EQ(RestoreFromTrash(*second, original), numbered);
    EXPECT_EQ(readAll(f.file), "newer");
    EXPECT_EQ(readAll(numbered), "%PDF-1.4 secret");
    EXPECT_FALSE(fs::exists(second->info));

    const auto third = MoveToTrash(numbered, f.env());
    ASSERT_TRUE(third);
    // Removing the trashed file by hand makes restore fail: it returns "" with errno ENOENT and
    // moves nothing.
    fs::remove(third->file);
    errno = 0;
    EXPECT_EQ(RestoreFromTrash(*third, numbered), "");
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(numbered));
    EXPECT_TRUE(fs::exists(third->info)) << "the trash's own entry stays for the file manager to tidy";
}
