#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Test seam for file faults. CI runs as root, where permissions never fail, so tests make a file
// "locked", a disk "full" or a delete "refused" through this hook instead. Every file function of
// platform/ and foundation/ asks it before touching the file system; the program never installs one.
enum class FileOp { Open, Create, Write, Delete, Rename, MakeDir, Stat };

// Returns the errno value the operation shall fail with, or 0 to let it run.
using FileFaultHook = std::function<int(FileOp op, const std::filesystem::path &path)>;

// The error injected for op on path (0 without a hook or when the hook lets it run).
int InjectedFileFault(FileOp op, const std::filesystem::path &path);

// Installs a hook for the lifetime of this object; restores the previous one. The hook may be
// called from several threads at once.
class ScopedFileFault {
public:
    explicit ScopedFileFault(FileFaultHook hook);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault &) = delete;
    ScopedFileFault &operator=(const ScopedFileFault &) = delete;

private:
    std::shared_ptr<const FileFaultHook> previous_;
};

// A ready-made fault: the first `times` operations of the kinds in ops on exactly `path` fail with
// `error` (EWOULDBLOCK, the sharing violation of a file held by someone else, by default); later
// ones run. times < 0 means "always". Thread-safe.
FileFaultHook FailTimes(std::filesystem::path path, int times, std::vector<FileOp> ops,
                        int error = EWOULDBLOCK);

}  // namespace platform
