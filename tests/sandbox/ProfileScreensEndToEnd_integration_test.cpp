// The profile screens as a member meets them: a tile of the nearby grid opens the profile, where the
// member favourites, reports with a comment, pages on in cruise mode and blocks; the own tile opens
// the own profile, whose editor saves the profile and sends a new photo through crop and thumbnail to
// moderation; the service's limits at zero. One sandbox for all of it: each starts a chat server. Driven
// through the window against the sandbox.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "Blocked/BlockedUserManager.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Profile/ManagedField.h"
#include "Profile/ProfileService.h"
#include "Profile/Screens/EditProfileView.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/ImageCropperViewController.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Profile/Screens/ReportUserTextInputViewController.h"
#include "Profile/Screens/SelectableOptionsViewController.h"
#include "Profile/Screens/ThumbnailPickerViewController.h"
#include "Profile/SelectableOptions.h"
#include "Profile/SocialNetwork.h"
#include "Units/UnitConverter.h"
#include "UserInterface/AdjustableHeightNavigationController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/ImagePickerController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/text/Label.h"
#include "sandbox/Sandbox.h"
#include "sandbox/WindowSandboxTest.h"

namespace tovrin {
namespace {

using test::sandboxPatience;

class ProfileScreensEndToEndTest : public test::WindowSandboxTest {
protected:
    sandbox::SandboxOptions options() const override {
        sandbox::SandboxOptions options = WindowSandboxTest::options();
        options.pageSize = 10;
        options.maxCascadePages = 1;
        return options;
    }

    void launch() override {
        WindowSandboxTest::launch();
        // The application has one notification centre; here the screens have the world's, and the
        // blocked-user manager announces on the default one: its news is passed on.
        blocks_ = NotificationCenter::defaultCenter()->addObserver(
            BlockedUserManagerDidBlockUserNotification, nullptr, [this](const Notification& notification) {
                world->notificationCenter->post(notification.name, notification.object,
                                                notification.userInfo);
            });
    }

    std::shared_ptr<ProfilePageViewController> pager() const {
        return std::dynamic_pointer_cast<ProfilePageViewController>(navigation->topViewController());
    }
    std::shared_ptr<ProfileViewControllerContainer> shown() const {
        const auto current = pager();
        return current ? current->currentProfileViewControllerContainer() : nullptr;
    }
    ProfileView* shownView() const { return shown()->profileViewController()->profileView(); }

    // The tile's tap, then the profile with its photo and its attributes.
    void openTile(int item) {
        nearby->collectionView()->layoutIfNeeded();
        ui::CollectionViewCell* tile =
            nearby->collectionView()->cellForItemAtIndexPath(ui::IndexPath{0, item});
        ASSERT_NE(tile, nullptr);
        test::tap(tile);
        ASSERT_TRUE(test::runUntil([&] { return pager() != nullptr; }, sandboxPatience));
        profileArrives();
    }
    void profileArrives() {
        ASSERT_TRUE(test::runUntil(
            [&] {
                const auto page = shown()->profileViewController();
                return page->extendedProfile() && !page->profileView()->isBackgroundHidden();
            },
            sandboxPatience));
        settle();
    }
    // A tap once no double tap can follow the one before, as a member's separate taps are.
    void tapControl(ui::View* control, std::optional<QPointF> at = std::nullopt) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        test::tap(control, at);
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        settle();
    }
    void chooseUserAction(const QString& title) {
        tapControl(shownView()->userActionsButton());
        const auto sheet = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
        ASSERT_TRUE(sheet);
        tapControl(test::findView(sheet->view(), title));
    }
    QJsonObject adminMember(const QString& profileID) {
        return admin("GET", "/admin/members/" + profileID).second;
    }
    bool listed(const QString& list, const QString& profileID) {
        return adminMember(own()).value(list).toArray().contains(profileID);
    }
    // A single tap on the photo, once it is clear no second one follows.
    void tapPhoto() { tapControl(shownView(), QPointF(187, 200)); }
    QString own() const { return world->session()->profileID().value_or(QString()); }
    QString banner() const { return root->statusMessageLabel()->text(); }
    std::shared_ptr<EditProfileViewController> openEditor() {
        tapControl(shownView()->editProfileButton());
        auto editor = std::dynamic_pointer_cast<EditProfileViewController>(navigation->topViewController());
        if (!editor) return nullptr;
        EXPECT_TRUE(test::runUntil([&] { return editor->fullProfile() != nullptr; }, sandboxPatience));
        settle();
        return editor;
    }
    // The row's text replaced by the lines typed, a line break between them.
    void replaceText(LabelledTextView* row, const QStringList& lines) {
        ASSERT_TRUE(test::showKeyboard(row));
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::pressKey(Qt::Key_Backspace);
        for (qsizetype index = 0; index < lines.size(); ++index) {
            if (index > 0) test::pressKey(Qt::Key_Return);
            test::typeText(lines[index]);
        }
        settle();
    }
    // The photo tapped, the library chosen, the first picture cropped as it comes, its square chosen.
    void sendNewPhoto(EditProfileViewController& editor) {
        editor.scrollView()->setContentOffset(QPointF());
        settle();
        tapControl(editor.editProfileView()->profileImageView());
        const auto sheet = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
        ASSERT_TRUE(sheet);
        tapControl(test::findView(sheet->view(), QStringLiteral("Photo Library")));
        const auto picker =
            std::dynamic_pointer_cast<ui::ImagePickerController>(root->presentedViewController());
        ASSERT_TRUE(picker);
        tapControl(test::findViewByLabel(picker->view(), QStringLiteral("1 Portrait")));
        ASSERT_TRUE(std::dynamic_pointer_cast<ImageCropperViewController>(picker->topViewController()));
        test::saveScreenshot(window.get(), "sandbox-profile-cropper");
        tapControl(test::findView(window.get(), QStringLiteral("CropDoneButton")));
        ASSERT_TRUE(std::dynamic_pointer_cast<ThumbnailPickerViewController>(picker->topViewController()));
        tapControl(test::findView(window.get(), QStringLiteral("ThumbnailDoneButton")));
        ASSERT_TRUE(test::runUntil([&] { return !root->presentedViewController(); }, sandboxPatience));
    }

