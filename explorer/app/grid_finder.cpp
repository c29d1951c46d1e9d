/*
 * Keeps one search-and-select popup tracked as the open popup while it exists and watches every
 * mouse press in the application through an event filter. When shown, it places itself at
 * left_/top_, kept within the available area of the screen under its centre, and splits entryText_
 * into entries. A press on any other window, except on scroll bars and size grips, rejects it and
 * is swallowed. done, the filter and the destructor clear the tracked pointer, and any close other
 * than OK sets the Esc result code.
 */
#include "explorer/app/grid_finder.h"

#include "platform/qt/class_registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>

namespace explorer {

namespace {
// QPointer turns null by itself once the tracked dialog is deleted.
QPointer<TFCustomGridFinder> openPopup;

// Presses on scroll bars and size grips pass, as the sizing and scrolling parts of a window did.
bool isScrollOrSizePart(QObject *object)
{
    // Walks up the parents, so a press on a child of a scroll bar also passes.
    for (QObject *o = object; o; o = o->parent())
        if (qobject_cast<QScrollBar *>(o) || qobject_cast<QSizeGrip *>(o)) return true;
    return false;
}
}  // namespace

TFCustomGridFinder::TFCustomGridFinder(QWidget *parent) : QDialog(parent)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    workArea_ = screen ? screen->availableGeometry() : QRect();
    setWindowTitle(QStringLiteral("Suchen, Selektieren:"));
    openPopup = this;
    qApp->installEventFilter(this);
}

TFCustomGridFinder::~TFCustomGridFinder()
{
    qApp->removeEventFilter(this);
    if (openPopup == this) openPopup = nullptr;
}

TFCustomGridFinder *TFCustomGridFinder::OpenPopup() { return openPopup; }

QRect KeepOnArea(const QRect &rect, const QRect &area)
{
    if (area.isEmpty()) return rect;
    QRect r = rect;
    // Shrinks first, then moves, so left and top win: x=1900, width 300 on an area 0..1919 moves
    // to x=1620.
    if (r.width() > area.width()) r.setWidth(area.width());
    if (r.height() > area.height()) r.setHeight(area.height());
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

void TFCustomGridFinder::showEvent(QShowEvent *event)
{
    QRect wanted(left_, top_, width(), height());
    QScreen *screen = QGuiApplication::screenAt(wanted.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    setGeometry(KeepOnArea(wanted, screen ? screen->availableGeometry() : workArea_));
    entries_ = entryText_.split(QLatin1Char('\n'));
    // Text ending in a newline would otherwise give an empty last entry.
    if (!entries_.isEmpty() && entries_.back().isEmpty()) entries_.removeLast();
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

void TFCustomGridFinder::done(int result)
{
    if (result != QDialog::Accepted) resultCode_ = kEscapeResult;
    if (openPopup == this) openPopup = nullptr;
    QDialog::done(result);
}

bool TFCustomGridFinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::NonClientAreaMouseButtonPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isVisible() || widget->window() == this || isScrollOrSizePart(watched)) return false;
    // Queued, so the dialog closes after this press is handled; returning true keeps the press
    // from its target.
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    if (openPopup == this) openPopup = nullptr;
    return true;
}

void RegisterGridFinder()
{
    platform::RegisterFormClass("TFCustomGridFinder", [](QWidget *parent) { return new TFCustomGridFinder(parent); });
}

}  // namespace explorer
