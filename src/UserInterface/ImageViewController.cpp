/*
 * Shows one photo in a zooming scroll view. loadView nests the image view in a container inside
 * the scroll view; viewDidLoad applies the stored image, name and zoom limits and hooks up the
 * double tap. While unzoomed, layout sizes all three to the page. Zooming scales the container,
 * and the image view follows its bounds. showImageWhenLoaded swaps out any pending request, and
 * the destructor cancels one still held.
 */
#include "UserInterface/ImageViewController.h"

#include "Categories/UI/ScrollView+Zoom.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace tovrin {

// The photo fills its page below the bar; no inset makes an unzoomed photo scroll.
ImageViewController::ImageViewController() {
    setAutomaticallyAdjustsScrollViewInsets(false);
}

ImageViewController::~ImageViewController() {
    if (!imageRequest_.isNull()) imageRequest_.cancel();
}

void ImageViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::black);
    auto* scroll = new ui::ScrollView();
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    auto* container = new ui::View();
    auto* image = new ui::ImageView();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    container->addSubview(image);
    scroll->addSubview(container);
    root->addSubview(scroll);
    scrollView_ = scroll;
    containerView_ = container;
    imageView_ = image;
    // The scroll view asks this controller for the view to zoom and reports each zoom step.
    scroll->setDelegate(weakSelf<ImageViewController>());

    tapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>();
    // Its action is added in viewDidLoad, where it can reach doubleTapDetected.
    tapGestureRecognizer_->setNumberOfTapsRequired(2);
    scroll->addGestureRecognizer(tapGestureRecognizer_);
    setView(root);
}

void ImageViewController::showImageWhenLoaded(Promise<QImage> request) {
    // A newer request cancels the older one, so an earlier photo cannot arrive after it and
    // replace it.
    if (!imageRequest_.isNull()) imageRequest_.cancel();
    imageRequest_ = request;
    // A null request only drops the old one; the image already kept stays.
    if (request.isNull()) return;
    request.then(weakSelf<ImageViewController>(), [](ImageViewController& self, const QImage& image) {
        // Stored even before the view exists, so viewDidLoad can show it later.
        self.image_ = ui::Image(image);
        // The image view is null until loadView has run.
        if (!self.imageView_) return;
        self.imageView_->setImage(self.image_);
        self.view()->setNeedsLayout();
    });
}

void ImageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    imageView_->setAccessibilityIdentifier(QStringLiteral("ImageIdentifier"));
    imageView_->setAccessibilityLabel(photoName_);
    imageView_->setImage(image_);
    scrollView_->setMinimumZoomScale(MinimumZoomScale);
    scrollView_->setMaximumZoomScale(MaximumZoomScale);
    // Captured weakly, so the recognizer does not keep the controller alive.
    tapGestureRecognizer_->addTarget([weak = weakSelf<ImageViewController>()](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->doubleTapDetected();
    });
}

void ImageViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const QSizeF size = view()->bounds().size();
    scrollView_->setFrame(QRectF(QPointF(0, 0), size));
    // A zoomed photo keeps its scale and place; an unzoomed one fills the page.
    if (scrollView_->zoomScale() != scrollView_->minimumZoomScale()) return;
    containerView_->setFrame(QRectF(QPointF(0, 0), size));
    imageView_->setFrame(containerView_->bounds());
    // Content the size of the page means an unzoomed photo cannot scroll.
    scrollView_->setContentSize(size);
}

ui::View* ImageViewController::viewForZooming(ui::ScrollView&) {
    return containerView_;
}

void ImageViewController::scrollViewDidZoom(ui::ScrollView&) {
    // The container is what zooms; the image view keeps filling its bounds.
    imageView_->setFrame(containerView_->bounds());
}

void ImageViewController::doubleTapDetected() {
    ui::ScrollView* scroll = scrollView_;
    // The image view grows with the zoom, so its points are content points; the helper takes a
    // point of the visible area.
    const QPointF inImage = tapGestureRecognizer_->locationInView(imageView_);
    // Example: a tap at content y 900 with the content scrolled down by 600 becomes y 300 in the
    // visible area.
    const QPointF visible = imageView_->convertPoint(inImage, scroll) - scroll->contentOffset();
    // At full zoom the tap zooms back out to the minimum, animated; otherwise it zooms fully in at
    // the tapped point.
    if (scroll->zoomScale() == scroll->maximumZoomScale()) {
        scroll->setZoomScale(scroll->minimumZoomScale(), true);
    } else {
        maxZoomToPoint(*scroll, visible, true);
    }
}

}  // namespace tovrin
