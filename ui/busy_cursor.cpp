/*
 * Builds spinner cursors, one list of frames per index, once into a registry map. A single
 * animator pushes an override cursor and steps it through the frames of crCursorAjax03 from a
 * timer. ShowBusyCursor and ShowNormalCursor register the frames on first use, then start or stop
 * the animator. Repeated starts or stops do nothing, so each start pushes exactly one override
 * cursor and the stop after it restores exactly that one.
 */
#include "ui/busy_cursor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cmath>
#include <map>
#include <memory>

namespace ui {
namespace {

// A ring of dots of which one is dark, turning with the frame number.
QList<QCursor> SpinnerFrames(int frames, QColor color) {
    // The frame count is also the dot count; a dot's age is how many frames ago it was dark, and
    // its alpha falls by 200/frames per step down to 40. With 8 frames, age 0 gives 255 and age 7
    // gives 80.
    QList<QCursor> out;
    for (int f = 0; f < frames; ++f) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The arrow's tip, as the system's working cursor has it.
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        const QPointF arrow[] = {{0, 0}, {0, 14}, {4, 10}, {10, 10}};
        p.drawPolygon(arrow, 4);
        for (int i = 0; i < frames; ++i) {
            const double a = 2 * M_PI * i / frames;
            // Radius 8 around (21, 21); dot 0 sits at the top and the others follow clockwise.
            const QPointF c(21 + 8 * std::sin(a), 21 - 8 * std::cos(a));
            const int age = (f - i + frames) % frames;
            QColor dot = color;
            dot.setAlpha(std::max(40, 255 - age * 200 / frames));
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(c, 2.5, 2.5);
        }
        p.end();
        // Hotspot at (0, 0), the arrow's tip.
        out << QCursor(pixmap, 0, 0);
    }
    return out;
}

struct CursorRegistry {
    std::map<int, QList<QCursor>> frames;
    // Set once the map is filled, so the frames are painted only once.
    bool registered = false;
};

CursorRegistry &Registry() {
    static CursorRegistry registry;
    return registry;
}

// Steps the override cursor through the frames while the busy cursor is shown.
class BusyAnimator final : public QObject {
public:
    BusyAnimator() {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // Ticks that arrive after Stop, or while there are no frames, change nothing.
            if (!active_ || frames_.isEmpty())
                return;
            frame_ = (frame_ + 1) % frames_.size();
            QGuiApplication::changeOverrideCursor(frames_[frame_]);
        });
    }
    void Start() {
        if (active_)
            return;
        frames_ = AnimatedCursorFrames(crCursorAjax03);
        frame_ = 0;
        // With no frames registered for the index, the system busy cursor is shown and the timer
        // ticks do nothing.
        QGuiApplication::setOverrideCursor(frames_.value(0, QCursor(Qt::BusyCursor)));
        active_ = true;
        timer_.setInterval(kAnimatedCursorFrameMs);
        timer_.start();
    }
    void Stop() {
        // Without this guard a second Stop would restore an override cursor it never set.
        if (!active_)
            return;
        timer_.stop();
        active_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    bool Active() const { return active_; }

private:
    QTimer timer_;
    QList<QCursor> frames_;
    qsizetype frame_ = 0;
    bool active_ = false;
};

BusyAnimator &Animator() {
    static BusyAnimator animator;
    return animator;
}

}  // namespace

void RegisterAnimatedCursors() {
    CursorRegistry &r = Registry();
    if (r.registered)
        return;
    r.registered = true;
    r.frames[crCursorAjax01] = SpinnerFrames(12, QColor(40, 40, 160));
    r.frames[crCursorAjax02] = SpinnerFrames(12, QColor(40, 120, 40));
    r.frames[crCursorAjax03] = SpinnerFrames(8, QColor(60, 60, 60));
    r.frames[crCursorAjax04] = SpinnerFrames(12, QColor(160, 40, 40));
}

QList<QCursor> AnimatedCursorFrames(int index) {
    const auto it = Registry().frames.find(index);
    // A copy of the frames; empty for an index that was never registered.
    return it != Registry().frames.end() ? it->second : QList<QCursor>();
}

void ShowBusyCursor() {
    RegisterAnimatedCursors();
    Animator().Start();
}

void ShowNormalCursor() {
    RegisterAnimatedCursors();
    Animator().Stop();
}

bool BusyCursorShown() { return Animator().Active(); }

}  // namespace ui
