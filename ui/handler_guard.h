#pragma once

// Qt's event loop is not exception-safe: an exception leaving a slot or an event handler ends the
// program. Every handler of the UI layer therefore runs its body through Guarded, which shows the
// exception's text in the standard message box, as the class library's default handler did, and
// returns normally. EAbort stays silent.

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// Shows the text of an exception that reached a handler. The HTML message box installs itself
// here; until then, and after ResetHandlerExceptionHook, a plain critical QMessageBox is shown.
using HandlerExceptionHook = std::function<void(const QString &message)>;
void SetHandlerExceptionHook(HandlerExceptionHook hook);
void ResetHandlerExceptionHook();

// Shows the exception currently being handled (call inside a catch block).
void ShowCurrentException() noexcept;

// Runs body; any exception it throws is shown and swallowed. True when body ran through.
template <typename Body>
bool Guarded(Body &&body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

// Calls fn with the signal's arguments, or with none when it takes none.
template <typename Fn, typename... Args>
void CallWithSignalArguments(const Fn &fn, Args &&...args) {
    if constexpr (std::is_invocable_v<const Fn &, Args...>)
        fn(std::forward<Args>(args)...);
    else
        fn();
}

// A slot that runs fn guarded, for connect(): GuardedSlot([this] { ... }). fn takes the signal's
// arguments, or none.
template <typename Fn>
auto GuardedSlot(Fn fn) {
    return [fn = std::move(fn)](auto &&...args) noexcept {
        Guarded([&] { CallWithSignalArguments(fn, std::forward<decltype(args)>(args)...); });
    };
}

// The program's application object: an exception that leaves any event handler is shown like
// one caught by Guarded, and the event loop runs on.
class TGuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace ui
