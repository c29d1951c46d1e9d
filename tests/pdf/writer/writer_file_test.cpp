// The document's file: written beside the target under a temporary name, moved into place at
// EndDoc without replacing anything, removed on Abort and on any failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_fault.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "writer_test_support.h"

namespace {

namespace fs = std::filesystem;
using pdfwriter::TPDFWriterDocument;

std::vector<std::string> entries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A document with a large image, so that the output is written out in several pieces.
void draw(TPDFWriterDocument &doc)
{
    platform::Dib dib;
    dib.NewImage(1200, 1000, platform::dfTrueColor);
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x)
            dib.SetPixel(x, y, static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF);
    doc.CurrentPage()->DevShowImage(doc.AddImage(dib, pdfwriter::icFlate), 0, 0, 500, 400, 0);
}

TEST(WriterFileTest, TakenNameMovesToTheNextFreeName)
{
    const testsupport::TempDir temp;
    const std::string target = (temp / "scan.pdf").string();
    TPDFWriterDocument doc;
    doc.SetFileName(target);
    doc.BeginDoc();
    // Nothing appears under the name while the document is open...
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(entries(temp.path()).size(), 1u);
    // ...and a file that appears meanwhile is kept.
    testsupport::writeFile(target, "someone else's");
    testsupport::writeFile(temp / "scan[1].pdf", "another");
    doc.EndDoc();
    EXPECT_EQ(doc.UsedFileName(), (temp / "scan[2].pdf").string());
    EXPECT_EQ(testsupport::readFile(target), "someone else's");
    EXPECT_EQ(entries(temp.path()), (std::vector<std::string>{"scan.pdf", "scan[1].pdf", "scan[2].pdf"}));
    EXPECT_TRUE(writertest::QpdfCheck(doc.UsedFileName()));
    // The finished file has the rights of a plain new file, not the temporary file's 0600.
    EXPECT_NE(fs::status(doc.UsedFileName()).permissions() & fs::perms::others_read, fs::perms::none);

    TPDFWriterDocument second;
    second.SetFileName((temp / "new.pdf").string());
    second.BeginDoc();
    second.EndDoc();
    EXPECT_EQ(second.UsedFileName(), (temp / "new.pdf").string());
}

TEST(WriterFileTest, AbortAndDestructionLeaveNoFile)
{
    const testsupport::TempDir temp;
    {
        TPDFWriterDocument doc;
        doc.SetFileName((temp / "a.pdf").string());
        doc.BeginDoc();
        draw(doc);
        doc.Abort();
        EXPECT_TRUE(doc.Aborted());
        EXPECT_TRUE(entries(temp.path()).empty());
        doc.BeginDoc();
    }
    EXPECT_TRUE(entries(temp.path()).empty());
    // A symlink under the target's name is never written through.
    fs::create_symlink(temp / "elsewhere", temp / "link.pdf");
    TPDFWriterDocument doc;
    doc.SetFileName((temp / "link.pdf").string());
    doc.BeginDoc();
    doc.EndDoc();
    EXPECT_EQ(doc.UsedFileName(), (temp / "link[1].pdf").string());
    EXPECT_FALSE(fs::exists(temp / "elsewhere"));
}

TEST(WriterFileTest, AFailureAtAnyWriteLeavesNoFile)
{
    const testsupport::TempDir temp;
    const std::string target = (temp / "fault.pdf").string();
    // Count the writes of a good run, then fail each one in turn, and the create and the rename.
    int writes = 0;
    {
        const platform::ScopedFileFault count([&](platform::FileOp op, const fs::path &) {
            if (op == platform::FileOp::Write) ++writes;
            return 0;
        });
        TPDFWriterDocument doc;
        doc.SetFileName(target);
        doc.BeginDoc();
        draw(doc);
        doc.EndDoc();
    }
    ASSERT_GT(writes, 1);
    fs::remove(target);
    struct Fault {
        platform::FileOp op;
        int nth;
    };
    std::vector<Fault> faults = {{platform::FileOp::Create, 1}, {platform::FileOp::Rename, 1}};
    for (int i = 1; i <= writes; ++i) faults.push_back({platform::FileOp::Write, i});
    for (const Fault &f : faults) {
        int seen = 0;
        const platform::ScopedFileFault fault([&](platform::FileOp op, const fs::path &) {
            return op == f.op && ++seen == f.nth ? ENOSPC : 0;
        });
        TPDFWriterDocument doc;
        doc.SetFileName(target);
        EXPECT_ANY_THROW({
            doc.BeginDoc();
            draw(doc);
            doc.EndDoc();
        }) << int(f.op) << " " << f.nth;
        EXPECT_FALSE(doc.Printing());
        EXPECT_TRUE(entries(temp.path()).empty()) << int(f.op) << " " << f.nth;
    }
}

}  // namespace
