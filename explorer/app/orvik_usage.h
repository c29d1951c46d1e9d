#pragma once

#include <string>

// The explorer's command line, as `orvik --help` shows it.
namespace explorer {

// Whether the command line asks for the help alone: "--help" as its only word. Any other start,
// whatever its words, is the host's and goes on as one.
bool AsksForHelp(int argc, char **argv);

// The help text: the host's parameters and how the document root names several folders.
std::string OrvikUsage();

}  // namespace explorer
