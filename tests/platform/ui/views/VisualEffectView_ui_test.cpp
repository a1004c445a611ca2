#include "platform/ui/views/VisualEffectView.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovrin::ui
