#include "explorer/files/import_files.h"

#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/new_file.h"
#include "platform/case_fold.h"
#include "platform/file_rename.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/string_list.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace explorer {

namespace {

std::string handOffFile() { return foundation::GetTempDirFolder() + kHttpHandOffFile; }

bool isWebAddress(const std::string &path)
{
    std::string lower = platform::AnsiLowerCase(path.substr(0, 6));
    return lower.starts_with("http:") || lower.starts_with("https:");
}

// True when file lies in the explorer's own temporary folder: only downloads there are ours to delete.
bool inOwnTempFolder(const std::string &file)
{
    std::error_code ec;
    auto folder = std::filesystem::weakly_canonical(foundation::GetTempDirFolder(), ec);
    auto parent = std::filesystem::weakly_canonical(std::filesystem::path(file).parent_path(), ec);
    return !ec && !folder.empty() && parent == folder;
}

// Creates the target exclusively so that no other file is ever replaced: a name another process
// took meanwhile moves on to the next "[n]". The copy is written only through this reservation.
std::unique_ptr<foundation::TNewFile> reserveFreeName(const std::string &folder, const std::string &name)
{
    const std::string base = foundation::StripFileExt(name);
    const std::string ext = name.substr(base.size());
    std::string candidate = name;
    for (int n = 1; n < platform::kMaxNumberedName; ++n) {
        const std::string target = folder + candidate;
        if (!foundation::SafeFileExists(target))
            if (auto reserved = foundation::TNewFile::Create(target)) return reserved;
        candidate = platform::NumberedName(base, n, ext);
    }
    return nullptr;
}

// Renames path into folder under the first free name of the "[n]" rule; the name it took, empty
// when the rename failed for another reason than a taken name (errno set; EXDEV: another file
// system).
std::string renameIntoFolder(const std::string &path, const std::string &folder, const std::string &name)
{
    const std::string base = foundation::StripFileExt(name);
    const std::string ext = name.substr(base.size());
    for (int n = 0; n < platform::kMaxNumberedName; ++n) {
        const std::string candidate = platform::NumberedName(base, n, ext);
        if (platform::RenameNoReplace(path, folder + candidate)) return candidate;
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

bool inFolder(const std::string &path, const std::string &folder)
{
    std::error_code ec;
    const auto parent = std::filesystem::weakly_canonical(std::filesystem::path(path).parent_path(), ec);
    return !ec && parent == std::filesystem::weakly_canonical(folder, ec) && !ec;
}

}  // namespace

std::string GetHostInstallLocation()
{
    std::string location = platform::ReadRegistryString(kHostUninstallKey, "InstallLocation");
    return location.empty() ? location : foundation::IncludeBackslash(location);
}

void RunDownloadProgram()
{
    const std::string install = GetHostInstallLocation();
    if (install.empty()) return;
    // The program knows the explorer's temporary folder; it gets the hand-off file by its name.
    platform::StartProgram(install + kDownloadProgram, {kHttpHandOffFile}, true);
}

std::string LastUrlSegment(const std::string &url)
{
    std::string s = url.substr(0, url.find_first_of("?#"));
    auto slash = s.find_last_of('/');
    std::string segment = slash == std::string::npos ? s : s.substr(slash + 1);
    if (segment == "." || segment == ".." || segment.find('\\') != std::string::npos) return {};
    return segment;
}

void THttpCaller::Execute()
{
    platform::TStringList list;
    for (const std::string &url : urls_) list.Add(url);
    foundation::SaveStringsRetry(list, handOffFile());
    // An old download of the same name must not be taken for the new one.
    for (const std::string &url : urls_) {
        std::string segment = LastUrlSegment(url);
        if (!segment.empty()) foundation::DeleteFileRetry(foundation::GetTempDirFolder() + segment);
    }
    if (runner_) runner_();
    list.Clear();
    foundation::LoadStringsRetry(list, handOffFile());
    urls_.clear();
    for (int i = 0; i < list.Count(); ++i) urls_.push_back(list[i]);
}

void FetchUrl(std::string &path, std::string &downloadedFile, const TDownloadRunner &runner)
{
    downloadedFile.clear();
    if (!isWebAddress(path)) return;
    try {
        THttpCaller caller(runner);
        caller.AddUrl(path);
        caller.Execute();
        if (!caller.Urls().empty() && foundation::SafeFileExists(caller.Urls().front())) {
            path = caller.Urls().front();
            downloadedFile = path;
        }
    } catch (...) {
        foundation::DeleteFileRetry(handOffFile());
        throw;
    }
    foundation::DeleteFileRetry(handOffFile());
}

std::string ImportFiles(const std::vector<std::string> &files, const std::string &folder,
                        const TDownloadRunner &runner, std::vector<std::string> *failures,
                        TImportProgress *progress)
{
    if (progress) {
        std::uint64_t total = 0;
        for (const std::string &entry : files) {
            std::error_code error;
            const auto size = std::filesystem::file_size(entry, error);
            if (!error) total += size;
        }
        progress->Total = total;
    }
    const auto copied = [progress](std::uint64_t bytes) {
        progress->Done += bytes;
        if (progress->Cancelled) throw foundation::ECopyCancelled();
    };
    const auto fail = [failures](const std::string &entry, const std::string &reason) {
        if (failures) failures->push_back(entry + ": " + reason);
    };
    std::vector<std::string> downloads;
    std::string lastName;
    for (const std::string &entry : files) {
        if (progress && progress->Cancelled) break;
        try {
            std::string path = entry, downloaded;
            FetchUrl(path, downloaded, runner);
            if (!downloaded.empty()) downloads.push_back(downloaded);
            if (isWebAddress(path)) continue;  // nothing arrived
            std::string name = std::filesystem::path(path).filename().string();
            if (name.empty()) continue;
            const std::unique_ptr<foundation::TNewFile> target = reserveFreeName(folder, name);
            if (!target) {
                fail(entry, std::error_code(errno, std::generic_category()).message());
                continue;
            }
            // A failed copy removes the reservation, unless someone else's file took its name.
            foundation::CopyFileSafe(path, *target, progress ? std::function<void(std::uint64_t)>(copied) : nullptr);
            lastName = target->FileName().substr(folder.size());
        } catch (const foundation::ECopyCancelled &) {
            break;  // the reserved target went with it
        } catch (const std::exception &e) {
            // One entry that fails does not stop the others.
            fail(entry, e.what());
        }
    }
    for (const std::string &file : downloads)
        if (inOwnTempFolder(file)) foundation::DeleteFileRetry(file);
    return lastName;
}

namespace {

using TFailure = std::function<void(const std::string &entry, const std::string &reason)>;

// Moves entry into folder as name, "[n]" added while the name is taken; the name it took, empty
// when it failed (told to fail) or its copy was cancelled (cancelled then set).
std::string moveInto(const std::string &entry, const std::string &folder, const std::string &name, const TFailure &fail,
                     TImportProgress *progress, bool &cancelled)
{
    const auto failErrno = [&fail, &entry](int error) {
        fail(entry, std::error_code(error, std::generic_category()).message());
        return std::string();
    };
    std::error_code sizeError;
    const std::uint64_t size = std::filesystem::file_size(entry, sizeError);
    if (std::string moved = renameIntoFolder(entry, folder, name); !moved.empty()) {
        if (progress && !sizeError) progress->Done += size;
        return moved;
    }
    if (errno != EXDEV) return failErrno(errno);
    try {
        const std::unique_ptr<foundation::TNewFile> target = reserveFreeName(folder, name);
        if (!target) return failErrno(errno);
        const auto copied = [progress](std::uint64_t bytes) {
            progress->Done += bytes;
            if (progress->Cancelled) throw foundation::ECopyCancelled();
        };
        // A failed copy removes the reservation; only a whole copy lets the source go.
        foundation::CopyFileSafe(entry, *target, progress ? std::function<void(std::uint64_t)>(copied) : nullptr);
        const std::string copiedName = target->FileName().substr(folder.size());
        if (!foundation::DeleteFileRetry(entry)) fail(entry, "als " + copiedName + " kopiert; das Original ließ sich nicht löschen");
        return copiedName;
    } catch (const foundation::ECopyCancelled &) {
        cancelled = true;
    } catch (const std::exception &e) {
        fail(entry, e.what());
    }
    return {};
}

}  // namespace

std::string MoveFiles(const std::vector<std::string> &files, const std::string &folder,
                      std::vector<std::string> *failures, TImportProgress *progress)
{
    if (progress) {
        std::uint64_t total = 0;
        for (const std::string &entry : files) {
            std::error_code error;
            const auto size = std::filesystem::file_size(entry, error);
            if (!error) total += size;
        }
        progress->Total = total;
    }
    const TFailure fail = [failures](const std::string &entry, const std::string &reason) {
        if (failures) failures->push_back(entry + ": " + reason);
    };
    std::string lastName;
    for (const std::string &entry : files) {
        if (progress && progress->Cancelled) break;
        const std::string name = std::filesystem::path(entry).filename().string();
        if (name.empty() || inFolder(entry, folder)) continue;
        bool cancelled = false;
        if (std::string moved = moveInto(entry, folder, name, fail, progress, cancelled); !moved.empty()) lastName = moved;
        if (cancelled) break;
    }
    return lastName;
}

std::string MoveFileAs(const std::string &file, const std::string &folder, const std::string &name, std::string *failure)
{
    bool cancelled = false;
    return moveInto(file, folder, name, [failure](const std::string &, const std::string &reason) {
        if (failure) *failure = reason;
    }, nullptr, cancelled);
}

}  // namespace explorer
