#pragma once

// Window functions on window handles (the handle registry of platform/qt/messages). Main thread only.

#include "platform/qt/messages.h"

namespace ui {

// Brings the window to the front and gives it the input focus. Best effort: under X11 Qt asks the
// window manager (_NET_ACTIVE_WINDOW with the last user time), which may refuse a program that
// the user is not working in and mark the window as demanding attention instead; Wayland gives
// focus only on a user's action. False when the handle names no live widget.
bool ForceForegroundWindow(platform::HWND wnd);

// Paints now what is waiting to be painted in this thread's windows, and nothing else: other
// pending events (input, timers, posted messages, a request to quit) stay queued in their order.
void ProcessPaintMessages();

// Stops the window and its children from painting until EnableRedraw.
void DisableRedraw(platform::HWND wnd);

// Lets the window paint again and repaints all of it with its children.
void EnableRedraw(platform::HWND wnd);

}  // namespace ui
