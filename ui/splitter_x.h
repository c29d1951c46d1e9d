#pragma once

// TSplitterX: the splitter between the folder tree and the file list: 5 pixels of pale yellow,
// two light edge lines and a grey grip in the middle, and a minimum size for the panes.

#include "platform/color.h"

#include <QSplitter>
#include <QSplitterHandle>

namespace ui {

class TSplitterX : public QSplitter {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int GripColor READ GripColor WRITE SetGripColor)
public:
    explicit TSplitterX(Qt::Orientation orientation, QWidget *parent = nullptr);

    platform::TColor Color() const { return color_; }
    void SetColor(platform::TColor color);
    platform::TColor GripColor() const { return gripColor_; }
    void SetGripColor(platform::TColor color);
    // No pane can be dragged smaller than this (along the splitter's orientation).
    void SetMinSize(int size);

    // The grip's rectangle in a handle of the given size: centred, 2 x min(50, length div 5) long.
    static QRect GripRect(Qt::Orientation orientation, QSize handle);

protected:
    QSplitterHandle *createHandle() override;
    void childEvent(QChildEvent *event) override;

private:
    void ApplyMinSize();

    platform::TColor color_ = 12383742;
    platform::TColor gripColor_ = 8421504;
    int minSize_ = 30;
};

}  // namespace ui
