/*
 * Turns an exception that reached a UI handler into a shown message. The text is taken according
 * to the exception's type and goes to the installed hook, or to a plain critical message box when
 * none is set. The application object sends exceptions from event delivery down the same path.
 */
#include "ui/handler_guard.h"

#include "platform/exceptions.h"
#include "platform/qt/qstr.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {
namespace {

// A function-local static exists before any caller sets a hook, whatever the order of
// initialisation.
HandlerExceptionHook &Hook() {
    static HandlerExceptionHook hook;
    return hook;
}

void ShowPlain(const QString &message) {
    if (qApp == nullptr)
        return;
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
}

}  // namespace

void SetHandlerExceptionHook(HandlerExceptionHook hook) { Hook() = std::move(hook); }
void ResetHandlerExceptionHook() { Hook() = nullptr; }

void ShowCurrentException() noexcept {
    QString message;
    try {
        // Rethrows the exception being handled so it can be sorted by type; outside a catch block
        // there is none to rethrow, and the program terminates.
        throw;
    } catch (const platform::EAbort &) {
        return;
    } catch (const platform::Exception &e) {
        message = platform::toQString(e.Message());
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unbekannter Fehler");
    }
    // A failing message box must not throw out of the handler it guards.
    try {
        if (Hook())
            Hook()(message);
        else
            ShowPlain(message);
    } catch (...) {
    }
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        // The event then counts as not handled.
        return false;
    }
}

}  // namespace ui
