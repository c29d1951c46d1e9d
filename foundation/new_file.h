#pragma once

#include "platform/file_stream.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace foundation {

// A file this process created under a name nobody had, in a folder that other users may write to.
// Its content only ever goes through the descriptor that created the name: a name swapped for a
// symlink, a folder or another file meanwhile is never opened, followed or written. Unless Keep is
// called, the destructor removes the name, and only while it still names the file created here.
class TNewFile : public platform::THandleStream {
public:
    // Creates fileName exclusively (never through a symlink) with no rights but the owner's; null
    // when the name is taken. Other failures raise EFCreateError.
    static std::unique_ptr<TNewFile> Create(const std::string &fileName);
    ~TNewFile() override;

    const std::string &FileName() const { return fileName_; }
    // Whether the name still leads to the file created here (not swapped, not removed).
    bool StillNamed() const;
    // The file stays, under its name.
    void Keep() { kept_ = true; }

private:
    TNewFile(std::string fileName, int fd);
    std::string fileName_;
    bool kept_ = false;
};

}  // namespace foundation
