#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <memory>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {

class ThumbnailPickerViewController;

class ThumbnailPickerViewControllerDelegate {
public:
    virtual ~ThumbnailPickerViewControllerDelegate() = default;
    // The square in the photo's own points (its pixels, for the photos of the photo flow).
    virtual void thumbnailPickerViewControllerDidPickThumbnail(ThumbnailPickerViewController& picker,
                                                               const QRectF& thumbnail,
                                                               const QImage& image) = 0;
};

// The step after the cropper: the photo in a square window 40 points in from each side, zoomed by
// pinching and moved by dragging until the part to serve as the square thumbnail fills it. Each
// appearance starts again at the zoom where the photo's shorter side spans the window, centred; the
// zoom goes up to 5, or to that minimum when a tiny photo needs more.
class ThumbnailPickerViewController : public ui::ViewController, public ui::ScrollViewDelegate {
public:
    static constexpr double WindowInset = 40;
    static constexpr double MaximumZoomScale = 5;

    const QImage& image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    std::shared_ptr<ThumbnailPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ThumbnailPickerViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    ui::ScrollView* scrollView() const { return scrollView_; }
    ui::ImageView* imageView() const { return imageView_; }

    // The square the window shows now, in the photo's points.
    QRectF thumbnailSquare() const;
    void didTapDoneButton();

    ui::View* viewForZooming(ui::ScrollView& scrollView) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    double windowSide();
    void resetZoom();

    QImage image_;
    std::weak_ptr<ThumbnailPickerViewControllerDelegate> delegate_;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<ui::ImageView> imageView_;
};

}  // namespace tovrin
