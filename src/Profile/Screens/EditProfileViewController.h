#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Profile/ManagedField.h"
#include "Profile/ProfileUpdate.h"
#include "Profile/Screens/EditProfileView.h"
#include "Profile/Screens/EditProfileViewControllerDelegate.h"
#include "Profile/Screens/EditProfileViewControllerServices.h"
#include "Profile/Screens/ImageCropperViewController.h"
#include "Profile/Screens/ProfileAttributePicker.h"
#include "Profile/Screens/ThumbnailPickerViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {

namespace ui {
class ActivityIndicatorView;
class BarButtonItem;
class TapGestureRecognizer;
}  // namespace ui

class AdController;
class Error;
class Injector;
class LabelledTextView;
class ManagedFieldsManager;
class MediaService;
class MyProfileImageManager;
class NearbyUser;
class ProfileUpdateQueue;
class ProfileService;
class SelectableOptions;
class SocialNetwork;
class StatusMessageQueue;
class UnitConverter;
class UploadImageService;
class UserSession;

// The member's own profile in one form: loaded from the profile service, saved whole as one
// `ProfileUpdate`, the new profile handed to the delegate (the router), which announces it and pops
// the screen. Save stays disabled until the profile has loaded and the member changed something, so
// an empty form never overwrites the profile; a failed load offers a retry. A picker row the member
// did not turn sends the loaded option even when the list lacks its code, and a list row keeps the
// loaded options its list lacks: a save never erases what the member did not touch. The option
// lists are those the rows were filled from, for the screen's life.
//
// A new photo goes through the in-window picker, the cropper and the thumbnail picker in one modal
// stack and is uploaded at once, apart from Save. The photo the profile carries is recorded as
// pending moderation before the upload; once no upload runs and none succeeded, a failure puts back
// the record the uploads found, so no photo stays marked for a moderation that will never come.
class EditProfileViewController : public ui::ViewController,
                                  public ProfileAttributePickerDelegate,
                                  public ui::ImagePickerControllerDelegate,
                                  public ImageCropperViewControllerDelegate,
                                  public ThumbnailPickerViewControllerDelegate {
public:
    explicit EditProfileViewController(EditProfileViewControllerServices services);
    ~EditProfileViewController() override;

    // The container outlives the screen; it makes the photo flow's screens.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }
    // The shared session's option lists, taken when the screen was made.
    const std::shared_ptr<ManagedFieldsManager>& managedFieldsManager() const {
        return managedFieldsManager_;
    }

    const std::shared_ptr<NearbyUser>& nearbyUser() const { return nearbyUser_; }
    void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) { nearbyUser_ = std::move(nearbyUser); }
    std::shared_ptr<EditProfileViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<EditProfileViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<FullProfile>& fullProfile() const { return fullProfile_; }
    bool showDistance() const { return showDistance_; }
    const std::vector<double>& heightValues() const { return heightValues_; }
    const QStringList& possibleHeightStrings() const { return possibleHeightStrings_; }
    const std::vector<double>& weightValues() const { return weightValues_; }
    const QStringList& possibleWeightStrings() const { return possibleWeightStrings_; }
    const std::shared_ptr<SelectableOptions>& selectableTribes() const { return selectableTribes_; }
    const std::shared_ptr<SelectableOptions>& selectableLookingFors() const { return selectableLookingFors_; }
    const std::shared_ptr<ui::BarButtonItem>& saveButtonItem() const { return saveButtonItem_; }
    const std::shared_ptr<ui::BarButtonItem>& spinnerBarItem() const { return spinnerBarItem_; }
    ui::ActivityIndicatorView* spinner() const;
    ui::ScrollView* scrollView() const { return scrollView_; }
    EditProfileView* editProfileView() const { return editProfileView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& imageTapGestureRecognizer() const {
        return imageTapGestureRecognizer_;
    }

    // The position of the entry nearest to the value (ties to the later one); none without a value
    // or entries.
    static qint64 nearestValueIndexToValue(std::optional<double> value, const std::vector<double>& values);

    void popSelf();
    void didTapSaveButton();
    // Sends the update; also the retry of a failed save, with the same update.
    void updateProfile(const ProfileUpdate& profileUpdate);
    void enableSaveButton();
    void closeAnyOpenPicker();
    void didShowIntentionToDismissKeyboard();
    void scrollFocusedControlIntoView();
    void profileAttributePickerWasTapped(ProfileAttributePicker& picker) override;
    void editTribesViewTapped();
    void editLookingForViewTapped();
    // The photo's pending-moderation mark: on when the record names the profile's photo.
    void setupModerationView();
    // The source sheet of a new photo.
    void didTapProfileImageView();
    void takePhotoAlertActionHandler();
    void photoLibraryAlertActionHandler();
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                            const QVariantMap& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void imageCropperViewControllerDidFinishCroppingImage(ImageCropperViewController& cropper,
                                                          const QImage& image) override;
    void imageCropperViewControllerDidCancel(ImageCropperViewController& cropper) override;
    void thumbnailPickerViewControllerDidPickThumbnail(ThumbnailPickerViewController& picker,
                                                       const QRectF& thumbnail, const QImage& image) override;
    // The square's part of the image, at the screen's scale, for the banner.
    static QImage thumbnailForImage(const QImage& image, const QRectF& coordinates);
    // The upload of the last chosen photo; its failure's retry runs it again.
    const std::shared_ptr<std::function<void()>>& deferredImageSaverBlock() const {
        return deferredImageSaverBlock_;
    }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void loadProfile();
    std::optional<QString> shownImageHash() const;
    void didLoadProfile(const std::shared_ptr<FullProfile>& profile);
    void didFailToLoadProfile(const Error& error, quint64 session);
    // A save and what its answer needs, apart from the editor: the answer and the banner's Retry
    // outlive an editor the member left, but not the member's session.
    struct Save {
        std::weak_ptr<EditProfileViewController> editor;
        std::shared_ptr<ProfileService> profileService;
        std::shared_ptr<ProfileUpdateQueue> profileUpdateQueue;
        std::shared_ptr<StatusMessageQueue> statusMessageQueue;
        std::weak_ptr<EditProfileViewControllerDelegate> delegate;
        std::shared_ptr<FullProfile> fullProfile;
        ProfileUpdate update;
        std::shared_ptr<UserSession> session;
        quint64 sessionGeneration = 0;

        bool isForCurrentSession() const;
    };
    static void send(const Save& save);
    static void didSave(const Save& save, const ProfileUpdate& saved);
    static void didFailToSave(const Save& save, const Error& error);
    static void retry(const Save& save);
    void updateViewWithExtendedProfile();
    void updateEditTribesView();
    void updateEditLookingForsView();
    void updateSocialNetworkView(LabelledTextView& view, const std::optional<SocialNetwork>& network);
    std::vector<SocialNetwork> socialNetworksFromViews() const;
    // The list's options whose texts are selected, in the order of the selection.
    static std::vector<ManagedField> selectedManagedFieldsForSelectableOptions(
        const SelectableOptions& options, const std::vector<ManagedField>& managedFields);
    // The option a picker row sends: the chosen one, or the loaded one the list lacks while the member
    // has not turned the wheel.
    std::optional<ManagedField> pickedField(const ProfileAttributePicker& picker,
                                            const std::vector<ManagedField>& list,
                                            const std::optional<ManagedField>& loaded) const;
    // The chosen options and the loaded ones the list lacks.
    // The form makes no list models for a profile without attributes: nothing is chosen then.
    static std::vector<ManagedField> listedFields(const SelectableOptions* options,
                                                  const std::vector<ManagedField>& list,
                                                  const std::optional<std::vector<ManagedField>>& loaded);
    void generatePossibleHeightsInCurrentUnits();
    void generatePossibleWeightsInCurrentUnits();
    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    void keyboardAppearanceChanged(const Notification& notification);
    void layoutForm();
    void presentImagePicker(ui::ImagePickerController::SourceType sourceType);
    std::shared_ptr<std::function<void()>> makeUploadStep(const QImage& image, const QRectF& thumbnail);
    void setRightBarButtonItem(const std::shared_ptr<ui::BarButtonItem>& item);
    void uploadDidEnd();

    std::shared_ptr<ProfileService> profileService_;
    std::shared_ptr<ProfileUpdateQueue> profileUpdateQueue_;
    std::shared_ptr<UploadImageService> uploadImageService_;
    std::shared_ptr<MediaService> mediaService_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<UnitConverter> unitConverter_;
    std::shared_ptr<AdController> adController_;
    std::shared_ptr<MyProfileImageManager> myProfileImageManager_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<ManagedFieldsManager> managedFieldsManager_;
    Injector* injector_ = nullptr;

    std::shared_ptr<NearbyUser> nearbyUser_;
    std::weak_ptr<EditProfileViewControllerDelegate> delegate_;
    std::shared_ptr<FullProfile> fullProfile_;
    bool showDistance_ = false;
    // Whether the member changed anything; Save waits for it and for the profile.
    bool changed_ = false;
    // From Save (or its retry) to the save's failure; a success leaves the screen to its owner.
    bool saving_ = false;
    bool appearedOnce_ = false;
    std::vector<double> heightValues_;
    QStringList possibleHeightStrings_;
    std::vector<double> weightValues_;
    QStringList possibleWeightStrings_;
    // The option lists as the rows were filled from them.
    std::vector<ManagedField> bodyTypes_;
    std::vector<ManagedField> ethnicities_;
    std::vector<ManagedField> relationshipStatuses_;
    std::vector<ManagedField> tribes_;
    std::vector<ManagedField> lookingFors_;
    std::shared_ptr<SelectableOptions> selectableTribes_;
    std::shared_ptr<SelectableOptions> selectableLookingFors_;
    std::shared_ptr<ui::BarButtonItem> saveButtonItem_;
    std::shared_ptr<ui::BarButtonItem> spinnerBarItem_;
    std::shared_ptr<ui::TapGestureRecognizer> imageTapGestureRecognizer_;
    std::shared_ptr<std::function<void()>> deferredImageSaverBlock_;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<EditProfileView> editProfileView_;
    std::vector<NotificationToken> observations_;
};

}  // namespace tovrin
