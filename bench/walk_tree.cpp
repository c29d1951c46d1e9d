// Walks a generated tree of 100 000 files with TDIFileFinder and with GNU find, and prints both
// times and their ratio. Run: walk_tree [folder-for-the-tree]
#include "command_line.h"
#include "foundation/file_finder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

extern char **environ;

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubFolders = 10;
constexpr int kFilesPerFolder = 100;  // 100 * 10 * 100 = 100 000 files, 1 100 folders

void makeTree(const fs::path &root) {
    for (int a = 0; a < kTopFolders; ++a) {
        for (int b = 0; b < kSubFolders; ++b) {
            const fs::path folder = root / ("folder " + std::to_string(a)) / ("sub." + std::to_string(b));
            fs::create_directories(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const std::string name = (folder / ("Dokument " + std::to_string(f) + ".pdf")).string();
                const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::size_t walkOnce(const fs::path &root) {
    foundation::TDIFileFinder finder;
    finder.Recurse = true;
    finder.FolderFilter = true;
    finder.SetSearchFolder(root.string());
    std::size_t entries = 0, bytes = 0;
    while (finder.Next()) {
        ++entries;
        bytes += finder.FileName().size();  // the caller looks at every name
    }
    return entries + (bytes == 0);
}

// find prints every path; its output goes to /dev/null as ours goes nowhere.
int findOnce(const fs::path &root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string rootText = root.string();
    char *argv[] = {const_cast<char *>("find"), const_cast<char *>(rootText.c_str()), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

template <typename F>
double best(int rounds, F &&f) {
    double result = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        result = std::min(result, seconds(std::chrono::steady_clock::now() - start));
    }
    return result;
}

}  // namespace

constexpr const char *kUsage =
    "usage: walk_tree [FOLDER]\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 1);
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path root = base / ("walk_tree_bench_" + std::to_string(getpid()));
    std::printf("making %d files below %s ...\n", kTopFolders * kSubFolders * kFilesPerFolder, root.c_str());
    makeTree(root);

    std::size_t entries = walkOnce(root);  // warms the cache for both
    if (findOnce(root) != 0)
        std::printf("find failed\n");
    constexpr int kRounds = 7;
    const double ours = best(kRounds, [&] { entries = walkOnce(root); });
    const double theirs = best(kRounds, [&] { findOnce(root); });
    std::printf("entries walked:  %zu\n", entries);
    std::printf("TDIFileFinder:   %.1f ms (best of %d)\n", ours * 1000, kRounds);
    std::printf("find:            %.1f ms (best of %d)\n", theirs * 1000, kRounds);
    std::printf("ratio ours/find: %.2f\n", ours / theirs);

    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
