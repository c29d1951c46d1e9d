#pragma once

#include "foundation/better_file_stream.h"
#include "foundation/new_file.h"
#include "platform/file_stream.h"
#include "platform/string_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Loading, saving, opening, copying and deleting files with retries: virus checkers, indexers and
// the other program of the pair hold files for moments. Every pause goes through the clock seam.
namespace foundation {

inline constexpr int FileRetryAttempts = 100;
inline constexpr int FileRetryPauseMs = 100;

// Which failures a save tries again.
enum class RetryOn {
    AnyError,       // every failure, 100 times
    PassingErrors,  // only those that can pass by themselves (a file in use); the others at once
};

// What a save does when the file's folder is missing.
enum class MissingFolder {
    Create,  // creates it and its parents
    Fail,    // creates nothing: fails at once with EInOutError(3) "Verzeichnis kann nicht erstellt werden"
};

// True for an errno value that can pass by itself: the file is busy or locked, a call was
// interrupted, the process is out of descriptors for a moment.
bool IsPassingFileError(int errorCode);

// Creates the file's folder and replaces the file with the list's lines (CR LF each); up to 100
// attempts 100 ms apart, then the last failure is raised again.
void SaveStringsRetry(const platform::TStringList &list, const std::string &fileName);
// The same for the whole content of a stream; true whenever it returns.
bool SaveStreamRetry(platform::TStream &stream, const std::string &fileName,
                     SymlinkAtTarget links = SymlinkAtTarget::Follow, RetryOn retry = RetryOn::AnyError,
                     MissingFolder folder = MissingFolder::Create);
// Replaces the list's content with the file's lines when the file exists (a missing file leaves
// the list as it was); retried like the saves.
void LoadStringsRetry(platform::TStringList &list, const std::string &fileName);
// The same into a memory stream.
void LoadStreamRetry(platform::TMemoryStream &stream, const std::string &fileName);
// Saves a stream like SaveStreamRetry, but every failed attempt moves on to the next numbered
// name in the same folder ("[1]x.cur", "[2]x.cur", ...); savedName gets the name written.
void SaveResourceRetry(platform::TStream &stream, const std::string &fileName, std::string &savedName);
// Opens a file stream (fmCreate also creates the folder first); retried like the saves.
std::unique_ptr<platform::TFileStream> OpenFileStreamRetry(const std::string &fileName, std::uint32_t mode);
// True when the file is gone: up to 100 attempts, the next one at once after a refused delete,
// after 100 ms when an attempt raised (the 100th raise is passed on).
bool DeleteFileRetry(const std::string &name);

// Copies source to dest, replacing dest. The copy is written to a scratch name in dest's folder
// and renamed over dest only when complete, so a failed copy leaves dest as it was and never
// leaves half a file; a dest held by another of our streams counts as locked. Up to 10 attempts,
// each from the start of source, pausing 100, 200, ... ms between them. A copy of a file onto
// itself is refused. Source is opened with 100 retries; failing that raises. A symlink at dest
// is replaced, never followed, so nothing outside dest's folder is touched. The copy gets the
// source's permission bits within the umask; a replaced file keeps its own where they are narrower.
// CopyFileRetry returns false after 10 failed attempts.
bool CopyFileRetry(const std::string &source, const std::string &dest);
// As CopyFileRetry, but source is opened once, and a failed copy raises its last failure, so no
// caller can go on to delete a source that was not copied. True when it returns.
bool CopyFileSafe(const std::string &source, const std::string &dest);
// The same into a file reserved with TNewFile: only its descriptor is written, in up to 10
// attempts as above. Raises when the copy fails or when its name no longer leads to it (swapped
// by someone else meanwhile); only on success is the file kept, else the destructor removes it.
// With copied given, it is called after every chunk (of at most 64 KiB) with that chunk's size;
// it stops the copy by raising ECopyCancelled, which is never retried. Chunks of zeros are left
// as holes, so a sparse source stays sparse.
bool CopyFileSafe(const std::string &source, TNewFile &dest,
                  const std::function<void(std::uint64_t)> &copied = {});

// Raised to stop a copy that its user cancelled.
class ECopyCancelled : public std::runtime_error {
public:
    ECopyCancelled() : std::runtime_error("copy cancelled") {}
};

// Starts exe (found in the program folder, then on PATH) with params split into arguments by
// shell-like quoting, never through a shell. With wait, returns when it has ended, keeping the
// windows painted. The process id, 0 when it cannot start.
std::int64_t RunProcess(const std::string &exe, const std::string &params, bool wait);

}  // namespace foundation