    NotificationToken blocks_;
};

TEST_F(ProfileScreensEndToEndTest, FromATileTheMemberFavouritesReportsCruisesOnAndBlocks) {
    signInThroughTheWindow();
    ASSERT_TRUE(photosShown());
    const QStringList grid = nearbyIDs();
    ASSERT_GE(grid.size(), 4);
    const QString first = grid[2];
    const QString next = grid[3];

    openTile(2);
    auto profile = std::dynamic_pointer_cast<OtherProfileViewController>(shown());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->nearbyUser()->profileID(), first);
    EXPECT_EQ(shownView()->displayNameLabel()->text(), member(first).displayName);
    test::saveScreenshot(window.get(), "sandbox-profile-other");

    // Favourite: on the service at once, and in the favourites list the member sees.
    tapControl(shownView()->favoriteButton());
    ASSERT_TRUE(test::runUntil([&] { return listed("favorites", first); }, sandboxPatience));
    ASSERT_TRUE(test::runUntil([&] { return profile->nearbyUser()->isFavorite(); }, sandboxPatience));

    // Report with a comment: the service has it with its reason, and thanks the member.
    chooseUserAction("Report");
    const auto report = profile->reportUserContainerViewController();
    ASSERT_TRUE(report);
    tapControl(test::findView(report->view(), "Impersonation"));
    const auto comment = std::dynamic_pointer_cast<ReportUserTextInputViewController>(
        report->reportUserNavigationController()->topViewController());
    ASSERT_TRUE(comment);
    ASSERT_TRUE(comment->inputTextView()->isFirstResponder());
    test::typeText(QStringLiteral("Uses photos of somebody else."));
    settle();
    test::saveScreenshot(window.get(), "sandbox-report-comment-keyboard");
    tapControl(comment->submitButton());
    ASSERT_TRUE(test::runUntil(
        [&] {
            const QJsonArray reports = adminMember(own()).value("reports").toArray();
            return !reports.isEmpty() &&
                   reports.last().toObject() == QJsonObject{{"profileId", first},
                                                            {"reason", 10},
                                                            {"comment", "Uses photos of somebody else."}};
        },
        sandboxPatience));
    ASSERT_TRUE(test::runUntil([&] { return banner() == "Thank you for your report."; }, sandboxPatience));
    EXPECT_FALSE(profile->reportUserContainerViewController());
    // The banner covers the profile's top buttons until it slides away.
    ASSERT_TRUE(test::runUntil([&] { return root->statusBannerViewContainer()->frame().bottom() <= 0; },
                               sandboxPatience));

