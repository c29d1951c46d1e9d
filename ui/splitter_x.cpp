/*
 * Replaces QSplitter's handles with ones drawn from the splitter's colours and a grip rectangle
 * computed by the static GripRect. The colour setters repaint every handle. The minimum pane size
 * is applied on SetMinSize and again whenever a widget child joins, so panes added later get it
 * too.
 */
#include "ui/splitter_x.h"

#include "ui/gdi.h"
#include "ui/handler_guard.h"

#include <QChildEvent>
#include <QPainter>

namespace ui {
namespace {

class SplitterXHandle final : public QSplitterHandle {
public:
    SplitterXHandle(Qt::Orientation orientation, TSplitterX *parent) : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        Guarded([this] {
            // The cast holds because createHandle is the only place that creates these handles,
            // and it passes this splitter as their parent.
            auto *splitter = static_cast<TSplitterX *>(this->splitter());
            QPainter p(this);
            TCanvas canvas;
            canvas.Painter = &p;
            const int w = width();
            const int h = height();
            // Paints the whole handle in the splitter colour, then two light lines along its
            // leading edge.
            gdi::FillRect(canvas, {0, 0, w, h}, splitter->Color());
            // A horizontal splitter lays its panes side by side: its handle is a vertical bar.
            const bool bar = orientation() == Qt::Horizontal;
            canvas.PenColor = platform::RGB(248, 248, 248);
            if (bar)
                gdi::Line(canvas, 0, 0, 0, h);
            else
                gdi::Line(canvas, 0, 0, w, 0);
            canvas.PenColor = platform::RGB(240, 240, 240);
            if (bar)
                gdi::Line(canvas, 1, 0, 1, h);
            else
                gdi::Line(canvas, 0, 1, w, 1);
            canvas.BrushColor = splitter->GripColor();
            gdi::Rectangle(canvas, TRect::FromQRect(TSplitterX::GripRect(orientation(), size())));
        });
    }
};

}  // namespace

TSplitterX::TSplitterX(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {
    setHandleWidth(5);
    // Opaque resize redraws the panes while the handle is dragged. Non-collapsible children cannot
    // be dragged down to zero size.
    setOpaqueResize(true);
    setChildrenCollapsible(false);
}

QRect TSplitterX::GripRect(Qt::Orientation orientation, QSize handle) {
    if (orientation == Qt::Horizontal) {
        // The grip is centred along the handle's length. For a 5 x 400 handle, l = min(50, 80) =
        // 50, which gives y 150 and height 100. For a 5 x 200 handle, l = 40, which gives y 60 and
        // height 80.
        const int l = std::min(50, handle.height() / 5);
        return QRect(0, handle.height() / 2 - l, handle.width(), 2 * l);
    }
    const int l = std::min(50, handle.width() / 5);
    return QRect(handle.width() / 2 - l, 0, 2 * l, handle.height());
}

void TSplitterX::SetColor(platform::TColor color) {
    color_ = color;
    // Handle colours are read at paint time, so an update is enough to show the new colour.
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void TSplitterX::SetGripColor(platform::TColor color) {
    gripColor_ = color;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void TSplitterX::SetMinSize(int size) {
    minSize_ = size;
    ApplyMinSize();
}

void TSplitterX::ApplyMinSize() {
    for (int i = 0; i < count(); ++i) {
        QWidget *pane = widget(i);
        // The limit applies along the splitting direction: width for panes side by side, height
        // for stacked panes.
        if (orientation() == Qt::Horizontal)
            pane->setMinimumWidth(minSize_);
        else
            pane->setMinimumHeight(minSize_);
    }
}

void TSplitterX::childEvent(QChildEvent *event) {
    // The base call runs first because it takes a new widget into the splitter's list. Only then
    // does ApplyMinSize reach that widget through widget(i).
    QSplitter::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        ApplyMinSize();
}

QSplitterHandle *TSplitterX::createHandle() { return new SplitterXHandle(orientation(), this); }

}  // namespace ui
