/*
 * Makes the process-wide main screen once, as a 375-point phone at the primary display's pixel
 * ratio, and looks up phone bounds by width.
 */
#include "platform/system/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace tovrin {

std::shared_ptr<Screen> Screen::main() {
    static const std::shared_ptr<Screen> screen = [] {
        double scale = 1.0;
        // The scale is read only at the first call. It stays 1 without a GUI application or a
        // primary screen.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
            QGuiApplication::primaryScreen()) {
            scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        }
        return std::make_shared<Screen>(*phoneBounds(375), scale);
    }();
    return screen;
}

std::optional<QRectF> Screen::phoneBounds(int width) {
    switch (width) {
        case 320:
            return QRectF(0, 0, 320, 568);
        case 375:
            return QRectF(0, 0, 375, 667);
        case 414:
            return QRectF(0, 0, 414, 736);
        default:
            return std::nullopt;
    }
}

}  // namespace tovrin