    // Cruise mode, and one swipe up: the grid's next member.
    tapPhoto();
    ASSERT_TRUE(pager()->isInCruiseMode());
    test::drag(pager()->view(), QPointF(187, 560), QPointF(187, 140));
    settle();
    ASSERT_EQ(shown()->nearbyUser()->profileID(), next);
    profileArrives();
    test::saveScreenshot(window.get(), "sandbox-profile-cruise-mode");

    // Back to the chrome, then Block: back on the main screen, the member gone from the grid.
    tapPhoto();
    ASSERT_FALSE(pager()->isInCruiseMode());
    chooseUserAction("Block");
    ASSERT_TRUE(test::runUntil([&] { return mainScreen() != nullptr; }, sandboxPatience));
    settle();
    EXPECT_TRUE(listed("blocks", next));
    EXPECT_FALSE(nearbyIDs().contains(next));
    EXPECT_TRUE(nearbyIDs().contains(first));

    // The favourite in the favourites tab.
    mainScreen()->didTapFavoriteButton();
    settle();
    const auto favorites =
        std::dynamic_pointer_cast<FavoritesViewController>(mainScreen()->currentViewController());
    ASSERT_TRUE(favorites);
    ASSERT_TRUE(test::runUntil(
        [&] {
            for (const auto& user : favorites->favoritesCascadeDataSource()->nearbyUsers())
                if (user->profileID() == first) return true;
            return false;
        },
        sandboxPatience));

