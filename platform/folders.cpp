#include "platform/folders.h"

#include "platform/exceptions.h"
#include "platform/file_fault.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::filesystem::path fromEnv(const char *name) {
    const char *value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path homeFolder() {
    if (auto home = fromEnv("HOME"); !home.empty())
        return home;
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

[[noreturn]] void refuse(const std::filesystem::path &folder, const char *why, int error) {
    throw EInOutError("Verzeichnis " + folder.string() + " kann nicht verwendet werden: " + why, error);
}

}  // namespace

void EnsurePrivateFolder(const std::filesystem::path &folder) {
    if (const int injected = InjectedFileFault(FileOp::MakeDir, folder))
        refuse(folder, std::strerror(injected), injected);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(folder, std::strerror(errno), errno);
    // Checked on a descriptor opened without following links, so the folder cannot be swapped
    // between the check and the chmod.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        refuse(folder, errno == ELOOP || errno == ENOTDIR ? "kein echtes Verzeichnis" : std::strerror(errno), errno);
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    if (!ok || st.st_uid != ::geteuid()) {
        ::close(fd);
        refuse(folder, "gehört einem anderen Benutzer", EPERM);
    }
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

std::filesystem::path CommonDocumentsFolder() {
    if (auto base = fromEnv("LARKSPAN_COMMON_DOCUMENTS"); !base.empty())
        return base;
    if (auto data = fromEnv("XDG_DATA_HOME"); !data.empty())
        return data;
    if (auto home = homeFolder(); !home.empty())
        return home / ".local" / "share";
    return {};
}

namespace {

// The environment variable through which a fresh private folder reaches the programs this one
// starts (the explorer starts the render server, and both must find the same socket).
constexpr const char *kPrivateTempVariable = "LARKSPAN_PRIVATE_TEMP";

std::mutex noticeMutex;
std::string notice;  // what the user should be told about the folder, once

}  // namespace

std::filesystem::path SystemTempFolder() {
    if (auto chosen = fromEnv(kPrivateTempVariable); !chosen.empty()) {
        try {
            EnsurePrivateFolder(chosen);
            return chosen;
        } catch (const EInOutError &) {
            // Not ours (any more): made afresh below.
        }
    }
    std::filesystem::path base = fromEnv("TMPDIR");
    if (base.empty())
        base = "/tmp";
    auto folder = base / ("larkspan-" + std::to_string(::geteuid()));
    try {
        EnsurePrivateFolder(folder);
        return folder;
    } catch (const EInOutError &refused) {
        // Someone else took the usual name first (it lies in a folder everybody may write). We
        // refuse it, but go on with a folder nobody could have prepared: a fresh one of our own.
        std::string pattern = folder.string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw;
        ::setenv(kPrivateTempVariable, pattern.c_str(), 1);
        std::lock_guard guard(noticeMutex);
        notice = std::string(refused.what()) + ". Stattdessen wird " + pattern + " verwendet.";
        return pattern;
    }
}

std::string TakeFolderNotice() {
    std::lock_guard guard(noticeMutex);
    return std::exchange(notice, {});
}

std::filesystem::path RuntimeFolder() {
    if (auto runtime = fromEnv("XDG_RUNTIME_DIR"); !runtime.empty()) {
        auto folder = runtime / "larkspan";
        EnsurePrivateFolder(folder);
        return folder;
    }
    return SystemTempFolder();
}

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace platform
