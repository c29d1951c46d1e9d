#include "platform/exceptions.h"
#include "platform/named_mutex.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using platform::NamedMutex;
using Ownership = platform::NamedMutex::Ownership;

namespace {

// Runs body in a child process that holds what it creates until it is killed; returns its pid
// once the child reports that it holds the mutex.
pid_t childHolding(const std::filesystem::path &folder, const std::string &name, Ownership mode) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        NamedMutex m = NamedMutex::Create(folder, name, mode);
        const char ok = m.Held() ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, '1');
    return pid;
}

void killChild(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

TEST(NamedMutex, OwnedMutexIsHeldByOneProcessAndFreedWhenItDies) {
    testsupport::TempDir dir;
    const pid_t child = childHolding(dir.path(), "Orvik instance", Ownership::Owned);
    {
        NamedMutex second = NamedMutex::Create(dir.path(), "Orvik instance", Ownership::Owned);
        EXPECT_TRUE(second.AlreadyExisted());
        EXPECT_FALSE(second.Held());
    }
    killChild(child);  // no clean-up runs in the child: the kernel must release the lock
    NamedMutex again = NamedMutex::Create(dir.path(), "Orvik instance", Ownership::Owned);
    EXPECT_FALSE(again.AlreadyExisted());
    EXPECT_TRUE(again.Held());
}

TEST(NamedMutex, SharedMutexIsHeldByEveryoneAndExistsWhileAnyoneHoldsIt) {
    testsupport::TempDir dir;
    const pid_t child = childHolding(dir.path(), "Global\\{life}", Ownership::Shared);
    NamedMutex mine = NamedMutex::Create(dir.path(), "Global\\{life}", Ownership::Shared);
    EXPECT_TRUE(mine.AlreadyExisted());
    EXPECT_TRUE(mine.Held());
    killChild(child);
    NamedMutex next = NamedMutex::Create(dir.path(), "Global\\{life}", Ownership::Shared);
    EXPECT_TRUE(next.AlreadyExisted());  // still held by `mine`
}

TEST(NamedMutex, ReleasedWhenTheHandleIsDropped) {
    testsupport::TempDir dir;
    {
        NamedMutex first = NamedMutex::Create(dir.path(), "m", Ownership::Owned);
        NamedMutex moved = std::move(first);
        EXPECT_TRUE(moved.Held());
        EXPECT_TRUE(NamedMutex::Create(dir.path(), "m", Ownership::Owned).AlreadyExisted());
    }
    EXPECT_FALSE(NamedMutex::Create(dir.path(), "m", Ownership::Owned).AlreadyExisted());
}

TEST(NamedMutex, NotInheritedByStartedPrograms) {
    testsupport::TempDir dir;
    NamedMutex m = NamedMutex::Create(dir.path(), "m", Ownership::Owned);
    // The lock file must not appear among the descriptors of an executed child.
    const std::string command = "ls -l /proc/self/fd | grep -c '" + m.LockFile().filename().string() + "'";
    EXPECT_EQ(testsupport::runCommand(command + " >/dev/null"), 1);  // grep finds nothing
}

TEST(NamedMutex, LockFileNamesStaySafe) {
    struct Case {
        std::string name, file;
    };
    const Case cases[] = {
        {"Global\\{ABC}", "{ABC}.lock"},
        {"Local\\x", "x.lock"},
        {"a/b\\c", "a_b_c.lock"},
        {"..", "_...lock"},
        {"", "_.lock"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NamedMutex::LockFileName(c.name), c.file) << c.name;
    const std::string longName = NamedMutex::LockFileName(std::string(600, 'x'));
    EXPECT_LE(longName.size(), 255u);
    EXPECT_NE(longName, NamedMutex::LockFileName(std::string(601, 'x')));
}

TEST(NamedMutex, DoesNotFollowAPlantedSymlink) {
    testsupport::TempDir dir;
    std::filesystem::create_symlink(dir / "elsewhere", dir / "m.lock");
    EXPECT_THROW(NamedMutex::Create(dir.path(), "m", Ownership::Owned), platform::EOSError);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}
