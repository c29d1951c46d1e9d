/*
 * Tests the loading of an ID-to-path list into TPDFFileNameCache and the helpers beneath it:
 * plain, zlib and gzip lists are read alike, rows of "id=path" are split on mixed line ends, and
 * memory and inflated size are capped. DecompressOrCopy is checked on its choice between inflating
 * a stream and copying the bytes as they are. The fixtures are built on the fly: one text list
 * compressed by external tools or by zlib in-process, and zlib bombs made by deflating megabytes
 * of zeros in pieces. ReadLines is also driven directly, with one callback per line and one the
 * test counts as a restart.
 */
#include "explorer/all_documents/decompress_or_copy.h"
#include "explorer/all_documents/pdf_file_name_cache.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <unordered_set>

namespace {

// The rows end in CRLF, LF and a lone CR, give ID 19 an empty path, hold a UTF-8 name (20) and a
// byte that is not valid UTF-8 (21), and repeat ID 17 last. The string is split after "\xC3\x9F"
// because a hex escape takes every hex digit that follows, and "e" is one.
const std::string kList = "17=/data/A/x.pdf\r\n18=/data/B/y.pdf\n19=\r20=/data/C/Gr\xC3\xBC\xC3\x9F" "e.pdf\n"
                          "21=/data/D/K\xF6ln.pdf\n17=/data/Z/second.pdf\n";

std::string pathOf(const explorer::TPDFFileNameCache &cache, int id)
{
    // The sentinel shows that an empty result was written by FileNameOf rather than left over from
    // the start value.
    std::string path = "unchanged";
    cache.FileNameOf(id, path);
    return path;
}

// The same list plain, as zlib-flate and gzip write it: the same rows.
TEST(PDFFileNameCache, ReadsPlainZlibAndGzipLists)
{
    ASSERT_TRUE(testsupport::haveTool("zlib-flate")) << "zlib-flate (qpdf) is installed by scripts/install-deps.sh";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain.txt", kList);
    // The same text becomes a raw zlib stream and a gzip file, so the loader meets both headers
    // with identical rows.
    ASSERT_EQ(testsupport::runCommand("zlib-flate -compress < '" + (dir / "plain.txt").string() + "' > '" +
                                      (dir / "zlib.bin").string() + "'"),
              0);
    ASSERT_EQ(testsupport::runCommand("gzip -c '" + (dir / "plain.txt").string() + "' > '" +
                                      (dir / "gzip.bin").string() + "'"),
              0);
    for (const char *name : {"plain.txt", "zlib.bin", "gzip.bin"}) {
        SCOPED_TRACE(name);
        explorer::TPDFFileNameCache cache;
        cache.LoadFromFile((dir / name).string());
        EXPECT_EQ(pathOf(cache, 17), "/data/A/x.pdf");  // the first line of an ID wins
        EXPECT_EQ(pathOf(cache, 18), "/data/B/y.pdf");
        EXPECT_EQ(pathOf(cache, 19), "");
        EXPECT_EQ(pathOf(cache, 20), "/data/C/Grüße.pdf");  // UTF-8 stays
        EXPECT_EQ(pathOf(cache, 21), "/data/D/Köln.pdf");   // a Windows-1252 byte is read as such
        EXPECT_EQ(pathOf(cache, 99), "");
        cache.Clear();
        EXPECT_EQ(pathOf(cache, 17), "");
    }
}

TEST(PDFFileNameCache, MissingFileGivesAnEmptyList)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "list.txt", "5=/a.pdf\n");
    explorer::TPDFFileNameCache cache;
    cache.LoadFromFile((dir / "list.txt").string());
    EXPECT_EQ(pathOf(cache, 5), "/a.pdf");
    // Loading a file that does not exist replaces the earlier rows instead of keeping them, so ID
    // 5 reads empty afterwards.
    cache.LoadFromFile((dir / "missing.txt").string());
    EXPECT_EQ(pathOf(cache, 5), "");
}

