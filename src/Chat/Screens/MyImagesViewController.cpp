/*
 * Shows the member's chat photos as a grid in which item 0 is an add-photo cell and item n is the
 * hash at index n-1. The member can select several photos and send their hashes to the delegate
 * through a button under the grid. loadView builds the grid and the button, and viewDidLoad wires
 * the grid's callbacks and two layout constraints. The relative priority of those constraints
 * decides whether viewWillLayoutSubviews places the button in view or just below the pane.
 * Reloads, selection changes and finished uploads all go through transitionSendButton, which
 * retitles the button and swaps the hide constraint's priority. The add cell leads to an action
 * sheet and then a picker; the picked photo is resized, uploaded, added to the list and selected,
 * and a failed upload queues a retry banner.
 */
#include "Chat/Screens/MyImagesViewController.h"

#include <algorithm>
#include <cmath>

#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/Screens/AddImageCollectionViewCell.h"
#include "Chat/Screens/MinimumContentHeightCollectionViewLayout.h"
#include "Chat/Screens/MyImagesCollectionViewCell.h"
#include "Chat/UploadImageService.h"
#include "Chat/UserImageHashManager.h"
#include "Media/ImageResizer.h"
#include "Media/MediaService.h"
#include "StatusMessages/StatusMessage.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AnimationDelegate.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

namespace {

const QString MyImagesHeaderReuseIdentifier = QStringLiteral("Header");
constexpr double MyImagesHeaderHeight = 36;
constexpr double SendImagesButtonHeight = 50;
// The hide constraint wins over the pivot at this priority and yields to it at the lower one.
constexpr float kHighPriority = 999;
constexpr float kPivotPriority = 998;
// isSendButtonShown compares against exactly this value, so this and kHighPriority must stay on
// either side of kPivotPriority.
constexpr float kYieldingPriority = 250;

// Above the first row, out of sight until the member pulls the grid down.
class MyImagesHeaderView : public ui::CollectionReusableView {
public:
    // The label is sized to the header's bounds on every layout pass, so it stays centred at any
    // header width.
    MyImagesHeaderView() : label_(new ui::Label()) {
        label_->setText(localizedString("Your chat photos"));
        label_->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 13));
        label_->setTextColor(tovrinGray3Color());
        label_->setTextAlignment(Qt::AlignCenter);
        addSubview(label_);
    }

protected:
    void layoutSubviews() override { label_->setFrame(bounds()); }

private:
    ui::Label* label_;
};

}  // namespace

MyImagesViewController::MyImagesViewController() = default;

// The QPointer is null if the grid was already destroyed with its parent view. Otherwise the grid
// is detached here so it stops calling back into this controller.
MyImagesViewController::~MyImagesViewController() {
    if (imagesCollectionView_) {
        imagesCollectionView_->setDataSource({});
        imagesCollectionView_->setDelegate({});
    }
}

void MyImagesViewController::setupWithMediaService(std::shared_ptr<MediaService> mediaService,
                                                   std::shared_ptr<Router> router,
                                                   std::shared_ptr<UploadImageService> uploadImageService) {
    mediaService_ = std::move(mediaService);
    router_ = std::move(router);
    uploadImageService_ = std::move(uploadImageService);
}

// floor(width / 80), with at least one column. For example, 375 gives floor(4.69) = 4, and 50
// gives 0, which is raised to 1.
int MyImagesViewController::numberOfColumnsForWidth(double width) {
    return std::max(1, int(std::floor(width / MinimumColumnWidth)));
}

double MyImagesViewController::itemSideForWidth(double width) {
    const int columns = numberOfColumnsForWidth(width);
    // The gaps between columns are taken out before dividing the width. For example, 375 with 4
    // columns gives (375 - 3 * 1) / 4 = 93. A width of 0 gives 1 column and side 0, and the max
    // keeps a negative result at 0.
    return std::max(0.0, (width - (columns - 1) * ItemSpacing) / columns);
}

void MyImagesViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    setView(root);

    // The layout is kept so that later layout passes can resize items and query the header height
    // and item frames. The 36 pt header is what topOffsetToFirstCell scrolls past.
    layout_ = std::make_shared<MinimumContentHeightCollectionViewLayout>();
    layout_->setMinimumLineSpacing(ItemSpacing);
    layout_->setMinimumInteritemSpacing(ItemSpacing);
    layout_->setHeaderReferenceSize(QSizeF(0, MyImagesHeaderHeight));
    imagesCollectionView_ = new ui::CollectionView(layout_);
    imagesCollectionView_->setBackgroundColor(tovrinGrayBlack1Color());
    imagesCollectionView_->setAccessibilityIdentifier(QStringLiteral("My Images"));
    imagesCollectionView_->setAccessibilityLabel(localizedString("My photos"));
    // Multiple selection is what lets several photos go out in one send.
    imagesCollectionView_->setAllowsMultipleSelection(true);
    imagesCollectionView_->registerCell(AddImageCollectionViewCell::ReuseIdentifier,
                                        [] { return new AddImageCollectionViewCell(); });
    imagesCollectionView_->registerCell(MyImagesCollectionViewCell::ReuseIdentifier,
                                        [] { return new MyImagesCollectionViewCell(); });
    imagesCollectionView_->registerSupplementaryView(ui::CollectionView::ElementKindSectionHeader,
                                                     MyImagesHeaderReuseIdentifier,
                                                     [] { return new MyImagesHeaderView(); });
    root->addSubview(imagesCollectionView_);

    sendImagesButton_ = new ui::Button();
    sendImagesButton_->setAccessibilityIdentifier(QStringLiteral("send images button"));
    sendImagesButton_->setBackgroundColor(tovrinGoldenRodColor());
    sendImagesButton_->setTitleColor(Qt::white);
    sendImagesButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    // The button starts hidden. This matches viewDidLoad, where the hide constraint starts out
    // winning.
    sendImagesButton_->setHidden(true);
    root->addSubview(sendImagesButton_);
}

void MyImagesViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // The grid and the button's action hold only weak references, so they never keep this
    // controller alive.
    imagesCollectionView_->setDataSource(weakSelf<MyImagesViewController>());
    imagesCollectionView_->setDelegate(weakSelf<MyImagesViewController>());
    sendImagesButton_->addTarget(ui::Control::TouchUpInside,
                                 [weak = weakSelf<MyImagesViewController>()](ui::Control&) {
                                     if (const auto self = weak.lock()) self->sendPhotoDidTap();
                                 });
    // The hide constraint starts at 999, above the pivot's 998, so the first layout pass places
    // the button below the pane.
    hideSendButtonConstraint_ = std::make_shared<ui::LayoutConstraint>(0, kHighPriority);
    pivotSendButtonConstraint_ = std::make_shared<ui::LayoutConstraint>(0, kPivotPriority);
    view()->addConstraint(hideSendButtonConstraint_);
    view()->addConstraint(pivotSendButtonConstraint_);
}

void MyImagesViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The flag is set only on first presentation or push, not when the pane reappears after a
    // covering screen such as the picker closes. This keeps the member's scroll position on
    // return.
    if (isBeingPresented() || isMovingToParentViewController()) adjustContentOffsetInLayout_ = true;
}

