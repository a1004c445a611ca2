/*
 * Runs the own-profile editor: it fills the form from the member's record and the loaded full
 * profile, tracks changes to enable Save, runs the photo flow and sends the save. The photo flow
 * runs from an action sheet through the image picker, the cropper and the thumbnail picker to an
 * upload step that owns its own retry. Rows the member has touched are never overwritten by a late
 * profile load, and `changed_` plus `fullProfile_` together decide when Save is enabled. Saves and
 * uploads run in bundles that outlive the screen: a `Save` or the step holds only weak links to
 * the controller and checks the session before reporting.
 */
#include "Profile/Screens/EditProfileViewController.h"

#include <algorithm>

#include <cmath>
#include <limits>

#include "API/NearbyUser.h"
#include "API/TovrinServiceError.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/UserSession.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Chat/UploadImageService.h"
#include "Media/ImageResizer.h"
#include "Media/MediaService.h"
#include "Media/MyProfileImageManager.h"
#include "Navigation/AdController.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/FullProfile.h"
#include "Profile/ManagedFieldsManager.h"
#include "Profile/ProfileAttributesFormatter.h"
#include "Profile/ProfileService.h"
#include "Profile/ProfileUpdateQueue.h"
#include "Profile/Screens/BasicEditProfileAttributeView.h"
#include "Profile/Screens/EditProfileAttributeToggle.h"
#include "Profile/Screens/EditProfileView.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/LabelledTextViewWithDisclosure.h"
#include "Profile/Screens/SelectableOptionsViewController.h"
#include "Profile/SelectableOptions.h"
#include "Profile/SocialNetwork.h"
#include "StatusMessages/StatusMessage.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "Units/UnitConverter.h"
#include "UserInterface/ModeratedImageView.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/imaging/ImageDrawing.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {

namespace {

// Seconds for the animated relayout when a picker row opens or closes.
constexpr double PickerAnimationDuration = 0.3;
// A cropped image is resized to fit within a 2048 by 2048 square before the thumbnail picker gets
// it.
constexpr double MaximumUploadSide = 2048;
// Points added below the focused row, so it does not sit flush against the keyboard.
constexpr double FocusedRowMargin = 10;

// One text per field, in the fields' order; a field without a representation gives an empty
// string. Picker index i therefore means field i, which positionOf and pickedField rely on.
QStringList displayTexts(const std::vector<ManagedField>& fields) {
    QStringList texts;
    for (const auto& field : fields) texts << field.localizedStringRepresentation().value_or(QString());
    return texts;
}

// Index of the field by full equality. It is NotFound when the field is absent or not in the list;
// for example, list [A, B, C] and field B give 1.
qint64 positionOf(const std::optional<ManagedField>& field, const std::vector<ManagedField>& list) {
    if (!field) return ProfileAttributePicker::NotFound;
    const auto found = std::find(list.begin(), list.end(), *field);
    return found == list.end() ? ProfileAttributePicker::NotFound : qint64(found - list.begin());
}

// Matches by code alone, so a loaded field counts as known if any list entry has its code.
bool listHasCode(const std::vector<ManagedField>& list, qint32 code) {
    return std::any_of(list.begin(), list.end(),
                       [code](const ManagedField& field) { return field.code() == code; });
}

// The rows answer for the text input inside them.
bool rowIsFirstResponder(ui::View* row) {
    // The text-view form is tried first; any other row, such as a picker, never counts as focused.
    if (auto* text = qobject_cast<LabelledTextView*>(row)) return text->isFirstResponder();
    if (auto* line = qobject_cast<BasicEditProfileAttributeView*>(row)) return line->isFirstResponder();
    return false;
}

// A missing list becomes empty, so its picker has no options and every lookup in it is NotFound.
std::vector<ManagedField> listOrNone(const std::optional<std::vector<ManagedField>>& list) {
    return list.value_or(std::vector<ManagedField>());
}

}  // namespace

// Each service is moved out of the bundle.
EditProfileViewController::EditProfileViewController(EditProfileViewControllerServices services)
    : profileService_(std::move(services.profileService)),
      profileUpdateQueue_(std::move(services.profileUpdateQueue)),
      uploadImageService_(std::move(services.uploadImageService)),
      mediaService_(std::move(services.mediaService)),
      statusMessageQueue_(std::move(services.statusMessageQueue)),
      unitConverter_(std::move(services.unitConverter)),
      adController_(std::move(services.adController)),
      myProfileImageManager_(std::move(services.myProfileImageManager)),
      notificationCenter_(std::move(services.notificationCenter)) {
    // Without a current session, no managed fields manager is set and every managed list stays
    // empty.
    if (auto session = UserSession::sharedSession()) managedFieldsManager_ = session->managedFieldsManager();
    // The height and weight tables are built here, so they exist before viewDidLoad hands them to
    // the pickers.
    generatePossibleHeightsInCurrentUnits();
    generatePossibleWeightsInCurrentUnits();
}

EditProfileViewController::~EditProfileViewController() = default;

// Walks the display units from the minimum to the maximum by the step and stores centimetres and
// their text at the same index. For example, a minimum of 4, a maximum of 5 and a step of 0.5 give
// three entries: 4, 4.5 and 5.
void EditProfileViewController::generatePossibleHeightsInCurrentUnits() {
    const double step = unitConverter_->UIHeightUnitStepperValue();
    for (double units = unitConverter_->UIHeightUnitMinValue();
         units <= unitConverter_->UIHeightUnitMaxValue(); units += step) {
        const double centimeters = unitConverter_->centimetersForHeightUnits(units);
        heightValues_.push_back(centimeters);
        possibleHeightStrings_ << unitConverter_->heightStringFromCentimeters(centimeters);
    }
}

