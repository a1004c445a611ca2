#include "platform/ui/views/VisualEffectView.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Left half red, right half blue, with black stripes across the bottom part.
class StripedView : public View {
protected:
    void drawRect(QPainter& painter, const QRectF&) override {
        painter.fillRect(QRectF(0, 0, width() / 2.0, height()), QColor(0xE0, 0x30, 0x30));
        painter.fillRect(QRectF(width() / 2.0, 0, width() / 2.0, height()), QColor(0x30, 0x50, 0xE0));
        for (int y = height() - 120; y < height(); y += 12)
            painter.fillRect(QRectF(0, y, width(), 4), Qt::black);
    }
};

TEST(VisualEffectView, TheBackdropIsABlurredGrabOfWhatLiesBehindNotOfItself) {
    ImmediateAnimations immediate;
    Window window(nullptr);
    auto* behind = new StripedView();
    behind->setFrame(QRectF(0, 0, 320, 568));
    window.addSubview(behind);
    auto* bar = new VisualEffectView(VisualEffectView::Style::Light);
    bar->setFrame(QRectF(0, 568 - 49 - 60, 320, 49));
    auto* label = new Label();
    label->setText("Nearby     Favorites     Inbox");
    label->setFrame(QRectF(20, 14, 280, 20));
    bar->addSubview(label);
    window.addSubview(bar);
    window.show();
    ASSERT_TRUE(test::runUntil([&] { return !bar->backdrop().isNull(); }));

    const QImage backdrop = bar->backdrop();
    EXPECT_EQ(backdrop.size(), QSize(80, 13));
    const QColor left = backdrop.pixelColor(5, 6);
    const QColor right = backdrop.pixelColor(75, 6);
    EXPECT_GT(left.red(), left.blue());
    EXPECT_GT(right.blue(), right.red());
    // The stripes are blurred into grey, and the label (the view's own) is not in the grab.
    const QColor middle = backdrop.pixelColor(20, 6);
    EXPECT_GT(middle.red(), 40);
    EXPECT_LT(middle.red(), 0xE0);

    // A change behind shows after the next update.
    behind->setBackgroundColor(Qt::green);
    behind->hide();
    bar->setNeedsBackdropUpdate();
    ASSERT_TRUE(test::runUntil([&] { return bar->backdrop().pixelColor(5, 6) != left; }));
    behind->show();
    bar->updateBackdrop();
    EXPECT_EQ(bar->backdrop().pixelColor(5, 6), left);
    test::saveScreenshot(&window, "visual-effect-view");
}

// A dark list ground with an unread badge's amber square on it, under a dark bar along the bottom.
struct BadgeUnderBar {
    View* ground = nullptr;
    View* badge = nullptr;
    VisualEffectView* bar = nullptr;

    BadgeUnderBar(Window& window, double width, const QRectF& badgeFrame) {
        ground = new View();
        ground->setBackgroundColor(QColor(0x1d, 0x1e, 0x1f));
        ground->setFrame(QRectF(0, 0, width, 160));
        window.addSubview(ground);
        badge = new View();
        badge->setBackgroundColor(QColor(0xf5, 0xb3, 0x24));
        badge->setFrame(badgeFrame);
        ground->addSubview(badge);
        bar = new VisualEffectView(VisualEffectView::Style::Dark);
        bar->setFrame(QRectF(0, 160 - 49, width, 49));
        ground->addSubview(bar);
    }

    // The bar as it is painted, in points.
    QImage barPainted() const { return test::painted(ground, 1).copy(bar->geometry()); }
};

// The largest step between neighbouring pixels: a blur leaves only gentle ones.
int sharpestStep(const QImage& image) {
    int sharpest = 0;
    const auto step = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor here = image.pixelColor(x, y);
            if (x + 1 < image.width()) sharpest = std::max(sharpest, step(here, image.pixelColor(x + 1, y)));
            if (y + 1 < image.height()) sharpest = std::max(sharpest, step(here, image.pixelColor(x, y + 1)));
        }
    }
    return sharpest;
}

// How far red outweighs blue anywhere: the badge's amber.
int reddest(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, image.pixelColor(x, y).red() - image.pixelColor(x, y).blue());
    return most;
}

TEST(VisualEffectView, WhatLiesUnderTheBarsEdgesShowsOnlyBlurred) {
    // Bars whose points are no multiple of four pixels of the grab, a badge under their bottom and
    // right edges, as an inbox row's under a tab bar.
    struct Case {
        double width;
        QRectF badge;
    };
    for (const Case& c : {Case{320, QRectF(276, 140, 20, 18)}, Case{375, QRectF(331, 142, 20, 18)},
                          Case{414, QRectF(382, 141, 20, 18)}, Case{414, QRectF(394, 120, 20, 18)}}) {
        SCOPED_TRACE(c.width);
        ImmediateAnimations immediate;
        Window window(nullptr);
        BadgeUnderBar scene(window, c.width, c.badge);
        window.show();
        ASSERT_TRUE(test::runUntil([&] { return !scene.bar->backdrop().isNull(); }));

        // Opaque to its last row and column, so nothing beneath shows past the blur.
        const QImage& backdrop = scene.bar->backdrop();
        int leastAlpha = 255;
        for (int y = 0; y < backdrop.height(); ++y)
            for (int x = 0; x < backdrop.width(); ++x)
                leastAlpha = std::min(leastAlpha, backdrop.pixelColor(x, y).alpha());
        EXPECT_EQ(leastAlpha, 255);
        const QImage bar = scene.barPainted();
        EXPECT_LT(sharpestStep(bar), 20);
        EXPECT_GT(reddest(bar), 16);
        test::saveScreenshot(scene.ground, QStringLiteral("visual-effect-view-badge-%1").arg(c.width));
    }
}

