#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Image.h"

// Image views and labels keep what they drew (the scaled image, the laid-out text) from one paint
// to the next: each change of what they show must still show.
namespace tovrin::ui {
namespace {

QImage shown(View& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

QImage halves(const QColor& left, const QColor& right) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(left);
    QPainter painter(&image);
    painter.fillRect(QRect(20, 0, 20, 20), right);
    return image;
}

QImage disc() {
    QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::yellow);
    painter.drawEllipse(QRectF(12.5, 3.5, 31, 23));
    return image;
}

TEST(CachedImageDrawing, LooksAsTheImageDrawnStraightIntoItsRectangle) {
    for (const ContentMode mode : {ContentMode::ScaleToFill, ContentMode::ScaleAspectFill}) {
        ImageView view{Image(disc())};
        view.setContentMode(mode);
        view.setFrame(QRectF(0, 0, 97, 97));
        const QImage cached = shown(view);
        QImage expected(cached.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(cached.pixel(0, 0));
        QPainter painter(&expected);
        painter.setClipRect(view.bounds());
        view.image().draw(painter, view.imageRect());
        painter.end();
        // Scaled once, at a half-pixel place, the image may round a channel the other way.
        EXPECT_LE(largestDifference(cached, expected), 1) << int(mode);
        EXPECT_EQ(shown(view), cached) << "painted again, " << int(mode);
    }
}

TEST(CachedImageDrawing, EveryChangeOfTheImageOrItsPlaceIsShown) {
    struct Case {
        const char* name;
        std::function<void(ImageView&)> change;
        QPoint probe;
        QColor expected;
    };
    const Image blueRed(halves(Qt::blue, Qt::red));
    const Case cases[] = {
        {"the image replaced", [](ImageView& view) { view.setImage(Image(halves(Qt::green, Qt::green))); },
         QPoint(75, 50), Qt::green},
        {"the view made wider", [](ImageView& view) { view.setFrame(QRectF(0, 0, 200, 100)); },
         QPoint(190, 50), Qt::red},
        {"the view made narrower", [](ImageView& view) { view.setFrame(QRectF(0, 0, 40, 100)); },
         QPoint(15, 50), Qt::blue},
        {"the view zoomed far past the screen",
         [](ImageView& view) { view.setFrame(QRectF(0, 0, 3000, 1500)); }, QPoint(2990, 750), Qt::red},
        {"the content mode changed",
         [](ImageView& view) { view.setContentMode(ContentMode::ScaleAspectFit); }, QPoint(50, 10), QColor()},
        {"the highlighted image shown",
         [](ImageView& view) {
             view.setHighlightedImage(Image(halves(Qt::yellow, Qt::yellow)));
             view.setHighlighted(true);
         },
         QPoint(75, 50), Qt::yellow},
        {"a template image's tint changed",
         [](ImageView& view) {
             view.setImage(
                 Image(halves(Qt::black, Qt::black)).withRenderingMode(Image::RenderingMode::AlwaysTemplate));
             view.setTintColor(Qt::magenta);
             (void)shown(view);
             view.setTintColor(Qt::cyan);
         },
         QPoint(75, 50), Qt::cyan},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ImageView view{blueRed};
        view.setFrame(QRectF(0, 0, 100, 100));
        const QImage before = shown(view);
        EXPECT_EQ(before.pixelColor(75, 50), QColor(Qt::red));
        each.change(view);
        const QImage after = shown(view);
        if (each.expected.isValid()) {
            EXPECT_EQ(after.pixelColor(each.probe), each.expected);
        } else {
            // Fitted, the image leaves the top of the square empty.
            EXPECT_NE(after.pixelColor(each.probe), before.pixelColor(each.probe));
        }
    }
}

// Views showing one image at one size (the rows of a list) share its rendering: a change in one
// shows there alone, and views of another tint or place never take a rendering not made for them.
TEST(CachedImageDrawing, ViewsOfOneImageShareItsRenderingYetEachShowsItsOwnChanges) {
    struct Case {
        const char* name;
        std::function<void(ImageView&)> change;
        QColor expected;
    };
    const Image black =
        Image(halves(Qt::black, Qt::black)).withRenderingMode(Image::RenderingMode::AlwaysTemplate);
    const Case cases[] = {
        {"the image replaced", [](ImageView& view) { view.setImage(Image(halves(Qt::green, Qt::green))); },
         Qt::green},
        {"another tint", [](ImageView& view) { view.setTintColor(Qt::cyan); }, Qt::cyan},
        {"moved by half a point", [](ImageView& view) { view.setFrame(QRectF(0.5, 0, 100, 100)); },
         Qt::magenta},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ImageView first{black};
        ImageView second{black};
        for (ImageView* view : {&first, &second}) {
            view->setTintColor(Qt::magenta);
            view->setFrame(QRectF(0, 0, 100, 100));
        }
        EXPECT_EQ(shown(first).pixelColor(75, 50), QColor(Qt::magenta));
        EXPECT_EQ(shown(second).pixelColor(75, 50), QColor(Qt::magenta));
        each.change(second);
        EXPECT_EQ(shown(second).pixelColor(75, 50), each.expected);
        EXPECT_EQ(shown(first).pixelColor(75, 50), QColor(Qt::magenta));
        // Drawn straight, the view paints what its kept rendering shows.
        ImageView straight{second.image()};
        straight.setTintColor(second.tintColor());
        straight.setFrame(second.frame());
        straight.setContentMode(second.contentMode());
        EXPECT_LE(largestDifference(shown(second), shown(straight)), 1);
    }
}

TEST(CachedImageDrawing, AViewResizedAtEveryPaintDrawsStraightAndKeepsARenderingOnceItsSizeHolds) {
    ImageView view{Image(disc())};
    view.setContentMode(ContentMode::ScaleAspectFill);
    view.setFrame(QRectF(0, 0, 90, 90));
    (void)shown(view);
    const QSizeF atRest = view.imageRect().size();
    EXPECT_EQ(view.keptRenderingSize(), atRest);
    const auto expected = [&view] {
        QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setClipRect(view.bounds());
        view.image().draw(painter, view.imageRect());
        return picture;
    };
    // Growing a step a paint, as a photo does while a sheet scrolls: each drawn straight.
    for (const double side : {92.0, 94.0, 97.0}) {
        SCOPED_TRACE(side);
        view.setFrame(QRectF(0, 0, side, side));
        EXPECT_LE(largestDifference(shown(view), expected()), 1);
        EXPECT_EQ(view.keptRenderingSize(), atRest);
    }
    // At rest: the next paint keeps a rendering of the new size, and it looks the same.
    const QImage straight = shown(view);
    EXPECT_EQ(view.keptRenderingSize(), view.imageRect().size());
    EXPECT_LE(largestDifference(straight, shown(view)), 1);
}

// A tile's rendering (a thumbnail scaled into 248 rows of pixels) never waits for Qt's raster thread
// pool, which a busy machine may not run for a while: it is made while every thread of the pool is
// held, and it matches the image drawn straight.
TEST(CachedImageDrawing, ATilesRenderingIsMadeWhileQtsRasterThreadPoolIsHeld) {
    // The pool Qt's raster engine hands its fills to.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore held;
    for (int index = 0; index < threads; ++index) {
        pool->start([&] {
            started.release();
            held.acquire();
        });
    }
    started.acquire(threads);
    // Frees the pool should the rendering wait for it after all, so that shows as a failure.
    QSemaphore renderedSignal;
    std::atomic<bool> freedBeforeRendered = false;
    std::thread guard([&] {
        if (!renderedSignal.tryAcquire(1, 60000)) freedBeforeRendered = true;
        held.release(threads);
    });
    const Image tile(disc());
    const QRectF target(0, 0, 124, 124);
    const QImage pixels = tile.rendered(target, 2);
    renderedSignal.release();
    guard.join();
    pool->waitForDone();
    EXPECT_FALSE(freedBeforeRendered);

    ASSERT_EQ(pixels.size(), QSize(248, 248));
    QImage straight(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    straight.setDevicePixelRatio(2);
    straight.fill(Qt::transparent);
    QPainter painter(&straight);
    tile.draw(painter, target);
    painter.end();
    EXPECT_LE(largestDifference(pixels, straight), 1);
}

TEST(CachedLabelDrawing, EveryChangeOfTheTextOrItsLookIsPaintedAsAFreshLabelPaintsIt) {
    struct Case {
        const char* name;
        std::function<void(Label&)> change;
    };
    const Case cases[] = {
        {"the text", [](Label& label) { label.setText(QStringLiteral("Another member")); }},
        {"the attributed text",
         [](Label& label) {
             TextAttributes attributes;
             attributes.foregroundColor = QColor(Qt::red);
             label.setAttributedText(AttributedString(QStringLiteral("Red text"), attributes));
         }},
        {"the font", [](Label& label) { label.setFont(QFont(label.font().family(), 9)); }},
        {"the colour", [](Label& label) { label.setTextColor(Qt::blue); }},
        {"the alignment", [](Label& label) { label.setTextAlignment(Qt::AlignRight); }},
        {"the width", [](Label& label) { label.setFrame(QRectF(0, 0, 60, 40)); }},
        {"the number of lines", [](Label& label) { label.setNumberOfLines(2); }},
        {"the shadow",
         [](Label& label) {
             label.setShadow(TextShadow{QPointF(1, 1), 2, Qt::darkGray});
         }},
    };
    const auto made = [](const std::function<void(Label&)>& change) {
        auto label = std::make_unique<Label>(QStringLiteral("Member 1234 is near you today"));
        label->setFrame(QRectF(0, 0, 150, 40));
        if (change) change(*label);
        return label;
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto label = made(nullptr);
        const QImage before = shown(*label);
        each.change(*label);
        const QImage after = shown(*label);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, shown(*made(each.change)));
    }
}

}  // namespace
}  // namespace tovrin::ui