// Same walk as for heights, in weight units, storing grams; weightValues_[i] matches
// possibleWeightStrings_[i].
void EditProfileViewController::generatePossibleWeightsInCurrentUnits() {
    const double step = unitConverter_->UIWeightUnitStepperValue();
    for (double units = unitConverter_->UIWeightUnitMinValue();
         units <= unitConverter_->UIWeightUnitMaxValue(); units += step) {
        const double grams = unitConverter_->gramsForWeightUnits(units);
        weightValues_.push_back(grams);
        possibleWeightStrings_ << unitConverter_->weightStringFromGrams(grams);
    }
}

// Linear scan for the smallest absolute difference; `<=` lets a tie go to the later index. For
// example, values [170, 172.5, 175] and 171.25 give distances 1.25, 1.25 and 3.75, so the result
// is 1. A missing value or an empty table gives NotFound.
qint64 EditProfileViewController::nearestValueIndexToValue(std::optional<double> value,
                                                           const std::vector<double>& values) {
    if (!value) return ProfileAttributePicker::NotFound;
    double best = std::numeric_limits<double>::max();
    qint64 position = ProfileAttributePicker::NotFound;
    for (size_t index = 0; index < values.size(); ++index) {
        const double distance = std::abs(*value - values[index]);
        if (distance <= best) {
            position = qint64(index);
            best = distance;
        }
    }
    return position;
}

// The indicator is reached through the bar item's custom view; the result is null before
// viewDidLoad builds the item.
ui::ActivityIndicatorView* EditProfileViewController::spinner() const {
    return spinnerBarItem_ ? qobject_cast<ui::ActivityIndicatorView*>(spinnerBarItem_->customView().get())
                           : nullptr;
}

// Root, then scroll view, then form; their frames are set only in viewDidLayoutSubviews.
void EditProfileViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::white);
    scrollView_ = new ui::ScrollView();
    scrollView_->setAccessibilityIdentifier(QStringLiteral("EditProfileScrollView"));
    editProfileView_ = new EditProfileView();
    scrollView_->addSubview(editProfileView_);
    root->addSubview(scrollView_);
    setView(root);
}

void EditProfileViewController::viewDidLoad() {
    // Every UI callback captures this weak handle, so rows and buttons never keep the controller
    // alive.
    const auto weak = weakSelf<EditProfileViewController>();
    EditProfileView& form = *editProfileView_;
    // The name comes from the member's record, not the loaded profile;
    // updateViewWithExtendedProfile never touches it.
    form.editNameView()->setText(nearbyUser_ ? nearbyUser_->displayName() : QString());
    // Two characters allow ages 0 to 99.
    form.editAgeView()->setMaximumInputLength(2);
    form.doneButton()->setAction([weak] {
        if (auto self = weak.lock()) self->didShowIntentionToDismissKeyboard();
    });

    // The lists are filled before the pickers get their texts, so text positions match the
    // positions used later in save and load.
    if (managedFieldsManager_) {
        bodyTypes_ = listOrNone(managedFieldsManager_->allBodyTypes());
        ethnicities_ = listOrNone(managedFieldsManager_->allEthnicities());
        relationshipStatuses_ = listOrNone(managedFieldsManager_->allRelationshipStatuses());
        tribes_ = listOrNone(managedFieldsManager_->allTribes());
        lookingFors_ = listOrNone(managedFieldsManager_->allLookingFors());
    }
    // Every picker starts with no selection until the profile arrives; height and weight use the
    // generated tables.
    const std::pair<ProfileAttributePicker*, QStringList> pickers[] = {
        {form.editHeightView(), possibleHeightStrings_},
        {form.editWeightView(), possibleWeightStrings_},
        {form.editBodyTypeView(), displayTexts(bodyTypes_)},
        {form.editEthnicityView(), displayTexts(ethnicities_)},
        {form.editRelationshipStatusView(), displayTexts(relationshipStatuses_)}};
    for (const auto& [picker, values] : pickers) {
        picker->setDelegate(weakSelf<EditProfileViewController>());
        picker->setPossibleValues(values, ProfileAttributePicker::NotFound);
    }

    // A tap on the photo opens the source sheet; the photo is made tappable and exposed to
    // accessibility as a button.
    imageTapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->didTapProfileImageView();
    });
    form.profileImageView()->addGestureRecognizer(imageTapGestureRecognizer_);
    form.profileImageView()->setUserInteractionEnabled(true);
    form.profileImageView()->setAccessibilityLabel(localizedString("Profile photo"));
    form.profileImageView()->setAccessibilityRole(QAccessible::Button);
    form.profileImageView()->setIsAccessibilityElement(true);

    // Flipping the toggle counts as a change; taps on the tribes and looking-for rows push their
    // option lists.
    form.editShowAgeView()->addTarget(ui::Control::ValueChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->enableSaveButton();
    });
    form.editTribesView()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->editTribesViewTapped();
    });
    form.editLookingForView()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->editLookingForViewTapped();
    });

    // The tokens are kept in observations_; a notification arriving after the controller is gone
    // finds no self and does nothing.
    observations_.push_back(notificationCenter_->addObserver(ui::Keyboard::WillShowNotification, nullptr,
                                                             [weak](const Notification& notification) {
                                                                 if (auto self = weak.lock())
                                                                     self->keyboardWillShow(notification);
                                                             }));
    observations_.push_back(notificationCenter_->addObserver(ui::Keyboard::WillHideNotification, nullptr,
                                                             [weak](const Notification& notification) {
                                                                 if (auto self = weak.lock())
                                                                     self->keyboardWillHide(notification);
                                                             }));

    loadProfile();

    setTitle(localizedString("Edit Profile"));
    saveButtonItem_ =
        std::make_shared<ui::BarButtonItem>(localizedString("Save"), ui::BarButtonItem::Style::Plain, [weak] {
            if (auto self = weak.lock()) self->didTapSaveButton();
        });
    saveButtonItem_->setTitleTextAttributes(tovrinFont(QStringLiteral("DIN OT"), 16), tovrinGoldenRodColor());
    saveButtonItem_->setAccessibilityIdentifier(QStringLiteral("SaveButton"));
    // Save starts disabled; enableSaveButton or didLoadProfile enables it once there is both a
    // change and a loaded profile.
    saveButtonItem_->setEnabled(false);
    navigationItem().setRightBarButtonItem(saveButtonItem_);

    auto back = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("back")),
                                                    ui::BarButtonItem::Style::Plain, [weak] {
                                                        if (auto self = weak.lock()) self->popSelf();
                                                    });
    back->setAccessibilityLabel(localizedString("Back"));
    back->setBackItem(true);
    back->setAccessibilityIdentifier(QStringLiteral("BackButton"));
    navigationItem().setLeftBarButtonItem(back);

    // Built once and swapped into the right bar slot while a save runs.
    auto* indicator = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::White);
    indicator->setColor(tovrinGoldenRodColor());
    indicator->setAccessibilityLabel(localizedString("Saving"));
    indicator->setFrame(QRectF(QPointF(), indicator->sizeThatFits(QSizeF())));
    // The indicator is handed to the bar item as its custom view, where spinner() finds it.
    spinnerBarItem_ = std::make_shared<ui::BarButtonItem>(ui::sharedWidget(indicator));

    TOVRIN_EVENT(*this, EVENT_edit_profile_viewed);
}

