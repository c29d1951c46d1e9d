#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Folders and files of both programs. Paths use "/"; the functions keep their historic names
// (IncludeBackslash and the like) but add and strip "/". Folder names come with a trailing "/".
namespace foundation {

// The profile below the client root, the same for the whole run.
inline constexpr const char *ClientRootProfile = "default";
// Shell folder number of the common documents folder, the one folder GetSpecialFolder knows.
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46;

// Folders.
// <common documents>/LK-ClientRoot/default/, created with its parents when missing.
std::string GetClientRootFolder();
// <system temp>/LKTempDir/ or its sub-folder sub, created when missing.
std::string GetTempDirFolder(const std::string &sub = {});
// The per-user system temporary folder, with "/" (created private by the platform layer).
std::string GetSystemTempFolder();
// The system temporary folder as the platform reports it (with "/").
std::string ReadTempPath();
// The path of a shell folder with "/". When it has none the program cannot work: the fatal-error
// hook shows "Systemfehler:\r\n" and the reason, and the program ends.
std::string GetSpecialFolder(int csidl);
// The folder of the program file, with "/".
std::string GetAppFolder();
// Shows the fatal message of GetSpecialFolder (the UI installs a message box; stderr by default).
void SetFatalErrorHook(std::function<void(const std::string &message)> hook);

// Path forms.
// s with a trailing "/" (unchanged when empty or already ending in "/"). No drive-letter rule.
std::string IncludeBackslash(const std::string &s);
// s with a trailing "/", also when empty.
std::string AddBackslash(const std::string &s);
// s without one trailing "/"; the root "/" stays.
std::string ExcludeBackslash(const std::string &s);
// name without the extension after its last "." (a leading "." of a file name is no extension).
std::string StripFileExt(const std::string &name);

// Existence and size.
// The file-existence test of the whole program: true for a regular file (also through a symlink
// that can be opened for reading); folders, missing names and special files are no files.
bool SafeFileExists(const std::string &name);
// The folder-existence test: a folder that cannot be examined (access denied) counts as existing.
bool SafeDirectoryExists(const std::string &name);
bool IsDirectory(const std::string &name);
bool PathIsDirectory(const std::string &name);
// A search of the parent folder finds name, and it is no folder.
bool FileExistsByFind(const std::string &name);
// Asks SafeFileExists up to count times, pausing 10 ms after every "no".
bool WaitForFile(const std::string &name, int count);
// The size of a file; -1 for a folder or a missing name.
std::int64_t FileSizeByName(const std::string &name);

// Creating and removing.
// The message of a folder that cannot be made (with EInOutError code 3).
inline constexpr const char *SCannotCreateFolder = "Verzeichnis kann nicht erstellt werden";
// Creates folder and its missing parents; true when it exists afterwards. An empty name raises
// EInOutError(3) "Verzeichnis kann nicht erstellt werden"; a failure returns false.
bool ForceFolders(const std::string &folder);
// Creates the folder part of fileName when it is missing.
void ForceFileFolder(const std::string &fileName);
// True when the file is absent or could be deleted.
bool ForceDeleteFile(const std::string &name);
// Deletes the files (not folders, not hidden "." files) of folder that match mask; "*.*" matches
// every name, with or without a dot, as Windows masks do. Symlinks are removed, never followed.
void DeleteFilesByMask(const std::string &folder, const std::string &mask);
// The files of folder, then the folder itself (it must hold no sub-folders by then).
void DeleteFolder(const std::string &folder);
// Every sub-folder with its files, depth first; with deleteRoot also folder's own files and
// folder. Symlinked folders are removed as links, never entered.
void DeleteFolderTree(const std::string &folder, bool deleteRoot);
// Deletes the file when it exists; true when it is gone.
bool DeleteFileIfExists(const std::string &name);

// True when a Windows file mask (* and ?, case-insensitive, "*.*" = everything, "x.*" also
// matches "x") matches name.
bool MatchesMask(const std::string &name, const std::string &mask);

}  // namespace foundation
