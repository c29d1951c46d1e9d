// Owner-drawn menus on a real X server: the geometry the window system reports and the pixels it
// shows must be the painter's. The screenshot stays in the build folder for a person to look at.

#include "ui/color.h"
#include "ui/image_list.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace ui;

QRgb Rgb(platform::TColor c) {
    const platform::TColor v = ColorToRGB(c);
    return qRgb(platform::GetRValue(v), platform::GetGValue(v), platform::GetBValue(v));
}

// The window's geometry as the X server reports it (xwininfo), independent of Qt.
QRect XGeometry(WId id) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    p.waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto value = [&](const char *key) {
        const QRegularExpression re(QString::fromLatin1(key) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(out).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

QPixmap Picture(QColor c) {
    QPixmap pixmap(16, 16);
    pixmap.fill(c);
    return pixmap;
}

TEST(MenuOnX, ItemsBannerAndSeparatorsAtThePaintersCoordinates) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    TImageList images(16, 16);
    images.Add(Picture(Qt::darkGreen));
    images.Add(Picture(Qt::darkMagenta));
    ToxPopupMenu menu;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    menu.SetFont(font);
    menu.SetOptions(ToxMenuEnums::oxmCustomFont | ToxMenuEnums::oxmBanner | ToxMenuEnums::oxmMultiLine);
    menu.Banner().SetVertical(true);
    menu.SetCaption(QStringLiteral("Orvik"));
    menu.SetImageList(&images);
    const auto add = [&](const QString &caption) {
        auto *item = new ToxMenuItem(caption, &menu);
        menu.addAction(item);
        return item;
    };
    ToxMenuItem *open = add(QStringLiteral("Öffnen"));
    open->SetImageIndex(0);
    ToxMenuItem *copy = add(QStringLiteral("Kopieren"));
    copy->SetChecked(true);
    ToxMenuItem *sep = add(QStringLiteral("-"));
    ToxMenuItem *del = add(QStringLiteral("Löschen"));
    del->setEnabled(false);
    ToxMenuItem *props = add(QStringLiteral("Eigenschaften"));
    props->SetImageIndex(1);

    menu.Popup(100, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(props);
    QTest::qWait(300);

    // Sizes: every item as measured, one column as wide as the widest plus the system's extra.
    int width = 0;
    int height = 0;
    for (QAction *a : menu.actions()) {
        const QSize s = menu.MeasureAction(a);
        width = std::max(width, s.width());  // the measured size holds the system's extra width
        EXPECT_EQ(menu.ItemRect(a).Height(), s.height()) << a->text().toStdString();
        EXPECT_EQ(menu.ItemRect(a).Top, height) << a->text().toStdString();
        height += s.height();
    }
    EXPECT_EQ(menu.MeasureAction(sep).height(), 8);
    const int frame = ToxMenuBase::kFrameWidth;
    const QRect x = XGeometry(menu.winId());
    EXPECT_EQ(x.size(), QSize(width + 2 * frame, height + 2 * frame));

    const QImage shot = menu.screen()->grabWindow(0, x.x(), x.y(), x.width(), x.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
    const QString dir = QStringLiteral(ORVIK_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    shot.save(dir + QStringLiteral("/menu_popup.png"));

    // The banner: a grey strip 17 pixels wide at the left of the client area.
    for (int y = frame; y < frame + 10; ++y) {
        EXPECT_EQ(shot.pixel(frame, y), qRgb(128, 128, 128)) << y;
        EXPECT_EQ(shot.pixel(frame + 16, y), qRgb(128, 128, 128)) << y;
        EXPECT_NE(shot.pixel(frame + 17, y), qRgb(128, 128, 128)) << y;
    }
    // The separator: shadow over highlight through its middle, right of the banner.
    const TRect s = menu.ItemRect(sep);
    const int mid = frame + s.Top + s.Height() / 2;
    EXPECT_EQ(shot.pixel(frame + 30, mid - 1), Rgb(platform::clBtnShadow));
    EXPECT_EQ(shot.pixel(frame + 30, mid), Rgb(platform::clBtnHighlight));
    // The selected item fills exactly its rectangle right of the banner.
    const TRect r = menu.ItemRect(props);
    const QRgb hi = Rgb(platform::clHighlight);
    EXPECT_EQ(shot.pixel(frame + 17, frame + r.Bottom - 1), hi);
    EXPECT_EQ(shot.pixel(frame + r.Right - 1, frame + r.Top), hi);
    EXPECT_NE(shot.pixel(frame + r.Right - 1, frame + r.Top - 1), hi);
    EXPECT_NE(shot.pixel(frame + r.Right, frame + r.Top), hi);
    EXPECT_NE(shot.pixel(frame + 16, frame + r.Top), hi);
    menu.hide();
}

}  // namespace
