#include "explorer/service/file_version.h"

#include "foundation/str_utils.h"

#include <sys/stat.h>

namespace explorer {

TFileVersion FileVersionOf(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string VersionTag(const TFileVersion &version)
{
    const std::string text = std::to_string(version.device) + ':' + std::to_string(version.inode) + ':' +
                             std::to_string(version.size) + ':' + std::to_string(version.modifiedNs);
    return std::to_string(foundation::ElfHash(text));
}

}  // namespace explorer
