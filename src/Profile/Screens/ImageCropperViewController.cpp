/*
 * Builds the crop screen: a black root holds a container sized to the photo's aspect, the photo
 * filling it, and the crop frame on top. Every touch and every handle step goes into `geometry_`,
 * which owns the frame; after each move `layoutCropper` copies `geometry_.frame()` onto the
 * cropper view. `viewWillAppear` seeds the wanted frame from the view's size, and
 * `viewDidLayoutSubviews` gives `geometry_` the container's size. Done asks `geometry_` to map the
 * frame to photo pixels before cutting. Delegate calls go through a weak pointer, so a delegate
 * that is gone hears nothing.
 */
#include "Profile/Screens/ImageCropperViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/imaging/ImageDrawing.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"

namespace tovrin {

namespace {

// Space left on each side of the container: in a 320-point-wide view the photo is at most 300
// points wide.
constexpr double SideMargin = 10;

}  // namespace

// The cropper is a child of the container, so its frame is in container coordinates, the same ones
// the touches are converted into and `geometry_` works in.
void ImageCropperViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::black);
    imageContainerView_ = new ui::View(root);
    imageContainerView_->setAccessibilityIdentifier(QStringLiteral("ImageContainerView"));
    imageView_ = new ui::ImageView(imageContainerView_);
    // Filling does not distort, because the container is given the photo's own aspect during
    // layout.
    imageView_->setContentMode(ui::ContentMode::ScaleToFill);
    imageCropperView_ = new ImageCropperView(imageContainerView_);
    imageCropperView_->setAccessibilityIdentifier(QStringLiteral("ImageCropperView"));
    setView(root);
}

void ImageCropperViewController::viewDidLoad() {
    setTitle(localizedString("Crop Image"));
    // The buttons and the handle capture only a weak reference, so they do not keep the controller
    // alive and do nothing once it is gone.
    const auto weak = weakSelf<ImageCropperViewController>();
    auto cancel = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Cancel, [weak] {
        if (auto self = weak.lock()) self->didTapCancelButton();
    });
    cancel->setAccessibilityIdentifier(QStringLiteral("CropCancelButton"));
    navigationItem().setLeftBarButtonItem(cancel);
    auto done = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Done, [weak] {
        if (auto self = weak.lock()) self->didTapDoneButton();
    });
    done->setAccessibilityIdentifier(QStringLiteral("CropDoneButton"));
    navigationItem().setRightBarButtonItem(done);
    // `image_` reaches the image view only here, so `setImage` must come before the view loads.
    imageView_->setImage(ui::Image(image_));
    imageCropperView_->handleBR()->setDragHandler([weak](double by) {
        if (auto self = weak.lock()) self->dragHandle(by);
    });
}

// A step of the handle by the keys or a screen reader: the drag a finger on the handle makes.
void ImageCropperViewController::dragHandle(double by) {
    // The step is run as a whole touch: it starts one point inside the frame's bottom-right corner
    // and moves by the same amount on both axes. A step of 10 pulls the corner 10 right and 10
    // down, and -10 pulls it up and left. `endTouch` leaves no touch open.
    geometry_.beginTouch(geometry_.frame().bottomRight() - QPointF(1, 1));
    geometry_.moveTouch(QPointF(by, by));
    geometry_.endTouch();
    layoutCropper();
}

void ImageCropperViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The wanted frame comes from the whole view's size, which is known before layout has sized
    // the container.
    geometry_.setInitialWantedFrame(view()->bounds().size());
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void ImageCropperViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Closes any touch state `geometry_` still holds when the screen has appeared.
    geometry_.endTouch();
}

// The photo at its own aspect, as large as fits below the bar, its top 20 points below it.
void ImageCropperViewController::viewDidLayoutSubviews() {
    const QRectF bounds = view()->bounds();
    // Example: a 320×568 view with a 64-point guide gives top 84 and an available area of 300×464.
    // A 1000×2000 photo then scales to 232×464 and is placed at x = (320 − 232) / 2 = 44. Without
    // a photo, the container fills the available area.
    const double top = topLayoutGuideLength() + ContainerTopMargin;
    const QSizeF available(bounds.width() - 2 * SideMargin, bounds.height() - top - ContainerTopMargin);
    QSizeF size = image_.isNull() ? available : QSizeF(image_.size()).scaled(available, Qt::KeepAspectRatio);
    imageContainerView_->setFrame(
        QRectF((bounds.width() - size.width()) / 2, top, size.width(), size.height()));
    imageView_->setFrame(QRectF(QPointF(), size));
    // The size goes to `geometry_` before `layoutCropper`, so the frame that is placed already
    // reflects the new container.
    geometry_.setContainerSize(size);
    layoutCropper();
}

void ImageCropperViewController::layoutCropper() {
    imageCropperView_->setFrame(geometry_.frame());
}

void ImageCropperViewController::touchesBegan(const ui::Touches& touches) {
    if (touches.empty()) return;
    // Only the first touch counts. Its location is taken in container coordinates, as the frame
    // is.
    geometry_.beginTouch(touches.front().locationInView(imageContainerView_));
}

void ImageCropperViewController::touchesMoved(const ui::Touches& touches) {
    if (touches.empty()) return;
    const ui::Touch& touch = touches.front();
    // Both window points are converted into the container before subtracting, so the delta is in
    // container points.
    const QPointF now = imageContainerView_->convertPointFrom(touch.windowLocation, nullptr);
    const QPointF before = imageContainerView_->convertPointFrom(touch.previousWindowLocation, nullptr);
    geometry_.moveTouch(now - before);
    layoutCropper();
}

void ImageCropperViewController::touchesEnded(const ui::Touches&) {
    // Runs even for an empty touch list, so a touch is always ended.
    geometry_.endTouch();
    layoutCropper();
}

void ImageCropperViewController::didTapCancelButton() {
    if (auto delegate = delegate_.lock()) delegate->imageCropperViewControllerDidCancel(*this);
}

void ImageCropperViewController::didTapDoneButton() {
    const QImage cropped = croppedImage();
    if (auto delegate = delegate_.lock())
        delegate->imageCropperViewControllerDidFinishCroppingImage(*this, cropped);
}

// The picker's photos are decoded upright at scale 1 already: their pixels are their points.
QImage ImageCropperViewController::croppedImage() const {
    // With no photo, or before the view is loaded, the result is a null image.
    if (image_.isNull() || !imageView_) return {};
    QImage upright = image_;
    // A pixel ratio of 1 makes the photo's size its pixel size. `cropRectInPixels` gets the frame,
    // the width the photo is shown at, and that pixel size.
    upright.setDevicePixelRatio(1);
    const QRect rect = ImageCropperGeometry::cropRectInPixels(geometry_.frame(), imageView_->frame().width(),
                                                              upright.size());
    return imaging::croppedImage(upright, QRectF(rect));
}

}  // namespace tovrin
