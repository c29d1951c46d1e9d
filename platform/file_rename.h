#pragma once

#include <string>
#include <string_view>

namespace platform {

// Linux rename replaces a file under the new name without a word; these never do.

// Renames from to to unless to exists (atomically where the file system can); false with errno set
// otherwise (EEXIST when to is taken).
bool RenameNoReplace(const std::string &from, const std::string &to);
// The same through a second name and the removal of the first, for file systems that cannot
// rename without replacing.
bool RenameByLink(const std::string &from, const std::string &to);

// The "[n]" rule for a free name: base + ext for n = 0, else base + "[n]" + ext ("a.pdf",
// "a[1].pdf", "a[2].pdf", ...).
std::string NumberedName(std::string_view base, int n, std::string_view ext);
// How far the "[n]" search goes before it gives up.
inline constexpr int kMaxNumberedName = 100000;

// Moves from to the first free name of the "[n]" rule beside wanted (same folder, same extension);
// returns the full path it took, empty when the rename failed for another reason than a taken
// name (errno set).
std::string RenameToFreeName(const std::string &from, const std::string &wanted);

}  // namespace platform
