/*
 * Reads the order file-name list into a map from ID text to path and answers lookups from one
 * instance kept for the whole process. Loading decompresses where needed, splits each line at its
 * first "=", and skips lines that have none.
 */
#include "explorer/pdf_file_name_cache.h"

#include "explorer/decompress_or_copy.h"
#include "foundation/file_retry.h"
#include "platform/string_list.h"

#include <exception>

namespace explorer {

void TPDFFileNameCache::LoadFromFile(const std::string &fileName)
{
    try {
        platform::TMemoryStream raw, text;
        foundation::LoadStreamRetry(raw, fileName);
        DecompressOrCopy(raw, text);
        platform::TStringList lines;  // UTF-8 where valid, other bytes as Windows-1252
        lines.LoadFromStream(text);
        // The map is emptied only after the file was read and decoded, so a read that throws
        // earlier keeps the entries loaded before.
        paths_.clear();
        paths_.reserve(static_cast<std::size_t>(lines.Count()));
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string &line = lines[i];
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            // try_emplace keeps the first line for a repeated ID; a path may hold further "="
            // signs.
            paths_.try_emplace(line.substr(0, eq), line.substr(eq + 1));
        }
    } catch (const std::exception &) {
        // The orders view explains empty lists itself ("Keine Daten hier?").
    }
}

void TPDFFileNameCache::FileNameOf(int id, std::string &path) const
{
    // The ID is looked up as its decimal text, so a key like "007" never matches id 7.
    auto it = paths_.find(std::to_string(id));
    path = it == paths_.end() ? std::string() : it->second;
}

TPDFFileNameCache &PDFFileNameCache()
{
    // Created on the first call and shared by every caller afterwards.
    static TPDFFileNameCache cache;
    return cache;
}

}  // namespace explorer
