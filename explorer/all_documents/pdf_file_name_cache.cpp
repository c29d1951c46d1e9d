#include "explorer/all_documents/pdf_file_name_cache.h"

#include "explorer/all_documents/decompress_or_copy.h"
#include "platform/cp1252.h"

#include <charconv>
#include <exception>
#include <optional>
#include <string_view>

namespace explorer {

namespace {

// The ID a line's name stands for, when FileNameOf can ever find it (its decimal text exactly).
std::optional<int> lineId(std::string_view name)
{
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size() || std::to_string(id) != name) return std::nullopt;
    return id;
}

}  // namespace

void TPDFFileNameCache::LoadFromFile(const std::string &fileName, const std::unordered_set<int> *onlyIds,
                                     std::size_t maxKept)
{
    Clear();
    std::size_t kept = 0;
    auto onLine = [&](std::string_view line) {
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return true;
        const std::optional<int> id = lineId(line.substr(0, eq));
        if (!id || (onlyIds && !onlyIds->contains(*id))) return true;
        const std::size_t cost = line.size() + kEntryUpkeep;
        if (kept + cost > maxKept) {
            truncated_ = true;
            return false;
        }
        // UTF-8 where valid, other bytes as Windows-1252.
        if (paths_.try_emplace(std::string(line.substr(0, eq)), platform::cp1252::decodeText(line.substr(eq + 1))).second)
            kept += cost;
        return true;
    };
    try {
        if (ReadLines(fileName, onLine, [&] { Clear(); kept = 0; }) == TLinesRead::CutAtLimit) truncated_ = true;
    } catch (const std::exception &) {
        // The orders view explains empty lists itself ("Keine Daten hier?").
    }
}

void TPDFFileNameCache::FileNameOf(int id, std::string &path) const
{
    auto it = paths_.find(std::to_string(id));
    path = it == paths_.end() ? std::string() : it->second;
}

TPDFFileNameCache &PDFFileNameCache()
{
    static TPDFFileNameCache cache;
    return cache;
}

}  // namespace explorer