// The grid fills the pane; the button's top sits at the pane's bottom while the hide constraint
// wins, its bottom there once the hide constraint yields.
void MyImagesViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    imagesCollectionView_->setFrame(area);
    const double side = itemSideForWidth(area.width());
    // The item size is set only when it changes, so the layout is not invalidated on every pass.
    if (layout_->itemSize() != QSizeF(side, side)) layout_->setItemSize(QSizeF(side, side));
    const bool hidden =
        ui::LayoutConstraint::winner(hideSendButtonConstraint_.get(), pivotSendButtonConstraint_.get()) ==
        hideSendButtonConstraint_.get();
    sendImagesButton_->setFrame(QRectF(area.left(),
                                       hidden ? area.bottom() : area.bottom() - SendImagesButtonHeight,
                                       area.width(), SendImagesButtonHeight));
    // The last row can always scroll above the button in sight.
    const double bottom = hidden ? 0 : SendImagesButtonHeight;
    // The inset is reassigned only when it differs, so an unchanged inset is not written back on
    // every layout pass.
    if (imagesCollectionView_->contentInset().bottom != bottom) {
        ui::EdgeInsets insets = imagesCollectionView_->contentInset();
        insets.bottom = bottom;
        imagesCollectionView_->setContentInset(insets);
    }
}

// The header's height plus the section's top inset, for example 36 + 0 = 36.
double MyImagesViewController::topOffsetToFirstCell() const {
    return layout_->headerReferenceSize().height() + layout_->sectionInset().top;
}

void MyImagesViewController::viewDidLayoutSubviews() {
    const double height = view()->bounds().height();
    // The content is always at least one pane plus the header tall, so the header can be scrolled
    // out of sight even with few photos. For example, a 216 pt pane gives 252.
    layout_->setMinimumContentHeight(float(height + topOffsetToFirstCell()));
    // This waits for a real height, then clears the flag so the header is hidden once per
    // appearance.
    if (adjustContentOffsetInLayout_ && height > 0) {
        imagesCollectionView_->setContentOffset(QPointF(0, topOffsetToFirstCell()), false);
        adjustContentOffsetInLayout_ = false;
    }
}

// A selected photo the new list lacks is no longer counted by the send button.
void MyImagesViewController::setImageHashes(const QStringList& imageHashes) {
    reloadWithImageHashes(imageHashes);
    transitionSendButton();
}

// The grid's own selection is by position; the photos shift when one is added in front, so the
// selection follows the hashes.
void MyImagesViewController::reloadWithImageHashes(const QStringList& imageHashes) {
    // The selection is read before imageHashes_ changes, because selectedImageHashes maps grid
    // positions through the current list.
    const QStringList selected = selectedImageHashes();
    imageHashes_ = imageHashes;
    // Before the view loads, only the list is stored; the grid reads it when it is created.
    if (!imagesCollectionView_) return;
    // The positional selection is cleared so no old index path lands on a different photo after
    // the reload.
    for (const auto& indexPath : imagesCollectionView_->indexPathsForSelectedItems())
        imagesCollectionView_->deselectItem(indexPath, false);
    imagesCollectionView_->reloadData();
    // Item = index + 1 because item 0 is the add cell. For example, with the list [c, a, b] and a
    // selected, item 2 is selected. If a hash appears twice, every copy is selected.
    for (qsizetype index = 0; index < imageHashes_.size(); ++index) {
        if (selected.contains(imageHashes_[index]))
            imagesCollectionView_->selectItem(ui::IndexPath{0, int(index + 1)}, false);
    }
}

QStringList MyImagesViewController::selectedImageHashes() const {
    QStringList hashes;
    if (!imagesCollectionView_) return hashes;
    auto selected = imagesCollectionView_->indexPathsForSelectedItems();
    // The grid may report selections in tap order, so they are sorted to give grid order. For
    // example, taps on items 3 then 1 yield the hashes at indexes 0 and 2.
    std::sort(selected.begin(), selected.end());
    for (const auto& indexPath : selected) {
        // Item 0 and any item past the list map outside the list and are dropped.
        const qsizetype index = indexPath.item - 1;
        if (index >= 0 && index < imageHashes_.size()) hashes << imageHashes_[index];
    }
    return hashes;
}

bool MyImagesViewController::isSendButtonShown() const {
    // This is false before viewDidLoad, while the constraint is still null.
    return hideSendButtonConstraint_ && hideSendButtonConstraint_->priority() == kYieldingPriority;
}

