#pragma once

#include "search/index/search_index.h"

#include <filesystem>
#include <memory>
#include <stop_token>

namespace search {

// The index to read: the file when one is given; else the shared index on the server that the
// settings name (search_settings.h), else the embedded one in its usual place. The embedded one's
// waits and statements end once stop is requested (a shared one's server answers in its time).
std::unique_ptr<TSearchIndex> OpenIndexForReading(const std::filesystem::path &file, int busyTimeoutMs,
                                                  std::stop_token stop = {});
// The user's corrections of facts that belong with that index (a shared one's are the user's own,
// in the usual folder).
std::filesystem::path CorrectionsFileOf(const std::filesystem::path &file);

}  // namespace search