// Holds the screen until it answers, as every block of this screen does.
void EditProfileViewController::loadProfile() {
    // With no member record, nothing loads, fullProfile_ stays null, and didTapSaveButton returns
    // early.
    if (!nearbyUser_) return;
    const auto self = sharedSelf<EditProfileViewController>();
    // The session is captured now, so a failure banner belongs to the session that started the
    // load.
    const quint64 session = statusMessageQueue_->currentSession();
    profileService_->fullProfileForID(nearbyUser_->profileID())
        .then([self](const std::shared_ptr<FullProfile>& profile) { self->didLoadProfile(profile); })
        .catchError([self, session](const Error& error) { self->didFailToLoadProfile(error, session); });
}

void EditProfileViewController::didLoadProfile(const std::shared_ptr<FullProfile>& profile) {
    fullProfile_ = profile;
    updateViewWithExtendedProfile();
    const auto& attributes = fullProfile_->extendedProfileAttributes();
    // The form has no row for distance; the loaded value is kept only to be sent back, and it is
    // false when unset.
    showDistance_ = attributes && attributes->showDistance().value_or(false);
    // A change made before the profile came enables Save now.
    if (changed_ && navigationItem().rightBarButtonItem() == saveButtonItem_)
        saveButtonItem_->setEnabled(true);
}

// Without the loaded profile a save would overwrite it with an empty form: Save stays disabled and
// the member may fetch it again.
void EditProfileViewController::didFailToLoadProfile(const Error& error, quint64 session) {
    // The retry reloads through a weak handle, so a banner tapped after the screen is gone does
    // nothing.
    const auto weak = weakSelf<EditProfileViewController>();
    statusMessageQueue_->enqueueStatusMessage(
        StatusMessage(tvr_errorStringForActionString(error, localizedString("load profile")),
                      StatusMessageStyleRetry,
                      [weak] {
                          if (auto self = weak.lock()) self->loadProfile();
                      }),
        session);
}

void EditProfileViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The moderation overlay is checked on every appearance.
    setupModerationView();
    // The photo fetch and the ad switch-off run on the first appearance or on a real present or
    // push, not on a return from a pushed option list.
    if (!appearedOnce_ || isBeingPresented() || isMovingToParentViewController()) {
        appearedOnce_ = true;
        const auto weak = weakSelf<EditProfileViewController>();
        mediaService_->profileImageForMediaHash(shownImageHash()).then([weak](const QImage& image) {
            // The fetched photo is set only if the screen and its view still exist when the fetch
            // answers.
            if (auto self = weak.lock(); self && self->isViewLoaded())
                self->editProfileView_->profileImageView()->setImage(ui::Image(image));
        });
        adController_->setAllowBannerAd(false);
    }
    // Refreshed on every appearance, so choices made in a pushed option list, which edits the same
    // SelectableOptions, show on return.
    updateEditTribesView();
    updateEditLookingForsView();
}

// The photo the own profile shows: the one approved meanwhile, else the member's record's.
std::optional<QString> EditProfileViewController::shownImageHash() const {
    // The manager's current hash wins; with neither, there is no hash.
    if (const auto& current = myProfileImageManager_->currentImageHash()) return current;
    return nearbyUser_ ? nearbyUser_->mediaHash() : std::nullopt;
}

void EditProfileViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Editing ends before leaving, which also lowers the keyboard.
    view()->endEditing(false);
}

void EditProfileViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    // Ads come back only when the screen really leaves, mirroring the switch-off in
    // viewWillAppear.
    if (isBeingDismissed() || isMovingFromParentViewController()) adController_->setAllowBannerAd(true);
}

