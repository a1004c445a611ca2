/*
 * Lets the member choose a square part of a photo by pinching and dragging it inside a square
 * scroll view. loadView builds the black root view, the bordered scroll view and the image view.
 * viewWillAppear lays out first so the window has its size, then resets the zoom. Done converts
 * the scroll view's current offset and zoom back into a square in the photo's points and hands it,
 * with the photo, to the delegate.
 */
#include "Profile/Screens/ThumbnailPickerViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/imaging/ImageDrawing.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"

namespace tovrin {

void ThumbnailPickerViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::black);
    scrollView_ = new ui::ScrollView(root);
    scrollView_->setAccessibilityIdentifier(QStringLiteral("ThumbnailWindow"));
    scrollView_->setBorder(1, Qt::white);
    imageView_ = new ui::ImageView();
    imageView_->setContentMode(ui::ContentMode::ScaleToFill);
    // The picture the square chooses from, heard as the photo viewer's are.
    imageView_->setAccessibilityLabel(localizedString("Photo"));
    scrollView_->addSubview(imageView_);
    setView(root);
}

void ThumbnailPickerViewController::viewDidLoad() {
    setTitle(localizedString("Select Thumbnail"));
    const auto weak = weakSelf<ThumbnailPickerViewController>();
    auto done = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Done, [weak] {
        if (auto self = weak.lock()) self->didTapDoneButton();
    });
    done->setAccessibilityIdentifier(QStringLiteral("ThumbnailDoneButton"));
    navigationItem().setRightBarButtonItem(done);
    scrollView_->setDelegate(sharedSelf<ThumbnailPickerViewController>());
    // The photo is set once here. A new image set later shows only after loadView and viewDidLoad
    // run again, while resetZoom reads the stored image on each appearance.
    imageView_->setImage(ui::Image(image_));
    // The window sits below the bar already: an inset for the bar would let the photo be dragged
    // down off the window's top, and the square above the photo.
    setAutomaticallyAdjustsScrollViewInsets(false);
}

void ThumbnailPickerViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Layout runs before the reset, so windowSide and the window's frame match the current bounds.
    view()->layoutIfNeeded();
    resetZoom();
}

// The window: a square 40 points in from each side, centred in the space below the bar.
void ThumbnailPickerViewController::viewDidLayoutSubviews() {
    const QRectF bounds = view()->bounds();
    const double side = windowSide();
    const double top = topLayoutGuideLength();
    // With bounds of 375×667 and a bar length of 64, the side is 295 and the top is 64 + (667 − 64
    // − 295) / 2 = 218. When the space below the bar is shorter than the side, the window sits
    // right under the bar.
    scrollView_->setFrame(
        QRectF(WindowInset, top + std::max(0.0, (bounds.height() - top - side) / 2), side, side));
}

double ThumbnailPickerViewController::windowSide() {
    // For a view 375 wide the window side is 375 − 80 = 295, clamped at 0 for views narrower than
    // 80.
    return std::max(0.0, view()->bounds().width() - 2 * WindowInset);
}

void ThumbnailPickerViewController::resetZoom() {
    if (image_.isNull()) return;
    const QSizeF size = imaging::imageSize(image_);
    const double side = windowSide();
    const double shorter = std::min(size.width(), size.height());
    // For a 1200×800 photo and a side of 295, the minimum zoom is 295 / 800 = 0.36875. A 50×50
    // photo gives 5.9, which also raises the maximum from 5 to 5.9.
    const double minimum = shorter > 0 ? side / shorter : 1;
    // The zoom returns to exactly 1 before the frame and content size are set, so both are in the
    // photo's own unzoomed points.
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(1);
    scrollView_->setZoomScale(1);
    imageView_->setFrame(QRectF(QPointF(), size));
    scrollView_->setContentSize(size);
    scrollView_->setMinimumZoomScale(minimum);
    scrollView_->setMaximumZoomScale(std::max(MaximumZoomScale, minimum));
    scrollView_->setZoomScale(minimum);
    // This offset centres the photo. For 1200×800 at 0.36875 the content is 442.5 wide, giving an
    // x of (442.5 − 295) / 2 = 73.75 and a y of 0.
    scrollView_->setContentOffset(
        QPointF((size.width() * minimum - side) / 2, (size.height() * minimum - side) / 2));
}

QRectF ThumbnailPickerViewController::thumbnailSquare() const {
    const double zoom = scrollView_->zoomScale();
    const QPointF offset = scrollView_->bounds().topLeft();
    // The offset and window side are divided by the zoom to get back to the photo's points. With a
    // zoom of 0.36875 and an offset of (73.75, 0), the result is the square (200, 0, 800, 800).
    const double side = scrollView_->bounds().width() / zoom;
    return QRectF(offset.x() / zoom, offset.y() / zoom, side, side);
}

void ThumbnailPickerViewController::didTapDoneButton() {
    const QRectF square = thumbnailSquare();
    // The square is computed before the delegate is looked up. If the delegate is gone, Done does
    // nothing.
    if (auto delegate = delegate_.lock())
        delegate->thumbnailPickerViewControllerDidPickThumbnail(*this, square, image_);
}

// Pinching scales the image view, which is why the zoom divides out in thumbnailSquare.
ui::View* ThumbnailPickerViewController::viewForZooming(ui::ScrollView&) {
    return imageView_;
}

}  // namespace tovrin
