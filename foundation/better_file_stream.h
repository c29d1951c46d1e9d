#pragma once

#include "platform/file_stream.h"
#include "platform/string_list.h"

#include <string>
#include <sys/types.h>

namespace foundation {

// A file stream that makes a read-only file writable for the time it is open and restores its
// permissions afterwards (also when writing fails, since the stream is always destroyed).
// Read-only means "no write permission for the owner" here. Hidden files are those whose name
// starts with "."; that cannot be switched off, so a hidden file simply stays hidden.
// The file is shared for reading and writing (no lock).
class TBetterFileStream : public platform::THandleStream {
public:
    enum Mode {
        OpenAlways = 0,    // open the file, create it when missing
        CreateAlways = 1,  // create it, emptying an existing file
    };

    // Raises EFCreateError "Datei %s kann nicht erstellt werden".
    TBetterFileStream(const std::string &fileName, bool clearAttributes, int mode);
    ~TBetterFileStream() override;

    // Replace the whole file with the content of stream / the lines of list (each ended by CR LF).
    // The new content goes to a scratch file in the same folder that is flushed and then renamed
    // over the file, so a failed save (a full disk) leaves the old content whole and readers never
    // see half a file. The scratch file is the owner's alone until the commit. The file keeps
    // its permission bits (a read-only file stays read-only); a symlink is followed to the file
    // it names.
    static void SaveStream(platform::TStream &stream, const std::string &fileName);
    static void SaveStrings(const platform::TStringList &list, const std::string &fileName);

    const std::string &FileName() const { return fileName_; }
    mode_t SavedAttributes() const { return savedAttributes_; }
    bool AttributesChanged() const { return attributesChanged_; }

private:
    std::string fileName_;
    mode_t savedAttributes_ = 0;
    bool attributesChanged_ = false;
};

// What a save does with a symlink at the file name.
enum class SymlinkAtTarget {
    Follow,   // the file it names is replaced; the link stays
    Replace,  // the link itself is replaced by the new file; nothing outside is touched
};

// Writes bytes to fileName through a flushed scratch file renamed over it (see SaveStream).
// Nobody but the owner can open the scratch file while the content goes in. A replaced file of
// the caller's own keeps its permission bits (0777, never a set-id bit); a new file, and one that
// replaces another user's file, gets the defaults (0666 within the umask). With rights given, the
// result is never wider than rights (a new file gets rights within the umask).
// Raises EFCreateError or EWriteError.
void ReplaceFileContent(const std::string &fileName, platform::TStream &source,
                        SymlinkAtTarget links = SymlinkAtTarget::Follow, mode_t rights = 07777);

}  // namespace foundation
