#include "platform/qt/messages.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace platform {

// The sender's side of a message sent across threads: it waits until the event has been
// handled or dropped, which both end in the event's destructor.
struct SentMessage {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;
};

namespace {

// Live windows by handle. Posting happens under the same lock as unregistering, so an event
// is either queued before the window starts going away (and Qt drops it with the window) or
// refused.
class WindowRegistry {
public:
    HWND add(QObject *receiver) {
        std::lock_guard guard(mutex_);
        const HWND handle = ++lastHandle_;
        windows_.emplace(handle, receiver);
        return handle;
    }

    void remove(HWND handle) {
        std::lock_guard guard(mutex_);
        windows_.erase(handle);
    }

    bool post(HWND handle, std::unique_ptr<MessageEvent> &event) {
        std::lock_guard guard(mutex_);
        const auto it = windows_.find(handle);
        if (it == windows_.end())
            return false;
        QCoreApplication::postEvent(it->second, event.release());
        return true;
    }

    QObject *find(HWND handle) {
        std::lock_guard guard(mutex_);
        const auto it = windows_.find(handle);
        return it == windows_.end() ? nullptr : it->second;
    }

    // The receiver when it lives on the calling thread (where nobody else may destroy it while
    // it is used), else null; the thread is read under the lock while the window surely lives.
    QObject *findOnThisThread(HWND handle) {
        std::lock_guard guard(mutex_);
        const auto it = windows_.find(handle);
        if (it == windows_.end() || it->second->thread() != QThread::currentThread())
            return nullptr;
        return it->second;
    }

private:
    std::mutex mutex_;
    // Handles are never reused, so a stale handle cannot reach a newer window.
    HWND lastHandle_ = 0;
    std::unordered_map<HWND, QObject *> windows_;
};

WindowRegistry &registry() {
    static WindowRegistry instance;
    return instance;
}

}  // namespace

MessageEvent::MessageEvent(UINT message, WPARAM wParam, LPARAM lParam, std::unique_ptr<GlobalBlock> block)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam), block_(std::move(block)) {}

MessageEvent::~MessageEvent() {
    if (!sent_)
        return;
    std::lock_guard guard(sent_->mutex);
    sent_->finished = true;
    sent_->result = result_;
    sent_->done.notify_all();
}

QEvent::Type MessageEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowHandle::WindowHandle(QObject *receiver) : handle_(registry().add(receiver)) {}

WindowHandle::~WindowHandle() { registry().remove(handle_); }

bool PostMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, std::unique_ptr<GlobalBlock> block) {
    auto event = std::make_unique<MessageEvent>(message, wParam, lParam, std::move(block));
    return registry().post(wnd, event);
}

LRESULT SendMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (QObject *receiver = registry().findOnThisThread(wnd)) {
        MessageEvent event(message, wParam, lParam, {});
        QCoreApplication::sendEvent(receiver, &event);
        return event.result();
    }
    auto event = std::make_unique<MessageEvent>(message, wParam, lParam, std::unique_ptr<GlobalBlock>{});
    auto sent = std::make_shared<SentMessage>();
    event->sent_ = sent;
    if (!registry().post(wnd, event))
        return 0;
    std::unique_lock lock(sent->mutex);
    sent->done.wait(lock, [&] { return sent->finished; });
    return sent->result;
}

bool IsWindow(HWND wnd) { return registry().find(wnd) != nullptr; }

QPointer<QObject> FindWindowObject(HWND wnd) { return registry().find(wnd); }

}  // namespace platform
