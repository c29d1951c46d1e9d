/*
 * Opens a font file read-only, maps all of it privately and hands it out through a shared pointer
 * whose destructor unmaps it. The descriptor is closed as soon as the mapping exists.
 */
#include "platform/fonts/mapped_font_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::shared_ptr<const TMappedFontFile> TMappedFontFile::Open(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    void *data = MAP_FAILED;
    // A directory, device or zero-length file leaves data at MAP_FAILED, so Open returns nullptr
    // without calling mmap.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);  // the mapping keeps the file
    if (data == MAP_FAILED)
        return nullptr;
    return std::make_shared<const TMappedFontFile>(Key{}, data, static_cast<std::size_t>(info.st_size));
}

TMappedFontFile::~TMappedFontFile() { ::munmap(const_cast<void *>(data_), size_); }

}  // namespace platform
