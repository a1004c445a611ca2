#pragma once

#include <QImage>
#include <QPointer>
#include <memory>

#include "Profile/ImageCropperGeometry.h"
#include "Profile/Screens/ImageCropperView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/ImageView.h"

namespace tovrin {

class ImageCropperViewController;

class ImageCropperViewControllerDelegate {
public:
    virtual ~ImageCropperViewControllerDelegate() = default;
    virtual void imageCropperViewControllerDidFinishCroppingImage(ImageCropperViewController& cropper,
                                                                  const QImage& image) = 0;
    virtual void imageCropperViewControllerDidCancel(ImageCropperViewController& cropper) = 0;
};

// The first step after a photo was picked: the photo at its own aspect with a crop frame the member
// moves by dragging inside it and resizes by its corner handle (`ImageCropperGeometry` decides where
// it stands). Done cuts the frame's part out of the upright photo in its own pixels; Cancel only
// tells the delegate. The screen takes the touches of all its views.
class ImageCropperViewController : public ui::ViewController {
public:
    static constexpr double ContainerTopMargin = 20;

    const QImage& image() const { return image_; }
    // Before the view loads.
    void setImage(const QImage& image) { image_ = image; }
    std::shared_ptr<ImageCropperViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImageCropperViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    ui::View* imageContainerView() const { return imageContainerView_; }
    ui::ImageView* imageView() const { return imageView_; }
    ImageCropperView* imageCropperView() const { return imageCropperView_; }
    const ImageCropperGeometry& geometry() const { return geometry_; }

    void didTapCancelButton();
    void didTapDoneButton();
    void dragHandle(double by);
    // The part of the upright photo under the frame.
    QImage croppedImage() const;

    void touchesBegan(const ui::Touches& touches) override;
    void touchesMoved(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void layoutCropper();

    QImage image_;
    std::weak_ptr<ImageCropperViewControllerDelegate> delegate_;
    QPointer<ui::View> imageContainerView_;
    QPointer<ui::ImageView> imageView_;
    QPointer<ImageCropperView> imageCropperView_;
    ImageCropperGeometry geometry_;
};

}  // namespace tovrin
