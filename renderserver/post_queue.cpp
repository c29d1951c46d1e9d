#include "renderserver/post_queue.h"

#include <algorithm>

namespace renderserver {

void TBaseHandlerCollection::Add(const TQueueHandler &handler) {
    if (IndexOf(handler) < 0)
        entries_.push_back(handler);
}

int TBaseHandlerCollection::IndexOf(const TQueueHandler &handler) const {
    const auto it = std::find(entries_.begin(), entries_.end(), handler);
    return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

void TBaseHandlerCollection::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    if (dispatching_) {
        if (std::find(pendingRemovals_.begin(), pendingRemovals_.end(), entries_[index]) == pendingRemovals_.end())
            pendingRemovals_.push_back(entries_[index]);
        return;
    }
    entries_.erase(entries_.begin() + index);
}

void TBaseHandlerCollection::BeginDispatch() { dispatching_ = true; }

void TBaseHandlerCollection::EndDispatch() {
    dispatching_ = false;
    for (const TQueueHandler &handler : pendingRemovals_)
        Delete(IndexOf(handler));
    pendingRemovals_.clear();
}

void TBaseHandlerCollection::CallAll(int id, const std::any &obj) {
    BeginDispatch();
    struct EndGuard {
        TBaseHandlerCollection &collection;
        ~EndGuard() { collection.EndDispatch(); }
    } end{*this};
    // Handlers registered during the dispatch wait for the next item.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i)
        entries_[i](id, obj);
}

TPostQueueThread::TPostQueueThread() { Start(false); }

TPostQueueThread::~TPostQueueThread() {
    StopThread();
    ClearQueue();
}

void TPostQueueThread::ClearQueue() {
    std::lock_guard guard(itemsMutex_);
    while (!items_.empty())
        items_.pop_back();
}

void TPostQueueThread::Enqueue(std::unique_ptr<TPostQueueItem> item) {
    std::lock_guard guard(itemsMutex_);
    items_.push_back(std::move(item));
}

void TPostQueueThread::EditPending(
    const std::function<void(std::deque<std::unique_ptr<TPostQueueItem>> &pending)> &edit) {
    std::lock_guard guard(itemsMutex_);
    edit(items_);
}

void TPostQueueThread::AddHandler(const TQueueHandler &handler) { handlers_.Add(handler); }

void TPostQueueThread::RemoveHandler(const TQueueHandler &handler) { handlers_.Delete(handlers_.IndexOf(handler)); }

int TPostQueueThread::PendingCount() {
    std::lock_guard guard(itemsMutex_);
    return static_cast<int>(items_.size());
}

void TPostQueueThread::DispatchCurrent() { handlers_.CallAll(current_->Id, current_->Obj); }

void TPostQueueThread::Execute() {
    while (true) {
        // Posting never wakes the thread: this is the 50 ms cycle, cut short only by termination.
        if (WaitForSignal(50) == Terminated) {
            SignalDone();
            return;
        }
        try {
            std::unique_ptr<TPostQueueItem> item;
            {
                std::lock_guard guard(itemsMutex_);
                if (!items_.empty()) {
                    item = std::move(items_.front());
                    items_.pop_front();
                }
            }
            if (item) {
                current_ = item.get();
                try {
                    Synchronize([this] { DispatchCurrent(); });
                } catch (...) {
                    // A failing handler must not stop the queue.
                }
                current_ = nullptr;
            }
        } catch (...) {
        }
        SignalDone();
    }
}

PostQueue::~PostQueue() {
    std::lock_guard guard(mutex_);
    thread_.reset();
}

TPostQueueThread &PostQueue::Thread() {
    std::lock_guard guard(mutex_);
    if (!thread_)
        thread_ = std::make_unique<TPostQueueThread>();
    return *thread_;
}

void PostQueueMessage(int id, std::any obj) {
    PostQueue::Instance().Thread().Enqueue(std::make_unique<TPostQueueItem>(TPostQueueItem{std::move(obj), id}));
}

void RegisterQueueHandler(const TQueueHandler &handler) { PostQueue::Instance().Thread().AddHandler(handler); }

void UnregisterQueueHandler(const TQueueHandler &handler) { PostQueue::Instance().Thread().RemoveHandler(handler); }

}  // namespace renderserver
