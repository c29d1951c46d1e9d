// A read run in a child process: what the read returns comes back whole, and a read that aborts,
// crashes, leaves without an answer or never ends gives nothing while this process goes on.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "scan/isolated_read.h"

namespace scan_test {
namespace {

using scan::TIsolatedEnd;
using TRead = std::optional<std::string> (*)();

TEST(IsolatedRead, AnswersComeBackAndFailuresGiveNothing)
{
    static const std::string kLong(300'000, 'x');  // several pipe buffers
    const struct Case {
        const char *name;
        TRead read;
        std::optional<std::string> expected;
        TIsolatedEnd end;
        int limitMs = 60'000;  // only a read that never ends meets its limit, whatever the load
    } cases[] = {
        {"text", [] { return std::optional<std::string>("Vertrag Müller"); }, "Vertrag Müller", TIsolatedEnd::Read},
        {"empty text", [] { return std::optional<std::string>(""); }, "", TIsolatedEnd::Read},
        {"long text", [] { return std::optional<std::string>(kLong); }, kLong, TIsolatedEnd::Read},
        {"nothing", [] { return std::optional<std::string>(); }, std::nullopt, TIsolatedEnd::Read},
        {"abort", []() -> std::optional<std::string> { std::abort(); }, std::nullopt, TIsolatedEnd::Died},
        {"signal", []() -> std::optional<std::string> {
             ::raise(SIGKILL);
             return "never";
         }, std::nullopt, TIsolatedEnd::Died},
        {"leaves without answer", []() -> std::optional<std::string> { ::_exit(0); }, std::nullopt,
         TIsolatedEnd::Died},
        {"never ends", []() -> std::optional<std::string> {
             for (;;) ::pause();
         }, std::nullopt, TIsolatedEnd::TimedOut, 300},
    };
    for (const Case &c : cases) {
        TIsolatedEnd end = TIsolatedEnd::NotStarted;
        const std::optional<std::string> got = scan::ReadIsolated(c.read, std::chrono::milliseconds(c.limitMs), &end);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got && c.expected) EXPECT_TRUE(*got == *c.expected) << c.name << ": " << got->size() << " bytes";
        EXPECT_EQ(end, c.end) << c.name;
    }
}

// A read that throws ends its child like a crash: the exception never unwinds through the
// caller's frames in the child, where their destructors would undo the parent's work (a scan's
// scratch folder removed under the running scan) and the child would go on as a second program.
TEST(IsolatedRead, AReadThatThrowsLeavesTheCallersObjectsAlone)
{
    char pattern[] = "/tmp/isolated-read-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    struct TScratch {
        std::filesystem::path Folder;
        ~TScratch() { std::filesystem::remove_all(Folder); }
    };
    TIsolatedEnd end = TIsolatedEnd::NotStarted;
    {
        const TScratch scratch{folder};
        const std::optional<std::string> got = scan::ReadIsolated(
            []() -> std::optional<std::string> { throw std::runtime_error("the reader gave up"); },
            std::chrono::seconds(60), &end);
        EXPECT_FALSE(got.has_value());
        EXPECT_EQ(end, TIsolatedEnd::Died);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the child ran the caller's destructors";
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace scan_test
