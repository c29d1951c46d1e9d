#pragma once

// Window placement: a form's size, position, monitor and splitter sizes stored in the settings
// and restored onto a monitor that exists; the choice of monitor for a new window; the owner of
// modal dialogs.

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace ui {

struct MonitorInfo {
    QRect Bounds;
    QRect WorkArea;
    bool Primary = false;
};

// The monitors as the system reports them (QScreen), in its order.
QList<MonitorInfo> Monitors();
// Tests stand in other monitor layouts; an empty function goes back to the system's.
void SetMonitorSource(std::function<QList<MonitorInfo>()> source);

// A monitor holds a rectangle when their intersection is more than half its width and height.
bool MonitorHolds(const QRect &monitor, const QRect &rect);

void SetForcedMonitor(int index);
int GetForcedMonitor();
// The monitor for a new window: the forced one, the one holding the active (else main) form, the
// active form's nearest one, the primary one.
int ChooseMonitor();
// A form that opens centred on its monitor (the class library's poScreenCenter).
void SetFormScreenCentre(QWidget *form, bool centre);
bool FormScreenCentre(const QWidget *form);
// Centres a screen-centre form on the chosen monitor's work area, or moves any other form into it
// (its right and bottom edges inside, its left and top edges winning). Frameless forms only with
// Force.
void PlaceFormOnMonitor(QWidget *form, bool force);
int MonitorIndexOfForm(const QWidget *form);
// Value relative to the edge of the first monitor after the first that holds the form.
int MonitorRelativeCoordinate(const QWidget *form, int value, bool horizontal);

// Size and position under Name in the settings of Folder (empty: the default folder), placed by
// Mode when nothing is stored (0 centred, 1 top-left, 2 top-right, 3 bottom-right, 4 size only).
// Returns the stored ".Add0" value, else add0Default.
int LoadFormPlacement(QWidget *form, const QString &folder, const QString &name, int mode, int add0Default);
void StoreFormPlacement(QWidget *form, const QString &folder, const QString &name, int offsetFlag, int add0);
// Size, position, monitor and splitters; an empty name means the form's object name.
int RestoreFormPlacement(QWidget *form, const QString &folder, const QString &name, bool suppressRedraw);
void SaveFormPlacement(QWidget *form, const QString &folder, const QString &name);
// The sizes of the panes the named splitters of the form resize, saved or restored.
void PersistSplitters(QWidget *form, const QString &name, bool save, const QString &folder, bool suppressRedraw);

}  // namespace ui
