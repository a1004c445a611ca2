/*
 * Tests the two photo steps of profile editing: the cropper, which cuts a rectangle out of a
 * photo, and the thumbnail picker, which chooses a square of it through a zoomable window. Each
 * test builds a controller, gives it a solid-colour photo and the recording delegate, and shows it
 * through the fixture. The test then drives it with drags, pinches, keys or accessibility actions,
 * calling settle after each one. It reads back frames and zoom scales, and checks what the
 * delegate was handed after a Done or Cancel tap.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "Profile/Screens/ImageCropperViewController.h"
#include "Profile/Screens/ThumbnailPickerViewController.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// Acts as the delegate of both steps and records every callback in call order, so a test can count
// and inspect them after tapping Done or Cancel.
class RecordingPhotoSteps : public ImageCropperViewControllerDelegate,
                            public ThumbnailPickerViewControllerDelegate {
public:
    void imageCropperViewControllerDidFinishCroppingImage(ImageCropperViewController&,
                                                          const QImage& image) override {
        cropped.push_back(image);
    }
    void imageCropperViewControllerDidCancel(ImageCropperViewController&) override { ++cancels; }
    void thumbnailPickerViewControllerDidPickThumbnail(ThumbnailPickerViewController&,
                                                       const QRectF& thumbnail, const QImage&) override {
        // Only the chosen rectangle is kept; the image passed alongside it is ignored.
        squares.push_back(thumbnail);
    }
    std::vector<QImage> cropped;
    std::vector<QRectF> squares;
    int cancels = 0;
};

// A photo step alone on a navigation stack in a window of the narrowest phone.
class PhotoStepsTest : public testing::Test {
protected:
    // Makes the step the root of a fresh navigation stack in a new key window, replacing any
    // window from an earlier call, and settles so its first layout is done before the test reads
    // frames.
    void show(const std::shared_ptr<ui::ViewController>& step) {
        navigation = std::make_shared<ui::NavigationController>(step);
        window = std::make_unique<ui::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
    }
    // Runs pending animations, then the main queue, then layout, so frames and zoom scales read
    // afterwards reflect every queued change.
    void settle() {
        test::drainAnimations();
        test::drainMainQueue();
        window->layoutIfNeeded();
    }
    static QImage photo(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        return image;
    }

    // These two guards are declared before the window, so they are constructed before it and
    // destroyed after it.
    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    std::shared_ptr<RecordingPhotoSteps> steps = std::make_shared<RecordingPhotoSteps>();
    std::shared_ptr<ui::NavigationController> navigation;
    std::unique_ptr<ui::Window> window;
};

TEST_F(PhotoStepsTest, TheCropperFollowsDragsOfTheHandleAndTheFrameAndCutsInThePhotosPixels) {
    auto cropper = std::make_shared<ImageCropperViewController>();
    cropper->setImage(photo({1280, 960}));
    cropper->setDelegate(steps);
    show(cropper);
    ui::View* container = cropper->imageContainerView();
    const QRectF photoArea(QPointF(), container->frame().size());
    // Every expected value below is derived from this width of about 300 points.
    ASSERT_NEAR(photoArea.width(), 300, 0.5);
    EXPECT_EQ(cropper->imageCropperView()->frame(), photoArea);

    // The handle from just outside the corner, up and left: the top-left corner stays.
    const QPointF corner = photoArea.bottomRight();
    // The drag moves by (-100, -80), so the frame shrinks by exactly that; at 300 points wide it
    // becomes 200 wide.
    test::drag(container, corner + QPointF(-4, -4), corner + QPointF(-104, -84));
    settle();
    EXPECT_EQ(cropper->imageCropperView()->frame(),
              QRectF(0, 0, photoArea.width() - 100, photoArea.height() - 80));
    // The frame dragged against the right edge stops there with its size.
    test::drag(container, QPointF(50, 50), QPointF(250, 60));
    settle();
    // The drag inside the frame moves it by (+200, +10); a 200-wide frame at x 0 would end at 400,
    // past the 300-point edge, so it stops at x 100 with its width unchanged.
    EXPECT_NEAR(cropper->imageCropperView()->frame().right(), photoArea.right(), 1e-6);
    EXPECT_NEAR(cropper->imageCropperView()->frame().width(), photoArea.width() - 100, 1e-6);
    test::saveScreenshot(window.get(), "EditProfile-cropper-dragged-320");

    cropper->didTapDoneButton();
    ASSERT_EQ(steps->cropped.size(), 1u);
    // About 4.27 photo pixels per point at 300 points, so the 200-point-wide crop should be about
    // 853 pixels wide; the tolerance of 1 absorbs rounding.
    const double scale = 1280 / photoArea.width();
    EXPECT_NEAR(steps->cropped.front().width(), (photoArea.width() - 100) * scale, 1);
    EXPECT_NEAR(steps->cropped.front().height(), (photoArea.height() - 80) * scale, 1);
    // Cancel is counted apart from crops, so the earlier crop stays the only one recorded.
    cropper->didTapCancelButton();
    EXPECT_EQ(steps->cancels, 1);
}

// The handle is heard as a slider valued by the frame's size: Tab reaches it, and the arrow keys (or a
// screen reader's steps) resize the frame as a drag of the handle does, never past the photo.
TEST_F(PhotoStepsTest, TheCropHandleIsASliderTheKeysResize) {
    auto cropper = std::make_shared<ImageCropperViewController>();
    cropper->setImage(photo({1280, 960}));
    show(cropper);
    ImageCropperHandleView* handle = cropper->imageCropperView()->handleBR();
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(handle);
    const QSizeF whole = cropper->imageCropperView()->frame().size();
    // The spoken value has the form "width × height" in points, for example "300 × 225".
    const auto value = [](QSizeF size) {
        return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
    };
    EXPECT_EQ(heard->role(), QAccessible::Slider);
    EXPECT_EQ(heard->text(QAccessible::Description), value(whole));

    // Presses Tab at most five times, sending each press to the focused widget or, when none has
    // focus, to the window; the ASSERT below stops the test if the handle was never reached.
    for (int press = 0; press < 5 && window->keyboardFocusedView() != handle; ++press)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        Qt::Key_Tab);
    ASSERT_EQ(window->keyboardFocusedView(), handle);
    QTest::keyClick(handle, Qt::Key_Left);
    QTest::keyClick(handle, Qt::Key_Down);
    settle();
    // Left and Down each take one Step off both width and height, so together they remove 2 × Step
    // from each side while the frame stays anchored at the origin.
    const QSizeF smaller = whole - QSizeF(2 * ImageCropperHandleView::Step, 2 * ImageCropperHandleView::Step);
    EXPECT_EQ(cropper->imageCropperView()->frame(), QRectF(QPointF(), smaller));
    EXPECT_EQ(heard->text(QAccessible::Description), value(smaller));
    // Up to the photo's edges and no further; the top-left corner holds.
    for (int step = 0; step < 3; ++step)
        heard->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    settle();
    // Two increases undo the two presses; the third would go past the photo, so the frame stays at
    // its whole size.
    EXPECT_EQ(cropper->imageCropperView()->frame(), QRectF(QPointF(), whole));
}

// The picture the square chooses from is heard, not only its window.
TEST_F(PhotoStepsTest, TheThumbnailsPictureIsHeard) {
    auto picker = std::make_shared<ThumbnailPickerViewController>();
    picker->setImage(photo({1200, 1600}));
    show(picker);
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(picker->scrollView());
    QStringList heard;
    // Only Graphic children are collected, and exactly one, named "Photo", is expected.
    for (int index = 0; index < pane->childCount(); ++index)
        if (pane->child(index)->role() == QAccessible::Graphic)
            heard << pane->child(index)->text(QAccessible::Name);
    EXPECT_EQ(heard, QStringList{"Photo"});
}

TEST_F(PhotoStepsTest, TheThumbnailWindowStartsCentredAtTheShorterSideAndResetsAtEachAppearance) {
    auto picker = std::make_shared<ThumbnailPickerViewController>();
    picker->setImage(photo({1200, 1600}));
    picker->setDelegate(steps);
    show(picker);
    EXPECT_NEAR(picker->scrollView()->frame().width(), 240, 1e-6);
    // 0.2 is 240 / 1200: the shorter side of the 1200 × 1600 photo exactly fills the 240-point
    // window.
    EXPECT_NEAR(picker->scrollView()->zoomScale(), 0.2, 1e-9);
    picker->didTapDoneButton();
    ASSERT_EQ(steps->squares.size(), 1u);
    EXPECT_NEAR(steps->squares[0].x(), 0, 1e-6);
    // y 200 is (1600 − 1200) / 2, so the first square is centred along the longer side and spans
    // the full width.
    EXPECT_NEAR(steps->squares[0].y(), 200, 1e-6);
    EXPECT_NEAR(steps->squares[0].width(), 1200, 1e-6);

    // A pinch out and a drag: a smaller square elsewhere.
    ui::View* window240 = picker->scrollView();
    // Spreading two fingers from 40 to 120 points apart around the window's centre zooms in.
    test::pinch(window240, QPointF(120, 120), 40, 120);
    settle();
    EXPECT_GT(picker->scrollView()->zoomScale(), 0.2);
    test::drag(window240, QPointF(150, 150), QPointF(100, 120));
    settle();
    picker->didTapDoneButton();
    EXPECT_LT(steps->squares[1].width(), 1200);
    EXPECT_NEAR(steps->squares[1].width(), steps->squares[1].height(), 1e-9);

    // Back from another step: the zoom starts again.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    navigation->popViewControllerAnimated(false);
    settle();
    // Pushing another step and popping back makes the picker appear again, which sets the zoom
    // back to the minimum.
    EXPECT_NEAR(picker->scrollView()->zoomScale(), 0.2, 1e-9);
    test::saveScreenshot(window.get(), "EditProfile-thumbnail-picker-320");
}

// Below the navigation bar, dragged down and right as far as a finger goes at the minimum zoom: the
// photo springs back, and the square stays on it.
TEST_F(PhotoStepsTest, ADragDownAndRightKeepsTheSquareOnThePhoto) {
    // A landscape, a portrait and a square photo, so the drag is checked against each kind of
    // longer side.
    for (const QSize size : {QSize(1600, 1200), QSize(1200, 1600), QSize(900, 900)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        auto picker = std::make_shared<ThumbnailPickerViewController>();
        picker->setImage(photo(size));
        picker->setDelegate(steps);
        show(picker);
        ui::ScrollView* square = picker->scrollView();
        test::drag(square, QPointF(20, 20), QPointF(220, 220));
        // Settles on each poll until the scroll view neither tracks nor decelerates, so the
        // spring-back has finished before the square is read.
        ASSERT_TRUE(test::runUntil([&] {
            settle();
            return !square->isTracking() && !square->isDecelerating();
        }));
        settle();
        picker->didTapDoneButton();
        const QRectF chosen = steps->squares.back();
        // The small tolerances let floating-point error pass, but not a square that leaves the
        // photo.
        EXPECT_GE(chosen.x(), -1e-6);
        EXPECT_GE(chosen.y(), -1e-6);
        EXPECT_LE(chosen.right(), size.width() + 1e-6);
        EXPECT_LE(chosen.bottom(), size.height() + 1e-6);
    }
}

TEST_F(PhotoStepsTest, ATinyPhotoStillFillsTheWindow) {
    auto picker = std::make_shared<ThumbnailPickerViewController>();
    picker->setImage(photo({30, 40}));
    picker->setDelegate(steps);
    show(picker);
    // 8 is 240 / 30: the photo is scaled up until its shorter side fills the window.
    EXPECT_NEAR(picker->scrollView()->zoomScale(), 8, 1e-9);
    EXPECT_GE(picker->scrollView()->maximumZoomScale(), picker->scrollView()->minimumZoomScale());
    picker->didTapDoneButton();
    ASSERT_EQ(steps->squares.size(), 1u);
    EXPECT_NEAR(steps->squares[0].width(), 30, 1e-6);
    // y 5 is (40 − 30) / 2, so the square is centred along the longer side at the photo's own
    // pixel size.
    EXPECT_NEAR(steps->squares[0].y(), 5, 1e-6);
}

}  // namespace
}  // namespace tovrin
