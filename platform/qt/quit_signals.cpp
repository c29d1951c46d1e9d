/*
 * Turns the given POSIX signals into a quit of the Qt event loop through a pipe: the handler
 * writes the signal number as one byte, and a QSocketNotifier on the read end drains the pipe on
 * the main thread and calls QCoreApplication::quit. The file-level atomic holds the write end and
 * also admits one instance at a time; the destructor restores the old handlers before it closes
 * the pipe.
 */
#include "platform/qt/quit_signals.h"

#include "platform/exceptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace platform {

namespace {

// The write end of the pipe of the one QuitOnSignals; a signal handler can reach nothing else.
std::atomic<int> signalPipe{-1};

void onSignal(int signal) {
    // write may change errno while the interrupted code is still reading it, so the old value is
    // put back before returning.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (const int fd = signalPipe.load(); fd >= 0)
        (void)!::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals(std::initializer_list<int> signalNumbers) {
    // Non-blocking, so a handler never blocks on a full pipe (the byte is dropped) and the drain
    // loop below ends once the pipe is empty.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EOSError("cannot create the signal pipe", errno);
    int expected = -1;
    if (!signalPipe.compare_exchange_strong(expected, pipe_[1])) {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        throw std::logic_error("signals are handled already");
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        while (::read(pipe_[0], &byte, 1) == 1) {
            if (!received_)
                received_ = byte;
        }
        QCoreApplication::quit();
    });
    for (int signal : signalNumbers) {
        struct sigaction action {}, old {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, &old) == 0)
            previous_.emplace_back(signal, old);
    }
}

QuitOnSignals::~QuitOnSignals() {
    for (const auto &[signal, old] : previous_)
        ::sigaction(signal, &old, nullptr);
    notifier_.reset();
    signalPipe = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

}  // namespace platform
