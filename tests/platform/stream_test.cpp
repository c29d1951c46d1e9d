/*
 * Tests TMemoryStream and TFileStream: reads, writes, seeks and size changes, and the exceptions
 * raised with their German messages and errno codes. It also checks the share-mode flags that make
 * a second open fail while a first one holds the file, and the refusal of folders and FIFOs.
 * ScopedFileFault makes chosen operations on one named file fail a set number of times.
 * testsupport::TempDir gives each file test a folder of its own.
 */
#include "platform/exceptions.h"
#include "platform/file_fault.h"
#include "platform/file_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

TEST(MemoryStream, ReadWriteSeekAndSize) {
    TMemoryStream s;
    s.WriteString("hello");
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);
    // Seeking -2 from the end of five bytes lands at position 3, so an 8-byte read returns only
    // the 2 bytes left, and the next read returns 0.
    s.Seek(-2, soEnd);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(s.Read(buf, 8), 0);
    // Writing past the end grows the stream with zeros in the gap.
    s.SetPosition(7);
    s.WriteString("!");
    EXPECT_EQ(s.Bytes(), std::string("hello\0\0!", 8));
    // Truncating to 2 also pulls the position back from 8 to 2.
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(s.Bytes(), "he");
}

TEST(MemoryStream, NegativePositionReadsNothing) {
    TMemoryStream s(std::string("abc"));
    // The seek lands before the start; Read and Write then both return 0 instead of throwing.
    s.Seek(-10, soCurrent);
    char c = 0;
    EXPECT_EQ(s.Read(&c, 1), 0);
    EXPECT_EQ(s.Write(&c, 1), 0);
}

TEST(MemoryStream, ReadBufferRaisesReadErrorOnShortData) {
    TMemoryStream s(std::string("ab"));
    char buf[4];
    try {
        // Only 2 of the 3 bytes exist; unlike Read, ReadBuffer raises on a short count.
        s.ReadBuffer(buf, 3);
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), "Stream-Lesefehler");
    }
}

TEST(MemoryStream, CopyFromWholeSourceInBlocks) {
    // The pattern i * 7 makes each byte depend on its offset, so a misplaced block would change
    // the compared bytes.
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    TMemoryStream source(big);
    // The source is at its end, yet a count of 0 copies all 200000 bytes from the start, across
    // several blocks.
    source.Seek(0, soEnd);
    TMemoryStream dest;
    EXPECT_EQ(dest.CopyFrom(source, 0), 200000);
    EXPECT_EQ(dest.Bytes(), big);
    // A count copies from the current position only.
    source.SetPosition(10);
    TMemoryStream part;
    part.CopyFrom(source, 5);
    EXPECT_EQ(part.Bytes(), big.substr(10, 5));
    // Only one byte remains at 199999, so a count of 5 raises EReadError.
    source.SetPosition(199999);
    EXPECT_THROW(part.CopyFrom(source, 5), EReadError);
}

TEST(FileStream, CreateWriteReopenRead) {
    testsupport::TempDir dir;
    const auto name = dir / "a.bin";
    {
        TFileStream f(name, fmCreate);
        f.WriteString("0123456789");
        EXPECT_EQ(f.Size(), 10);
    }
    TFileStream f(name, fmOpenReadWrite);
    f.Seek(4, soBeginning);
    // ReadRest returns everything from position 4 to the end of the ten written bytes.
    EXPECT_EQ(f.ReadRest(), "456789");
    // Truncating from 10 to 3 bytes moves the position from 10 back to 3.
    f.SetSize(3);
    EXPECT_EQ(f.Size(), 3);
    EXPECT_EQ(f.Position(), 3);
}

TEST(FileStream, MissingFileRaisesOpenErrorWithGermanText) {
    testsupport::TempDir dir;
    const auto name = dir / "missing.txt";
    try {
        TFileStream f(name, fmOpenRead);
        FAIL();
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), "Datei " + name.string() + " kann nicht geöffnet werden");
        // ErrorCode carries the errno of the failed open.
        EXPECT_EQ(e.ErrorCode, ENOENT);
    }
    try {
        // The parent folders do not exist, so the create fails with EFCreateError and the message
        // names the whole path.
        TFileStream f(dir / "no" / "such" / "x", fmCreate);
        FAIL();
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), "Datei " + (dir / "no/such/x").string() + " kann nicht erstellt werden");
    }
}

TEST(FileStream, ShareModesConflictLikeSharingViolations) {
    testsupport::TempDir dir;
    const auto name = dir / "shared.txt";
    testsupport::writeFile(name, "content");
    struct Case {
        std::uint32_t first, second;
        bool conflict;
    };
    // The first stream stays open while the second tries to open. Deny-write admits another
    // deny-write reader but not an exclusive read-write. Deny-none admits the exclusive one. An
    // exclusive holder blocks both a reader and fmCreate.
    const Case cases[] = {
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, false},
        {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareExclusive, true},
        {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareExclusive, false},
        {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyWrite, true},
        {fmOpenReadWrite | fmShareExclusive, fmCreate, true},
    };
    for (const Case &c : cases) {
        TFileStream first(name, c.first);
        bool failed = false;
        try {
            // The second stream closes at the end of the try block, before the next case opens a
            // new first.
            TFileStream second(name, c.second);
        } catch (const EStreamError &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.conflict) << std::hex << c.first << " then " << c.second;
    }
    // A create that lost against a held lock did not empty the file.
    EXPECT_EQ(testsupport::readFile(name), "content");
}

TEST(FileStream, RefusesFoldersAndFifos) {
    testsupport::TempDir dir;
    EXPECT_THROW(TFileStream(dir.path(), fmOpenRead), EFOpenError);
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(TFileStream(fifo, fmOpenRead), EFOpenError);  // would block forever otherwise
    EXPECT_THROW(TFileStream(fifo, fmCreate), EFCreateError);
}

TEST(FileFault, LocksAFileForSomeAttemptsThenFreesIt) {
    testsupport::TempDir dir;
    const auto name = dir / "locked.txt";
    testsupport::writeFile(name, "x");
    // Opens of this one file fail twice with EWOULDBLOCK; the third open succeeds.
    ScopedFileFault fault(FailTimes(name, 2, {FileOp::Open}));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            TFileStream f(name, fmOpenRead);
            FAIL();
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.ErrorCode, EWOULDBLOCK);
        }
    }
    TFileStream f(name, fmOpenRead);
    EXPECT_EQ(f.ReadRest(), "x");
    // Other files and other operations are untouched.
    TFileStream other(dir / "other.txt", fmCreate);
}

TEST(FileFault, FullDiskFailsWriteBuffer) {
    testsupport::TempDir dir;
    const auto name = dir / "full.txt";
    // A count of -1 keeps every write to this file failing with ENOSPC, while the create itself
    // still works.
    ScopedFileFault fault(FailTimes(name, -1, {FileOp::Write}, ENOSPC));
    TFileStream f(name, fmCreate);
    EXPECT_THROW(f.WriteString("data"), EWriteError);
}
