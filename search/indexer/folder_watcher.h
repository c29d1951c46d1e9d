#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace search {

inline constexpr const char *kWatchLimitMessage =
    "Zu viele Ordner für die Überwachung – der Index wird alle 5 Minuten abgeglichen";

// Watches the document folders and every folder below them (inotify), leaving out what the
// indexer leaves out. At the system's watch limit it gives up watching and WaitForChange
// returns every few minutes instead, for a pass over size and time.
class TFolderWatcher {
public:
    TFolderWatcher(std::vector<std::filesystem::path> folders, std::vector<std::filesystem::path> leftOut);
    ~TFolderWatcher();
    TFolderWatcher(const TFolderWatcher &) = delete;
    TFolderWatcher &operator=(const TFolderWatcher &) = delete;

    bool AtLimit() const { return atLimit_; }
    // Returns once something changed and then stayed quiet for a moment (a copy of many files
    // gives one return, not one per file).
    void WaitForChange();

private:
    void AddTree(const std::filesystem::path &folder);
    // Reads the waiting events; true when there were any.
    bool Drain();

    int fd_ = -1;
    bool atLimit_ = false;
    std::vector<std::filesystem::path> leftOut_;
    std::map<int, std::filesystem::path> watched_;
};

}  // namespace search
