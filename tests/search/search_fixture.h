#pragma once

#include "pg_test_server.h"
#include "search/index/pg_search_index.h"
#include "search/index/sqlite_search_index.h"
#include "search/indexer/crash_marker.h"
#include "search/indexer/search_indexer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace searchtest {

enum class Backend { SQLite, PostgreSQL };

inline std::string backendName(const ::testing::TestParamInfo<Backend> &info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// A document folder and an index of it: a database file in a fresh temporary folder, or a fresh
// database on the test program's PostgreSQL server (which must be running: see Available).
class IndexedFolder {
public:
    explicit IndexedFolder(Backend backend = Backend::SQLite) : backend_(backend) {
        std::filesystem::create_directories(docs());
        if (backend == Backend::PostgreSQL)
            uri_ = PgTestServer::Shared()->NewDatabase();
    }
    // Whether the back end can run here; a reason to skip when not.
    static bool Available(Backend backend, std::string &why) {
        if (backend == Backend::SQLite || PgTestServer::Shared())
            return true;
        why = "no PostgreSQL server for the test: " + PgTestServer::Why();
        return false;
    }
    const std::string &uri() const { return uri_; }

    std::unique_ptr<search::TSearchIndex> Open(bool write) const {
        if (backend_ == Backend::PostgreSQL)
            return std::make_unique<search::TPgSearchIndex>(
                uri_, std::nullopt, write ? search::TPgSearchIndex::TMode::Write : search::TPgSearchIndex::TMode::Read);
        if (write)
            std::filesystem::create_directories(db().parent_path());
        return std::make_unique<search::TSQLiteSearchIndex>(
            db(), write ? search::TSQLiteSearchIndex::TMode::Write : search::TSQLiteSearchIndex::TMode::Read);
    }
    std::filesystem::path docs() const { return dir_ / "docs"; }
    std::filesystem::path db() const { return dir_ / "data" / "index.sqlite"; }
    const std::filesystem::path &root() const { return dir_.path(); }

    void Write(const std::string &relative, const std::string &bytes) const {
        const std::filesystem::path file = docs() / relative;
        std::filesystem::create_directories(file.parent_path());
        testsupport::writeFile(file, bytes);
    }

    // Files stored as the indexer would store them, in one transaction.
    struct File {
        search::TFileEntry entry;
        std::string nameText;
        std::vector<search::TPageText> pages;
    };
    void Put(const std::vector<File> &files) const {
        const std::unique_ptr<search::TSearchIndex> index = Open(true);
        index->Begin();
        for (const File &f : files)
            index->PutFile(f.entry, f.nameText, f.pages);
        index->Commit();
    }

    // setUp: sets the indexer's budget and seams before the pass.
    search::TPassResult Index(const std::function<void(search::TSearchIndexer &)> &setUp = {}) {
        std::filesystem::create_directories(db().parent_path());
        const std::unique_ptr<search::TSearchIndex> index = Open(true);
        search::TCrashMarker marker(db());
        search::TSearchIndexer indexer(*index, marker);
        if (setUp)
            setUp(indexer);
        return indexer.Pass({docs()});
    }

    // The fault stored for a file (relative to the document folder); nullopt when none is stored.
    std::optional<search::TFileFault> StoredFault(const std::string &relative) const {
        const std::string docsPath = std::filesystem::canonical(docs()).string();
        for (const search::TFileEntry &e : Open(false)->FilesUnder(docsPath))
            if (e.path == docsPath + "/" + relative)
                return e.fault;
        return std::nullopt;
    }

    // The names (relative to the document folder) of the files with a hit.
    std::set<std::string> Find(const std::string &typed, int limit = 100) const {
        const std::unique_ptr<search::TSearchIndex> index = Open(false);
        std::set<std::string> out;
        const std::string base = std::filesystem::canonical(docs()).string() + "/";
        for (const search::TSearchHit &hit : index->Search(search::ParseQuery(typed), limit))
            out.insert(hit.path.starts_with(base) ? hit.path.substr(base.size()) : hit.path);
        return out;
    }

private:
    Backend backend_;
    std::string uri_;
    testsupport::TempDir dir_;
};

// What a query finds, per page or per file, in order: path, page, further pages, snippet.
inline std::vector<std::string> HitLines(search::TSearchIndex &from, const std::string &typed, bool perFile) {
    std::vector<std::string> out;
    const search::TSearchQuery q = search::ParseQuery(typed);
    for (const search::TSearchHit &h : perFile ? from.SearchFiles(q, 50) : from.Search(q, 50))
        out.push_back(h.path + ":" + std::to_string(h.page) + ":" + std::to_string(h.morePages) + " " + h.snippet);
    return out;
}

// A test for each back end, skipped where one cannot run.
class OnBothBackends : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::string why;
        if (!IndexedFolder::Available(GetParam(), why))
            GTEST_SKIP() << why;
    }
};

}  // namespace searchtest
