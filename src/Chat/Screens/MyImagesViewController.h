#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "Chat/Screens/AddImageCollectionViewCellDelegate.h"
#include "Chat/Screens/MyImagesViewControllerDelegate.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/CollectionView.h"

namespace tovrin {

namespace ui {
class LayoutConstraint;
}

class AnimationDelegate;
class ImageResizer;
class Injector;
class MediaService;
class MinimumContentHeightCollectionViewLayout;
class Router;
class StatusMessageQueue;
class UploadImageService;
class UserImageHashManager;

// The member's chat photos in place of the keyboard: an add-photo cell, then one square per photo,
// newest first, as many columns of at least 80 pt as fit. A picked photo is uploaded at once,
// registered at the front of the member's list and selected; the photos selected go to the
// delegate with the send button that rises from under the grid. The selection is kept by photo
// across reloads, so the photos sent are those chosen, in grid order. New per request from the
// container.
class MyImagesViewController : public ui::ViewController,
                               public AddImageCollectionViewCellDelegate,
                               public ui::ImagePickerControllerDelegate,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate {
public:
    static constexpr double MinimumColumnWidth = 80;
    static constexpr double ItemSpacing = 1;
    static constexpr double MaximumImageSide = 2048;
    static constexpr double SendButtonAnimationDuration = 0.2;

    MyImagesViewController();
    ~MyImagesViewController() override;

    // The container sets the pane up with these, then hands it the rest one by one.
    void setupWithMediaService(std::shared_ptr<MediaService> mediaService, std::shared_ptr<Router> router,
                               std::shared_ptr<UploadImageService> uploadImageService);
    void setAnimationDelegate(std::shared_ptr<AnimationDelegate> animationDelegate) {
        animationDelegate_ = std::move(animationDelegate);
    }
    void setUserImageHashManager(std::shared_ptr<UserImageHashManager> userImageHashManager) {
        userImageHashManager_ = std::move(userImageHashManager);
    }
    void setImageResizer(std::shared_ptr<ImageResizer> imageResizer) {
        imageResizer_ = std::move(imageResizer);
    }
    void setStatusMessageQueue(std::shared_ptr<StatusMessageQueue> statusMessageQueue) {
        statusMessageQueue_ = std::move(statusMessageQueue);
    }
    // The container outlives the pane; it makes the image pickers.
    void setInjector(Injector* injector) { injector_ = injector; }

    std::shared_ptr<MyImagesViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MyImagesViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const QStringList& imageHashes() const { return imageHashes_; }
    // Keeps the list and reloads the grid; photos still listed stay selected.
    void setImageHashes(const QStringList& imageHashes);

    // Columns for a grid of that width: max(1, floor(width / 80)).
    static int numberOfColumnsForWidth(double width);
    // The side of a square item in a grid of that width, the columns 1 pt apart.
    static double itemSideForWidth(double width);

    ui::CollectionView* imagesCollectionView() const { return imagesCollectionView_; }
    ui::Button* sendImagesButton() const { return sendImagesButton_; }
    bool isSendButtonShown() const;
    // The hashes of the selected photos, in grid order.
    QStringList selectedImageHashes() const;

    void sendPhotoDidTap();
    // Uploads the scaled photo; on failure a retry banner uploads the same photo again.
    void attemptUploadWithImage(const QImage& image);

    // AddImageCollectionViewCellDelegate
    void addImageCollectionViewCellDidTap(AddImageCollectionViewCell& cell) override;
    // ui::ImagePickerControllerDelegate
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                            const QVariantMap& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                   const ui::IndexPath& indexPath) override;
    ui::CollectionReusableView* viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                            const QString& kind,
                                                            const ui::IndexPath& indexPath) override;
    // ui::CollectionViewDelegate
    bool shouldSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    bool shouldHighlightItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didDeselectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

private:
    void presentPickerWithSourceType(ui::ImagePickerController::SourceType sourceType);
    void didUploadImageHash(const QString& imageHash);
    // The top of the first row: the grid's offset with the header just out of sight above.
    double topOffsetToFirstCell() const;
    void scrollItemToBottomEdge(const ui::IndexPath& indexPath);
    void reloadWithImageHashes(const QStringList& imageHashes);
    void transitionSendButtonTriggeredBySelection();
    void transitionSendButtonTriggeredByDeselection();
    void transitionSendButton();
    void changeSendButtonTopPriority(float priority);

    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<UploadImageService> uploadImageService_;
    std::shared_ptr<UserImageHashManager> userImageHashManager_;
    std::shared_ptr<ImageResizer> imageResizer_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<AnimationDelegate> animationDelegate_;
    Injector* injector_ = nullptr;
    std::weak_ptr<MyImagesViewControllerDelegate> delegate_;
    QStringList imageHashes_;
    std::shared_ptr<MinimumContentHeightCollectionViewLayout> layout_;
    QPointer<ui::CollectionView> imagesCollectionView_;
    QPointer<ui::Button> sendImagesButton_;
    std::shared_ptr<ui::LayoutConstraint> hideSendButtonConstraint_;
    std::shared_ptr<ui::LayoutConstraint> pivotSendButtonConstraint_;
    bool adjustContentOffsetInLayout_ = false;
};

}  // namespace tovrin
