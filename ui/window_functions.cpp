#include "ui/window_functions.h"

#include <QCoreApplication>
#include <QWidget>

namespace ui {
namespace {

QWidget *WidgetOf(platform::HWND wnd) { return qobject_cast<QWidget *>(platform::FindWindowObject(wnd).data()); }

}  // namespace

bool ForceForegroundWindow(platform::HWND wnd) {
    QWidget *widget = WidgetOf(wnd);
    if (widget == nullptr)
        return false;
    QWidget *window = widget->window();
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void ProcessPaintMessages() {
    // Widgets queue their repaints as UpdateRequest events on their top-level window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void DisableRedraw(platform::HWND wnd) {
    if (QWidget *widget = WidgetOf(wnd))
        widget->setUpdatesEnabled(false);
}

void EnableRedraw(platform::HWND wnd) {
    QWidget *widget = WidgetOf(wnd);
    if (widget == nullptr)
        return;
    widget->setUpdatesEnabled(true);
    // Repaints the whole window area; children repaint with the region they lie in.
    widget->update();
}

}  // namespace ui
