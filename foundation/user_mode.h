#pragma once

#include "foundation/fast_ini_file.h"

#include <memory>
#include <string>
#include <string_view>

// The settings of the explorer: one key of section "MODE" of "UserMode.INI" per call. Every call
// opens the file, reads or writes one key and closes it again, and swallows every failure. Calls
// may come from any thread and any process: a write holds the lock file "UserMode.INI.lock"
// beside the settings for its whole read-change-save, so writers of different keys never lose
// each other's update.
namespace foundation {

inline constexpr const char *UserModeFileName = "UserMode.INI";
inline constexpr const char *UserModeSection = "MODE";

// The folder of the settings file (empty at start: the program folder then).
std::string GetUserModeFolder();
// Makes Folder the folder of the settings file. When it changes and Folder has no settings
// file while the program folder has one, that one is copied there first (failures ignored).
void SetUserModeFolder(const std::string &Folder);
// The settings file in Folder, or in the current settings folder when Folder is empty.
std::unique_ptr<TFastIniFile> OpenUserModeIni(std::string_view Folder = {});

// Do nothing for an empty Key.
void WriteUserModeBool(std::string_view Key, bool Value, std::string_view Folder = {});
void WriteUserModeInteger(std::string_view Key, int Value, std::string_view Folder = {});
// Stored in double quotes (inner ones doubled), so that ";" and blanks survive.
void WriteUserModeString(std::string_view Key, std::string_view Value, std::string_view Folder = {});

// Default for an empty Key or a failed read. With WriteBack the value read (or Default for a
// missing key) is written back at once; a failed read never writes.
bool ReadUserModeBool(std::string_view Key, bool Default, std::string_view Folder = {}, bool WriteBack = false);
int ReadUserModeInteger(std::string_view Key, int Default, std::string_view Folder = {}, bool WriteBack = false);
// The empty string for an empty Key (not Default); a quoted value is unquoted.
std::string ReadUserModeString(std::string_view Key, std::string_view Default, std::string_view Folder = {},
                               bool WriteBack = false);

}  // namespace foundation