void MyImagesViewController::sendPhotoDidTap() {
    const QStringList hashes = selectedImageHashes();
    // If the delegate is gone, the tap does nothing.
    if (const auto told = delegate()) told->myImagesViewControllerDidSelectImageHashes(*this, hashes);
}

void MyImagesViewController::transitionSendButtonTriggeredBySelection() {
    transitionSendButton();
}

void MyImagesViewController::transitionSendButtonTriggeredByDeselection() {
    transitionSendButton();
}

void MyImagesViewController::transitionSendButton() {
    // The constraints exist only once the view has loaded.
    if (!isViewLoaded()) return;
    const qsizetype count = selectedImageHashes().size();
    if (count == 0) {
        // Hiding is requested only from the shown state, so repeated deselections do not restart
        // the animation.
        if (isSendButtonShown()) changeSendButtonTopPriority(kHighPriority);
        return;
    }
    // The count is captured by value. The QPointer guards against the button being destroyed
    // before the block runs.
    auto setContent = [button = sendImagesButton_, count] {
        if (!button) return;
        if (count == 1) {
            button->setTitle(localizedString("Send photo"));
            button->setAccessibilityLabel(localizedString("Send single photo"));
        } else {
            button->setTitle(
                localizedString("Send %@ photos").replace(QStringLiteral("%@"), QString::number(count)));
            button->setAccessibilityLabel(localizedString("Send multiple photos"));
        }
        button->setImage(ui::Image());
    };
    // The new title is applied without animation so it does not animate along with the slide.
    if (animationDelegate_)
        animationDelegate_->performWithoutAnimation(setContent);
    else
        setContent();
    // If the button is already up, a change in count only retitles it.
    if (!isSendButtonShown()) changeSendButtonTopPriority(kYieldingPriority);
}

// Out of sight the button is also hidden, so that no one hears a button they cannot see.
void MyImagesViewController::changeSendButtonTopPriority(float priority) {
    // The animation blocks may run later, so they hold QPointers and skip any view that no longer
    // exists.
    const QPointer<ui::View> root = view();
    const QPointer<ui::Button> button = sendImagesButton_;
    const bool showing = priority == kYieldingPriority;
    // The button is unhidden before it animates, so the rise is seen; it is hidden again only in
    // the completion.
    if (showing && button) button->setHidden(false);
    auto change = [constraint = hideSendButtonConstraint_, root, priority] {
        constraint->setPriority(priority);
        if (root) root->layoutIfNeeded();
    };
    auto done = [constraint = hideSendButtonConstraint_, button](bool) {
        // The priority is checked when the animation finishes, not the one that was requested. If
        // a show arrives during a hide animation, the button stays visible.
        if (button && constraint->priority() != kYieldingPriority) button->setHidden(true);
    };
    if (animationDelegate_) {
        animationDelegate_->animateWithDuration(SendButtonAnimationDuration, change, done);
    } else {
        // Without an animation delegate, the change and its completion run at once.
        change();
        done(true);
    }
}

