#pragma once

// The one road for writing a file in place or beside others (a text layer, form values, a result
// next to its input): a temporary copy made and checked in the target's folder, then renamed onto
// the target relative to the folder's descriptor. It never leaves half a file, never replaces what
// it was not asked to replace, never writes over another user's file, and keeps nothing of the
// original's rights but its read and write bits: a planted set-id file must not come back as a
// program of the caller's.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/exceptions.h"

namespace platform {

// What the user reads when a file is another user's; "Speichern unter" writes a copy instead.
inline constexpr const char *kOtherUsersFileMessage =
    "Die Datei gehört einem anderen Benutzer; bitte „Speichern unter“ wählen.";

// A write the road refuses before anything is written (another user's file, a symlink, no plain
// file, a read-only file or folder, a signed PDF, one carrying an e-invoice): a copy under another
// name may still be written, so callers offer "Speichern unter" instead of reporting a failure.
class TWriteRefused : public Exception {
public:
    using Exception::Exception;
};

// The file's size and modification time, to see that nobody changed it meanwhile.
struct TFileStamp {
    off_t Size = -1;
    timespec Modified{};
    bool operator==(const TFileStamp &other) const;
};
TFileStamp StampOf(const std::string &path);

// Why path cannot be written for caller, or "" when it can: its folder or the file read-only (by
// the mode bits as well as access(), so that a file made read-only is refused for any user), the
// file a symlink, no plain file, or another user's, or missing when fileMustExist. Asked before
// long work; WriteBeside asks again on the descriptors. caller is the user the write is for (a
// seam: tests see their files as another user's by passing another uid).
std::string WriteRefusal(const std::string &path, bool fileMustExist, uid_t caller = ::geteuid());

struct TSafeWrite {
    bool Replace = false;                   // an existing target may be replaced
    std::string PrefixFile;                 // its first PrefixLength bytes go before the bytes
    std::size_t PrefixLength = 0;
    const TFileStamp *Unchanged = nullptr;  // PrefixFile (else the target) must still have it
    uid_t Caller = ::geteuid();             // whose file the target must be (see WriteRefusal)
    std::function<void()> BeforeRename;     // a test seam: runs after the copy is made, before the last checks
};

// Writes the prefix and bytes to a temporary file beside target and renames it onto target. An
// existing target must be caller's plain file and must still be the same file (device and inode)
// when the rename comes: in a folder others may write without the sticky bit, someone could put
// their own file in its place meanwhile. The copy gets at most the original's mode & 0666 (0644
// for a new file). Raises platform::Exception with the reason; the temporary file is gone then.
void WriteBeside(const std::string &target, const std::string &bytes, const TSafeWrite &how);

}  // namespace platform
