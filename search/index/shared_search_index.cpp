#include "search/index/shared_search_index.h"

#include <unistd.h>

namespace search {

bool CanRead(const std::string &path) { return ::access(path.c_str(), R_OK) == 0; }

TSharedSearchIndex::TSharedSearchIndex(std::unique_ptr<TSearchIndex> inner, TDocumentRoots roots, TReadable readable)
    : inner_(std::move(inner)), roots_(std::move(roots)), readable_(std::move(readable)) {}

std::vector<TFileEntry> TSharedSearchIndex::FilesUnder(const std::string &folder) {
    std::vector<TFileEntry> out;
    for (TFileEntry &e : inner_->FilesUnder(roots_.Stored(folder)))
        if (std::optional<std::string> local = roots_.Local(e.path)) {
            e.path = std::move(*local);
            out.push_back(std::move(e));
        }
    return out;
}

void TSharedSearchIndex::PutFile(const TFileEntry &file, const std::string &nameText, const std::vector<TPageText> &pages) {
    inner_->PutFile({roots_.Stored(file.path), file.stamp, file.fault}, nameText, pages);
}

void TSharedSearchIndex::RemoveFile(const std::string &path) { inner_->RemoveFile(roots_.Stored(path)); }

bool TSharedSearchIndex::MoveFile(const std::string &from, const std::string &to, const std::string &nameText) {
    return inner_->MoveFile(roots_.Stored(from), roots_.Stored(to), nameText);
}

// Hits in files the user cannot read are left out; more are asked for until the limit is full or
// the index has no more.
std::vector<TSearchHit> TSharedSearchIndex::Readable(int limit, const std::function<std::vector<TSearchHit>(int asked)> &ask) {
    std::vector<TSearchHit> out;
    for (int asked = limit;; asked *= 4) {
        std::vector<TSearchHit> hits = ask(asked);
        const bool more = static_cast<int>(hits.size()) == asked;
        out.clear();
        for (TSearchHit &hit : hits) {
            std::optional<std::string> local = roots_.Local(hit.path);
            if (!local || !readable_(*local))
                continue;
            hit.path = std::move(*local);
            out.push_back(std::move(hit));
            if (static_cast<int>(out.size()) == limit)
                return out;
        }
        if (!more || asked > (1 << 20))
            return out;
    }
}

std::vector<TSearchHit> TSharedSearchIndex::Search(const TSearchQuery &query, int limit) {
    return Readable(limit, [&](int asked) { return inner_->Search(query, asked); });
}

std::vector<TSearchHit> TSharedSearchIndex::SearchFiles(const TSearchQuery &query, int limit) {
    return Readable(limit, [&](int asked) { return inner_->SearchFiles(query, asked); });
}

bool TSharedSearchIndex::FileMatches(const TSearchQuery &query, const std::string &path) {
    return readable_(path) && inner_->FileMatches(query, roots_.Stored(path));
}

bool TSharedSearchIndex::Claim(const TFileEntry &file) {
    return inner_->Claim({roots_.Stored(file.path), file.stamp, file.fault});
}

void TSharedSearchIndex::Release(const std::string &path) { inner_->Release(roots_.Stored(path)); }

}  // namespace search