TEST(VisualEffectView, TheBackdropFollowsWhatMovesBeneathIt) {
    ImmediateAnimations immediate;
    Window window(nullptr);
    BadgeUnderBar scene(window, 320, QRectF(276, 125, 20, 18));
    window.show();
    ASSERT_TRUE(test::runUntil([&] { return reddest(scene.bar->backdrop()) > 16; }));

    // Scrolled away from under the bar, as a list moves its rows: nobody tells the bar.
    scene.badge->setFrame(QRectF(276, 40, 20, 18));
    EXPECT_TRUE(test::runUntil([&] { return reddest(scene.bar->backdrop()) < 4; }));
    scene.badge->setFrame(QRectF(100, 130, 20, 18));
    EXPECT_TRUE(test::runUntil([&] { return reddest(scene.bar->backdrop().copy(0, 0, 40, 13)) > 16; }));
}

// Counts its paints.
class HiddenUnderBar : public View {
public:
    int paints = 0;

protected:
    void drawRect(QPainter&, const QRectF&) override { ++paints; }
};

// Opaque where all behind it is, the bar says so: a change over it (a tab button fading) repaints the
// bar, not what it hides.
TEST(VisualEffectView, AChangeOverItRepaintsNothingItHides) {
    ImmediateAnimations immediate;
    Window window(nullptr);
    auto* ground = new View();
    ground->setBackgroundColor(QColor(0x1d, 0x1e, 0x1f));
    ground->setFrame(QRectF(0, 0, 320, 160));
    window.addSubview(ground);
    auto* hidden = new HiddenUnderBar();
    hidden->setBackgroundColor(QColor(0xf5, 0xb3, 0x24));
    hidden->setFrame(QRectF(276, 125, 20, 18));
    ground->addSubview(hidden);
    auto* bar = new VisualEffectView(VisualEffectView::Style::Dark);
    bar->setFrame(QRectF(0, 160 - 49, 320, 49));
    ground->addSubview(bar);
    auto* button = new View();
    button->setBackgroundColor(QColor(255, 255, 255, 40));
    button->setFrame(QRectF(250, 115, 60, 40));
    ground->addSubview(button);
    window.show();
    ASSERT_TRUE(test::runUntil([&] { return reddest(bar->backdrop()) > 16; }));
    window.repaint();
    EXPECT_TRUE(bar->testAttribute(Qt::WA_OpaquePaintEvent));

    const int paints = hidden->paints;
    button->setBackgroundColor(QColor(255, 255, 255, 80));
    window.repaint();
    EXPECT_EQ(hidden->paints, paints);
    // What it hides still comes through its blur when it moves.
    hidden->setFrame(QRectF(20, 125, 20, 18));
    EXPECT_TRUE(test::runUntil([&] { return reddest(bar->backdrop().copy(0, 0, 20, 13)) > 16; }));
}

// Qt's pool held by one task of ours until the test lets it go, or a deadline passes; a painting
// that handed work to the pool would wait for the task, and the task would then find the deadline
// passed.
class HeldPool {
public:
    HeldPool() : pool_(*QThreadPool::globalInstance()), threads_(pool_.maxThreadCount()) {
        pool_.setMaxThreadCount(1);
        pool_.start([this] {
            started_.release();
            deadlinePassed_ = !letGo_.tryAcquire(1, test::defaultPatience);
        });
        started_.acquire();
    }
    ~HeldPool() {
        letGo();
        pool_.setMaxThreadCount(threads_);
    }
    // Whether anything waited for the pool while it was held.
    bool waitedFor() {
        letGo();
        return deadlinePassed_;
    }

private:
    void letGo() {
        if (!letGoneAlready_) letGo_.release();
        letGoneAlready_ = true;
        pool_.waitForDone();
    }

    QThreadPool& pool_;
    int threads_;
    QSemaphore started_;
    QSemaphore letGo_;
    bool letGoneAlready_ = false;
    std::atomic<bool> deadlinePassed_ = false;
};

// The tab bar's frosted backdrop under a translucent bar of buttons, taller than the bar alone (an
// accessory on it): clipped around the buttons, each of its paintings spans many runs of pixels,
// which QPainter hands to Qt's pool and waits for; on a busy machine the pool's threads wait for a
// core and the tap's turn waits with them. Painted whole on the main thread, nothing waits.
TEST(VisualEffectView, ItsPaintingWaitsForNoOtherThread) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ImmediateAnimations immediate;
        Window window(nullptr);
        window.resize(375, 667);
        auto* ground = new StripedView();
        ground->setFrame(QRectF(0, 0, 375, 667));
        window.addSubview(ground);
        auto* bar = new VisualEffectView(VisualEffectView::Style::Dark);
        bar->setFrame(QRectF(0, 667 - 120, 375, 120));
        window.addSubview(bar);
        auto* buttons = new View();
        buttons->setBackgroundColor(QColor(20, 20, 20, 120));
        buttons->setFrame(bar->frame());
        for (int index = 0; index < 3; ++index) {
            auto* button = new View();
            button->setBackgroundColor(Qt::white);
            button->setFrame(QRectF(20 + index * 125, 60, 80, 40));
            buttons->addSubview(button);
        }
        window.addSubview(buttons);
        window.show();
        ASSERT_TRUE(test::runUntil([&] { return !bar->backdrop().isNull(); }));

        HeldPool pool;
        if (scale == 1.0) {
            window.repaint();
        } else {
            test::painted(&window, scale);
        }
        EXPECT_FALSE(pool.waitedFor());
    }
}

}  // namespace
}  // namespace tovrin::ui