void EditProfileViewController::viewDidLayoutSubviews() {
    // The scroll view fills the root, then the form is measured at the new width.
    scrollView_->setFrame(view()->bounds());
    layoutForm();
}

// The form's height comes from its sizeThatFits at the scroll width, and the content size equals
// the form's size. layoutIfNeeded places the rows at once, which lets the picker animation blocks
// animate the new frames.
void EditProfileViewController::layoutForm() {
    const double width = scrollView_->bounds().width();
    const QSizeF size = editProfileView_->sizeThatFits(QSizeF(width, 0));
    editProfileView_->setFrame(QRectF(QPointF(), size));
    scrollView_->setContentSize(size);
    editProfileView_->layoutIfNeeded();
}

void EditProfileViewController::setupModerationView() {
    // This only turns the overlay on; after a failed upload, the step's failure path sets it back.
    if (myProfileImageManager_->shouldShowOverlayForImageHash(nearbyUser_ ? nearbyUser_->mediaHash()
                                                                          : std::nullopt))
        editProfileView_->profileImageView()->setIsPendingApproval(true);
}

// Only sources the device has are offered; with neither, the sheet holds only Cancel.
void EditProfileViewController::didTapProfileImageView() {
    using Source = ui::ImagePickerController::SourceType;
    auto sheet =
        std::make_shared<ui::AlertController>(QString(), QString(), ui::AlertController::Style::ActionSheet);
    const auto weak = weakSelf<EditProfileViewController>();
    sheet->setAccessibilityLabel(localizedString("Profile photo"));
    if (ui::ImagePickerController::isSourceTypeAvailable(Source::Camera))
        sheet->addAction(std::make_shared<ui::AlertAction>(
            localizedString("Take Photo"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
                if (auto self = weak.lock()) self->takePhotoAlertActionHandler();
            }));
    if (ui::ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary))
        sheet->addAction(std::make_shared<ui::AlertAction>(
            localizedString("Photo Library"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
                if (auto self = weak.lock()) self->photoLibraryAlertActionHandler();
            }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentViewController(sheet, true);
}

void EditProfileViewController::takePhotoAlertActionHandler() {
    presentImagePicker(ui::ImagePickerController::SourceType::Camera);
}

void EditProfileViewController::photoLibraryAlertActionHandler() {
    presentImagePicker(ui::ImagePickerController::SourceType::PhotoLibrary);
}

void EditProfileViewController::presentImagePicker(ui::ImagePickerController::SourceType sourceType) {
    // Without an injector, no picker is shown.
    if (!injector_) return;
    auto picker = injector_->get<ui::ImagePickerController>();
    picker->setSourceType(sourceType);
    picker->setDelegate(weakSelf<EditProfileViewController>());
    if (sourceType == ui::ImagePickerController::SourceType::Camera) {
        using Device = ui::ImagePickerController::CameraDevice;
        // The front camera is used when the device has one, otherwise the rear one.
        picker->setCameraDevice(
            ui::ImagePickerController::isCameraDeviceAvailable(Device::Front) ? Device::Front : Device::Rear);
    }
    presentViewController(picker, true);
}

void EditProfileViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ui::ImagePickerController& picker, const QVariantMap& info) {
    // The cropper is pushed onto the picker's own navigation stack, so one dismissViewController
    // closes the whole flow.
    if (!injector_) return;
    auto cropper = injector_->get<ImageCropperViewController>();
    cropper->setDelegate(weakSelf<EditProfileViewController>());
    cropper->setImage(info.value(ui::ImagePickerControllerOriginalImage).value<QImage>());
    picker.pushViewController(cropper, true);
}

void EditProfileViewController::imagePickerControllerDidCancel(ui::ImagePickerController&) {
    dismissViewController(true);
}

void EditProfileViewController::imageCropperViewControllerDidFinishCroppingImage(
    ImageCropperViewController& cropper, const QImage& image) {
    if (!injector_) return;
    // Resized before the thumbnail step, so the chosen square is in the resized image's
    // coordinates.
    const QImage resized = ImageResizer().resizeImage(image, QSizeF(MaximumUploadSide, MaximumUploadSide));
    auto thumbnailPicker = injector_->get<ThumbnailPickerViewController>();
    thumbnailPicker->setDelegate(weakSelf<EditProfileViewController>());
    thumbnailPicker->setImage(resized);
    // The thumbnail picker is pushed onto the cropper's stack; without one, nothing is pushed.
    if (auto navigation = cropper.navigationController())
        navigation->pushViewController(thumbnailPicker, true);
}

void EditProfileViewController::imageCropperViewControllerDidCancel(ImageCropperViewController&) {
    dismissViewController(true);
}

void EditProfileViewController::thumbnailPickerViewControllerDidPickThumbnail(ThumbnailPickerViewController&,
                                                                              const QRectF& thumbnail,
                                                                              const QImage& image) {
    // Dismisses the whole photo flow; the new photo counts as a change for Save.
    dismissViewController(true);
    enableSaveButton();
    // Storing the step in the field is what keeps it alive, since the step holds itself only
    // weakly; it runs at once.
    deferredImageSaverBlock_ = makeUploadStep(image, thumbnail);
    (*deferredImageSaverBlock_)();
}

