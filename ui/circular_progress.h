#pragma once

// TCircularProgress: a ring of 12 segments whose moving segment turns on a timer while something
// is being worked on; the segments behind it show the progress.

#include "platform/color.h"

#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

namespace ui {

// The colours of the ring; clNone leaves a part undrawn.
struct TProgressAppearance {
    platform::TColor BackGroundColor = platform::clNone;
    platform::TColor BorderColor = platform::clNone;
    platform::TColor ActiveSegmentColor = 16752543;
    platform::TColor InActiveSegmentColor = platform::clSilver;
    platform::TColor TransitionSegmentColor = 10485760;
    platform::TColor ProgressSegmentColor = 4194432;
};

class TCircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit TCircularProgress(QWidget *parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Outside Min..Max: ignored. Otherwise restarts the turn at that segment.
    void SetPosition(int value);
    void SetInterval(int ms);
    const TProgressAppearance &Appearance() const { return appearance_; }
    void SetAppearance(const TProgressAppearance &appearance);
    int CurrentSegment() const { return current_; }
    bool Phase() const { return phase_; }
    bool Animating() const { return timer_.isActive(); }

    // One animation step: the next segment, a new turn after the twelfth.
    void Advance();
    // The segment showing the position: 12 at Max, -1 at or below Min.
    int PositionSegment() const;
    // The colour of segment i (1..12).
    platform::TColor SegmentColor(int i) const;
    // The sweep of each segment in degrees for the control's size.
    int Sweep() const;
    // The part of the control to repaint after segment i changed.
    QRect SegmentArea(int i) const;

    std::function<void()> OnProgressUpdate;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildPaths();
    void UpdateTimer();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int current_ = 1;
    bool phase_ = true;
    TProgressAppearance appearance_;
    QTimer timer_;
    std::array<QPainterPath, 12> segments_;
    QPainterPath inner_;
};

}  // namespace ui