// The add-photo cell: the sheet of the sources this machine has, then a new picker for the choice.
void MyImagesViewController::addImageCollectionViewCellDidTap(AddImageCollectionViewCell&) {
    // The add cell never becomes selected, because shouldSelectItem refuses item 0. This call just
    // re-syncs the button with the current selection.
    transitionSendButtonTriggeredByDeselection();
    using Source = ui::ImagePickerController::SourceType;
    auto sheet =
        std::make_shared<ui::AlertController>(QString(), QString(), ui::AlertController::Style::ActionSheet);
    const auto weak = weakSelf<MyImagesViewController>();
    sheet->setAccessibilityLabel(localizedString("Add Image"));
    // A source is offered only if it is available. With neither camera nor library, the sheet
    // holds only Cancel.
    if (ui::ImagePickerController::isSourceTypeAvailable(Source::Camera))
        sheet->addAction(std::make_shared<ui::AlertAction>(
            localizedString("Take Photo"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
                if (const auto self = weak.lock()) self->presentPickerWithSourceType(Source::Camera);
            }));
    if (ui::ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary))
        sheet->addAction(std::make_shared<ui::AlertAction>(
            localizedString("Photo Library"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
                if (const auto self = weak.lock()) self->presentPickerWithSourceType(Source::PhotoLibrary);
            }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentViewController(sheet, true);
    sheet->view()->setTintColor(defaultBlueColor());
}

void MyImagesViewController::presentPickerWithSourceType(ui::ImagePickerController::SourceType sourceType) {
    // Without an injector, choosing a source from the sheet does nothing.
    if (!injector_) return;
    auto picker = injector_->get<ui::ImagePickerController>();
    picker->setSourceType(sourceType);
    if (sourceType == ui::ImagePickerController::SourceType::Camera) {
        using Device = ui::ImagePickerController::CameraDevice;
        // The front camera is preferred where one exists; otherwise the rear camera is used.
        picker->setCameraDevice(
            ui::ImagePickerController::isCameraDeviceAvailable(Device::Front) ? Device::Front : Device::Rear);
    }
    picker->setDelegate(weakSelf<MyImagesViewController>());
    presentViewController(picker, true);
}

// The photo as picked, once the picker has closed, scaled to fit the upload's limit.
void MyImagesViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ui::ImagePickerController& picker, const QVariantMap& info) {
    // The image is read before the picker closes. A missing entry yields a null QImage.
    const QImage image = info.value(ui::ImagePickerControllerOriginalImage).value<QImage>();
    // The strong capture keeps the controller alive until the dismissal finishes and the upload
    // has started.
    picker.dismissViewController(true, [self = sharedSelf<MyImagesViewController>(), image] {
        // The photo is fitted into a 2048 by 2048 box. Without a resizer, the full-size photo is
        // uploaded.
        const QImage scaled = self->imageResizer_ ? self->imageResizer_->resizeImage(
                                                        image, QSizeF(MaximumImageSide, MaximumImageSide))
                                                  : image;
        self->attemptUploadWithImage(scaled);
    });
}

// Nothing to upload.
void MyImagesViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker) {
    picker.dismissViewController(true);
}

// The pane stays until its upload has answered, so the photo is registered even when the member
// closed the pane meanwhile; a failure's retry banner holds it with the same photo. The banner and
// its retry are the member's session's: after a sign-out neither shows nor acts.
void MyImagesViewController::attemptUploadWithImage(const QImage& image) {
    if (!uploadImageService_) return;
    const auto self = sharedSelf<MyImagesViewController>();
    // The session is read again on each attempt, including each retry. It is 0 when there is no
    // queue.
    const quint64 session = statusMessageQueue_ ? statusMessageQueue_->currentSession() : 0;
    uploadImageService_->uploadChatImage(image)
        .then([self](const QString& imageHash) { self->didUploadImageHash(imageHash); })
        .catchError([self, image, session](const Error& error) {
            // Without a queue, a failed upload is dropped with no banner.
            if (!self->statusMessageQueue_) return;
            self->statusMessageQueue_->enqueueStatusMessage(
                StatusMessage(tvr_errorStringForActionString(error, localizedString("upload image")),
                              StatusMessageStyleRetry,
                              [self, image] { self->attemptUploadWithImage(image); }),
                session);
        });
}

// The new photo first in the member's list, shown and selected beside the earlier selection; a
// photo the list already held is selected where it stands.
void MyImagesViewController::didUploadImageHash(const QString& imageHash) {
    // With a manager, its list after the add is taken as the new order. Without one, the hash is
    // put first unless it is already listed.
    QStringList listed = imageHashes_;
    if (userImageHashManager_) {
        userImageHashManager_->addImageHash(imageHash);
        listed = userImageHashManager_->imageHashes();
    } else if (!listed.contains(imageHash)) {
        listed.prepend(imageHash);
    }
    reloadWithImageHashes(listed);
    if (!imagesCollectionView_) return;
    // indexOf returns -1 for an absent hash. The clamp keeps the result at 0, so the index path
    // stays a photo item.
    const qsizetype index = std::max<qsizetype>(0, imageHashes_.indexOf(imageHash));
    const ui::IndexPath indexPath{0, int(index + 1)};
    imagesCollectionView_->selectItem(indexPath, true);
    scrollItemToBottomEdge(indexPath);
    // The button is updated here explicitly for the selection just made in code.
    transitionSendButtonTriggeredBySelection();
}

