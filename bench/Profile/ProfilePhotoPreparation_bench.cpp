// Baseline: the same steps in bare Qt calls; both start from the picture, made before timing.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "Media/ImageResizer.h"
#include "Profile/ImageCropperGeometry.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "platform/imaging/ImageDecoding.h"
#include "platform/imaging/ImageDrawing.h"
#include "platform/imaging/ImageEncoding.h"
#include "support/RegisterPair.h"

// A new profile photo from pick to upload body: a 4000 × 3000 camera JPEG whose orientation tag
// stands it upright (3000 × 4000), decoded, cropped to a frame the member left nearly whole, fitted
// within 2048 pixels, its thumbnail square cut for the banner and the result encoded as JPEG at 0.5;
// against the same steps in bare QImageReader, QImage and QImageWriter calls.
namespace {

using namespace tovrin;

constexpr double MaximumUploadSide = 2048;
constexpr double DisplayedWidth = 355;
const QRectF CropFrame(10, 20, 330, 420);
const QRectF ThumbnailSquare(300, 400, 900, 900);

const QByteArray& cameraJPEG() {
    static const QByteArray data = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor(90, 150, 210));
        sky.setColorAt(1, QColor(200, 120, 60));
        painter.fillRect(image.rect(), sky);
        for (int i = 0; i < 60; ++i) {
            painter.setBrush(QColor::fromHsv((i * 37) % 360, 120, 230, 120));
            painter.drawEllipse(QPointF((i * 617) % 4000, (i * 331) % 3000), 150 + i * 7, 120 + i * 5);
        }
        painter.end();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        writer.write(image);
        return encoded;
    }();
    return data;
}

void ProfilePhotoPreparation_ours(benchmark::State& state) {
    const QByteArray& jpeg = cameraJPEG();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QImage picked = imaging::imageWithData(jpeg);
        const QRect crop = ImageCropperGeometry::cropRectInPixels(CropFrame, DisplayedWidth, picked.size());
        const QImage cropped = imaging::croppedImage(picked, QRectF(crop));
        const QImage resized =
            ImageResizer().resizeImage(cropped, QSizeF(MaximumUploadSide, MaximumUploadSide));
        const QImage thumbnail = EditProfileViewController::thumbnailForImage(resized, ThumbnailSquare);
        const QByteArray body = imaging::JPEGRepresentation(resized, 0.5);
        benchmark::DoNotOptimize(thumbnail);
        bytes = body.size();
    }
    state.counters["bodyBytes"] = double(bytes);
}

void ProfilePhotoPreparation_baseline(benchmark::State& state) {
    const QByteArray& jpeg = cameraJPEG();
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer source;
        source.setData(jpeg);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        reader.setAutoTransform(true);
        const QImage picked = reader.read();
        const double scale = picked.width() / DisplayedWidth;
        const QRect crop = QRectF(CropFrame.x() * scale, CropFrame.y() * scale, CropFrame.width() * scale,
                                  CropFrame.height() * scale)
                               .toRect()
                               .intersected(picked.rect());
        const QImage cropped = picked.copy(crop);
        const QImage resized = cropped.scaled(int(MaximumUploadSide), int(MaximumUploadSide),
                                              Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QImage thumbnail = resized.copy(ThumbnailSquare.toRect().intersected(resized.rect()));
        QByteArray body;
        QBuffer target(&body);
        target.open(QIODevice::WriteOnly);
        QImageWriter writer(&target, "jpeg");
        writer.setQuality(50);
        writer.write(resized);
        benchmark::DoNotOptimize(thumbnail);
        bytes = body.size();
    }
    state.counters["bodyBytes"] = double(bytes);
}

}  // namespace

namespace {

// Each pass takes about a quarter of a second: a fixed dozen a side, where the library's own choice
// ran one or two.
const bool registered =
    tovrin::bench::registerPair("ProfilePhotoPreparation", ProfilePhotoPreparation_ours,
                                ProfilePhotoPreparation_baseline, 12, benchmark::kMillisecond);

}  // namespace
