/*
 * Declares the look settings of an owner-drawn menu: ToxBanner, the strip drawn along a menu's
 * left or top edge with its own caption, font and fill, and ToxMenuBack, the fill behind the
 * items. Both are QObjects whose settings are Qt properties, and both emit Changed after a setter
 * stores a different value. The painter reads them, and through GradientObject it also sets the
 * gradient's end colour to the fill colour before drawing a gradient.
 */
#pragma once

// The look pieces of an owner-drawn menu: the side banner and the background. Both tell their
// owner of every change through Changed, so that menus and items can pass it on.

#include "platform/color.h"
#include "ui/menus/gradient.h"
#include "ui/menus/menu_types.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

namespace ui {

// The class library's default font of controls and menu items: Tahoma, 11 pixels.
QFont DefaultMenuFont();

// Settings of the menu banner; the painter draws it only when the menu data has the oxmBanner
// option and Enabled is true.
class ToxBanner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(ui::ToxMenuEnums::ToxmBackStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Gradient READ Gradient WRITE SetGradient)
    Q_PROPERTY(ui::ToxMenuEnums::T3DEffect Font3D READ Font3D WRITE SetFont3D)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool Vertical READ Vertical WRITE SetVertical)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    // The font starts as Arial at size 8, set in the constructor.
    explicit ToxBanner(QObject *owner = nullptr);

    // Copies every setting through its setter.
    void Assign(const ToxBanner &source);

    const QFont &Font() const { return font_; }
    void SetFont(const QFont &font);
    platform::TColor FontColor() const { return fontColor_; }
    void SetFontColor(platform::TColor color);
    ToxmBackStyle Style() const { return style_; }
    void SetStyle(ToxmBackStyle style);
    const QImage &Picture() const { return picture_; }
    void SetPicture(const QImage &picture);
    platform::TColor Color() const { return color_; }
    void SetColor(platform::TColor color);
    // The begin colour of the banner's gradient.
    platform::TColor Gradient() const { return gradient_.BeginColor(); }
    void SetGradient(platform::TColor color);
    T3DEffect Font3D() const { return font3D_; }
    void SetFont3D(T3DEffect effect);
    int Width() const { return width_; }
    void SetWidth(int width);
    bool Vertical() const { return vertical_; }
    void SetVertical(bool vertical);
    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Kept and copied; it changes nothing.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // Mutable access because the painter sets the end colour on it; that change emits no Changed.
    TGradient &GradientObject() { return gradient_; }

signals:
    void Changed();

private:
    template <typename T>
    void Set(T &field, const T &value);

    QFont font_;
    platform::TColor fontColor_ = platform::clWhite;
    ToxmBackStyle style_ = ToxMenuEnums::oxmSolid;
    QImage picture_;
    platform::TColor color_ = 8421504;
    TGradient gradient_;
    T3DEffect font3D_ = ToxMenuEnums::ox3Normal;
    // The thickness of the banner strip in pixels: its width when vertical, its height otherwise.
    // The painter also moves an item rectangle's left or top edge by this amount when that edge is
    // at 0.
    int width_ = 17;
    // When true the strip runs down the left side with its text turned to read upwards; when false
    // it runs across the top.
    bool vertical_ = false;
    // When empty the painter uses the menu data's caption and then the parent item's caption.
    QString caption_;
    bool enabled_ = true;
    bool autoSize_ = true;
};

// The background fill of a menu; the painter takes the fill colour separately, and these settings
// choose the style, picture and gradient begin colour.
class ToxMenuBack : public QObject {
    Q_OBJECT
    Q_PROPERTY(ui::ToxMenuEnums::ToxmBackStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(int Gradient READ Gradient WRITE SetGradient)
public:
    explicit ToxMenuBack(QObject *owner = nullptr) : QObject(owner) {}

    void Assign(const ToxMenuBack &source);

    ToxmBackStyle Style() const { return style_; }
    void SetStyle(ToxmBackStyle style);
    const QImage &Picture() const { return picture_; }
    void SetPicture(const QImage &picture);
    platform::TColor Gradient() const { return gradient_.BeginColor(); }
    void SetGradient(platform::TColor color);

    TGradient &GradientObject() { return gradient_; }

signals:
    void Changed();

private:
    ToxmBackStyle style_ = ToxMenuEnums::oxmSolid;
    QImage picture_;
    TGradient gradient_;
};

}  // namespace ui
