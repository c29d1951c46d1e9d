#pragma once

#include "foundation/mw_custom_thread.h"
#include "foundation/running_unit.h"

#include <any>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

namespace renderserver {

// The post-queue message id of a render job.
constexpr int QM_RENDERPAGE = 1;
// The post-queue message id of a thumbnail request: served after every other item.
constexpr int QM_THUMBNAIL = 3;

// A posted object. The queue owns what the item holds and frees it after dispatch: a value or a
// shared_ptr is owned, a raw pointer stays its poster's.
struct TPostQueueItem {
    std::any Obj;
    int Id = 0;
};

// A handler: a member function of an object. Two handlers are equal when object and member are
// the same, so that one may be unregistered by naming it again.
class TQueueHandler {
public:
    template <typename Object>
    TQueueHandler(Object *object, void (Object::*method)(int id, const std::any &obj))
        : data_(object), type_(typeid(method)), code_(sizeof method, '\0'),
          call_([object, method](int id, const std::any &obj) { (object->*method)(id, obj); }) {
        std::memcpy(code_.data(), &method, sizeof method);
    }

    void operator()(int id, const std::any &obj) const { call_(id, obj); }
    bool operator==(const TQueueHandler &other) const {
        return data_ == other.data_ && type_ == other.type_ && code_ == other.code_;
    }

private:
    const void *data_;
    std::type_index type_;
    std::string code_;  // the bytes of the member pointer
    std::function<void(int, const std::any &)> call_;
};

// Registered handlers, changed and called on the main thread only. A handler removed while a
// dispatch runs stays until the dispatch ends.
class TBaseHandlerCollection {
public:
    // Appends unless an equal handler is registered.
    void Add(const TQueueHandler &handler);
    int IndexOf(const TQueueHandler &handler) const;
    // Removes the entry at index (others ignored); while dispatching, only records the removal.
    void Delete(int index);
    void BeginDispatch();
    // Carries out the removals recorded during the dispatch, each once.
    void EndDispatch();
    // Calls every handler in registration order.
    void CallAll(int id, const std::any &obj);
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    // Recorded by handler, not by index: an index shifts as soon as an earlier entry goes.
    std::vector<TQueueHandler> pendingRemovals_;
    bool dispatching_ = false;
    std::vector<TQueueHandler> entries_;
};

class TEventHandlerCollection : public TBaseHandlerCollection {};

// Carries posted items to the main thread: every 50 ms it takes at most one item off its list
// and has the handlers called with it on the main thread.
class TPostQueueThread : public foundation::TMWCustomThread {
public:
    // Starts the thread without waking it.
    TPostQueueThread();
    // Stops the thread (a dispatch still waiting for the main thread is dropped), then frees the
    // pending items undispatched.
    ~TPostQueueThread() override;

    // Frees every pending item, from the last to the first.
    void ClearQueue();
    void Enqueue(std::unique_ptr<TPostQueueItem> item);
    // Runs edit on the pending items under the list's lock (oldest first), so a poster can
    // replace or drop what waits before it adds its own.
    void EditPending(const std::function<void(std::deque<std::unique_ptr<TPostQueueItem>> &pending)> &edit);
    void AddHandler(const TQueueHandler &handler);
    void RemoveHandler(const TQueueHandler &handler);
    int PendingCount();

protected:
    void Execute() override;

private:
    // On the main thread: calls the handlers with the current item.
    void DispatchCurrent();

    TEventHandlerCollection handlers_;
    TPostQueueItem *current_ = nullptr;  // written by the queue thread before it synchronizes
    std::mutex itemsMutex_;
    std::deque<std::unique_ptr<TPostQueueItem>> items_;
};

// The post-queue unit, created in main; the queue thread is made on first use.
class PostQueue : public foundation::RunningUnit<PostQueue> {
public:
    PostQueue() = default;
    ~PostQueue();

    TPostQueueThread &Thread();

private:
    std::mutex mutex_;
    std::unique_ptr<TPostQueueThread> thread_;
};

// From any thread: queues obj for the handlers; returns at once and does not wake the queue.
void PostQueueMessage(int id, std::any obj);
// On the main thread: registers handler unless an equal one is registered.
void RegisterQueueHandler(const TQueueHandler &handler);
// On the main thread: removes the equal handler, if one is registered.
void UnregisterQueueHandler(const TQueueHandler &handler);

}  // namespace renderserver
