#pragma once

#include "search/index/sqlite_search_index.h"
#include "search/indexer/crash_marker.h"
#include "search/indexer/search_indexer.h"
#include "support/test_support.h"

#include <filesystem>
#include <set>
#include <string>

namespace searchtest {

// A document folder and an index of it in a fresh temporary folder.
class IndexedFolder {
public:
    IndexedFolder() {
        std::filesystem::create_directories(docs());
    }
    std::filesystem::path docs() const { return dir_ / "docs"; }
    std::filesystem::path db() const { return dir_ / "data" / "index.sqlite"; }
    const std::filesystem::path &root() const { return dir_.path(); }

    void Write(const std::string &relative, const std::string &bytes) const {
        const std::filesystem::path file = docs() / relative;
        std::filesystem::create_directories(file.parent_path());
        testsupport::writeFile(file, bytes);
    }

    search::TPassResult Index() {
        std::filesystem::create_directories(db().parent_path());
        search::TSQLiteSearchIndex index(db(), search::TSQLiteSearchIndex::TMode::Write);
        search::TCrashMarker marker(db());
        search::TSearchIndexer indexer(index, marker);
        return indexer.Pass({docs()});
    }

    // The names (relative to the document folder) of the files with a hit.
    std::set<std::string> Find(const std::string &typed, int limit = 100) const {
        search::TSQLiteSearchIndex index(db(), search::TSQLiteSearchIndex::TMode::Read);
        std::set<std::string> out;
        const std::string base = std::filesystem::canonical(docs()).string() + "/";
        for (const search::TSearchHit &hit : index.Search(search::ParseQuery(typed), limit))
            out.insert(hit.path.starts_with(base) ? hit.path.substr(base.size()) : hit.path);
        return out;
    }

private:
    testsupport::TempDir dir_;
};

}  // namespace searchtest
