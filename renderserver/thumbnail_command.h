#pragma once

#include <string>
#include <vector>

namespace renderserver {

// The thumbnailer mode of the program, for file managers: `--thumbnail -s SIZE INPUT OUTPUT`
// renders page one of INPUT (a path or a file:// URI) into OUTPUT, a PNG whose longer side is
// SIZE pixels, and ends. Not the server: no socket, lock, runtime folder, display or home folder
// is touched, so it runs in a sandbox that sees little more than /usr. OUTPUT appears whole or not
// at all (written beside it and renamed). args are the words after ThumbnailOption.
// 0 when written; 2 for a wrong command line, 1 when no thumbnail could be made; the reason goes
// to standard error.
int ThumbnailMain(const std::vector<std::string> &args);

// The mode's first word.
inline constexpr const char *ThumbnailOption = "--thumbnail";

}  // namespace renderserver