// The photo's row at the grid's bottom edge, but the grid never goes up past its first row for it: a
// photo in the first rows leaves the header out of sight, where the member left it.
void MyImagesViewController::scrollItemToBottomEdge(const ui::IndexPath& indexPath) {
    // Layout is forced so the item's attributes reflect the data just reloaded.
    imagesCollectionView_->layoutIfNeeded();
    const auto attributes = layout_->layoutAttributesForItem(indexPath);
    if (!attributes) return;
    // This is the offset that puts the item's bottom at the visible bottom, above the button's
    // inset. For example, a frame bottom of 400, a height of 216 and an inset of 50 give 234.
    const double bottomEdge = attributes->frame.bottom() - imagesCollectionView_->bounds().height() +
                              imagesCollectionView_->contentInset().bottom;
    const double top = topOffsetToFirstCell();
    // The upper bound is raised to at least top so that clamp's bounds stay ordered when the
    // content is short. For example, a bottomEdge of 10 becomes 36.
    const double y =
        std::clamp(bottomEdge, top, std::max(top, imagesCollectionView_->maximumContentOffset().y()));
    imagesCollectionView_->setContentOffset(QPointF(imagesCollectionView_->contentOffset().x(), y), true);
}

int MyImagesViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    // One extra item for the add cell, so an empty list still shows it.
    return int(imageHashes_.size()) + 1;
}

ui::CollectionViewCell* MyImagesViewController::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                       const ui::IndexPath& indexPath) {
    if (indexPath.item == 0) {
        auto* cell = collectionView.dequeueReusableCell<AddImageCollectionViewCell>(
            AddImageCollectionViewCell::ReuseIdentifier, indexPath);
        cell->setDelegate(weakSelf<MyImagesViewController>());
        return cell;
    }
    auto* cell = collectionView.dequeueReusableCell<MyImagesCollectionViewCell>(
        MyImagesCollectionViewCell::ReuseIdentifier, indexPath);
    // Photo items start at 1, so item - 1 indexes the list.
    const QString& hash = imageHashes_.at(indexPath.item - 1);
    // Told apart by their place in the grid, as a member points at them.
    cell->setAccessibilityLabel(localizedFormat("Photo %@", {QString::number(indexPath.item)}));
    // Without a media service, the cell gets an empty promise.
    cell->setImagePromise(mediaService_ ? mediaService_->chatImageForMediaHash(hash) : Promise<QImage>());
    return cell;
}

ui::CollectionReusableView* MyImagesViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const QString& kind, const ui::IndexPath& indexPath) {
    // Kinds other than the header get no view.
    if (kind != ui::CollectionView::ElementKindSectionHeader) return nullptr;
    return collectionView.dequeueReusableSupplementaryView(kind, MyImagesHeaderReuseIdentifier, indexPath);
}

// The add-photo cell takes its touches itself: every selected item is a photo.
bool MyImagesViewController::shouldSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    return indexPath.item > 0;
}

// This matches shouldSelectItem, so the add cell shows no selection feedback.
bool MyImagesViewController::shouldHighlightItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    return indexPath.item > 0;
}

void MyImagesViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath&) {
    transitionSendButtonTriggeredBySelection();
}

void MyImagesViewController::didDeselectItem(ui::CollectionView&, const ui::IndexPath&) {
    // Selection and deselection both end in the same button update, which reads the whole
    // selection again.
    transitionSendButtonTriggeredByDeselection();
}

}  // namespace tovrin
