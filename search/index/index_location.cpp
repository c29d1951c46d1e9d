#include "search/index/index_location.h"

#include "search/index/search_index.h"

#include "platform/folders.h"

#include <cstdlib>
#include <system_error>

namespace search {

std::filesystem::path DefaultIndexFile() {
    std::filesystem::path base;
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = ".";
    return base / "orvik" / "index.sqlite";
}

void PrepareIndexFolder(const std::filesystem::path &file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return;
    std::filesystem::create_directories(folder.parent_path().empty() ? "." : folder.parent_path(), ec);
    try {
        platform::EnsurePrivateFolder(folder);
    } catch (const std::exception &e) {
        throw TIndexError(TIndexFault::ReadOnly, "Index-Ordner kann nicht angelegt werden: " + folder.string());
    }
}

}  // namespace search
