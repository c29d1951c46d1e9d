#pragma once

#include "search/index/search_index.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace search {

struct TFoundFile {
    std::string path;
    TFileStamp stamp;
    std::string nameText;  // the file's name and its folders below the document folder
    // What the list saw, so that the reader opens that file and no other put in its place: the
    // path to open (a link's target inside the folder) and its device and inode.
    std::string target;
    dev_t device = 0;
    ino_t inode = 0;
};

struct TWalkResult {
    std::vector<TFoundFile> files;
    std::vector<std::string> unreadable;  // folders that could not be listed
};

// The files to index below a document folder, as the list shows them: names beginning with a dot
// (trash folders among them) are left out, and so are symlinks that lead out of the folder, a
// folder reached a second time (a loop), everything but regular files and the folders in leftOut.
TWalkResult WalkDocumentFolder(const std::filesystem::path &root, const std::vector<std::filesystem::path> &leftOut = {});

// The stamp of a file now; false when it is no regular file.
bool StampOf(const std::filesystem::path &file, TFileStamp &stamp);

// The words the name row of a file holds: its name and its folders below root.
std::string NameText(const std::filesystem::path &root, const std::filesystem::path &file);

}  // namespace search
