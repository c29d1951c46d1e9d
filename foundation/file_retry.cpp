#include "foundation/file_retry.h"

#include "foundation/better_file_stream.h"
#include "foundation/folders.h"
#include "foundation/new_file.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>
#include <sys/stat.h>

namespace foundation {

namespace {

// Thrown by an attempt whose failure no retry can mend: withRetries raises the failure at once.
struct FailsForGood {
    std::exception_ptr failure;
};

// Runs attempt up to FileRetryAttempts times, pausing after every failure but the last, and
// raises the last failure. beforePause runs before each pause.
template <typename Attempt, typename BeforePause>
auto withRetries(Attempt attempt, BeforePause beforePause) {
    for (int i = 1;; ++i) {
        try {
            return attempt();
        } catch (const FailsForGood &fatal) {
            std::rethrow_exception(fatal.failure);
        } catch (...) {
            if (i >= FileRetryAttempts)
                throw;
            beforePause(i);
            platform::Sleep(FileRetryPauseMs);
        }
    }
}

template <typename Attempt>
auto withRetries(Attempt attempt) {
    return withRetries(attempt, [](int) {});
}

// The errno value an exception carries; 0 when it carries none.
int errorCodeOf(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::EFCreateError &e) {
        return e.ErrorCode;
    } catch (const platform::EFOpenError &e) {
        return e.ErrorCode;
    } catch (const platform::EOSError &e) {
        return e.ErrorCode;
    } catch (const std::system_error &e) {
        return e.code().category() == std::generic_category() || e.code().category() == std::system_category()
                   ? e.code().value()
                   : 0;
    } catch (...) {
        return 0;
    }
}

// Whether the folder a file goes into is there (a bare name goes into the current folder).
bool folderExists(const std::string &fileName) {
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    return parent.empty() || PathIsDirectory(parent.string());
}

constexpr int CopyAttempts = 10;

bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

[[noreturn]] void refuseCopy(const std::string &dest, int error) {
    throw platform::EFCreateError(platform::FormatMessage(platform::msg::SFCreateError, dest), error);
}

// The permission bits a copy of the open file may have at most (never a set-id bit).
mode_t copyRights(const platform::THandleStream &input) {
    struct stat st {};
    return ::fstat(input.Handle(), &st) == 0 ? st.st_mode & 0777 : 0600;
}

// Every attempt copies the whole file, also after one that broke off half-way. Each failure is
// followed by its pause, the tenth too; the last failure is raised when asked to.
template <typename Attempt>
bool copyAttempts(Attempt attempt, bool raise) {
    std::exception_ptr lastFailure;
    for (int i = 1; i <= CopyAttempts; ++i) {
        try {
            attempt();
            return true;
        } catch (const ECopyCancelled &) {
            throw;
        } catch (...) {
            lastFailure = std::current_exception();
        }
        platform::Sleep(static_cast<std::uint32_t>(100 * i));
    }
    if (raise)
        std::rethrow_exception(lastFailure);
    return false;
}

// The copy rule shared by both copy functions; raises the last failure when asked to.
bool copyFile(const std::string &source, const std::string &dest, bool retryOpen, bool raise) {
    ForceFileFolder(dest);
    const std::uint32_t mode = platform::fmOpenRead | platform::fmShareDenyNone;
    std::unique_ptr<platform::TFileStream> input =
        retryOpen ? OpenFileStreamRetry(source, mode) : std::make_unique<platform::TFileStream>(source, mode);
    // Writing a file over itself would empty it before it is read.
    if (sameFile(source, dest)) {
        if (raise)
            refuseCopy(dest, EINVAL);
        return false;
    }
    // A symlink at dest is replaced, never followed: the folder may belong to someone else.
    const mode_t rights = copyRights(*input);
    return copyAttempts([&] { ReplaceFileContent(dest, *input, SymlinkAtTarget::Replace, rights); }, raise);
}

}  // namespace

void SaveStringsRetry(const platform::TStringList &list, const std::string &fileName) {
    withRetries([&] {
        ForceFileFolder(fileName);
        TBetterFileStream::SaveStrings(list, fileName);
    });
}

bool IsPassingFileError(int errorCode) {
    switch (errorCode) {
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case EINTR:
    case EMFILE:
    case ENFILE:
        return true;
    default:
        return false;
    }
}

