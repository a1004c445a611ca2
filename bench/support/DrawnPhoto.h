#pragma once

#include <QColor>
#include <QImage>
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

}  // namespace tovrin::bench
