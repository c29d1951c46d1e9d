#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Copying files into the current folder under names that overwrite nothing, and fetching web
// addresses first through the host's download program.
namespace explorer {

// The hand-off file between the explorer and the download program, in the explorer's temporary folder.
inline constexpr const char *kHttpHandOffFile = "Orvikhttp.txt";
// The host's install key in the registry; its "InstallLocation" holds the download program.
inline constexpr const char *kHostUninstallKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Larkspan_is1";
inline constexpr const char *kDownloadProgram = "Hoplink";

// Runs the download program with the hand-off file's name and waits for it to end.
using TDownloadRunner = std::function<void()>;
// The program's runner: <InstallLocation>/Hoplink "Orvikhttp.txt", started without a shell.
void RunDownloadProgram();

// The folder the host's product is installed in (with a trailing "/"); empty when unknown.
std::string GetHostInstallLocation();

// The file name a URL's download would get: the text after the last "/", without query and
// fragment; empty when that is empty, "." or "..".
std::string LastUrlSegment(const std::string &url);

// Fetches the URLs through the download program; afterwards Urls() holds the hand-off file's lines.
class THttpCaller {
public:
    explicit THttpCaller(TDownloadRunner runner) : runner_(std::move(runner)) {}
    void AddUrl(const std::string &url) { urls_.push_back(url); }
    void Execute();
    const std::vector<std::string> &Urls() const { return urls_; }

private:
    TDownloadRunner runner_;
    std::vector<std::string> urls_;
};

// When path is an http(s) address, fetches it: path and downloadedFile become the local file
// (downloadedFile stays empty when nothing arrived).
void FetchUrl(std::string &path, std::string &downloadedFile, const TDownloadRunner &runner);

// An import's progress, shared between the copying thread and the window that shows it: the
// copy counts its bytes into Done (of Total, the local entries' sizes) and stops when Cancelled
// is set, removing the file it was writing; entries copied before stay.
struct TImportProgress {
    std::atomic<std::uint64_t> Done{0};
    std::atomic<std::uint64_t> Total{0};
    std::atomic<bool> Cancelled{false};
};

// Copies each entry into folder (with a trailing "/") under a free name ("a.pdf", "a[1].pdf",
// ...), fetching addresses first; an entry that fails is skipped (nothing of it stays in folder)
// and, with failures given, noted there as "entry: reason". Downloads are deleted after.
// The name given to the last entry that was copied; empty when none was.
std::string ImportFiles(const std::vector<std::string> &files, const std::string &folder,
                        const TDownloadRunner &runner = RunDownloadProgram,
                        std::vector<std::string> *failures = nullptr, TImportProgress *progress = nullptr);

// Moves each local file into folder (with a trailing "/") under a free name as ImportFiles names
// its copies: a rename on the same file system; across file systems a copy (counted into progress,
// stopped by its Cancelled) after which the source is deleted, only once the copy is whole. A file
// that fails or a cancelled copy leaves its source where it was and nothing of it in folder; with
// failures given, a failure is noted as "entry: reason". Files already in folder stay. The name
// given to the last entry that was moved; empty when none was.
std::string MoveFiles(const std::vector<std::string> &files, const std::string &folder,
                      std::vector<std::string> *failures = nullptr, TImportProgress *progress = nullptr);

// Moves file into folder (with a trailing "/") under name as MoveFiles moves, "[n]" added while
// name is taken; the name it took, empty when it failed (failure then receives the reason).
std::string MoveFileAs(const std::string &file, const std::string &folder, const std::string &name,
                       std::string *failure = nullptr);

}  // namespace explorer
