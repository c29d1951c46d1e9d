#pragma once

// TSizeGrip: a 15 x 15 size grip painted into the bottom-right corner (bottom-left for right-to-left
// controls) of a target widget; dragging it resizes the window, except while the window is
// maximized. It lives as a small child of the target that follows the target's size.

#include "platform/color.h"
#include "ui/gdi.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ui {

class TSizeGrip : public QObject {
    Q_OBJECT
public:
    enum TSizeGripStyle { sgsClassic, sgsWinXP };
    static constexpr int kGripSize = 15;

    // The target is the owner, or the owner's parent when the owner is not a container of its own
    // (a label); none without an owner.
    explicit TSizeGrip(QWidget *owner, TSizeGripStyle style = sgsClassic);
    ~TSizeGrip() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    QWidget *TargetControl() const { return target_; }
    void SetTargetControl(QWidget *target);
    TSizeGripStyle Style() const { return style_; }
    void SetStyle(TSizeGripStyle style);

    // The grip's square in the target's coordinates; empty while unhooked.
    TRect GripRect() const;
    // Paints the grip into R in the style, with Mid taken from the target's colour.
    void PaintGrip(TCanvas &canvas, const TRect &r) const;
    // Whether a press at the target point starts a resize (not while the window is maximized).
    bool HitsGrip(QPoint targetPoint) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class GripWidget;
    void Hook();
    void Unhook();
    void Place();

    bool enabled_ = true;
    TSizeGripStyle style_;
    QPointer<QWidget> target_;
    QPointer<GripWidget> grip_;
};

// The dotted grip of status bars.
class TSizeGripXP final : public TSizeGrip {
public:
    explicit TSizeGripXP(QWidget *owner) : TSizeGrip(owner, sgsWinXP) {}
};

}  // namespace ui
