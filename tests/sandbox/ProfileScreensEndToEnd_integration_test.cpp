// The profile screens as a member meets them: a tile of the nearby grid opens the profile, where the
// member favourites, reports with a comment, pages on in cruise mode and blocks; the own tile opens
// the own profile; the service's limits at zero. One sandbox for all of it: each starts a chat server. Driven
// through the window against the sandbox.

#include <gtest/gtest.h>

#include <QJsonArray>

#include "Blocked/BlockedUserManager.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Profile/Screens/ReportUserTextInputViewController.h"
#include "UserInterface/AdjustableHeightNavigationController.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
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
