#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

namespace tovrin::bench {

// A thumbnail-sized picture of its own colours for each index: photos without picture files.
inline QImage drawnPhoto(int index) {
    QImage image(187, 187, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 120, 160));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((index * 37 + 180) % 360, 80, 220));
    painter.drawEllipse(QRectF(60, 40, 67, 67));
    return image;
}

// A portrait of its own colours for each seed, as the service's 1,024-pixel JPEG.
inline QByteArray drawnPortraitJPEG(int seed) {
    QImage image(1024, 1024, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 1024);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 90, 220));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 160, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(220, 170, 120));
    painter.drawEllipse(QRectF(330, 260, 360, 400));
    painter.setBrush(QColor::fromHsv((seed * 53) % 360, 150, 140));
    painter.drawRoundedRect(QRectF(120, 700, 780, 400), 120, 120);
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return data;
}

}  // namespace tovrin::bench
