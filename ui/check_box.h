#pragma once

// TsCheckBox: a self-drawn check box of a 12 x 12 bevelled box, a hand-drawn check mark and a
// caption that can wrap and align both ways. Its base TsTransControl shows the parent beneath it
// instead of a colour (Qt composes a widget that does not fill its background over its parent,
// which refreshes itself after moves and size changes).

#include "platform/color.h"
#include "ui/gdi.h"

#include <QWidget>

#include <functional>

namespace ui {

class TsTransControl : public QWidget {
    Q_OBJECT
public:
    explicit TsTransControl(QWidget *parent = nullptr);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    platform::TColor Color() const { return color_; }
    void SetColor(platform::TColor color);
    // Transparent: leaves Rect showing the parent; otherwise fills it with Color.
    void PaintBackground(TCanvas &canvas, const TRect &rect) const;

private:
    bool transparent_ = false;
    platform::TColor color_ = platform::clBtnFace;
};

class TsCheckBox : public TsTransControl {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int TransparentMode READ TransparentModeValue WRITE SetTransparentModeValue)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
public:
    enum TLeftRight { taLeftJustify, taRightJustify };
    enum TAlignment { alLeft, alRight, alCenter };
    enum TVerticalAlignment { vaTop, vaBottom, vaCenter };
    enum TTransparentMode { tmAlways, tmNotFocused, tmNone };
    enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
    enum TsBWCCBoxStyle { bwsRaised, bwsSunken };

    explicit TsCheckBox(QWidget *parent = nullptr);

    TLeftRight Alignment() const { return alignment_; }
    void SetAlignment(TLeftRight value);
    TsBWCCBoxStyle Style() const { return style_; }
    void SetStyle(TsBWCCBoxStyle value);
    void SetCheckColor(platform::TColor value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return wordWrap_; }
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode value);
    int TransparentModeValue() const { return transparentMode_; }
    void SetTransparentModeValue(int value) { SetTransparentMode(static_cast<TTransparentMode>(value)); }
    void SetAllowGrayed(bool value) { allowGrayed_ = value; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);

    bool Checked() const { return state_ == cbChecked; }
    // Sets the state without firing OnClick.
    void SetChecked(bool value);
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState state);
    bool Pressed() const { return pressed_; }

    // Unchecked, (grayed with AllowGrayed,) checked; fires OnClick.
    void Toggle();
    std::function<void()> OnClick;

    // The 12 x 12 box in the control's coordinates.
    TRect BoxRect() const;
    // Fits the size to the caption (with AutoSize).
    void AdjustBounds();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void DrawBox(TCanvas &canvas, TRect r) const;
    void DrawCaption(TCanvas &canvas) const;
    int CaptionFlags() const;

    TLeftRight alignment_ = taLeftJustify;
    TAlignment textAlignment_ = alLeft;
    TVerticalAlignment verticalAlignment_ = vaCenter;
    TsBWCCBoxStyle style_ = bwsRaised;
    platform::TColor checkColor_ = platform::clBlack;
    bool focusFrame_ = false;
    bool autoSize_ = false;
    bool buttonLike_ = true;
    bool wordWrap_ = false;
    TTransparentMode transparentMode_ = tmAlways;
    bool allowGrayed_ = false;
    QString caption_;
    TCheckBoxState state_ = cbUnchecked;
    bool pressed_ = false;
    bool focused_ = false;
    int shortcutId_ = 0;
};

}  // namespace ui
