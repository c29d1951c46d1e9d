/*
 * Drives MakeThumbnails with a worker pool, a job source that yields TStreamStorage jobs until it
 * returns nullopt, a callback run for each job, and a memory budget of a cap, a size per thumbnail
 * and a function reporting memory in use. The first test measures the peak number of jobs running
 * at once against that budget and checks that each job runs exactly once. The second checks that
 * an exception from one job stops the run and reaches the caller. The third renders real PDF pages
 * alone, then concurrently, and demands identical bytes.
 */
#include "renderserver/thumbnail_workers.h"

#include "foundation/render_protocol.h"
#include "pdf/base/worker_pool.h"
#include "renderserver/thumbnail_renderer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

using namespace renderserver;
using foundation::TStreamStorage;
namespace rv = foundation::render_value;

// One mebibyte; every budget below is written as a multiple of it.
constexpr std::size_t MB = std::size_t{1} << 20;

// Jobs named 0 .. count-1, handed out one by one under the runner's own order.
struct Jobs {
    // left is the total and never changes; next counts the jobs handed out, so a test can read how
    // many were taken.
    explicit Jobs(int count) : left(count) {}
    std::optional<TStreamStorage> operator()() {
        // Once every number has been given out the source signals the end with nullopt; each job
        // carries its number as decimal text in TempFileName.
        if (next == left)
            return std::nullopt;
        TStreamStorage job;
        job.WriteString(rv::TempFileName, std::to_string(next++));
        return job;
    }
    int next = 0, left;
};

// How many jobs ran at once: each holds until as many as the memory admits are inside (or a
// moment passes when only one is), so a run that lets more in shows it.
struct Overlap {
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0, most = 0;
    std::map<std::string, int> made;

    // Counts the job's name in made, raises inside and the peak most, and wakes the other jobs.
    // With more than one expected, a job waits up to 20 s for the peak to reach expected, so all
    // expected jobs must be inside together; a run admitting fewer only times out, leaving most
    // below expected. With one expected, a job holds 20 ms, long enough that a second admitted job
    // would overlap and push most to 2.
    void run(const TStreamStorage &job, int expected) {
        std::unique_lock lock(mutex);
        ++made[job.ReadString(rv::TempFileName)];
        most = std::max(most, ++inside);
        changed.notify_all();
        const auto hold = std::chrono::milliseconds(expected > 1 ? 20000 : 20);
        // The predicate is false whenever expected is 1, so such a job always waits the full 20
        // ms.
        changed.wait_for(lock, hold, [&] { return expected > 1 && most >= expected; });
        --inside;
    }
};

TEST(ThumbnailWorkers, AsManyRunAtOnceAsTheMemoryLeavesRoomForAndEachJobOnce) {
    struct Case {
        std::size_t inUse;
        int threads;
        int most;
    };
    // 300 MB cap, 64 MB a thumbnail: 100 MB in use leaves room for three; past the cap one runs.
    for (const Case c : {Case{10 * MB, 4, 4}, Case{100 * MB, 8, 3}, Case{400 * MB, 4, 1}}) {
        SCOPED_TRACE(c.inUse / MB);
        // At 10 MB in use, the 290 MB left fits four 64 MB thumbnails, as many as the four
        // threads; at 100 MB, eight threads are held to the three that 200 MB admits.
        pdf::TWorkerPool pool(c.threads - 1);
        Jobs jobs(12);
        Overlap overlap;
        MakeThumbnails(
            pool, [&] { return jobs(); }, [&](const TStreamStorage &job) { overlap.run(job, c.most); },
            {300 * MB, 64 * MB, [&] { return c.inUse; }});
        EXPECT_EQ(overlap.most, c.most);
        // Twelve distinct names show no job was lost; a count of 1 for each shows none ran twice.
        ASSERT_EQ(overlap.made.size(), 12u);
        for (const auto &[name, times] : overlap.made)
            EXPECT_EQ(times, 1) << name;
    }
}

TEST(ThumbnailWorkers, AFailingJobEndsTheRunAndReachesTheCaller) {
    pdf::TWorkerPool pool(3);
    Jobs jobs(100);
    EXPECT_THROW(MakeThumbnails(
                     pool, [&] { return jobs(); },
                     [](const TStreamStorage &job) {
                         if (job.ReadString(rv::TempFileName) == "2")
                             throw std::runtime_error("kaputt");
                     },
                     // Past the cap one runs at a time, so which jobs were taken is certain.
                     {300 * MB, 64 * MB, [] { return 400 * MB; }}),
                 std::runtime_error);
    // With memory past the cap, jobs run one at a time, so jobs 0 and 1 finish, job 2 throws, and
    // no fourth job is requested: next stops at 3 of 100.
    EXPECT_EQ(jobs.next, 3);
}

