#include "pdf/picasso/serial_painting.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <exception>

namespace pdf {

void RunWithSerialPainting(const std::function<void()> &work) {
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    QSemaphore done;
    std::exception_ptr failure;
    const bool started = pool->tryStart([&work, &done, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.release();
    });
    if (!started) {
        work();
        return;
    }
    done.acquire();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace pdf
