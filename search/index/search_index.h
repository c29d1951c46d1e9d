#pragma once

#include "facts/document_facts.h"
#include "search/index/file_fault.h"
#include "search/index/search_query.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The full-text index behind one interface, so that the embedded database and a shared server
// are alike to the indexer, the command line and the search field.
namespace search {

// Size and last write of a file when it was read: a file whose stamp still matches is not read again.
struct TFileStamp {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    friend bool operator==(const TFileStamp &, const TFileStamp &) = default;
};

struct TFileEntry {
    std::string path;
    TFileStamp stamp;
    // Why the file gave no text; None when it did or when it has none to give (a picture).
    TFileFault fault = TFileFault::None;
};

// The text of one page; page 0 for a file without pages.
struct TPageText {
    int page = 0;
    std::string text;
    friend bool operator==(const TPageText &, const TPageText &) = default;
};

struct TSearchHit {
    std::string path;
    int page = 0;         // 0 for a hit in a file without pages or in its name
    std::string snippet;  // the hit between « and »
    int morePages = 0;    // a file's hit: its other pages that hold every term
};

enum class TIndexFault {
    Corrupt,   // the database is damaged: it is made anew
    DiskFull,  // stops indexing
    ReadOnly,  // the data folder or the database cannot be written: stops indexing
    Missing,   // no index yet (a query before the first run)
    Newer,     // made by a newer version: left as it is
    Refused,   // a file or folder of the index that is not the user's own, or open to others, or no index: left as it is
    Other,
};

// Why an index is left untouched: a writer never drops or rebuilds what a newer version made, so
// workstations of mixed versions cannot wipe a shared index.
inline constexpr const char *kNewerIndexMessage = "Index einer neueren Version";

class TIndexError : public std::runtime_error {
public:
    TIndexError(TIndexFault fault, const std::string &what) : std::runtime_error(what), fault_(fault) {}
    TIndexFault Fault() const { return fault_; }

private:
    TIndexFault fault_;
};

class TSearchIndex {
public:
    virtual ~TSearchIndex() = default;

    // Changes between Begin and Commit land together (and far faster than one by one).
    virtual void Begin() = 0;
    virtual void Commit() = 0;

    // The files recorded below folder (the folder itself excluded).
    virtual std::vector<TFileEntry> FilesUnder(const std::string &folder) = 0;
    // Stores a file anew: its stamp and fault, the words of its name and folder (nameText), and
    // its pages. Replaces what was stored for the path.
    virtual void PutFile(const TFileEntry &file, const std::string &nameText, const std::vector<TPageText> &pages) = 0;
    virtual void RemoveFile(const std::string &path) = 0;
    // A file renamed or moved keeps its pages; false when `from` is not recorded.
    virtual bool MoveFile(const std::string &from, const std::string &to, const std::string &nameText) = 0;

    // Stores the facts of a recorded file in place of those it had (PutFile and RemoveFile drop
    // them, MoveFile keeps them); false when the path is not recorded.
    virtual bool PutFacts(const std::string &path, const facts::TDocumentFacts &facts) = 0;
    // The stored text of a recorded file's pages in page order (its name's words not among them);
    // nullopt when the path is not recorded.
    virtual std::optional<std::vector<TPageText>> PagesOf(const std::string &path) = 0;
    // The stored facts of a recorded file (none read: empty); nullopt when the path is not recorded.
    virtual std::optional<facts::TDocumentFacts> FactsOf(const std::string &path) = 0;
    // The stored facts of the files recorded directly in folder (not below it), by path; files
    // without facts are left out. One question for a whole folder: a list asks for its rows at once.
    virtual std::vector<std::pair<std::string, facts::TDocumentFacts>> FactsIn(const std::string &folder) = 0;

    // The pages (and names) that hold every term, best first, one hit each. A query of facts
    // alone lists the files that have them, the newest document date first, on page 0 without
    // a snippet; with words, only files that have them hit.
    virtual std::vector<TSearchHit> Search(const TSearchQuery &query, int limit) = 0;
    // The same, one hit per file, the file with the best page or name first: its best page (a
    // name hit only when no page holds the terms: it has nothing to show) and the count of its
    // other matching pages.
    virtual std::vector<TSearchHit> SearchFiles(const TSearchQuery &query, int limit) = 0;
    // Whether a page (or the name) of the file holds every term; no ranking, no snippets.
    virtual bool FileMatches(const TSearchQuery &query, const std::string &path) = 0;

    // Before a changed file is read: false when another indexer of a shared index is reading it,
    // or has stored it with this stamp already. A true claim ends with Release, after the Commit.
    // One writer at a time has nothing to claim.
    virtual bool Claim(const TFileEntry &) { return true; }
    virtual void Release(const std::string &) {}
};

}  // namespace search
