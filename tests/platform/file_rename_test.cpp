/*
 * Tests the rule that builds a numbered file name, and the rename that moves a file to the first
 * name not yet taken while every existing file keeps its contents.
 */
#include "platform/file_rename.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/file_fault.h"
#include "support/test_support.h"

namespace {

using testsupport::readFile;
void write(const std::string &path, const std::string &text) { testsupport::writeFile(path, text); }

TEST(FileRenameTest, NumberedNamesFollowTheBracketRule)
{
    EXPECT_EQ(platform::NumberedName("/d/a", 0, ".pdf"), "/d/a.pdf");
    // The number goes in brackets between the stem and the extension, and number 0 leaves the name
    // without brackets.
    EXPECT_EQ(platform::NumberedName("/d/a", 2, ".pdf"), "/d/a[2].pdf");
    EXPECT_EQ(platform::NumberedName("/d/a", 1, ""), "/d/a[1]");
}

TEST(FileRenameTest, FreeNameSkipsTakenNamesAndReplacesNothing)
{
    const testsupport::TempDir temp;
    const std::string dir = temp.path().string() + "/";
    write(dir + "scan.pdf", "old");
    write(dir + "scan[1].pdf", "old1");
    write(dir + "tmp", "new");
    // scan.pdf and scan[1].pdf already exist, so the search goes on to number 2 and returns the
    // path it used.
    EXPECT_EQ(platform::RenameToFreeName(dir + "tmp", dir + "scan.pdf"), dir + "scan[2].pdf");
    EXPECT_EQ(readFile(dir + "scan.pdf"), "old");
    EXPECT_EQ(readFile(dir + "scan[1].pdf"), "old1");
    EXPECT_EQ(readFile(dir + "scan[2].pdf"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir + "tmp"));

    // A failure other than a taken name stops the search.
    write(dir + "tmp", "x");
    const platform::ScopedFileFault fault(platform::FailTimes(dir + "free.pdf", -1, {platform::FileOp::Rename}, EIO));
    // The EIO injected on renames to free.pdf ends the search at once: the result is empty, errno
    // keeps EIO and tmp stays where it was.
    EXPECT_EQ(platform::RenameToFreeName(dir + "tmp", dir + "free.pdf"), "");
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(std::filesystem::exists(dir + "tmp"));
}

}  // namespace
