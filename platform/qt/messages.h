#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include "platform/global_memory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Window handles and window messages between threads. A window is any QObject that holds a
// WindowHandle; other threads address it by the integer handle only, so a message to a window
// that has gone is refused instead of reaching freed memory.

using HWND = std::intptr_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_AFTERCREATE = WM_USER + 200;  // 1224: a main window colours its header after creation
constexpr UINT WM_FILECOUNT = WM_USER + 444;    // 1468: the file-count thread's total
constexpr UINT WM_JOBRESULT = WM_USER + 5000;   // 6024: a job's serialized result block

// A message's global memory block (platform/global_memory.h) belongs to the sender until the post
// succeeds and to the receiver afterwards; a message that is never delivered frees it with itself.

struct SentMessage;

// The event a posted or sent message arrives as. Receivers override QObject::event() or
// customEvent() and test for MessageEvent::eventType().
class MessageEvent final : public QEvent {
public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam, std::unique_ptr<GlobalBlock> block);
    ~MessageEvent() override;

    static QEvent::Type eventType();

    UINT message() const { return message_; }
    WPARAM wParam() const { return wParam_; }
    LPARAM lParam() const { return lParam_; }
    // The block that came with the message (null when none); the caller owns it from here on.
    std::unique_ptr<GlobalBlock> takeBlock() { return std::move(block_); }
    // The answer a sent message gives back to SendMessage.
    void setResult(LRESULT result) { result_ = result; }
    LRESULT result() const { return result_; }

private:
    friend LRESULT SendMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    UINT message_;
    WPARAM wParam_;
    LPARAM lParam_;
    std::unique_ptr<GlobalBlock> block_;
    LRESULT result_ = 0;
    std::shared_ptr<SentMessage> sent_;  // the waiting sender of a message sent across threads
};

// Registers a receiver for as long as it lives. Hold it as a member of the receiving QObject:
// it is destroyed before the QObject base, so no message is queued for a half-destroyed window.
class WindowHandle {
public:
    explicit WindowHandle(QObject *receiver);
    ~WindowHandle();
    WindowHandle(const WindowHandle &) = delete;
    WindowHandle &operator=(const WindowHandle &) = delete;

    HWND handle() const { return handle_; }

private:
    HWND handle_;
};

// Queues the message for the window's thread and returns at once. False when the handle names
// no live window; the block then stays with the caller's argument and is freed on return.
bool PostMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, std::unique_ptr<GlobalBlock> block = {});

// Delivers the message on the window's thread and waits for its result; on the window's own
// thread it is delivered directly. 0 when the handle names no live window or the window went
// away before handling it. The window's thread must be running its event loop.
LRESULT SendMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// Whether the handle names a live window.
bool IsWindow(HWND wnd);

// The receiver of a handle, null when none; use it only on the receiver's own thread.
QPointer<QObject> FindWindowObject(HWND wnd);

}  // namespace platform
