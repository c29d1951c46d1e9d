/*
 * Runs one indexing pass. For each folder, the walk is compared with the index's entries under its
 * canonical root: unchanged files are skipped, and moved and vanished ones are handled in one
 * transaction. The remaining files are then read one by one. Each is claimed in the index and
 * released afterwards, even on an exception, and is read in its own transaction between setting
 * and clearing the crash marker.
 */
#include "search/indexer/search_indexer.h"

#include "search/indexer/listed_file.h"

#include "platform/file_stream.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace search {

namespace fs = std::filesystem;

namespace {

// A test seam: the indexer dies on a file of this name, as it would on a file that crashes the engine.
bool crashSeam(const std::string &path) {
    const char *name = std::getenv("ORVIK_SEARCH_CRASH_ON");
    return name && *name && fs::path(path).filename() == name;
}

}  // namespace

void TSearchIndexer::Read(const TFoundFile &file, TPassResult &result) {
    const std::string &path = file.path;
    if (BeforeOpen)
        BeforeOpen(path);
    // Not stored: the next pass lists what is there then.
    const TListedFile opened = OpenListedFile(file);
    if (!opened.stream) {
        result.problems.push_back({path, opened.fault});
        return;
    }
    // The marker is set only once the file has opened. If the process dies during extraction, it
    // names this file at the next start.
    marker_.Set(path);
    if (crashSeam(path))
        std::abort();
    TExtractedText text = ExtractText(*opened.stream, path, Budget);
    if (text.fault != TFileFault::None)
        result.problems.push_back({path, text.fault});
    if (Corrections)
        if (const std::optional<facts::TFileIdentity> id = facts::IdentityOf(path))
            text.facts = Corrections->Apply(*id, std::move(text.facts));
    index_.Begin();
    index_.PutFile({path, file.stamp, text.fault}, file.nameText, text.pages);
    index_.PutFacts(path, text.facts);
    index_.Commit();
    marker_.Clear();
    ++result.read;
}

TPassResult TSearchIndexer::Pass(const std::vector<fs::path> &folders) {
    TPassResult result;
    const std::optional<std::string> crashed = marker_.TakeLeftOver();
    std::vector<TFoundFile> todo;
    for (const fs::path &folder : folders) {
        TWalkResult walk = WalkDocumentFolder(folder, LeftOut);
        for (const std::string &bad : walk.unreadable)
            result.problems.push_back({bad, TFileFault::FolderUnreadable});
        std::error_code ec;
        const fs::path root = fs::canonical(folder, ec);
        if (ec)
            continue;
        std::map<std::string, TFileEntry> known;
        for (TFileEntry &e : index_.FilesUnder(root.string()))
            known.emplace(e.path, std::move(e));
        std::vector<TFoundFile> fresh;
        for (TFoundFile &f : walk.files) {
            ++result.files;
            const auto it = known.find(f.path);
            // Same path and same stamp means unchanged. Erasing it from known keeps it from being
            // removed below.
            if (it != known.end() && it->second.stamp == f.stamp) {
                known.erase(it);
                continue;
            }
            if (it != known.end())
                known.erase(it);
            fresh.push_back(std::move(f));
        }
        // What is left of the known files is gone from its place: moved when a new file has its
        // size and time to the nanosecond, else dropped.
        index_.Begin();
        std::vector<TFoundFile> toRead;
        for (TFoundFile &f : fresh) {
            const auto same = std::find_if(known.begin(), known.end(), [&](const auto &k) {
                // Files of size zero are never taken as moved; otherwise the first known entry
                // with an equal stamp is used.
                return k.second.stamp == f.stamp && k.second.stamp.size > 0;
            });
            // If MoveFile fails, the file is read as new and the old entry stays in known, so it
            // is removed.
            if (same != known.end() && index_.MoveFile(same->first, f.path, f.nameText)) {
                known.erase(same);
                ++result.moved;
                continue;
            }
            toRead.push_back(std::move(f));
        }
        for (const auto &[path, entry] : known) {
            index_.RemoveFile(path);
            ++result.removed;
        }
        index_.Commit();
        for (TFoundFile &f : toRead)
            todo.push_back(std::move(f));
    }
    // Progress starts at the files needing no read: 100 found with 7 to read reports 93 of 100
    // first.
    std::size_t done = result.files - todo.size();
    if (Progress)
        Progress(done, result.files);
    for (const TFoundFile &f : todo) {
        // The file the last run died on is stored by name only, marked damaged, without claiming
        // or reading it.
        if (crashed && *crashed == f.path) {
            // The last run died reading it: keep its name, not its text, until it changes.
            result.problems.push_back({f.path, TFileFault::Damaged});
            index_.Begin();
            index_.PutFile({f.path, f.stamp, TFileFault::Damaged}, f.nameText, {});
            index_.Commit();
        } else if (index_.Claim({f.path, f.stamp, {}})) {
            try {
                Read(f, result);
            } catch (...) {
                index_.Release(f.path);
                throw;
            }
            index_.Release(f.path);
        }
        if (Progress)
            Progress(++done, result.files);
    }
    return result;
}

}  // namespace search
