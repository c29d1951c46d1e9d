#include "explorer/pdf_file_name_cache.h"
#include "explorer/view_orders.h"

#include "platform/qt/qstr.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

QStringList rowTexts(const std::vector<explorer::TOrderRow> &rows)
{
    QStringList out;
    for (const explorer::TOrderRow &row : rows) out << row.CurrentDir + "|" + row.FileName;
    return out;
}

// The host's list plain, as zlib-flate and as gzip compress it: the same rows.
TEST(OrderRows, PlainZlibAndGzipListsGiveTheSameRows)
{
    ASSERT_TRUE(testsupport::haveTool("zlib-flate")) << "zlib-flate (qpdf) is installed by scripts/install-deps.sh";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain.txt", "17=/data/B/x.pdf\r\n18=/data/a/y.pdf\r\n19=\r\n"
                                              "0=/data/zero/null.pdf\r\n20=/data/C/Gr\xC3\xBC\xC3\x9F" "e.pdf\r\n"
                                              "21=/data/folder/\r\n");
    const std::string plain = (dir / "plain.txt").string();
    ASSERT_EQ(testsupport::runCommand("zlib-flate -compress < '" + plain + "' > '" + (dir / "zlib.bin").string() + "'"), 0);
    ASSERT_EQ(testsupport::runCommand("gzip -c '" + plain + "' > '" + (dir / "gzip.bin").string() + "'"), 0);
    for (const char *name : {"plain.txt", "zlib.bin", "gzip.bin"}) {
        SCOPED_TRACE(name);
        const QString list = platform::toQString((dir / name).string());
        // 99 has no line, 19 an empty path, 21 a folder: no rows. "abc" counts as order 0.
        EXPECT_EQ(rowTexts(explorer::OrderRows({"18", "17", "99", "19", "21"}, list)),
                  (QStringList{"/data/a/|y.pdf", "/data/B/|x.pdf"}));
        EXPECT_EQ(rowTexts(explorer::OrderRows({" 20 ", "abc"}, list)),
                  (QStringList{"/data/C/|Grüße.pdf", "/data/zero/|null.pdf"}));
        std::string path;
        explorer::PDFFileNameCache().FileNameOf(17, path);
        EXPECT_EQ(path, "") << "the cache holds the list only while the rows are made";
    }
}

TEST(OrderRows, MissingOrDamagedListsGiveNoRows)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(explorer::OrderRows({"1", "2"}, platform::toQString((dir / "missing.txt").string())).empty());
    testsupport::writeFile(dir / "damaged.bin", std::string("\x78\x9c\x01\x02garbage", 11));
    EXPECT_TRUE(explorer::OrderRows({"1"}, platform::toQString((dir / "damaged.bin").string())).empty());
    EXPECT_TRUE(explorer::OrderRows({}, {}).empty());
}

}  // namespace