// Pages whose drawing shares what a render may share (the standard fonts, decoded pictures,
// shadings): the same bytes whether made one after another or several at once.
std::vector<std::string> fixturePdfs() {
    const std::string text = "BT /F1 36 Tf 20 200 Td (Rechnung) Tj ET 0 0 1 rg 20 20 100 60 re f";
    const std::string picture = "q 200 0 0 150 50 50 cm /Im1 Do Q";
    // Eight by eight RGB samples, each (x*32 + y*16 + c*80) & 0xFF as two hex digits; for example
    // x=1, y=0, c=1 gives 112, written "70". The trailing '>' ends ASCIIHexDecode data.
    const std::string hex = [] {
        std::string bytes;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 3; ++c) {
                    char cell[3];
                    std::snprintf(cell, sizeof cell, "%02x", (x * 32 + y * 16 + c * 80) & 0xFF);
                    bytes += cell;
                }
        return bytes + ">";
    }();
    const std::string shaded = "/Sh1 sh BT /F1 24 Tf 30 100 Td (Fl\\344che) Tj ET";
    // Builds a one-page PDF of five objects in the order their references number them: catalog,
    // page tree, page, content stream with its exact length, and a Helvetica font as object 5.
    const auto page = [](const std::string &box, const std::string &content, const std::string &resources) {
        return testsupport::pdfOfObjects({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R /Resources " + resources + " >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        });
    };
    // Left unclosed so each page appends its own resource entries and the closing '>>'.
    const std::string font = "<< /Font << /F1 5 0 R >> ";
    return {
        page("[0 0 300 300]", text, font + ">>"),
        page("[0 0 300 250]", picture,
             font + "/XObject << /Im1 << /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Interpolate true /Filter /ASCIIHexDecode /Length " +
                 std::to_string(hex.size()) + " >> >> >>"),
        page("[0 0 200 400]", shaded,
             font + "/Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 400] "
                    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>"),
    };
}

TEST(ThumbnailWorkers, ThumbnailsMadeSeveralAtOnceHaveTheBytesOfOneAfterAnother) {
    testsupport::TempDir dir;
    std::vector<std::string> files;
    for (const std::string &pdf : fixturePdfs()) {
        files.push_back((dir / ("f" + std::to_string(files.size()) + ".pdf")).string());
        testsupport::writeFile(files.back(), pdf);
    }
    std::map<std::string, std::string> alone;
    for (const std::string &file : files)
        for (const int size : {64, 256}) {
            // The reference bytes: each file rendered on its own at 64 and 256, keyed by "path
            // size".
            const DocumentAnswer answer = RenderThumbnail(file, size);
            ASSERT_EQ(answer.errorText, "") << file;
            alone[file + " " + std::to_string(size)] = answer.bytes;
        }
    // Every file at both sizes, three times over, on four threads.
    pdf::TWorkerPool pool(3);
    std::vector<std::string> names;
    // 18 jobs: all six keys three times, so the same thumbnail can be in flight more than once at
    // a time.
    for (int round = 0; round < 3; ++round)
        for (const auto &[name, bytes] : alone)
            names.push_back(name);
    std::size_t next = 0;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> made;
    MakeThumbnails(
        pool,
        [&]() -> std::optional<TStreamStorage> {
            if (next == names.size())
                return std::nullopt;
            TStreamStorage job;
            job.WriteString(rv::TempFileName, names[next++]);
            return job;
        },
        [&](const TStreamStorage &job) {
            const std::string name = job.ReadString(rv::TempFileName);
            // The size follows the last space, so a path containing spaces still splits correctly.
            const std::size_t space = name.rfind(' ');
            DocumentAnswer answer = RenderThumbnail(name.substr(0, space), std::stoi(name.substr(space + 1)));
            // Only the push into made is locked; rendering runs unlocked so the jobs overlap.
            std::lock_guard lock(mutex);
            made.emplace_back(name, std::move(answer.bytes));
        },
        {});
    ASSERT_EQ(made.size(), names.size());
    for (const auto &[name, bytes] : made)
        EXPECT_TRUE(bytes == alone[name]) << name;
}

}  // namespace