// A zlib stream whose inflated size passes the cap, made without holding it in memory.
std::string zlibBomb(std::int64_t inflatedSize)
{
    // Zero-filled 1 MiB chunks deflate to very little, and the inflated size is inflatedSize
    // rounded up to whole MiB, since every pass feeds a full chunk.
    z_stream z{};
    deflateInit(&z, 9);
    std::string zeros(1 << 20, '\0'), out;
    char buffer[65536];
    for (std::int64_t done = 0; done < inflatedSize; done += static_cast<std::int64_t>(zeros.size())) {
        z.next_in = reinterpret_cast<Bytef *>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        // The chunk that reaches or crosses the size is the last one and is deflated with
        // Z_FINISH.
        bool last = done + static_cast<std::int64_t>(zeros.size()) >= inflatedSize;
        int rc;
        // Output is drained while deflate fills the whole buffer, and on the last chunk until
        // Z_STREAM_END, so the trailer is written too.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    return out;
}

TEST(DecompressOrCopy, TruncatedGarbageAndBombsAreCopiedPlain)
{
    // With a 4 MiB cap, the 1 MiB stream inflates and the 5 MiB bomb does not; half a stream
    // cannot inflate, so its bytes are copied plain.
    constexpr std::int64_t cap = 4 << 20;
    std::string whole = zlibBomb(1 << 20);
    struct Case {
        const char *name;
        std::string bytes;
        bool inflates;
    } cases[] = {
        {"whole stream", whole, true},
        {"cut stream", whole.substr(0, whole.size() / 2), false},
        {"plain text", "1=/a.pdf\n", false},
        {"empty", "", false},
        {"bomb", zlibBomb(cap + (1 << 20)), false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::TMemoryStream source(c.bytes), target;
        EXPECT_EQ(explorer::DecompressOrCopy(source, target, cap), c.inflates);
        // In both outcomes the target is left at position 0, ready to be read from its start.
        EXPECT_EQ(target.Position(), 0);
        if (c.inflates) EXPECT_EQ(target.Size(), 1 << 20);
        else EXPECT_EQ(target.Bytes(), c.bytes);
    }
}

// zlib-compressed bytes of text (the level the host's writer uses does not matter).
std::string zlibOf(const std::string &text)
{
    // compressBound gives the worst-case size; compress2 writes the real size back into size, and
    // resize trims to it.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(text.data()),
              static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

// A list of a few kilobytes that inflates to many small lines keeps no more than the cap, and
// says it stopped; with the IDs of the view given, only their lines are kept at all.
TEST(PDFFileNameCache, KeepsNoMoreThanTheCapAndOnlyTheWantedOrders)
{
    testsupport::TempDir dir;
    std::string text;
    for (int id = 1; id <= 20000; ++id) text += std::to_string(id) + "=/o/" + std::to_string(id) + ".pdf\n";
    testsupport::writeFile(dir / "plain.txt", text);
    testsupport::writeFile(dir / "zlib.bin", zlibOf(text));
    // The repetitive rows compress far below their plain size, so a small file inflates into many
    // lines.
    EXPECT_LT(std::filesystem::file_size(dir / "zlib.bin"), 100000u);
    for (const char *name : {"plain.txt", "zlib.bin"}) {
        SCOPED_TRACE(name);
        explorer::TPDFFileNameCache cache;
        // The cap has room for 100 entries of kEntryUpkeep plus 16 bytes, far fewer than the 20000
        // rows.
        constexpr std::size_t cap = 100 * (explorer::TPDFFileNameCache::kEntryUpkeep + 16);
        cache.LoadFromFile((dir / name).string(), nullptr, cap);
        EXPECT_TRUE(cache.Truncated());
        EXPECT_EQ(pathOf(cache, 1), "/o/1.pdf");
        EXPECT_EQ(pathOf(cache, 1000), "") << "read no further than the cap";
        const std::unordered_set<int> wanted{7, 19999, 123456};
        // With a wanted set only the rows of 7 and 19999 are stored, which fits the cap, so
        // Truncated turns false; 123456 has no row.
        cache.LoadFromFile((dir / name).string(), &wanted, cap);
        EXPECT_FALSE(cache.Truncated());
        EXPECT_EQ(pathOf(cache, 7), "/o/7.pdf");
        EXPECT_EQ(pathOf(cache, 19999), "/o/19999.pdf");
        EXPECT_EQ(pathOf(cache, 8), "");
    }
}

// Lines are read one at a time: a line beyond the line cap is skipped whole, its neighbours stay;
// an inflated text past its cap stops the reading with what came before it.
TEST(ReadLines, SkipsOverlongLinesAndStopsAtTheInflateCap)
{
    testsupport::TempDir dir;
    // A 300000-character line passes the line cap and is dropped. The blank line between "\n\n"
    // still comes as "", and the last row arrives without a line end.
    const std::string text = "1=/a.pdf\r\n" + std::string(300000, 'x') + "\r\n2=/b.pdf\r3=/c.pdf\n\n4=/d.pdf";
    testsupport::writeFile(dir / "zlib.bin", zlibOf(text));
    testsupport::writeFile(dir / "plain.txt", text);
    testsupport::writeFile(dir / "bomb.bin", zlibBomb(std::int64_t(8) << 20));
    for (const char *name : {"plain.txt", "zlib.bin"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> lines;
        const auto read = explorer::ReadLines(
            (dir / name).string(), [&](std::string_view l) { lines.emplace_back(l); return true; },
            [&] { lines.clear(); });
        EXPECT_EQ(read, explorer::TLinesRead::Whole);
        EXPECT_EQ(lines, (std::vector<std::string>{"1=/a.pdf", "2=/b.pdf", "3=/c.pdf", "", "4=/d.pdf"}));
    }
    int lines = 0, restarts = 0;
    explorer::TLineLimits limits;
    // The inflate cap is lowered to 1 MiB so that the 8 MiB bomb passes it.
    limits.MaxInflated = 1 << 20;
    EXPECT_EQ(explorer::ReadLines(
                  (dir / "bomb.bin").string(), [&](std::string_view) { return ++lines, true; }, [&] { ++restarts; },
                  limits),
              explorer::TLinesRead::CutAtLimit);
    EXPECT_EQ(lines, 0) << "one line of zeros, longer than any line may be";
    EXPECT_EQ(restarts, 0);
    explorer::TPDFFileNameCache cache;
    cache.LoadFromFile((dir / "bomb.bin").string());
    EXPECT_FALSE(cache.Truncated()) << "eight megabytes stay below the inflate cap";
}

}  // namespace
