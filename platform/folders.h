#pragma once

#include <filesystem>
#include <string>

// Where the program keeps its things on Linux. The folders the program creates for itself are
// private: made with mode 0700, and an existing one that is a symlink or belongs to another user
// is refused (EInOutError), so nobody can plant links into our temporary or runtime files.
namespace platform {

// The base under which the client root lives (the Windows common documents folder):
// $LARKSPAN_COMMON_DOCUMENTS, else $XDG_DATA_HOME, else ~/.local/share. Not created here; empty
// when none of them can be found.
std::filesystem::path CommonDocumentsFolder();

// The per-user system temporary folder ${TMPDIR:-/tmp}/larkspan-<uid>, created private. When
// that name is taken by someone else, a fresh private folder beside it (mkdtemp) is used instead
// for the rest of the run, and for the programs started from this one, and TakeFolderNotice()
// says so once.
std::filesystem::path SystemTempFolder();

// Empty, or the one-time note for the user that the usual folder was refused and which one is used.
std::string TakeFolderNotice();

// Sockets and lock files: $XDG_RUNTIME_DIR/larkspan, else the system temporary folder; private.
std::filesystem::path RuntimeFolder();

// The folder of the running program file.
std::filesystem::path ProgramFolder();

// Creates folder (its parent must exist) with mode 0700, or checks an existing one: it must be a
// real folder (no symlink) owned by the calling user; group and other permissions are removed.
// Raises EInOutError otherwise.
void EnsurePrivateFolder(const std::filesystem::path &folder);

}  // namespace platform
