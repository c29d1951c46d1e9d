/*
 * Implements the menu look settings. Each setter of the banner and the background compares the new
 * value with the stored one, stores it and emits Changed only when it differs, so repeated equal
 * values make no signal. Assign copies through these same setters, so a copy emits one Changed per
 * differing setting.
 */
#include "ui/menus/menu_look.h"

#include "ui/font.h"

namespace ui {

QFont DefaultMenuFont() {
    QFont font(QStringLiteral("Tahoma"));
    SetFontHeight(font, -11);
    return font;
}

ToxBanner::ToxBanner(QObject *owner) : QObject(owner), font_(QStringLiteral("Arial")) { SetFontSize(font_, 8); }

// The shared compare, store and signal step of the banner's setters; T must support == and
// assignment.
template <typename T>
void ToxBanner::Set(T &field, const T &value) {
    if (field == value)
        return;
    field = value;
    emit Changed();
}

// Only the gradient's begin colour is copied, as that is all Gradient and SetGradient reach;
// PaintBackStyle sets the end colour anew on each gradient fill.
void ToxBanner::Assign(const ToxBanner &source) {
    SetStyle(source.style_);
    SetPicture(source.picture_);
    SetFont(source.font_);
    SetFontColor(source.fontColor_);
    SetColor(source.color_);
    SetGradient(source.Gradient());
    SetFont3D(source.font3D_);
    SetWidth(source.width_);
    SetVertical(source.vertical_);
    SetCaption(source.caption_);
    SetEnabled(source.enabled_);
    SetAutoSize(source.autoSize_);
}

void ToxBanner::SetFont(const QFont &font) { Set(font_, font); }
void ToxBanner::SetFontColor(platform::TColor color) { Set(fontColor_, color); }
void ToxBanner::SetStyle(ToxmBackStyle style) { Set(style_, style); }
void ToxBanner::SetPicture(const QImage &picture) { Set(picture_, picture); }
void ToxBanner::SetColor(platform::TColor color) { Set(color_, color); }
void ToxBanner::SetFont3D(T3DEffect effect) { Set(font3D_, effect); }
// The width is a 16-bit unsigned value.
void ToxBanner::SetWidth(int width) { Set(width_, width & 0xFFFF); }
void ToxBanner::SetVertical(bool vertical) { Set(vertical_, vertical); }
void ToxBanner::SetCaption(const QString &caption) { Set(caption_, caption); }
void ToxBanner::SetEnabled(bool enabled) { Set(enabled_, enabled); }
void ToxBanner::SetAutoSize(bool autoSize) { Set(autoSize_, autoSize); }

// The begin colour lives inside the TGradient rather than in a plain field, so it is compared and
// set by hand instead of through Set.
void ToxBanner::SetGradient(platform::TColor color) {
    if (gradient_.BeginColor() == color)
        return;
    gradient_.SetBeginColor(color);
    emit Changed();
}

void ToxMenuBack::Assign(const ToxMenuBack &source) {
    SetStyle(source.style_);
    SetPicture(source.picture_);
    SetGradient(source.Gradient());
}

void ToxMenuBack::SetStyle(ToxmBackStyle style) {
    if (style_ == style)
        return;
    style_ = style;
    emit Changed();
}

void ToxMenuBack::SetPicture(const QImage &picture) {
    if (picture_ == picture)
        return;
    picture_ = picture;
    emit Changed();
}

void ToxMenuBack::SetGradient(platform::TColor color) {
    if (gradient_.BeginColor() == color)
        return;
    gradient_.SetBeginColor(color);
    emit Changed();
}

}  // namespace ui
