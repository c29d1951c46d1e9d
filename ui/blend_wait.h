#pragma once

// TBlendWait covers a form with a darkened picture of a window until it is freed; ShowModalDimmed
// shows a dialog modally over the dimmed main window.

#include "platform/color.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QDialog;
class QLabel;

namespace ui {

class TBlendWait {
public:
    // Covers form (its client area with clientAlign, else from its corner at its outer size) with
    // the picture of source, darkened with contrast level when darken is set.
    TBlendWait(QWidget *form, bool clientAlign, platform::TColor tintColor, int level, bool darken, QWidget *source);
    ~TBlendWait();
    TBlendWait(const TBlendWait &) = delete;
    TBlendWait &operator=(const TBlendWait &) = delete;

    QWidget *Panel() const { return panel_; }
    const QImage &Picture() const { return picture_; }

private:
    QPointer<QWidget> panel_;
    QImage picture_;
};

// The widget's picture as it is on screen (with only its client area when clientOnly).
bool CaptureWindow(QWidget *window, QImage &picture, bool clientOnly);

// Darkens a picture through lookup tables: brightness and saturation in 1/256, contrast as a
// level around 170.
void DarkenBitmap(QImage &picture, int brightness, int contrast, int saturation);

// The main form the dimming covers (the explorer sets it at start).
void SetMainForm(QWidget *form);
QWidget *MainForm();

// Shows form modally over the darkened main window (level 15) and returns its result; without a
// main form a plain modal show. FadeIn blends the dialog in over 500 ms.
int ShowModalDimmed(QDialog *form, bool fadeIn);

}  // namespace ui
