#pragma once

#include "facts/fact_corrections.h"
#include "search/index/search_index.h"
#include "search/indexer/crash_marker.h"
#include "search/indexer/folder_walker.h"
#include "search/indexer/text_extractor.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace search {

struct TIndexProblem {
    std::string path;
    TFileFault fault;
};

struct TPassResult {
    std::size_t files = 0;  // found below the document folders
    std::size_t read = 0;   // read (new or changed)
    std::size_t moved = 0;
    std::size_t removed = 0;
    // Files read now that gave no text, or could not be opened, and folders that could not be listed.
    std::vector<TIndexProblem> problems;
};

// Brings the index up to date with the document folders: files whose size and time are still
// those recorded are left alone, new and changed ones are read, gone ones are dropped, a file
// that reappears elsewhere with the same size and time is moved. The file being read is named in
// the crash marker; a file the last run died on is recorded as damaged and not read again until
// it changes.
class TSearchIndexer {
public:
    // progress(done, total) after every file.
    using TProgress = std::function<void(std::size_t, std::size_t)>;

    TSearchIndexer(TSearchIndex &index, TCrashMarker &marker) : index_(index), marker_(marker) {}

    std::vector<std::filesystem::path> LeftOut;  // folders not indexed
    TProgress Progress;
    TFileBudget Budget;
    // The user's corrections, laid over the facts of every file read; none when null.
    const facts::TFactCorrections *Corrections = nullptr;
    // A test seam: called with each file's path between the list and its opening.
    std::function<void(const std::string &path)> BeforeOpen;

    TPassResult Pass(const std::vector<std::filesystem::path> &folders);

private:
    void Read(const TFoundFile &file, TPassResult &result);

    TSearchIndex &index_;
    TCrashMarker &marker_;
};

}  // namespace search
