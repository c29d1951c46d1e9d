#include "pdf/picasso/serial_painting.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <exception>

#if defined(__SANITIZE_THREAD__)
#define ORVIK_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVIK_UNDER_TSAN 1
#endif
#endif

namespace pdf {

void RunWithSerialPainting(const std::function<void()> &work) {
#ifdef ORVIK_UNDER_TSAN
    // Qt's pool hands work over by futexes ThreadSanitizer cannot see (Debian's Qt is not built
    // for it), so the render would look like a race with itself; in place, the pixels are the same.
    constexpr bool inPlace = true;
#else
    constexpr bool inPlace = false;
#endif
    QThreadPool *pool = QThreadPool::globalInstance();
    if (inPlace || !pool || pool->contains(QThread::currentThread())) {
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
