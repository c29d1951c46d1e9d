#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class QSocketNotifier;

// Tells when a file is written or renamed into a watched folder, on the thread that made this
// object (its event loop reads the kernel's notifications). The render server writes each reply
// to the file the client named before it lists the reply as done, so a client that waits for
// that file polls at once instead of on its next tick.
//
//   TReplyArrivals arrivals([](const std::filesystem::path &file) { ... });
//   arrivals.Watch(folder);   // from any thread; each folder is watched once
namespace explorer {

class TReplyArrivals : public QObject {
public:
    // arrived gets the full path of each file that arrived; an empty path when the kernel lost
    // notifications, so that every waiter looks again.
    explicit TReplyArrivals(std::function<void(const std::filesystem::path &)> arrived, QObject *parent = nullptr);
    ~TReplyArrivals() override;
    TReplyArrivals(const TReplyArrivals &) = delete;
    TReplyArrivals &operator=(const TReplyArrivals &) = delete;

    // False when the folder cannot be watched (the waiter then goes by its tick alone).
    bool Watch(const std::filesystem::path &folder);

private:
    void read();

    std::function<void(const std::filesystem::path &)> arrived_;
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;  // child
    std::mutex mutex_;
    std::map<int, std::filesystem::path> folders_;  // by watch descriptor, under mutex_
};

}  // namespace explorer
