#include "explorer/search/index_reasons.h"

#include "platform/qt/qstr.h"
#include "search/index/index_location.h"
#include "search/index/sqlite_search_index.h"

#include <sys/stat.h>

namespace explorer {

namespace {

// The search field's wait for a busy index: the list must not freeze while the indexer writes.
constexpr int kBusyTimeoutMs = 200;

// As the indexer stamps a file: its size and last write in nanoseconds.
std::optional<search::TFileStamp> StampOf(const std::string &file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return search::TFileStamp{st.st_size, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

search::TFileFault TIndexReasons::ReasonOf(const QString &path) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(platform::toStdString(path), error);
    if (error)
        return search::TFileFault::None;
    const std::string folder = file.parent_path().string();
    if (folder_ != folder) {
        folder_ = folder;
        files_.clear();
        try {
            search::TSQLiteSearchIndex index(indexFile_.empty() ? search::DefaultIndexFile() : indexFile_,
                                             search::TSQLiteSearchIndex::TMode::Read, kBusyTimeoutMs);
            for (search::TFileEntry &entry : index.FilesUnder(folder))
                if (entry.fault != search::TFileFault::None && std::filesystem::path(entry.path).parent_path() == folder)
                    files_.emplace(entry.path, std::move(entry));
        } catch (const std::exception &) {
            // No index (yet), a busy or a damaged one: no reasons, as for a file not yet read.
        }
    }
    const auto found = files_.find(file.string());
    if (found == files_.end() || StampOf(found->first) != found->second.stamp)
        return search::TFileFault::None;
    return found->second.fault;
}

}  // namespace explorer
