/*
 * Opens files through platform::TFileStream after checking the mode, and answers file questions
 * through POSIX stat and unlink. The constructor maps 0xFFFF to platform::fmCreate and rejects
 * out-of-range access or sharing before the base class is built. Any other standard exception
 * during construction becomes EFCreateError with code 0. File age is packed in DOS date-time form,
 * and name splitting looks only at '/'.
 */
#include "pdf/base/wide_files.h"

#include "platform/exceptions.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace pdf {

namespace {

constexpr std::uint32_t kCreateMode = 0xFFFF;

// Access above read-write or sharing above deny-none is no valid mode.
bool validMode(std::uint32_t mode) { return (mode & 3) <= 2 && ((mode >> 4) & 15) <= 4; }

// This runs inside the base-class initializer, so a bad mode raises EINVAL before any file is
// touched; mode 0x50 has sharing 5 and fails.
std::uint32_t checkedMode(std::uint32_t mode) {
    if (mode != kCreateMode && !validMode(mode))
        throw platform::EFCreateError("Error", EINVAL);
    return mode == kCreateMode ? platform::fmCreate : mode;
}

}  // namespace

// A function try block is needed to catch failures of the base-class constructor; EFCreateError
// passes through unchanged, and the block rethrows in either case.
TTarnwellWideFileStream::TTarnwellWideFileStream(const std::filesystem::path &name, std::uint32_t mode) try
    : platform::TFileStream(name, checkedMode(mode)) {
} catch (const platform::EFCreateError &) {
    throw;
} catch (const std::exception &) {
    throw platform::EFCreateError("Error", 0);
}

std::int32_t WideFileAge(const std::filesystem::path &name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    std::tm local{};
    const std::time_t t = st.st_mtime;
    // The local time zone applies; years outside 1980..2107 do not fit the 7-bit year field.
    if (!localtime_r(&t, &local) || local.tm_year + 1900 < 1980 || local.tm_year + 1900 > 2107)
        return -1;
    // The year since 1980 goes in bits 9-15, the month in bits 5-8 and the day in bits 0-4;
    // seconds go in 2-second steps, so 13:45:31 packs as (13<<11)|(45<<5)|15.
    const std::uint32_t date = static_cast<std::uint32_t>(((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const std::uint32_t time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // From 2044 the year sets bit 31, so the result turns negative; WideFileExists tests for -1
    // alone.
    return static_cast<std::int32_t>((date << 16) | time);
}

bool WideFileExists(const std::filesystem::path &name) { return WideFileAge(name) != -1; }

bool WideDeleteFile(const std::filesystem::path &name) { return ::unlink(name.c_str()) == 0; }

std::string WideExtractFileName(const std::string &name) {
    // Only '/' separates: "a/b/" gives an empty file name and "a/b/" as the path.
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string WideExtractFilePath(const std::string &name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::unique_ptr<platform::TStream> OpenWideFileStream(const std::filesystem::path &name, std::uint32_t mode) {
    return std::make_unique<TTarnwellWideFileStream>(name, mode);
}

}  // namespace pdf
