#include "pdf/picasso/serial_painting.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A large pattern blend: the kind Qt would split across its pool.
QImage paintTiles() {
    QImage tile(7, 5, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            tile.setPixel(x, y, qRgba(x * 30, y * 40, (x * y) % 255, 200));
    QImage page(900, 700, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(tile));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(10.5, 20.25, 870, 650));
    return page;
}

TEST(SerialPainting, PaintsTheSamePixelsOnAPoolWorker) {
    const QImage direct = paintTiles();
    QImage serial;
    bool onWorker = false;
    pdf::RunWithSerialPainting([&] {
        onWorker = QThreadPool::globalInstance()->contains(QThread::currentThread());
        serial = paintTiles();
    });
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(serial, direct);
}

TEST(SerialPainting, ExceptionsReachTheCallerAndNestedCallsRunInPlace) {
    EXPECT_THROW(pdf::RunWithSerialPainting([] { throw std::runtime_error("render failed"); }), std::runtime_error);
    int runs = 0;
    pdf::RunWithSerialPainting([&] {
        const QThread *outer = QThread::currentThread();
        pdf::RunWithSerialPainting([&] {
            EXPECT_EQ(QThread::currentThread(), outer);
            ++runs;
        });
        ++runs;
    });
    EXPECT_EQ(runs, 2);
}

}  // namespace
