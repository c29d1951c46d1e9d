/*
 * Checks the file helpers that take non-ASCII names, here one with umlauts inside a temporary
 * folder: existence, age, opening with mode flags, deleting, and splitting a path into folder and
 * name.
 */
#include "pdf/base/wide_files.h"
#include "support/test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

// Opening with 32 needs the file to exist, so it throws before the file is made. 65535 creates it,
// and closing the stream at the end of its scope frees the file for the later opens and the
// delete.
TEST(WideFiles, OpenCreateAgeAndDelete) {
    testsupport::TempDir dir;
    const auto file = dir / "Größe ä.pdf";
    EXPECT_FALSE(pdf::WideFileExists(file));
    EXPECT_EQ(pdf::WideFileAge(file), -1);
    EXPECT_THROW(pdf::OpenWideFileStream(file, 32), platform::EFCreateError);
    {
        auto created = pdf::OpenWideFileStream(file, 65535);
        created->WriteString("%PDF-1.4");
    }
    EXPECT_TRUE(pdf::WideFileExists(file));
    EXPECT_FALSE(pdf::WideFileExists(dir.path()));  // a folder is no file
    EXPECT_GT(pdf::WideFileAge(file), 0);
    {
        auto reader = pdf::OpenWideFileStream(file, 32);
        EXPECT_EQ(reader->Size(), 8);
        // Deny-write sharing: a second writer is refused while the reader holds the file.
        EXPECT_THROW(pdf::OpenWideFileStream(file, 0x12), platform::EFCreateError);  // read-write, no sharing
    }
    EXPECT_THROW(pdf::OpenWideFileStream(file, 3), platform::EFCreateError);     // access 3
    EXPECT_THROW(pdf::OpenWideFileStream(file, 0x50), platform::EFCreateError);  // sharing 5
    EXPECT_TRUE(pdf::WideDeleteFile(file));
    EXPECT_FALSE(pdf::WideDeleteFile(file));
}

// The path part keeps its trailing slash and is empty for a bare name.
TEST(WideFiles, NameParts) {
    EXPECT_EQ(pdf::WideExtractFileName("/a/b/c.pdf"), "c.pdf");
    EXPECT_EQ(pdf::WideExtractFilePath("/a/b/c.pdf"), "/a/b/");
    EXPECT_EQ(pdf::WideExtractFileName("c.pdf"), "c.pdf");
    EXPECT_EQ(pdf::WideExtractFilePath("c.pdf"), "");
}
