/*
 * Renames without replacing an existing target: renameat2 with RENAME_NOREPLACE first, then a hard
 * link plus unlink where that is unsupported, and a "[n]" search for a free name on top. Failures
 * return false or an empty string with errno set.
 */
#include "platform/file_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_fault.h"

namespace platform {

bool RenameNoReplace(const std::string &from, const std::string &to)
{
    if (const int fault = InjectedFileFault(FileOp::Rename, to)) {
        errno = fault;
        return false;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS means the flag or call is unsupported here, so the link route is tried;
    // other errors, EEXIST included, are returned as they are.
    if (errno != EINVAL && errno != ENOSYS) return false;
    return RenameByLink(from, to);
}

bool RenameByLink(const std::string &from, const std::string &to)
{
    // A hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    // The new link is dropped again so the file keeps one name, and the unlink's errno is restored
    // over the second unlink's.
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return false;
    }
    return true;
}

std::string NumberedName(std::string_view base, int n, std::string_view ext)
{
    std::string name(base);
    if (n) name += "[" + std::to_string(n) + "]";
    name += ext;
    return name;
}

std::string RenameToFreeName(const std::string &from, const std::string &wanted)
{
    const std::filesystem::path path(wanted);
    // "out/a.pdf" gives base "out/a" and ext ".pdf", so the tries are "out/a.pdf", "out/a[1].pdf"
    // and on.
    const std::string ext = path.has_stem() ? path.extension().string() : std::string();
    const std::string base = wanted.substr(0, wanted.size() - ext.size());
    for (int n = 0; n < kMaxNumberedName; ++n) {
        const std::string to = NumberedName(base, n, ext);
        if (RenameNoReplace(from, to)) return to;
        // Only a taken name moves on to the next n; any other failure ends the search with errno
        // kept.
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace platform
