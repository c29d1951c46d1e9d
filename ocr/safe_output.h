#pragma once

#include <string>
#include <sys/stat.h>

// Writing a result without ever leaving half a file or replacing what was not to be replaced.
namespace ocr {

// Why the file or its folder is read-only, or "" when both are writable. Judged by the mode bits
// as well as by access(), so that a file made read-only is refused for any user.
std::string ReadOnlyReason(const std::string &path, bool fileMustExist);

// The file's size and modification time, to see that nobody changed it meanwhile.
struct TFileStamp {
    off_t Size = -1;
    timespec Modified{};
    bool operator==(const TFileStamp &other) const;
};
TFileStamp StampOf(const std::string &path);

// Writes prefix (the first prefixLength bytes of prefixFile, when given) and bytes to a temporary
// file beside target, then renames it onto target: replacing an existing target only when replace
// is set, and (with an unchanged stamp given) only when target still has it. Raises
// platform::Exception with the reason; the temporary file is gone then.
void WriteBeside(const std::string &target, const std::string &bytes, bool replace,
                 const std::string &prefixFile = {}, std::size_t prefixLength = 0, const TFileStamp *unchanged = nullptr);

}  // namespace ocr
