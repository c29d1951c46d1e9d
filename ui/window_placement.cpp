/*
 * Stores a form's size, position, monitor and splitter pane sizes in the user-mode settings under
 * keys made of a name and a suffix, and puts forms back onto a monitor that exists. Every monitor
 * question goes through Monitors(), which a test may replace, and ChooseMonitor reads the shared
 * forced-monitor index before anything else. RestoreFormPlacement forces the stored monitor for
 * the length of one LoadFormPlacement call: that call sizes and moves the form from the settings,
 * then hands it to PlaceFormOnMonitor. The splitters are restored last. SaveFormPlacement writes
 * the same keys that the restore reads.
 */
#include "ui/window_placement.h"

#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "ui/blend_wait.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <numeric>

namespace ui {
namespace {

// A function-local static, built on first use; while it is empty, Monitors() asks QScreen.
std::function<QList<MonitorInfo>()> &MonitorSource() {
    static std::function<QList<MonitorInfo>()> source;
    return source;
}

// -1 means no monitor is forced; ChooseMonitor ignores any index that ValidMonitor refuses.
int &ForcedMonitor() {
    static int index = -1;
    return index;
}

// Example: the name "Main" with ".Width" gives the key "Main.Width".
std::string Key(const QString &name, const char *suffix) { return platform::toStdString(name) + suffix; }
std::string Folder(const QString &folder) { return platform::toStdString(folder); }

int ReadInt(const QString &folder, const QString &name, const char *suffix, int fallback) {
    return foundation::ReadUserModeInteger(Key(name, suffix), fallback, Folder(folder));
}

void WriteInt(const QString &folder, const QString &name, const char *suffix, int value) {
    foundation::WriteUserModeInteger(Key(name, suffix), value, Folder(folder));
}

// An index above 255 is refused even when that many monitors are listed.
bool ValidMonitor(int index, const QList<MonitorInfo> &monitors) {
    return index >= 0 && index < monitors.size() && index <= 255;
}

// Only a FramelessWindowHint form counts as unbordered; PlaceFormOnMonitor skips such forms unless
// forced.
bool Bordered(const QWidget *form) { return !(form->windowFlags() & Qt::FramelessWindowHint); }

// The work area of the primary monitor (the first one when none says it is primary).
QRect PrimaryWorkArea() {
    const QList<MonitorInfo> monitors = Monitors();
    for (const MonitorInfo &m : monitors)
        if (m.Primary)
            return m.WorkArea;
    // With no monitors this is a null QRect, so LoadFormPlacement computes its positions from 0.
    return monitors.isEmpty() ? QRect() : monitors.first().WorkArea;
}

}  // namespace

QList<MonitorInfo> Monitors() {
    if (MonitorSource())
        return MonitorSource()();
    QList<MonitorInfo> out;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens())
        out << MonitorInfo{screen->geometry(), screen->availableGeometry(), screen == primary};
    return out;
}

void SetMonitorSource(std::function<QList<MonitorInfo>()> source) { MonitorSource() = std::move(source); }

// Both halves are strict and compared as doubles: a 101-wide rectangle needs an overlap at least
// 51 wide, because 50 > 50.5 fails.
bool MonitorHolds(const QRect &monitor, const QRect &rect) {
    const QRect both = monitor.intersected(rect);
    return !both.isEmpty() && both.width() > rect.width() / 2.0 && both.height() > rect.height() / 2.0;
}

void SetForcedMonitor(int index) { ForcedMonitor() = index; }
int GetForcedMonitor() { return ForcedMonitor(); }

