/*
 * Builds the app's generated images and caches shared pictures. clearCanvas gives a square,
 * transparent bitmap sized in points at a given scale. tvr_imageFromColor fills a 1-point canvas
 * with a colour, and makeCascadeMask clears a rounded rectangle out of a white one. The mask and
 * the placeholder live in function-local statics, and prepareImagesForTheScreensAfterSignIn hands
 * a fixed list of names to be prepared once.
 */
#include "Categories/UI/Image+Tovrin.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <mutex>

#include "platform/system/Screen.h"

namespace tovrin {

namespace {

constexpr double maskSide = 5;
constexpr double maskCornerRadius = 2;

QImage clearCanvas(double points, double scale) {
    // Rounds up to whole pixels. Example: 5 points at scale 3 gives 15 pixels; at scale 2.5 it
    // gives 12.5, so 13.
    const int pixels = int(std::ceil(points * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Setting the pixel ratio lets the painter draw in points rather than pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

ui::Image makeCascadeMask(double scale) {
    QImage image = clearCanvas(maskSide, scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clear mode makes the painted area transparent whatever the brush colour, so white is left
    // only outside the rounded corners.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, maskSide, maskSide), maskCornerRadius, maskCornerRadius);
    painter.fillPath(rounded, Qt::black);
    painter.end();
    // The cap insets equal the corner radius, so only the middle stretches. Example: stretched to
    // 100 points, each corner still keeps its 2-point curve.
    const double cap = maskCornerRadius;
    return ui::Image(image, scale)
        .withRenderingMode(ui::Image::RenderingMode::AlwaysTemplate)
        .resizableWithCapInsets(ui::EdgeInsets{cap, cap, cap, cap});
}

}  // namespace

ui::Image tvr_imageFromColor(const QColor& color, const tovrin::Screen& screen) {
    QImage image = clearCanvas(1, screen.scale());
    // Fill replaces the transparent canvas with the colour, keeping its alpha.
    image.fill(color);
    return ui::Image(image, screen.scale());
}

ui::Image tvr_imageFromColor(const QColor& color) {
    return tvr_imageFromColor(color, *Screen::main());
}

const ui::Image& tvr_cascadeMaskImage() {
    // A function-local static is built once even when threads race to the first call.
    static const ui::Image mask = makeCascadeMask(Screen::main()->scale());
    return mask;
}

const ui::Image& tvr_defaultMemberImage() {
    static const ui::Image silhouette = ui::Image::named(QStringLiteral("cascade-placeholder"));
    return silhouette;
}

void prepareImagesForTheScreensAfterSignIn() {
    static std::once_flag prepared;
    // Runs once per process; concurrent callers wait for that single run.
    std::call_once(prepared, [] {
        ui::Image::prepareNamed({
            QStringLiteral("tab-bar-cascade"),
            QStringLiteral("tab-bar-cascade-on"),
            QStringLiteral("tab-bar-fave"),
            QStringLiteral("tab-bar-fave-on"),
            QStringLiteral("tab-bar-inbox"),
            QStringLiteral("tab-bar-inbox-on"),
            QStringLiteral("tab-bar-inbox-new-badge"),
            QStringLiteral("alerts-close"),
            QStringLiteral("alerts-edit"),
            QStringLiteral("alerts-retry"),
            QStringLiteral("cascade-placeholder"),
            QStringLiteral("online-indicator"),
            QStringLiteral("offline-indicator"),
            QStringLiteral("favorite-indicator"),
            QStringLiteral("close"),
            QStringLiteral("caret-down"),
            QStringLiteral("caret-up"),
            QStringLiteral("check-circle-on"),
            QStringLiteral("check-circle-off"),
            QStringLiteral("inbox-newmessage-badge"),
        });
    });
}

}  // namespace tovrin