bool SaveStreamRetry(platform::TStream &stream, const std::string &fileName, SymlinkAtTarget links, RetryOn retry,
                     MissingFolder folder) {
    withRetries([&] {
        if (folder == MissingFolder::Fail && !folderExists(fileName))
            throw FailsForGood{std::make_exception_ptr(platform::EInOutError(SCannotCreateFolder, 3))};
        try {
            if (folder == MissingFolder::Create)
                ForceFileFolder(fileName);
            ReplaceFileContent(fileName, stream, links);
        } catch (...) {
            // A name that can never be written (a folder, a name too long, no such place) fails
            // at once instead of holding the caller for ten seconds.
            if (retry == RetryOn::PassingErrors && !IsPassingFileError(errorCodeOf(std::current_exception())))
                throw FailsForGood{std::current_exception()};
            throw;
        }
    });
    return true;
}

void LoadStringsRetry(platform::TStringList &list, const std::string &fileName) {
    withRetries([&] {
        if (SafeFileExists(fileName))
            list.LoadFromFile(fileName);
    });
}

void LoadStreamRetry(platform::TMemoryStream &stream, const std::string &fileName) {
    withRetries([&] {
        if (SafeFileExists(fileName))
            stream.LoadFromFile(fileName);
    });
}

void SaveResourceRetry(platform::TStream &stream, const std::string &fileName, std::string &savedName) {
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string leaf = fileName.substr(folder.size());
    std::string current = fileName;
    withRetries(
        [&] {
            ForceFileFolder(current);
            TBetterFileStream::SaveStream(stream, current);
            savedName = current;
        },
        [&](int failed) { current = folder + "[" + std::to_string(failed) + "]" + leaf; });
}

std::unique_ptr<platform::TFileStream> OpenFileStreamRetry(const std::string &fileName, std::uint32_t mode) {
    return withRetries([&] {
        if (mode == platform::fmCreate)
            ForceFileFolder(fileName);
        return std::make_unique<platform::TFileStream>(fileName, mode);
    });
}

bool DeleteFileRetry(const std::string &name) {
    for (int attempt = 1; attempt <= FileRetryAttempts; ++attempt) {
        try {
            if (!SafeFileExists(name) || ForceDeleteFile(name))
                return true;
        } catch (...) {
            if (attempt == FileRetryAttempts)
                throw;
            platform::Sleep(FileRetryPauseMs);
        }
    }
    return false;
}

bool CopyFileRetry(const std::string &source, const std::string &dest) {
    return copyFile(source, dest, true, false);
}

bool CopyFileSafe(const std::string &source, const std::string &dest) { return copyFile(source, dest, false, true); }

// Copies size bytes from input's start to dest's, chunk by chunk; zero chunks become holes.
static void copyChunks(platform::THandleStream &input, TNewFile &dest, std::int64_t size,
                const std::function<void(std::uint64_t)> &copied) {
    constexpr std::int64_t ChunkSize = 64 << 10;
    std::vector<char> chunk(static_cast<std::size_t>(std::min(size, ChunkSize)));
    for (std::int64_t done = 0; done < size;) {
        const std::int64_t n = std::min(size - done, ChunkSize);
        input.ReadBuffer(chunk.data(), n);
        if (std::all_of(chunk.begin(), chunk.begin() + n, [](char c) { return c == 0; }))
            dest.Seek(n, platform::soCurrent);
        else
            dest.WriteBuffer(chunk.data(), n);
        done += n;
        if (copied) copied(static_cast<std::uint64_t>(n));
    }
    // A file ending in a hole gets its length here.
    dest.SetSize(size);
}

bool CopyFileSafe(const std::string &source, TNewFile &dest, const std::function<void(std::uint64_t)> &copied) {
    platform::TFileStream input(source, platform::fmOpenRead | platform::fmShareDenyNone);
    struct stat in {}, out {};
    if (::fstat(input.Handle(), &in) == 0 && ::fstat(dest.Handle(), &out) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
        refuseCopy(dest.FileName(), EINVAL);
    copyAttempts(
        [&] {
            dest.SetSize(0);
            dest.SetPosition(0);
            input.SetPosition(0);
            copyChunks(input, dest, input.Size(), copied);
            dest.Flush();
        },
        true);
    if (::fchmod(dest.Handle(), copyRights(input) & ~platform::CurrentUmask()) != 0)
        refuseCopy(dest.FileName(), errno);
    // Someone swapped the name while the copy ran: what it names now is not the copy.
    if (!dest.StillNamed())
        refuseCopy(dest.FileName(), EEXIST);
    dest.Keep();
    return true;
}

std::int64_t RunProcess(const std::string &exe, const std::string &params, bool wait) {
    return platform::StartProgram(exe, platform::SplitCommandLine(params), wait);
}

}  // namespace foundation