int ChooseMonitor() {
    const QList<MonitorInfo> monitors = Monitors();
    if (ValidMonitor(ForcedMonitor(), monitors))
        return ForcedMonitor();
    const QWidget *active = QApplication::activeWindow();
    const QWidget *anchor = active != nullptr ? active : MainForm();
    if (anchor != nullptr) {
        for (qsizetype i = 0; i < monitors.size(); ++i)
            if (MonitorHolds(monitors[i].Bounds, anchor->frameGeometry()))
                return static_cast<int>(i);
    }
    // Reached only when no monitor holds more than half of the anchor.
    if (active != nullptr) {
        // The monitor nearest to the active form's centre.
        const QPoint c = active->frameGeometry().center();
        qsizetype best = 0;
        qint64 bestDistance = -1;
        for (qsizetype i = 0; i < monitors.size(); ++i) {
            const QRect b = monitors[i].Bounds;
            // Distance from the centre to the rectangle, 0 inside it. Example: bounds starting at
            // x 1920 and a centre x of 1800 give dx 120.
            const qint64 dx = std::max({0, b.left() - c.x(), c.x() - b.right()});
            const qint64 dy = std::max({0, b.top() - c.y(), c.y() - b.bottom()});
            const qint64 d = dx * dx + dy * dy;
            // The strict comparison keeps the earlier monitor on a tie.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return static_cast<int>(best);
    }
    for (qsizetype i = 0; i < monitors.size(); ++i)
        if (monitors[i].Primary)
            return static_cast<int>(i);
    // Also 0 when the list is empty; PlaceFormOnMonitor clamps the index before using it.
    return 0;
}

// A dynamic property lets any QWidget carry the flag without a subclass.
void SetFormScreenCentre(QWidget *form, bool centre) { form->setProperty("orvikScreenCentre", centre); }
bool FormScreenCentre(const QWidget *form) { return form->property("orvikScreenCentre").toBool(); }

void PlaceFormOnMonitor(QWidget *form, bool force) {
    if (form == nullptr || (!force && !Bordered(form)))
        return;
    const QList<MonitorInfo> monitors = Monitors();
    if (monitors.isEmpty())
        return;
    // ChooseMonitor reads Monitors() itself, so the clamp keeps the index inside this list.
    const int index = std::clamp(ChooseMonitor(), 0, static_cast<int>(monitors.size()) - 1);
    const QRect area = monitors[index].WorkArea;
    QRect g = form->frameGeometry();
    if (FormScreenCentre(form)) {
        // Centred once; from now on the form keeps where it is put.
        SetFormScreenCentre(form, false);
        // QRect's right() is left + width - 1, hence the +1. Example: a work area 1920 wide from 0
        // gives a midpoint of 960, so an 800-wide form goes to x 560.
        g.moveTopLeft(QPoint((area.left() + area.right() + 1) / 2 - g.width() / 2,
                             (area.top() + area.bottom() + 1) / 2 - g.height() / 2));
        form->move(g.topLeft());
        return;
    }
    // A form that stands on another monitor first moves along with that monitor's work area.
    for (const MonitorInfo &m : monitors) {
        // Keeps the form's offset from its own monitor's work-area corner. Example: at (2000,100)
        // on a work area starting at (1920,0), with a target area at (0,0), it moves to (80,100).
        if (m.Bounds.contains(g.center()) && m.WorkArea != area) {
            g.translate(area.topLeft() - m.WorkArea.topLeft());
            break;
        }
    }
    // Right and bottom are fixed first, so a form larger than the area ends with its left and top
    // on the area's edges.
    if (g.right() > area.right())
        g.moveRight(area.right());
    if (g.left() < area.left())
        g.moveLeft(area.left());
    if (g.bottom() > area.bottom())
        g.moveBottom(area.bottom());
    if (g.top() < area.top())
        g.moveTop(area.top());
    form->move(g.topLeft());
}

int MonitorIndexOfForm(const QWidget *form) {
    if (form == nullptr)
        return 0;
    const QList<MonitorInfo> monitors = Monitors();
    for (qsizetype i = 0; i < monitors.size(); ++i)
        if (MonitorHolds(monitors[i].Bounds, form->frameGeometry()))
            return static_cast<int>(i);
    return 0;
}

// The loop starts at 1, so a form on the first monitor, or on none, gets the value back unchanged.
// Example: held by monitor 1 whose left is 1920, an x of 2000 becomes 80.
int MonitorRelativeCoordinate(const QWidget *form, int value, bool horizontal) {
    const QList<MonitorInfo> monitors = Monitors();
    for (qsizetype i = 1; i < monitors.size(); ++i)
        if (MonitorHolds(monitors[i].Bounds, form->frameGeometry()))
            return value - (horizontal ? monitors[i].Bounds.left() : monitors[i].Bounds.top());
    return value;
}

int LoadFormPlacement(QWidget *form, const QString &folder, const QString &name, int mode, int add0Default) {
    const QRect area = PrimaryWorkArea();
    // These edges are exclusive: an area at 0 that is 1920 wide gives right 1920.
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    int w = ReadInt(folder, name, ".Width", form->width());
    int h = ReadInt(folder, name, ".Height", form->height());
    // A minimum of 0 or a maximum of QWIDGETSIZE_MAX sets no limit.
    const auto limit = [](int v, int minimum, int maximum) {
        if (minimum > 0 && v < minimum)
            return minimum;
        if (maximum > 0 && maximum < QWIDGETSIZE_MAX && v > maximum)
            return maximum;
        return v;
    };
    w = limit(w, form->minimumWidth(), form->maximumWidth());
    h = limit(h, form->minimumHeight(), form->maximumHeight());
    form->resize(w, h);
    QPoint pos;
    switch (mode) {
    // Example: right 1920 and w 800 give x 560.
    case 0: pos = {right / 2 - w / 2, bottom / 2 - h / 2}; break;
    case 1: pos = area.topLeft(); break;
    case 2: pos = {right - w, area.top()}; break;
    case 3: pos = {right - w, bottom - h}; break;
    // Other modes leave pos at (0,0), which is used only for a coordinate that is not stored.
    default: break;
    }
    if (mode != 4) {
        // INT_MIN marks an absent key, so a stored 0 or a negative coordinate still counts.
        constexpr int kUnset = std::numeric_limits<int>::min();
        const int left = ReadInt(folder, name, ".Left", kUnset);
        const int top = ReadInt(folder, name, ".Top", kUnset);
        // A stored place is the user's: the form's wish to start centred gives way to it.
        if (left != kUnset && top != kUnset)
            SetFormScreenCentre(form, false);
        // Each coordinate falls back on its own, so a stored Left alone keeps the mode's y.
        pos = QPoint(left != kUnset ? left : pos.x(), top != kUnset ? top : pos.y());
        form->move(pos);
    }
    const int add0 = ReadInt(folder, name, ".Add0", add0Default);
    // This may still move a stored position to keep the form inside the chosen monitor's work
    // area.
    PlaceFormOnMonitor(form, false);
    return add0;
}

void StoreFormPlacement(QWidget *form, const QString &folder, const QString &name, int offsetFlag, int add0) {
    // The frame edges of a maximised window are not part of its restored size.
    constexpr int kEdge = 2;
    const bool maximized = form->isMaximized();
    const QRect g = maximized ? form->normalGeometry() : form->geometry();
    WriteInt(folder, name, ".Width", maximized ? form->width() - 4 * kEdge : g.width());
    WriteInt(folder, name, ".Height", maximized ? form->height() - 4 * kEdge : g.height());
    int left;
    int top;
    // Flag 1 stores the place 50 px right of and below the form.
    if (offsetFlag == 1) {
        left = MonitorRelativeCoordinate(form, form->x() + 50, true);
        top = MonitorRelativeCoordinate(form, form->y() + 50, false);
    } else if (maximized) {
        left = 0;
        top = 0;
    } else {
        left = MonitorRelativeCoordinate(form, form->x(), true);
        top = MonitorRelativeCoordinate(form, form->y(), false);
    }
    WriteInt(folder, name, ".Left", left);
    WriteInt(folder, name, ".Top", top);
    // -1 leaves any stored Add0 as it is.
    if (add0 != -1)
        WriteInt(folder, name, ".Add0", add0);
}

// With an empty name, only size and position are restored, under the object name: no monitor is
// forced and no splitters are restored.
int RestoreFormPlacement(QWidget *form, const QString &folder, const QString &name, bool suppressRedraw) {
    if (name.isEmpty())
        return LoadFormPlacement(form, folder, form->objectName(), 0, -1);
    // The ".MontorNum" spelling must match SaveFormPlacement's key, or stored monitors are lost.
    const int stored = ReadInt(folder, name, ".MontorNum", 0);
    int result;
    if (ValidMonitor(stored, Monitors())) {
        const int previous = GetForcedMonitor();
        SetForcedMonitor(stored);
        // The destructor puts the earlier forced monitor back on every exit from this block.
        struct Restore {
            int previous;
            ~Restore() { SetForcedMonitor(previous); }
        } restore{previous};
        // A window stored on a later monitor comes back at its offset from that monitor's corner:
        // placing it on the forced monitor shifts it there.
        result = LoadFormPlacement(form, folder, name, 0, -1);
    } else {
        result = LoadFormPlacement(form, folder, name, 0, -1);
    }
    PersistSplitters(form, name, false, folder, suppressRedraw);
    return result;
}

void SaveFormPlacement(QWidget *form, const QString &folder, const QString &name) {
    const QString key = name.isEmpty() ? form->objectName() : name;
    WriteInt(folder, key, ".MontorNum", MonitorIndexOfForm(form));
    StoreFormPlacement(form, folder, key, 0, -1);
    PersistSplitters(form, key, true, folder, false);
}

void PersistSplitters(QWidget *form, const QString &name, bool save, const QString &folder, bool suppressRedraw) {
    // Only a restore turns painting off, and only when it was on, so a caller's earlier
    // DisableRedraw is not undone.
    const bool redrawOff = !save && suppressRedraw && form->updatesEnabled();
    if (redrawOff)
        form->setUpdatesEnabled(false);
    struct RedrawOn {
        QWidget *form;
        bool on;
        ~RedrawOn() {
            if (on)
                form->setUpdatesEnabled(true);
        }
    } redrawOn{form, redrawOff};
    QStringList stored;
    if (!save) {
        // The stored format is "name=size,name=size"; empty parts are skipped.
        stored = platform::toQString(foundation::ReadUserModeString(Key(name, ".Splitters"), "", Folder(folder)))
                     .split(u',', Qt::SkipEmptyParts);
        // A form not shown yet has not laid its children out: a splitter would still have its
        // default width, and half of that would squeeze the restored pane.
        if (QLayout *layout = form->layout()) {
            // Forces the layout to run now, so each splitter has its real extent before the sizes
            // are clamped.
            layout->invalidate();
            layout->activate();
        }
    }
    QStringList out;
    // A named splitter's first pane is the one it resizes (the pane before the bar).
    for (QSplitter *splitter : form->findChildren<QSplitter *>()) {
        // Unnamed or single-pane splitters are skipped both when saving and when restoring, so
        // entries match by name only.
        if (splitter->objectName().isEmpty() || splitter->count() < 2)
            continue;
        QWidget *target = splitter->widget(0);
        const bool horizontal = splitter->orientation() == Qt::Horizontal;
        if (save) {
            out << splitter->objectName() + u'=' + QString::number(horizontal ? target->width() : target->height());
            continue;
        }
        int value = -1;
        // There is no break, so the last entry with a matching name wins; a non-numeric size, or a
        // stored -1, leaves the splitter alone.
        for (const QString &entry : stored)
            if (entry.section(u'=', 0, 0) == splitter->objectName()) {
                bool ok = false;
                value = entry.section(u'=', 1).toInt(&ok);
                if (!ok)
                    value = -1;
            }
        if (value == -1)
            continue;
        const int minSize = horizontal ? target->minimumWidth() : target->minimumHeight();
        // The minimum is applied first, then half the extent, so half wins over a larger minimum.
        // Example: 700 in a 1000-wide splitter becomes 500.
        value = std::max(value, minSize);
        const int extent = horizontal ? splitter->width() : splitter->height();
        value = std::min(value, extent / 2);
        QList<int> sizes = splitter->sizes();
        // The panes of a splitter never shown have no sizes yet: they share its extent.
        const int total = std::max(std::accumulate(sizes.begin(), sizes.end(), 0),
                                   extent - splitter->handleWidth() * (splitter->count() - 1));
        sizes[0] = value;
        // The second pane takes what the first and any later panes leave, never below 0. Example:
        // extent 1000, one 5 px handle and zero sizes give a total of 995; a value of 300 gives
        // [300, 695].
        sizes[1] = std::max(0, total - value - std::accumulate(sizes.begin() + 2, sizes.end(), 0));
        splitter->setSizes(sizes);
    }
    if (save)
        foundation::WriteUserModeString(Key(name, ".Splitters"), platform::toStdString(out.join(u',')), Folder(folder));
}

}  // namespace ui
