#pragma once

#include "search/index/file_fault.h"
#include "search/indexer/folder_walker.h"

#include <memory>

namespace platform {
class THandleStream;
}

namespace search {

struct TListedFile {
    std::unique_ptr<platform::THandleStream> stream;  // set when the file opened as listed
    TFileFault fault = TFileFault::None;              // else why not: Unreadable, NotRegular or Replaced
};

// Opens the file the list saw, and only that one: the path is opened without following a link in
// its last part and without waiting on a FIFO, and what opened must be a regular file with the
// device and inode of the list. Between the list and the read another user may have put a link to
// a file of ours that they cannot read, or a FIFO that would block the indexer, in its place.
TListedFile OpenListedFile(const TFoundFile &file);

}  // namespace search