// The step holds the screen only while its upload runs, so its banner shows even after a pop; the
// retry of a failure holds the step and the screen for as long as the banner keeps it. The banners
// and the retry are the session's that started the upload: after a sign-out neither shows nor acts.
std::shared_ptr<std::function<void()>> EditProfileViewController::makeUploadStep(const QImage& image,
                                                                                 const QRectF& thumbnail) {
    // The step refers to itself only through weakStep, so it forms no ownership cycle; the field
    // or a retry banner owns it.
    auto step = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [weak = weakSelf<EditProfileViewController>(), weakStep, image, thumbnail] {
        const auto self = weak.lock();
        const auto again = weakStep.lock();
        // If the screen or this step is gone, for example when a newer upload replaced it, nothing
        // is sent.
        if (!self || !again) return;
        // The shown hash is taken before the upload, so a failure can recompute the overlay for
        // the photo that was showing.
        const std::optional<QString> shown =
            self->nearbyUser_ ? self->nearbyUser_->mediaHash() : std::nullopt;
        // The token carries the session and is ended exactly once, with success or failure.
        const auto upload = self->myProfileImageManager_->beginUploadPendingModeration(shown);
        self->uploadImageService_->uploadProfileImage(image, thumbnail)
            .then([self, image, thumbnail, upload](const QString&) {
                self->myProfileImageManager_->endUploadPendingModeration(upload, true);
                // Brings Save back unless a save is running.
                self->uploadDidEnd();
                if (self->isViewLoaded())
                    self->editProfileView_->profileImageView()->setIsPendingApproval(true);
                // The banner shows the cropped square and goes to the upload's session, so after a
                // sign-out it does not show.
                self->statusMessageQueue_->enqueueStatusMessage(
                    StatusMessage(localizedString("Your new profile image is under moderation"),
                                  StatusMessageStyleInformation, thumbnailForImage(image, thumbnail), {}),
                    upload.session);
                TOVRIN_EVENT(*self, EVENT_edit_profile_photo_uploaded);
            })
            .catchError([self, again, upload, shown](const Error& error) {
                self->myProfileImageManager_->endUploadPendingModeration(upload, false);
                self->uploadDidEnd();
                if (self->isViewLoaded())
                    self->editProfileView_->profileImageView()->setIsPendingApproval(
                        self->myProfileImageManager_->shouldShowOverlayForImageHash(shown));
                // A daily-limit answer gets a plain error banner with no retry, and the step ends
                // here.
                if (isTovrinServiceError(error, TovrinServiceErrorDailyPhotoUploadLimitReached)) {
                    self->statusMessageQueue_->enqueueStatusMessage(
                        StatusMessage(localizedString("You have reached the daily maximum profile photo "
                                                      "uploads, please try again later."),
                                      StatusMessageStyleError),
                        upload.session);
                    return;
                }
                // The retry holds self and the step strongly; tapping it reruns the whole step,
                // with a fresh begin and end pair.
                self->statusMessageQueue_->enqueueStatusMessage(
                    StatusMessage(tvr_errorStringForActionString(error, localizedString("upload image")),
                                  StatusMessageStyleRetry, [self, again] { (*again)(); }),
                    upload.session);
            });
    };
    return step;
}

// The square in whole pixels of the photo, which the photo flow gives at scale 1.
QImage EditProfileViewController::thumbnailForImage(const QImage& image, const QRectF& coordinates) {
    QImage upright = image;
    // The ratio is reset so the rectangle counts in pixels. The rectangle is rounded and clipped
    // to the image: (10.4, 20.6, 100.5, 100.5) on a 100×100 image becomes (10, 21, 101, 101), then
    // (10, 21, 90, 79).
    upright.setDevicePixelRatio(1);
    const QRect pixels(qRound(coordinates.x()), qRound(coordinates.y()), qRound(coordinates.width()),
                       qRound(coordinates.height()));
    return imaging::croppedImage(upright, QRectF(pixels.intersected(upright.rect())));
}

