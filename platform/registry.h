#pragma once

#include <filesystem>
#include <string>

// The registry the host's installer writes to, as an INI file: each key path is a section
// ("[HKEY_LOCAL_MACHINE\SOFTWARE\...\Uninstall\Larkspan_is1]"), each value a "name=value" line.
// The file is $XDG_CONFIG_HOME/larkspan/registry.ini (else ~/.config/larkspan/registry.ini).
namespace platform {

std::filesystem::path RegistryFile();

// The string value of key (root and path joined by "\", compared without regard to letter case,
// as the registry compares) and name; empty when the file, the key or the value is missing.
std::string ReadRegistryString(const std::string &key, const std::string &name);

// Stores the value, adding the key and the name when missing; other lines stay as they were.
// False when the file cannot be written.
bool WriteRegistryString(const std::string &key, const std::string &name, const std::string &value);

}  // namespace platform
