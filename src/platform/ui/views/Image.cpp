#include "platform/ui/views/Image.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/foundation/OperationQueue.h"

namespace tovrin::ui {

Image::Image(QImage image, double scale) : image_(std::move(image)), scale_(scale > 0 ? scale : 1) {}

namespace {

// Never destroyed: a background decode may still insert while the process's statics go.
QBasicMutex decodedMutex;
QHash<QString, Image>& decodedImages() {
    static auto* const decoded = new QHash<QString, Image>();
    return *decoded;
}

std::optional<Image> alreadyDecoded(const QString& name) {
    const QMutexLocker lock(&decodedMutex);
    const auto& decoded = decodedImages();
    if (const auto found = decoded.constFind(name); found != decoded.cend()) return *found;
    return std::nullopt;
}

}  // namespace

// The same few icons are asked for by every screen and every cell: each is decoded once per process
// (the pixels are shared until a copy is changed). The lock is held for the lookup and the insertion
// only: a thread that finds an image missing decodes it itself instead of waiting for another's.
Image Image::named(const QString& name) {
    if (auto found = alreadyDecoded(name)) return *found;
    for (const auto& [suffix, scale] :
         {std::pair{QStringLiteral("@2x.png"), 2.0}, {QStringLiteral(".png"), 1.0}}) {
        const QString path = QStringLiteral(":/images/") + name + suffix;
        if (!QFile::exists(path)) continue;
        // Named as PNG, so no image-format plugin is loaded to guess the format.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        Image image(reader.read(), scale);
        image.name_ = name;
        // Another thread's copy, where it came first, stays the one shared.
        const QMutexLocker lock(&decodedMutex);
        auto& decoded = decodedImages();
        if (!decoded.contains(name)) decoded.insert(name, image);
        return decoded.value(name);
    }
    return {};
}

void Image::prepareNamed(const QStringList& names) {
    OperationQueue().addOperation([names] {
        for (const QString& name : names) named(name);
    });
}

Image Image::fromColor(const QColor& color) {
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(color);
    return Image(pixel);
}

QSizeF Image::size() const {
    return QSizeF(image_.width() / scale_, image_.height() / scale_);
}

Image Image::withRenderingMode(RenderingMode mode) const {
    Image copy = *this;
    copy.renderingMode_ = mode;
    return copy;
}

Image Image::resizableWithCapInsets(const EdgeInsets& insets) const {
    Image copy = *this;
    copy.capInsets_ = insets;
    copy.resizable_ = true;
    return copy;
}

QImage Image::tinted(const QColor& tint) const {
    QImage result = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), tint);
    return result;
}

// Qt's raster engine hands a fill of 96 rows or more to its thread pool and waits for it; on a busy
// machine that wait, not the work, is what makes a frame late. A rendering the size of a tile or a
// bubble is drawn in bands of fewer rows, which the engine fills on the calling thread, each pixel
// as the whole would have it; a larger one (a photo filling the screen) is worth the pool's help.
QImage Image::rendered(const QRectF& target, qreal devicePixelRatio, const QColor& tint) const {
    constexpr qint64 largestBandedPixels = 512 * 640;
    constexpr int bandRows = 64;
    const QSize pixels(int(std::ceil(target.right() * devicePixelRatio)),
                       int(std::ceil(target.bottom() * devicePixelRatio)));
    if (isNull() || pixels.isEmpty()) return {};
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    const QImage source = sourceFor(tint);
    const bool banded = qint64(pixels.width()) * pixels.height() <= largestBandedPixels;
    const int rows = banded ? bandRows : pixels.height();
    QPainter painter(&result);
    for (int top = 0; top < pixels.height(); top += rows) {
        painter.setClipRect(QRect(0, top, pixels.width(), rows));
        painter.save();
        painter.scale(devicePixelRatio, devicePixelRatio);
        drawSource(painter, source, target);
        painter.restore();
    }
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

bool Image::drawsLike(const Image& other) const {
    return image_.cacheKey() == other.image_.cacheKey() && scale_ == other.scale_ &&
           renderingMode_ == other.renderingMode_ && resizable_ == other.resizable_ &&
           capInsets_ == other.capInsets_;
}

void Image::draw(QPainter& painter, const QRectF& target, const QColor& tint) const {
    if (isNull()) return;
    drawSource(painter, sourceFor(tint), target);
}

QImage Image::sourceFor(const QColor& tint) const {
    return renderingMode_ == RenderingMode::AlwaysTemplate && tint.isValid() ? tinted(tint) : image_;
}

void Image::drawSource(QPainter& painter, const QImage& source, const QRectF& target) const {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!resizable_) {
        painter.drawImage(target, source);
        painter.restore();
        return;
    }
    // Nine slices: corners keep their size, edges and centre stretch.
    const double s = scale_;
    const EdgeInsets& c = capInsets_;
    const double xs[] = {0, c.left * s, source.width() - c.right * s, double(source.width())};
    const double ys[] = {0, c.top * s, source.height() - c.bottom * s, double(source.height())};
    const double xt[] = {target.left(), target.left() + c.left, target.right() - c.right, target.right()};
    const double yt[] = {target.top(), target.top() + c.top, target.bottom() - c.bottom, target.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF from(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            const QRectF to(xt[column], yt[row], xt[column + 1] - xt[column], yt[row + 1] - yt[row]);
            if (from.width() > 0 && from.height() > 0 && to.width() > 0 && to.height() > 0) {
                painter.drawImage(to, source, from);
            }
        }
    }
    painter.restore();
}

}  // namespace tovrin::ui