    // The own tile opens the own profile, with every attribute and all three networks.
    mainScreen()->didTapCascadeButton();
    settle();
    openTile(0);
    const auto mine = std::dynamic_pointer_cast<MyProfileViewController>(shown());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->nearbyUser()->profileID(), own());
    for (ui::Button* network :
         {shownView()->twitterButton(), shownView()->facebookButton(), shownView()->instagramButton()})
        EXPECT_FALSE(network->isHidden());
    test::saveScreenshot(window.get(), "sandbox-profile-own");

    // Edit: a new name, a two-line about-me, the height, a tribe and a handle, saved and shown; the
    // service reads them back.
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    replaceText(form.editNameView(), {"Edited Name"});
    replaceText(form.editAboutMeView(), {"First line", "second line"});
    replaceText(form.editInstagramView(), {"edited_ig"});
    test::hideKeyboard(window.get());
    settle();
    editor->scrollView()->scrollRectToVisible(form.editHeightView()->frame(), false);
    settle();
    tapControl(form.editHeightView()->attributeView());
    ASSERT_TRUE(form.editHeightView()->isPickerOpen());
    form.editHeightView()->pickerView()->pickerView()->selectRow(11, 0, false);
    form.editHeightView()->containedPickerDidSelectRow(*form.editHeightView()->pickerView(), 11);
    const QString height = form.editHeightView()->attributeView()->attributeValue();
    editor->scrollView()->scrollRectToVisible(form.editTribesView()->frame(), false);
    settle();
    tapControl(form.editTribesView());
    const auto tribes =
        std::dynamic_pointer_cast<SelectableOptionsViewController>(navigation->topViewController());
    ASSERT_TRUE(tribes);
    const QString tribe = tribes->selectableOptions()->allOptions().front();
    const bool hadTribe = tribes->selectableOptions()->isOptionSelected(tribe);
    tapControl(tribes->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    tapControl(test::findView(window.get(), QStringLiteral("BackButton")));
    ASSERT_EQ(navigation->topViewController(), editor);
    tapControl(test::findView(window.get(), QStringLiteral("SaveButton")));
    ASSERT_TRUE(test::runUntil([&] { return navigation->topViewController() == pager(); }, sandboxPatience));
    settle();
    EXPECT_EQ(mine->nearbyUser()->displayName(), "Edited Name");
    EXPECT_EQ(mine->profileViewController()->extendedProfile()->aboutMe(), "First line\nsecond line");
    test::saveScreenshot(window.get(), "sandbox-profile-own-edited");
    auto readBack = world->injector.get<ProfileService>()->fullProfileForID(own());
    ASSERT_TRUE(test::waitFor(readBack, sandboxPatience));
    ASSERT_TRUE(readBack.isFulfilled());
    const auto saved = *readBack.value();
    EXPECT_EQ(saved->nearbyUser()->displayName(), "Edited Name");
    EXPECT_EQ(saved->extendedProfileAttributes()->aboutMe(), "First line\nsecond line");
    EXPECT_EQ(world->injector.get<UnitConverter>()->heightStringFromCentimeters(
                  *saved->extendedProfileAttributes()->heightInCm()),
              height);
    const auto savedTribes =
        saved->extendedProfileAttributes()->tribes().value_or(std::vector<ManagedField>());
    EXPECT_EQ(std::any_of(
                  savedTribes.begin(), savedTribes.end(),
                  [&](const ManagedField& field) { return field.localizedStringRepresentation() == tribe; }),
              !hadTribe);
    bool instagram = false;
    for (const auto& network :
         saved->extendedProfileAttributes()->socialNetworks().value_or(std::vector<SocialNetwork>()))
        instagram =
            instagram || (network.type() == SocialNetworkTypeInstagram && network.userID() == "edited_ig");
    EXPECT_TRUE(instagram);

    // A new photo from the sandbox's pictures, cropped and its square chosen: it awaits moderation
    // until the admin approves it, and the profile then carries it. With a limit of 0 the service
    // refuses the next one.
    QTemporaryDir pictures;
    ASSERT_TRUE(sandbox::Sandbox::writePictures(pictures.path()));
    Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", pictures.path()}});
    editor = openEditor();
    ASSERT_TRUE(editor);
    sendNewPhoto(*editor);
    ASSERT_TRUE(test::runUntil([&] { return banner() == "Your new profile image is under moderation"; },
                               sandboxPatience));
    const QJsonArray awaiting = adminMember(own()).value("photosAwaitingModeration").toArray();
    ASSERT_EQ(awaiting.size(), 1);
    EXPECT_TRUE(editor->editProfileView()->profileImageView()->isPendingApproval());
    test::saveScreenshot(window.get(), "sandbox-profile-photo-banner");
    const QString newHash = awaiting.first().toString();
    EXPECT_EQ(admin("POST", "/admin/photos/" + newHash + "/approve").first, 200);
    auto approved = world->injector.get<ProfileService>()->fullProfileForID(own());
    ASSERT_TRUE(test::waitFor(approved, sandboxPatience));
    ASSERT_TRUE(approved.isFulfilled());
    EXPECT_EQ((*approved.value())->nearbyUser()->mediaHash(), newHash);
    sandbox->context()->options.dailyProfilePhotoLimit = 0;
    sendNewPhoto(*editor);
    ASSERT_TRUE(test::runUntil(
        [&] {
            return banner() ==
                   "You have reached the daily maximum profile photo uploads, please try again later.";
        },
        sandboxPatience));
    test::saveScreenshot(window.get(), "sandbox-profile-photo-limit");
    Bundle::main()->mergeInfoDictionary({{"TovrinPicturesFolder", QString()}});
    navigation->popViewControllerAnimated(false);
    settle();
    // The banner goes by itself; it would cover the buttons tapped next.
    ASSERT_TRUE(test::runUntil([&] { return root->statusBannerViewContainer()->frame().bottom() <= 0; },
                               sandboxPatience));

    // With the service's limits at zero a favourite and a block are refused, without a word.
    sandbox->context()->options.favoritesLimit = 0;
    sandbox->context()->options.blocksLimit = 0;
    navigation->popViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(mainScreen());
    openTile(1);
    profile = std::dynamic_pointer_cast<OtherProfileViewController>(shown());
    ASSERT_TRUE(profile);
    const QString refused = profile->nearbyUser()->profileID();
    ASSERT_FALSE(profile->nearbyUser()->isFavorite());
    tapControl(shownView()->favoriteButton());
    ASSERT_TRUE(
        test::runUntil([&] { return !shownView()->favoriteButton()->isSelected(); }, sandboxPatience));
    chooseUserAction("Block");
    ASSERT_TRUE(
        test::runUntil([&] { return !test::findView(profile->view(), QStringLiteral("ModalActivityView")); },
                       sandboxPatience));
    settle();
    EXPECT_EQ(pager()->currentProfileViewControllerContainer(), profile);
    EXPECT_FALSE(listed("favorites", refused));
    EXPECT_FALSE(listed("blocks", refused));
    EXPECT_TRUE(banner().isEmpty() || root->statusBannerViewContainer()->frame().bottom() <= 0);
}

}  // namespace
}  // namespace tovrin