void EditProfileViewController::popSelf() {
    // Pops only when inside a navigation controller.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// A row the member already changed, while the profile was on its way, keeps the member's change.
void EditProfileViewController::updateViewWithExtendedProfile() {
    EditProfileView& form = *editProfileView_;
    const auto attributes = fullProfile_->extendedProfileAttributes();
    // The formatter supplies the about-me text from the attributes, the record and the units.
    const ProfileAttributesFormatter formatter(attributes, nearbyUser_, std::nullopt, unitConverter_);
    if (!form.editAboutMeView()->wasEditedByMember())
        form.editAboutMeView()->setText(formatter.aboutMe().value_or(QString()));
    if (!form.editShowAgeView()->wasChangedByMember())
        form.editShowAgeView()->setToggledOn(attributes && attributes->showAge().value_or(false));
    if (!form.editAgeView()->wasEditedByMember())
        form.editAgeView()->setAttributeValue(
            nearbyUser_ && nearbyUser_->age() ? QString::number(*nearbyUser_->age()) : QString(""));
    // Without attributes, the pickers, lists and social rows keep what they hold; the option lists
    // stay null, so their rows ignore taps.
    if (!attributes) return;
    // Height and weight snap to the nearest table entry; the other three need an exact match, else
    // NotFound.
    const std::pair<ProfileAttributePicker*, qint64> pickers[] = {
        {form.editHeightView(), nearestValueIndexToValue(attributes->heightInCm(), heightValues_)},
        {form.editWeightView(), nearestValueIndexToValue(attributes->weightInGrams(), weightValues_)},
        {form.editBodyTypeView(), positionOf(attributes->bodyType(), bodyTypes_)},
        {form.editEthnicityView(), positionOf(attributes->ethnicity(), ethnicities_)},
        {form.editRelationshipStatusView(),
         positionOf(attributes->relationshipStatus(), relationshipStatuses_)}};
    // Pickers the member touched keep their choice.
    for (const auto& [picker, index] : pickers)
        if (!picker->wasChangedByMember()) picker->setSelectedIndex(index);

    // Only the options of the list count as chosen; the others are kept apart and sent back as they were.
    const auto chosen = [](const std::optional<std::vector<ManagedField>>& loaded,
                           const std::vector<ManagedField>& list) {
        QStringList texts;
        for (const auto& field : loaded.value_or(std::vector<ManagedField>()))
            if (std::find(list.begin(), list.end(), field) != list.end())
                texts << field.localizedStringRepresentation().value_or(QString());
        return texts;
    };
    // The options are rebuilt on each load, with every text in list order and the loaded, listed
    // ones chosen.
    selectableTribes_ =
        std::make_shared<SelectableOptions>(displayTexts(tribes_), chosen(attributes->tribes(), tribes_));
    updateEditTribesView();
    selectableLookingFors_ = std::make_shared<SelectableOptions>(
        displayTexts(lookingFors_), chosen(attributes->lookingFor(), lookingFors_));
    updateEditLookingForsView();

    // If the profile has several handles of one type, the last one wins.
    std::optional<SocialNetwork> instagram;
    std::optional<SocialNetwork> twitter;
    std::optional<SocialNetwork> facebook;
    for (const auto& network : attributes->socialNetworks().value_or(std::vector<SocialNetwork>())) {
        if (network.type() == SocialNetworkTypeInstagram) instagram = network;
        if (network.type() == SocialNetworkTypeTwitter) twitter = network;
        if (network.type() == SocialNetworkTypeFacebook) facebook = network;
    }
    updateSocialNetworkView(*form.editInstagramView(), instagram);
    updateSocialNetworkView(*form.editTwitterView(), twitter);
    updateSocialNetworkView(*form.editFacebookView(), facebook);
}

void EditProfileViewController::updateEditTribesView() {
    // Nothing happens until the options exist; the choices are joined with ", ".
    if (selectableTribes_)
        editProfileView_->editTribesView()->setText(selectableTribes_->selectedOptions().join(", "));
}

void EditProfileViewController::updateEditLookingForsView() {
    if (selectableLookingFors_)
        editProfileView_->editLookingForView()->setText(selectableLookingFors_->selectedOptions().join(", "));
}

void EditProfileViewController::updateSocialNetworkView(LabelledTextView& view,
                                                        const std::optional<SocialNetwork>& network) {
    // A row the member edited keeps its text; a missing network or ID gives an empty row.
    if (view.wasEditedByMember()) return;
    view.setText(network ? network->userID().value_or(QString("")) : QString(""));
}

std::vector<SocialNetwork> EditProfileViewController::socialNetworksFromViews() const {
    std::vector<SocialNetwork> networks;
    // Facebook, Twitter, Instagram, in that order; an emptied row is left out, so that network is
    // not in the update.
    const std::pair<LabelledTextView*, SocialNetworkType> rows[] = {
        {editProfileView_->editFacebookView(), SocialNetworkTypeFacebook},
        {editProfileView_->editTwitterView(), SocialNetworkTypeTwitter},
        {editProfileView_->editInstagramView(), SocialNetworkTypeInstagram}};
    for (const auto& [row, type] : rows)
        if (!row->text().isEmpty()) networks.emplace_back(row->text(), type);
    return networks;
}

std::vector<ManagedField> EditProfileViewController::selectedManagedFieldsForSelectableOptions(
    const SelectableOptions& options, const std::vector<ManagedField>& managedFields) {
    std::vector<ManagedField> fields;
    // Each chosen text maps back to the first field with the same text, in selectedOptions order;
    // a text with no match is dropped.
    for (const QString& text : options.selectedOptions()) {
        const auto found =
            std::find_if(managedFields.begin(), managedFields.end(), [&](const ManagedField& field) {
                return field.localizedStringRepresentation().value_or(QString()) == text;
            });
        if (found != managedFields.end()) fields.push_back(*found);
    }
    return fields;
}

std::optional<ManagedField> EditProfileViewController::pickedField(
    const ProfileAttributePicker& picker, const std::vector<ManagedField>& list,
    const std::optional<ManagedField>& loaded) const {
    // An in-range selected index wins.
    const qint64 index = picker.selectedIndex();
    if (index != ProfileAttributePicker::NotFound && size_t(index) < list.size()) return list[size_t(index)];
    // An untouched picker whose loaded value is not in the list sends that value back unchanged;
    // otherwise there is no value. For example, a loaded ethnicity missing from ethnicities_
    // leaves the picker at NotFound and is returned as loaded.
    if (!picker.wasChangedByMember() && loaded &&
        positionOf(loaded, list) == ProfileAttributePicker::NotFound)
        return loaded;
    return std::nullopt;
}

// Chosen list fields, then loaded fields whose code the list lacks. For example, list codes {1, 2,
// 3}, the text for 2 chosen and loaded {2, 7} give [2, 7].
std::vector<ManagedField> EditProfileViewController::listedFields(
    const SelectableOptions* options, const std::vector<ManagedField>& list,
    const std::optional<std::vector<ManagedField>>& loaded) {
    std::vector<ManagedField> fields;
    if (options) fields = selectedManagedFieldsForSelectableOptions(*options, list);
    for (const auto& field : loaded.value_or(std::vector<ManagedField>()))
        if (!listHasCode(list, field.code())) fields.push_back(field);
    return fields;
}

void EditProfileViewController::didTapSaveButton() {
    // Before the profile loads, a tap does nothing.
    if (!fullProfile_) return;
    const EditProfileView& form = *editProfileView_;
    const auto& attributes = fullProfile_->extendedProfileAttributes();
    const std::optional<ManagedField> none;
    const std::optional<std::vector<ManagedField>> noList;
    const QString name = form.editNameView()->text();
    const QString aboutMe = form.editAboutMeView()->text();
    const bool showAge = form.editShowAgeView()->isToggledOn();
    // An empty or non-numeric age turns into 0.
    const qint32 age = form.editAgeView()->attributeValue().toInt();
    const auto ethnicity =
        pickedField(*form.editEthnicityView(), ethnicities_, attributes ? attributes->ethnicity() : none);
    const auto bodyType =
        pickedField(*form.editBodyTypeView(), bodyTypes_, attributes ? attributes->bodyType() : none);
    const auto relationshipStatus = pickedField(*form.editRelationshipStatusView(), relationshipStatuses_,
                                                attributes ? attributes->relationshipStatus() : none);
    const auto lookingFor = listedFields(selectableLookingFors_.get(), lookingFors_,
                                         attributes ? attributes->lookingFor() : noList);
    const auto tribes =
        listedFields(selectableTribes_.get(), tribes_, attributes ? attributes->tribes() : noList);
    // Maps the picker index to centimetres or grams; an index outside the table gives no value, so
    // none is sent.
    const auto entry = [](const ProfileAttributePicker& picker, const std::vector<double>& values) {
        const qint64 index = picker.selectedIndex();
        return index >= 0 && size_t(index) < values.size() ? std::optional<double>(values[size_t(index)])
                                                           : std::nullopt;
    };
    const auto height = entry(*form.editHeightView(), heightValues_);
    const auto weight = entry(*form.editWeightView(), weightValues_);
    // The distance setting is the loaded one, which send may replace with the latest saved one.
    updateProfile(ProfileUpdate(name, aboutMe, age, showAge, showDistance_, ethnicity, lookingFor,
                                relationshipStatus, tribes, bodyType, height, weight,
                                socialNetworksFromViews()));
}

void EditProfileViewController::setRightBarButtonItem(const std::shared_ptr<ui::BarButtonItem>& item) {
    // Every change of the right bar slot goes through here.
    navigationItem().setRightBarButtonItem(item);
}

void EditProfileViewController::updateProfile(const ProfileUpdate& profileUpdate) {
    // saving_ blocks a second send; only the failure path clears it.
    if (saving_) return;
    saving_ = true;
    if (auto* indicator = spinner()) indicator->startAnimating();
    setRightBarButtonItem(spinnerBarItem_);
    TOVRIN_EVENT(*this, EVENT_edit_profile_updated);
    const auto session = UserSession::sharedSession();
    // Save copies everything needed to finish without the screen and holds the editor weakly. The
    // generation is 0 when there is no session.
    send(Save{weakSelf<EditProfileViewController>(), profileService_, profileUpdateQueue_,
              statusMessageQueue_, delegate_, fullProfile_, profileUpdate, session,
              session ? session->currentSessionGeneration() : 0});
}

// A member who signed out meanwhile, and whoever signed in after, hears nothing of it.
bool EditProfileViewController::Save::isForCurrentSession() const {
    // A save started without a session always counts as current.
    return !session || session->currentSessionGeneration() == sessionGeneration;
}

// The answer is the member's, not the editor's: the saved profile is announced also after Back.
// It waits for the member's other own-profile writes and carries on the distance setting they saved
// (the settings' switch), which the form loaded earlier only held.
void EditProfileViewController::send(const Save& save) {
    // Copied, so the queued change works on its own value.
    const ProfileUpdate form = save.update;
    const Promise<ProfileUpdate> saved =
        save.profileUpdateQueue
            ? save.profileUpdateQueue->enqueueProfileChange(
                  [form](const ProfileUpdateQueue::Turn& turn) -> std::optional<ProfileUpdate> {
                      ProfileUpdate update = form;
                      if (turn.lastSaved) update.setShowDistance(turn.lastSaved->showDistance());
                      return update;
                  },
                  false)
            : save.profileService->updateCurrentProfile(form).then([form] { return form; });
    saved.then([save](const ProfileUpdate& sent) { didSave(save, sent); })
        .catchError([save](const Error& error) { didFailToSave(save, error); });
}

void EditProfileViewController::didSave(const Save& save, const ProfileUpdate& saved) {
    // Answers for another session, or without a loaded profile, are dropped.
    if (!save.isForCurrentSession() || !save.fullProfile) return;
    const auto profile = save.fullProfile->updateFullProfileWithProfileUpdate(saved);
    // The editor may already be gone after Back; the delegate is still told, with a null editor.
    const auto editor = save.editor.lock();
    if (auto delegate = save.delegate.lock())
        delegate->editProfileViewControllerUpdatedFullProfile(editor.get(), profile);
}

void EditProfileViewController::didFailToSave(const Save& save, const Error& error) {
    if (!save.isForCurrentSession()) return;
    // The retry banner goes to the save's session and works whether or not the editor is still
    // there.
    save.statusMessageQueue->enqueueStatusMessage(
        StatusMessage(tvr_errorStringForActionString(error, localizedString("save changes")),
                      StatusMessageStyleRetry, [save] { retry(save); }),
        save.sessionGeneration);
    if (const auto editor = save.editor.lock()) {
        // A living editor gets Save back, so another tap can send.
        editor->saving_ = false;
        editor->setRightBarButtonItem(editor->saveButtonItem_);
    }
}

// The editor still there shows the save running again; without it the same update goes alone.
void EditProfileViewController::retry(const Save& save) {
    if (!save.isForCurrentSession()) return;
    if (const auto editor = save.editor.lock()) {
        // Goes through updateProfile, which shows the spinner and checks saving_ again.
        editor->updateProfile(save.update);
    } else {
        send(save);
    }
}

// Save comes back at the end of an upload, but never over a running save's spinner: a second tap
// would send the profile twice, and each answer would pop a screen.
void EditProfileViewController::uploadDidEnd() {
    if (!saving_) setRightBarButtonItem(saveButtonItem_);
}

// Save waits for the loaded profile too: a change made before it came enables Save once it is in.
void EditProfileViewController::enableSaveButton() {
    // Recorded even before the profile loads; didLoadProfile reads it.
    changed_ = true;
    if (!fullProfile_) return;
    // Enables whatever sits in the right slot, which during a save is the spinner item.
    if (auto item = navigationItem().rightBarButtonItem()) item->setEnabled(true);
}

void EditProfileViewController::profileAttributePickerWasTapped(ProfileAttributePicker& picker) {
    // Tapping the open picker closes it; otherwise every picker closes, this one opens and the
    // keyboard goes away.
    if (picker.isPickerOpen()) {
        picker.closePicker();
    } else {
        closeAnyOpenPicker();
        picker.openPicker();
        didShowIntentionToDismissKeyboard();
    }
    // The QPointer guards against the row being deleted before the animation block runs.
    QPointer<ProfileAttributePicker> row(&picker);
    ui::ViewAnimation::animate(PickerAnimationDuration, [this, row] {
        layoutForm();
        if (row) scrollView_->scrollRectToVisible(row->frame(), false);
    });
    // Any picker tap counts as a change.
    enableSaveButton();
}

void EditProfileViewController::closeAnyOpenPicker() {
    // Closes all five pickers, with one animated relayout each.
    for (ProfileAttributePicker* picker : editProfileView_->pickerRows()) {
        picker->closePicker();
        ui::ViewAnimation::animate(PickerAnimationDuration, [this] { layoutForm(); });
    }
}

void EditProfileViewController::didShowIntentionToDismissKeyboard() {
    // Ending editing on the form resigns the active text input, which lowers the keyboard.
    editProfileView_->endEditing(false);
}

void EditProfileViewController::editTribesViewTapped() {
    // No list is shown before the profile loads; the pushed list edits the shared options in
    // place.
    if (!selectableTribes_) return;
    auto list = std::make_shared<SelectableOptionsViewController>(selectableTribes_);
    list->setTitle(editProfileView_->editTribesView()->label());
    // Opening the list counts as a change even if nothing is chosen.
    enableSaveButton();
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

void EditProfileViewController::editLookingForViewTapped() {
    if (!selectableLookingFors_) return;
    auto list = std::make_shared<SelectableOptionsViewController>(selectableLookingFors_);
    list->setTitle(editProfileView_->editLookingForView()->label());
    enableSaveButton();
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

void EditProfileViewController::keyboardWillShow(const Notification& notification) {
    keyboardAppearanceChanged(notification);
    // A keyboard coming up closes any picker and counts as a change.
    closeAnyOpenPicker();
    enableSaveButton();
}

void EditProfileViewController::keyboardWillHide(const Notification& notification) {
    keyboardAppearanceChanged(notification);
}

// The part of the screen the keyboard covers becomes the scroll view's bottom inset (never below
// nothing: a keyboard going away leaves no inset).
void EditProfileViewController::keyboardAppearanceChanged(const Notification& notification) {
    if (!isViewLoaded()) return;
    // The end frame is in screen coordinates and is converted into the root view's.
    const QRectF end = notification.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF();
    const QRectF keyboard = view()->convertRectFrom(end, nullptr);
    // For example, a view 800 tall and a keyboard top at 500 give an inset of 300; a keyboard
    // below the view gives 0.
    const double bottom = std::max(0.0, view()->frame().height() - keyboard.top());
    // Only the bottom inset changes; the others are kept.
    ui::EdgeInsets insets = scrollView_->contentInset();
    insets.bottom = bottom;
    scrollView_->setContentInset(insets);
    scrollView_->setScrollIndicatorInsets(insets);
    scrollFocusedControlIntoView();
}

void EditProfileViewController::scrollFocusedControlIntoView() {
    // With no row focused, the rectangle stays empty at the origin, and the steps below treat the
    // top of the form as the target.
    QRectF rect;
    for (ui::View* row : editProfileView_->keyboardRows()) {
        if (rowIsFirstResponder(row)) {
            rect = row->frame();
            break;
        }
    }
    rect.setHeight(rect.height() + FocusedRowMargin);
    // What the keyboard covers, the bottom inset, does not count as showing.
    const QRectF shown = scrollView_->bounds().adjusted(0, 0, 0, -scrollView_->contentInset().bottom);
    QPointF offset = scrollView_->contentOffset();
    // Scrolls down by the overhang. For example, bounds y 200 and height 600 with inset 300 show
    // down to 500; a row bottom at 560 moves the offset to 260.
    if (rect.bottom() > shown.bottom()) offset.ry() += rect.bottom() - shown.bottom();
    // A row above the visible top is aligned to it.
    if (rect.top() < offset.y()) offset.setY(rect.top());
    const double lowest = scrollView_->minimumContentOffset().y();
    // Kept within the scroll range; the maximum is never taken below the minimum.
    offset.setY(std::clamp(offset.y(), lowest, std::max(lowest, scrollView_->maximumContentOffset().y())));
    scrollView_->setContentOffset(offset, false);
}

}  // namespace tovrin
