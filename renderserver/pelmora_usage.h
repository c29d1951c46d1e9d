#pragma once

#include <string>

// The program's command lines, as `pelmora --help` shows them.
namespace renderserver {

// The words that ask for the help instead of a server.
bool IsHelpOption(const std::string &word);

// The thumbnailer's command line, also named when one is wrong.
inline constexpr const char *ThumbnailSynopsis = "pelmora --thumbnail -s GRÖSSE EIN AUS";

// The help text: the server, the thumbnailer and the help.
std::string PelmoraUsage();

}  // namespace renderserver
