#include "platform/imaging/ImageDecoding.h"

#include <optional>

#include <QBuffer>
#include <QImageReader>

namespace tovrin::imaging {

namespace {

bool fitsTheLimit(const QSize& size) {
    return qint64(size.width()) * qint64(size.height()) * 4 <= MaximumDecodedImageBytes;
}

// Readers check it themselves against the sizes they really allocate, for formats whose header
// does not say the size.
void limitReaderAllocations() {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(int(MaximumDecodedImageBytes / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(limited);
}

}  // namespace

namespace {

// Upright, at scale 1; a maximum size makes the reader scale while it decodes.
QImage decodeUpright(const QByteArray& data, const std::optional<QSize>& maximumSize) {
    if (data.isEmpty()) return {};
    limitReaderAllocations();
    QByteArray bytes(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (maximumSize) {
        if (!size.isValid() || maximumSize->isEmpty()) return {};
        // The reader scales before it turns the picture upright: fit either way round.
        const int longest = std::max(maximumSize->width(), maximumSize->height());
        reader.setScaledSize(size.scaled(QSize(longest, longest), Qt::KeepAspectRatio).boundedTo(size));
    } else if (size.isValid() && !fitsTheLimit(size)) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() || !fitsTheLimit(image.size())) return {};
    image.setDevicePixelRatio(1);
    return image;
}

}  // namespace

QImage imageWithData(const QByteArray& data) {
    return decodeUpright(data, std::nullopt);
}

QImage thumbnailWithData(const QByteArray& data, const QSize& maximumSize) {
    return decodeUpright(data, maximumSize);
}

QImage imageWithDataFittingWidth(const QByteArray& data, int maximumWidth) {
    if (data.isEmpty() || maximumWidth <= 0) return {};
    limitReaderAllocations();
    QByteArray bytes(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) return {};
    // The reader scales the picture as stored, before it turns it upright.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    if (upright.width() > maximumWidth) {
        const QSize scaled(maximumWidth,
                           std::max(1, int(qint64(upright.height()) * maximumWidth / upright.width())));
        reader.setScaledSize(turned ? scaled.transposed() : scaled);
    } else if (!fitsTheLimit(stored)) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() || !fitsTheLimit(image.size())) return {};
    image.setDevicePixelRatio(1);
    return image;
}

}  // namespace tovrin::imaging
