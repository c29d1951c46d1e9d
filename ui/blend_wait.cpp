/*
 * Keeps one process-wide pointer to the main form, takes a widget's own picture with grab and
 * darkens it through lookup tables. TBlendWait puts a QLabel child over a form showing that
 * picture and deletes the label when the TBlendWait is destroyed. ShowModalDimmed keeps such an
 * overlay on the main form for exactly as long as the dialog's exec runs.
 */
#include "ui/blend_wait.h"

#include "ui/color.h"
#include "ui/window_functions.h"

#include <QDialog>
#include <QLabel>
#include <QPropertyAnimation>

#include <array>
#include <cmath>

namespace ui {
namespace {

// A QPointer reads null once the form is destroyed, so MainForm then returns nullptr and
// ShowModalDimmed falls back to a plain exec.
QPointer<QWidget> &MainFormPointer() {
    static QPointer<QWidget> form;
    return form;
}

// Clamps before narrowing, so results outside 0..255 stick at the ends instead of wrapping.
std::uint8_t Clamp255(long v) { return static_cast<std::uint8_t>(std::clamp<long>(v, 0, 255)); }

}  // namespace

void SetMainForm(QWidget *form) { MainFormPointer() = form; }
QWidget *MainForm() { return MainFormPointer(); }

bool CaptureWindow(QWidget *window, QImage &picture, bool clientOnly) {
    if (window == nullptr)
        return false;
    // Our own windows paint themselves into the picture; no other program's window is captured,
    // so no lock between programs is needed.
    const QPixmap shot = window->grab(clientOnly ? window->rect() : window->rect());
    // RGB32 lets DarkenBitmap read each pixel as a QRgb; an empty grab gives a null image and
    // false.
    picture = shot.toImage().convertToFormat(QImage::Format_RGB32);
    return !picture.isNull();
}

void DarkenBitmap(QImage &picture, int brightness, int contrast, int saturation) {
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    // At 100 the cosine below is zero and f would divide by it; 99 keeps f finite, about 63.7.
    if (contrast == 100)
        contrast = 99;
    // Positive contrast stretches values away from 170 (f > 1), negative contrast pulls them
    // towards it (f < 1). With level 15, f is about 1.028, so k[0] is (0 - 170) * 1.028 + 170 =
    // -4.8, clamped to 0.
    const double f = contrast > 0 ? 1.0 / std::cos(contrast * M_PI / 200.0) : std::cos(contrast * 0.015708);
    std::array<std::uint8_t, 256> k{};
    for (int i = 0; i < 256; ++i)
        k[static_cast<std::size_t>(i)] = Clamp255(std::lround(std::nearbyint((i - 170) * f + 170)));
    std::array<std::uint8_t, 256> l{};
    for (int j = 0; j < 256; ++j) {
        // div as the original did: towards zero.
        const int e = std::clamp(((j - 1) * brightness + 256) / 256, 0, 255);
        l[static_cast<std::size_t>(j)] = k[static_cast<std::size_t>(e)];
    }
    std::array<int, 256> v{};
    // With saturation 50, v[255] = 256 * 50 >> 8 = 50.
    for (int i = 0; i < 256; ++i)
        v[static_cast<std::size_t>(i)] = ((i + 1) * saturation) >> 8;
    std::array<int, 766> g{};
    // Indexed by r + g + b (0..765); a is the grey mean, so m + v[c] below is about a + (c - a) *
    // saturation / 256, keeping that share of each channel's distance from grey.
    for (int s = 0; s < 766; ++s) {
        const int a = s / 3;
        g[static_cast<std::size_t>(s)] = a - v[static_cast<std::size_t>(a)];
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int r = qRed(row[x]);
            const int gr = qGreen(row[x]);
            const int b = qBlue(row[x]);
            const int m = g[static_cast<std::size_t>(b + gr + r)];
            const auto ch = [&](int c) {
                return l[static_cast<std::size_t>(std::clamp(m + v[static_cast<std::size_t>(c)], 0, 255))];
            };
            row[x] = qRgb(ch(r), ch(gr), ch(b));
        }
    }
}

TBlendWait::TBlendWait(QWidget *form, bool clientAlign, platform::TColor, int level, bool darken, QWidget *source) {
    auto *panel = new QLabel(form);
    panel->setGeometry(clientAlign ? form->rect() : QRect(QPoint(0, 0), form->frameGeometry().size()));
    panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without a source, or when the capture fails, the label still covers the form but shows no
    // picture.
    if (source != nullptr && CaptureWindow(source, picture_, !clientAlign)) {
        if (darken)
            DarkenBitmap(picture_, 90, level, 50);
        panel->setPixmap(QPixmap::fromImage(picture_));
    }
    panel->raise();
    panel->show();
    panel_ = panel;
}

// If the form already deleted its child label, the QPointer is null and nothing is deleted twice.
TBlendWait::~TBlendWait() { delete panel_.data(); }

int ShowModalDimmed(QDialog *form, bool fadeIn) {
    QWidget *main = MainForm();
    if (main == nullptr || !main->isVisible())
        return form->exec();
    // The overlay lives on the stack, so it is removed as soon as exec returns.
    TBlendWait overlay(main, false, 0, 15, true, main);
    ProcessPaintMessages();
    if (fadeIn) {
        // Parented to the dialog and deleted when it stops.
        auto *fade = new QPropertyAnimation(form, "windowOpacity", form);
        fade->setDuration(500);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return form->exec();
}

}  // namespace ui
