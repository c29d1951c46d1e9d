#pragma once

#include "search/index/search_index.h"

#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace explorer {

// Why the full-text index holds no text for a file (a PDF without text, one that needs a password, ...), read
// from the index database (read only; no document is opened here) one folder at a time. A file
// changed since the indexer read it has no reason until the indexer reads it again.
class TIndexReasons {
public:
    // Empty: the index's default place.
    void SetIndexFile(const std::filesystem::path &file) {
        indexFile_ = file;
        Forget();
    }
    // None when the index has the file's text, has not read the file as it is now, or cannot be
    // read (no index yet, busy, damaged, of a newer version this one cannot read).
    search::TFileFault ReasonOf(const QString &path);
    // The index may have changed: it is read again when next asked.
    void Forget() { folder_.reset(); }

private:
    std::filesystem::path indexFile_;
    std::optional<std::string> folder_;                 // the folder whose files are held
    std::map<std::string, search::TFileEntry> files_;  // by path: those of folder_ with a reason
};

// The offer of the status line for a file the index read no text from.
inline constexpr const char *kRecogniseAnchor = "TextErkennen";

}  // namespace explorer
