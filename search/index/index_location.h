#pragma once

#include <filesystem>

namespace search {

// $XDG_DATA_HOME/orvik/index.sqlite (~/.local/share when unset); nothing is created.
std::filesystem::path DefaultIndexFile();

// Makes the database's folder (mode 0700 when it is ours to make). Raises TIndexError
// (ReadOnly) when it cannot.
void PrepareIndexFolder(const std::filesystem::path &file);

}  // namespace search
