#pragma once

#include <csignal>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

// Ends the application's event loop when one of the signals arrives, so that the program shuts
// down through its normal path (sockets closed, locks released) instead of dying mid-way. The
// signal handler only writes a byte to a pipe; the quit happens on the main thread. One at a
// time; create it on the main thread after the application object.
class QuitOnSignals {
public:
    explicit QuitOnSignals(std::initializer_list<int> signalNumbers = {SIGTERM, SIGINT, SIGHUP});
    ~QuitOnSignals();  // the previous handlers come back
    QuitOnSignals(const QuitOnSignals &) = delete;
    QuitOnSignals &operator=(const QuitOnSignals &) = delete;


private:
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::pair<int, struct sigaction>> previous_;
    int received_ = 0;
};

}  // namespace platform
