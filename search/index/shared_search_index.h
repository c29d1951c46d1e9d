#pragma once

#include "search/index/document_roots.h"
#include "search/index/search_index.h"

#include <functional>
#include <memory>

namespace search {

// Whether the user of this process may read a file (a seam: tests run as root).
using TReadable = std::function<bool(const std::string &path)>;
bool CanRead(const std::string &path);

// An index that several workstations and users share: paths go in relative to the document roots
// and come back as this workstation mounts them; a hit is shown only when its file is readable
// here, asked when the hits are shown (the index holds the text of every file an indexer could read).
class TSharedSearchIndex final : public TSearchIndex {
public:
    TSharedSearchIndex(std::unique_ptr<TSearchIndex> inner, TDocumentRoots roots, TReadable readable = CanRead);

    void Begin() override { inner_->Begin(); }
    void Commit() override { inner_->Commit(); }
    std::vector<TFileEntry> FilesUnder(const std::string &folder) override;
    void PutFile(const TFileEntry &file, const std::string &nameText, const std::vector<TPageText> &pages) override;
    void RemoveFile(const std::string &path) override;
    bool MoveFile(const std::string &from, const std::string &to, const std::string &nameText) override;
    std::vector<TSearchHit> Search(const TSearchQuery &query, int limit) override;
    std::vector<TSearchHit> SearchFiles(const TSearchQuery &query, int limit) override;
    bool FileMatches(const TSearchQuery &query, const std::string &path) override;
    bool Claim(const TFileEntry &file) override;
    void Release(const std::string &path) override;

private:
    // The readable hits of ask's, up to limit; ask is called again for more while hits fell out.
    std::vector<TSearchHit> Readable(int limit, const std::function<std::vector<TSearchHit>(int asked)> &ask);

    std::unique_ptr<TSearchIndex> inner_;
    TDocumentRoots roots_;
    TReadable readable_;
};

}  // namespace search
