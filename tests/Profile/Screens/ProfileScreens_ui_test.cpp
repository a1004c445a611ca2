/*
 * Tests another member's profile and the own profile as the router opens them over the fixture's
 * main screen. Scripted routes answer the profiles of 7 and 8 and the favourite and block requests
 * on 8. The helpers open a profile and return the shown container, tap the favourite button, or
 * pick an action from the user actions sheet. Each tap helper first waits for the gesture arena to
 * empty, so no tap merges into a double tap. Held responses keep a request pending while a test
 * signs in another member or pops the screen, and the answer is released afterwards. settleScreens
 * drains only the interface queues, while page.settle also lets the service world run.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "Analytics/AnalyticsEvents.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/UserSession.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/Screens/ChatViewController.h"
#include "Media/MyProfileImageManager.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "Profile/FullProfile.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/OtherProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileScreensTestWorld.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Settings/Screens/SettingsViewController.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/ModeratedImageView.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Image.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

// Member 8 is the only member these tests favourite, unfavourite or block.
const QString FavoriteRequest = QStringLiteral("POST /v3/me/favorites/8");
const QString UnfavoriteRequest = QStringLiteral("DELETE /v3/me/favorites/8");
const QString BlockRequest = QStringLiteral("POST /v3/me/blocks/8");

// The full profile of a member as the service sends it.
ScriptedResponse fullProfile(const QString& profileID, const QString& aboutMe) {
    // A short profile record; the about text is the only field these tests check.
    return ScriptedResponse::json(
        200,
        QJsonDocument(QJsonObject{{"profiles", QJsonArray{QJsonObject{{"profileId", profileID},
                                                                      {"displayName", "Member " + profileID},
                                                                      {"aboutMe", aboutMe},
                                                                      {"showAge", true},
                                                                      {"height", 180}}}}})
            .toJson(QJsonDocument::Compact));
}

// A screen the chat screen's unwind stops at, as a chat screen does.
class ChatUnwindScreen : public ui::ViewController {
public:
    ChatUnwindScreen() {
        // Registers the "chatUnwind" action under that name; each call adds one to unwinds.
        registerAction(QStringLiteral("chatUnwind"), [this] { ++unwinds; });
    }
    int unwinds = 0;
};

// Another member's profile and the own one, opened through the router over the main screen of the
// tests as a tile's tap opens them.
class ProfileScreensTest : public testing::Test {
protected:
    ProfileScreensTest() {
        // Turned on so that a block can present an interstitial from the doubles.
        page.doubles.adController->setNoAds(false);
        page.world.route("GET /v3/profiles/8", fullProfile("8", "Hello there."));
        page.world.route("GET /v3/profiles/7", fullProfile("7", "It's me."));
    }

    std::shared_ptr<ProfilePageViewController> pager() const {
        // Null unless the top controller is a pager.
        return std::dynamic_pointer_cast<ProfilePageViewController>(page.navigation->topViewController());
    }
    std::shared_ptr<OtherProfileViewController> openOther(std::shared_ptr<NearbyUser> user = nullptr) {
        // Another member's profile opens with the "Cascade" referring screen and no cascade
        // source, so it cannot page. The result is null if the shown container is not an
        // OtherProfileViewController.
        router->showProfileScreenForUser(user ? user : member("8"), nullptr, QStringLiteral("Cascade"));
        page.settle();
        return pager() ? std::dynamic_pointer_cast<OtherProfileViewController>(
                             pager()->currentProfileViewControllerContainer())
                       : nullptr;
    }
    std::shared_ptr<MyProfileViewController> openOwn(std::shared_ptr<NearbyUser> user = nullptr) {
        // The own profile opens with no source and no referring screen.
        router->showProfileScreenForUser(user ? user : member("7"), nullptr, std::nullopt);
        page.settle();
        return pager() ? std::dynamic_pointer_cast<MyProfileViewController>(
                             pager()->currentProfileViewControllerContainer())
                       : nullptr;
    }
    static std::shared_ptr<NearbyUser> member(const QString& id, bool favorite = false,
                                              std::optional<double> distance = 1200, bool online = true,
                                              std::optional<QString> mediaHash = std::nullopt) {
        // By default the member has no photo hash, is aged 30, has no last-seen date and is
        // online.
        return std::make_shared<NearbyUser>(id, "Member " + id, mediaHash, 30, std::nullopt, distance,
                                            favorite, online);
    }
    // A tap as a member's separate taps are: the next one after no double tap can follow.
    void tapFavorite(OtherProfileViewController& screen) {
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        test::tap(screen.profileView()->favoriteButton());
    }
    // The sheet's action with that title.
    void chooseUserAction(OtherProfileViewController& screen, const QString& title) {
        // The arena must be empty before the actions button is tapped, and again after it.
        // Otherwise the tap on the sheet could pair with the earlier one.
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        test::tap(screen.profileView()->userActionsButton());
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        settleScreens();
        const auto sheet =
            std::dynamic_pointer_cast<ui::AlertController>(page.navigation->presentedViewController());
        ASSERT_TRUE(sheet);
        // The sheet must list Block, Report and Cancel in that order, with Cancel in the cancel
        // style. The chosen action is then found by its title text.
        ASSERT_EQ(sheet->actions().size(), 3u);
        EXPECT_EQ(sheet->actions()[0]->title(), "Block");
        EXPECT_EQ(sheet->actions()[1]->title(), "Report");
        EXPECT_EQ(sheet->actions()[2]->title(), "Cancel");
        EXPECT_EQ(sheet->actions()[2]->style(), ui::AlertAction::Style::Cancel);
        test::tap(test::findView(sheet->view(), title));
        ASSERT_TRUE(test::runUntil([] { return ui::GestureArena::members().empty(); }));
        settleScreens();
    }
    // The screens' own work, without waiting for the service.
    void settleScreens() {
        // The main queue is drained again after the animations, because finishing animations can
        // queue more work.
        test::drainMainQueue();
        test::drainAnimations();
        test::drainMainQueue();
        page.window->layoutIfNeeded();
    }
    bool overlayShown(ui::ViewController& screen) const {
        // The covering overlay is found by its name; if it is missing or hidden, it counts as not
        // shown.
        ui::View* overlay = test::findView(screen.view(), QStringLiteral("ModalActivityView"));
        return overlay && !overlay->isHidden();
    }

    test::ProfileScreensTestWorld page;
    std::shared_ptr<test::RecordingStatusMessages>& messages = page.messages;
    std::shared_ptr<Router>& router = page.router;
    // Built with the three attribute keys the analytics test compares.
    test::RecordingAnalytics analytics{
        {ATTRIBUTE_target_profile_id, ATTRIBUTE_target_is_online, ATTRIBUTE_target_distance}};
};

TEST_F(ProfileScreensTest, AnotherMembersProfileShowsItsOwnControlsAndItsFullProfile) {
    const auto screen = openOther();
    ASSERT_TRUE(screen);
    ProfileView* view = screen->profileView();
    // Another member's page shows chat, favourite and the actions button, and hides settings and
    // edit.
    EXPECT_FALSE(view->showsOwnProfileActionButtons());
    for (ui::View* shown : std::initializer_list<ui::View*>{view->chatButton(), view->favoriteButton(),
                                                            view->userActionsButton()})
        EXPECT_FALSE(shown->isHidden());
    EXPECT_TRUE(view->settingsButton()->isHidden());
    EXPECT_TRUE(view->editProfileButton()->isHidden());
    ASSERT_TRUE(
        test::runUntil([&] { return screen->profileViewController()->extendedProfile() != nullptr; }));
    // The about text comes from the routed full profile of 8.
    EXPECT_EQ(screen->profileViewController()->extendedProfile()->aboutMe(), "Hello there.");
    EXPECT_EQ(screen->profileView()->favoriteButton()->accessibilityLabel(), "User is not a favorite");

    // A failed fetch is silent: the page keeps the header alone.
    page.world.route("GET /v3/profiles/9", SessionTestWorld::errorResponse(500, 0));
    const auto failed = openOther(member("9"));
    ASSERT_TRUE(failed);
    // The test waits for the request itself, since a failed fetch leaves nothing else to see.
    ASSERT_TRUE(test::runUntil([&] { return !page.world.requestsTo("GET /v3/profiles/9").isEmpty(); }));
    page.settle();
    EXPECT_FALSE(failed->profileViewController()->extendedProfile());
    EXPECT_TRUE(messages->texts.isEmpty());
}

TEST_F(ProfileScreensTest, AFavouriteTogglesOnTheServiceAndTheGridsHearTheNewRecord) {
    page.world.route(FavoriteRequest, ScriptedResponse::json(200, "{}"));
    page.world.route(UnfavoriteRequest, ScriptedResponse::json(200, "{}"));
    std::vector<std::shared_ptr<NearbyUser>> heard;
    // Collects the record carried by each NearbyUserDidUpdateNotification, in the order they are
    // posted.
    const NotificationToken token = page.world.notificationCenter->addObserver(
        NearbyUserDidUpdateNotification, nullptr, [&](const Notification& notification) {
            heard.push_back(
                notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>());
        });
    const auto screen = openOther();
    ASSERT_TRUE(screen);
    analytics.names.clear();
    analytics.attributes.clear();
    // Kept so the test can show the record is replaced only once the service answers.
    const auto before = screen->nearbyUser();

    tapFavorite(*screen);
    // At once, before the service answers.
    EXPECT_TRUE(screen->profileView()->favoriteButton()->isSelected());
    EXPECT_EQ(screen->nearbyUser(), before);
    ASSERT_TRUE(test::runUntil([&] { return heard.size() == 1; }));
    page.settle();
    ASSERT_TRUE(heard[0]);
    EXPECT_TRUE(heard[0]->isFavorite());
    // The screen now holds the very record the notification carried.
    EXPECT_EQ(screen->nearbyUser(), heard[0]);
    EXPECT_EQ(screen->profileView()->favoriteButton()->accessibilityLabel(), "User is a favorite");
    EXPECT_EQ(screen->profileView()->favoriteButton()->accessibilityHint(),
              "Mark this user as not a favorite");

    // The second tap unfavourites, and the button turns off at once.
    tapFavorite(*screen);
    EXPECT_FALSE(screen->profileView()->favoriteButton()->isSelected());
    ASSERT_TRUE(test::runUntil([&] { return heard.size() == 2; }));
    EXPECT_FALSE(heard[1]->isFavorite());
    EXPECT_EQ(screen->nearbyUser(), heard[1]);
    EXPECT_EQ(analytics.names, (QStringList{EVENT_profile_favorited, EVENT_profile_unfavorited}));
    EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_profile_id), "8");
    // One request each way, with no repeat.
    EXPECT_EQ(page.world.requestsTo(FavoriteRequest).size(), 1);
    EXPECT_EQ(page.world.requestsTo(UnfavoriteRequest).size(), 1);
    EXPECT_TRUE(messages->texts.isEmpty());
}

TEST_F(ProfileScreensTest, AFailedFavouriteTurnsTheButtonBackAndSaysWhyButForAFullList) {
    struct Case {
        const char* name;
        bool favorite;  // the member's state before the tap
        ScriptedResponse response;
        bool offline;
        QStringList messages;
    };
    // Each case gives the member's state before the tap, the answer, whether the network is marked
    // unreachable, and the banners expected. The first case expects no banner.
    const Case cases[] = {
        {"the favourites list is full", false, SessionTestWorld::errorResponse(400, 33), false, {}},
        {"no connection",
         false,
         ScriptedResponse::drop(),
         true,
         {"No internet connection — unable to favorite"}},
        {"a server error on removal",
         true,
         SessionTestWorld::errorResponse(500, 0),
         false,
         {"Unable to remove favorite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->texts.clear();
        // A favourite member gets the unfavourite route and any other member the favourite route.
        page.world.route(c.favorite ? UnfavoriteRequest : FavoriteRequest, c.response);
        const auto screen = openOther(member("8", c.favorite));
        ASSERT_TRUE(screen);
        const auto before = screen->nearbyUser();
        // The network is marked unreachable only after the profile has opened, so the page itself
        // still loads.
        if (c.offline) page.world.reachability->setStatus(net::NetworkStatus::NotReachable);
        tapFavorite(*screen);
        // The button flips at once, then returns to the starting state when the request fails.
        EXPECT_EQ(screen->profileView()->favoriteButton()->isSelected(), !c.favorite);
        ASSERT_TRUE(test::runUntil(
            [&] { return screen->profileView()->favoriteButton()->isSelected() == c.favorite; }));
        page.settle();
        EXPECT_EQ(messages->texts, c.messages);
        // A failed request leaves the screen's record as it was.
        EXPECT_EQ(screen->nearbyUser(), before);
        // Reachability is restored and the screen popped, so the next case starts fresh.
        page.world.reachability->setStatus(net::NetworkStatus::ReachableViaWiFi);
        page.navigation->popViewControllerAnimated(false);
    }
}

TEST_F(ProfileScreensTest, ASecondTapWhileTheFirstIsUnansweredAsksAgain) {
    // Held, so the first request is still unanswered when the second tap comes.
    page.world.route(FavoriteRequest, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const auto screen = openOther();
    ASSERT_TRUE(screen);
    tapFavorite(*screen);
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
    // The record still says not a favourite, so the same request goes again.
    tapFavorite(*screen);
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 2; }));
    // After the second tap the button is still selected.
    EXPECT_TRUE(screen->profileView()->favoriteButton()->isSelected());
    EXPECT_EQ(page.world.requestsTo(FavoriteRequest).size(), 2);
    page.world.server.releaseHeldResponses();
    // Once the answers are released, the record ends up a favourite.
    ASSERT_TRUE(test::runUntil([&] { return screen->nearbyUser()->isFavorite(); }));
    page.settle();
}

TEST_F(ProfileScreensTest, ABlockCoversTheProfileThenReportsUnwindsAndAsksForTheInterstitial) {
    // Held, so the covered state can be checked while the block is pending.
    page.world.route(BlockRequest, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const auto screen = openOther();
    ASSERT_TRUE(screen);
    // What held at each TovrinEventNotification: whether the overlay covered the profile, and how
    // many controllers were stacked.
    struct Moment {
        bool covered;
        size_t stack;
    };
    std::vector<Moment> atEvent;
    // Observed on the default center, not on the world's.
    const NotificationToken token = NotificationCenter::defaultCenter()->addObserver(
        TovrinEventNotification, nullptr, [&](const Notification&) {
            atEvent.push_back({overlayShown(*screen), page.navigation->viewControllers().size()});
        });
    chooseUserAction(*screen, "Block");
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
    EXPECT_TRUE(overlayShown(*screen));
    // The router already has an interstitial while the block is pending.
    const auto interstitial = router->interstitial();
    ASSERT_TRUE(interstitial);
    page.world.server.releaseHeldResponses();
    // A stack of one means the profile is gone and only the main screen is left.
    ASSERT_TRUE(test::runUntil([&] { return page.navigation->viewControllers().size() == 1; }));
    page.settle();
    // The event while the profile was still covered and shown; then the main screen, then the ad.
    ASSERT_EQ(atEvent.size(), 1u);
    EXPECT_TRUE(atEvent[0].covered);
    // A stack of 2 shows the profile was still above the main screen when the event was posted.
    EXPECT_EQ(atEvent[0].stack, 2u);
    EXPECT_EQ(analytics.names.back(), EVENT_profile_blocked);
    EXPECT_FALSE(overlayShown(*screen));
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(page.navigation->topViewController()));
    // The first interstitial double was presented exactly once.
    EXPECT_EQ(page.doubles.interstitials.made->front()->calls.count("present"), 1);
    EXPECT_TRUE(messages->texts.isEmpty());
}

TEST_F(ProfileScreensTest, AFailedBlockLeavesTheProfileAndSaysWhyButForAFullList) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        QStringList messages;
    };
    // Neither case presents anything or leaves the profile. The server error case shows one banner
    // and the other case shows none.
    const Case cases[] = {
        {"the block list is full", SessionTestWorld::errorResponse(400, 34), {}},
        {"a server error", SessionTestWorld::errorResponse(500, 0), {"Unable to block"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->texts.clear();
        page.world.route(BlockRequest, c.response);
        const auto screen = openOther();
        ASSERT_TRUE(screen);
        chooseUserAction(*screen, "Block");
        ASSERT_TRUE(test::runUntil([&] { return !overlayShown(*screen); }));
        page.settle();
        EXPECT_EQ(messages->texts, c.messages);
        EXPECT_EQ(page.navigation->viewControllers().size(), 2u);
        EXPECT_EQ(page.doubles.interstitials.made->front()->calls.count("present"), 0);
        page.navigation->popViewControllerAnimated(false);
    }
}

// A favourite or a block asked for, the member signs out and another signs in before the service
// answers: the outcome was the first member's. The next member sees no banner and no advertisement
// of the block, no event of it is counted as theirs, and their records hear of no new favourite.
TEST_F(ProfileScreensTest, AFavouriteOrBlockAnsweredAfterASignOutReachesTheNextMemberAsNothing) {
    struct Case {
        const char* name;
        bool blocking;
        ScriptedResponse answer;
    };
    const Case cases[] = {
        {"a favourite refused", false, SessionTestWorld::errorResponse(500, 0)},
        {"a favourite made", false, ScriptedResponse::json(200, "{}")},
        {"a block refused", true, SessionTestWorld::errorResponse(500, 0)},
        {"a block made", true, ScriptedResponse::json(200, "{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held, so the sign-in happens while the request is pending.
        page.world.route(c.blocking ? BlockRequest : FavoriteRequest, ScriptedResponse::held(c.answer));
        auto screen = openOther();
        ASSERT_TRUE(screen);
        if (c.blocking) {
            chooseUserAction(*screen, "Block");
        } else {
            tapFavorite(*screen);
        }
        ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
        // Cleared after the request was sent, so only what the late answer causes is checked.
        messages->texts.clear();
        analytics.names.clear();
        page.world.signInAnotherMember("9", LoginCredentials("bob@example.com", "pw"),
                                       SessionCredentials("token-9", "xmpp-9"));
        settleScreens();
        // Sums the present calls over every interstitial double made so far, not only the first.
        const auto presentations = [&] {
            qsizetype presents = 0;
            for (const auto& made : *page.doubles.interstitials.made)
                presents += made->calls.count("present");
            return presents;
        };
        const qsizetype presentsBefore = presentations();
        int updatesFromTheScreen = 0;
        // Counts only the updates whose sender is this screen; any other post is ignored.
        const NotificationToken updates = page.world.notificationCenter->addObserver(
            NearbyUserDidUpdateNotification, nullptr, [&, sender = screen.get()](const Notification& posted) {
                if (posted.object == sender) ++updatesFromTheScreen;
            });

        // Releasing now delivers the first member's outcome under the second member's session.
        page.world.server.releaseHeldResponses();
        page.world.settle();
        settleScreens();
        EXPECT_TRUE(messages->texts.isEmpty()) << messages->texts.join(", ").toStdString();
        EXPECT_FALSE(analytics.names.contains(EVENT_profile_blocked))
            << analytics.names.join(", ").toStdString();
        EXPECT_EQ(presentations(), presentsBefore);
        EXPECT_EQ(updatesFromTheScreen, 0);
        // The test's own pointer is dropped before popping to the root, so the screen is held only
        // by the app.
        screen.reset();
        page.navigation->popToRootViewControllerAnimated(false);
        settleScreens();
    }
}

// The requests hold the screen: their outcome still shows once the member has left the profile.
TEST_F(ProfileScreensTest, AnswersThatComeAfterTheProfileWasPoppedStillShow) {
    page.world.route(FavoriteRequest, ScriptedResponse::held(SessionTestWorld::errorResponse(500, 0)));
    page.world.route(BlockRequest, ScriptedResponse::held(SessionTestWorld::errorResponse(500, 0)));
    auto screen = openOther();
    ASSERT_TRUE(screen);
    tapFavorite(*screen);
    chooseUserAction(*screen, "Block");
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 2; }));
    // Watches the screen's lifetime without keeping it alive.
    std::weak_ptr<OtherProfileViewController> weak = screen;
    screen.reset();
    page.navigation->popViewControllerAnimated(false);
    test::drainMainQueue();
    test::drainAnimations();
    // The screen is still alive after the pop, because the pending requests hold it.
    EXPECT_FALSE(weak.expired());
    page.world.server.releaseHeldResponses();
    // The two banners can arrive in either order, so they are sorted before the comparison.
    ASSERT_TRUE(test::runUntil([&] { return messages->texts.size() == 2; }));
    QStringList texts = messages->texts;
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Unable to block", "Unable to favorite"}));
    page.settle();
    // Once both requests have answered and the world has settled, nothing holds the screen.
    EXPECT_TRUE(weak.expired());
}

TEST_F(ProfileScreensTest, TheProfileGivesItsMembersAnalyticsValues) {
    struct Case {
        const char* name;
        std::shared_ptr<NearbyUser> user;
        QVariantMap values;
    };
    // With no distance, the distance key is missing from the map, not present with an empty value.
    const Case cases[] = {
        {"online with a distance",
         member("8", false, 1200, true),
         {{ATTRIBUTE_target_profile_id, "8"},
          {ATTRIBUTE_target_is_online, true},
          {ATTRIBUTE_target_distance, 1200.0}}},
        {"offline without a distance",
         member("8", false, std::nullopt, false),
         {{ATTRIBUTE_target_profile_id, "8"}, {ATTRIBUTE_target_is_online, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.attributes.clear();
        const auto screen = openOther(c.user);
        ASSERT_TRUE(screen);
        ASSERT_EQ(analytics.attributes.size(), 1u);  // the router's "profile_viewed"
        EXPECT_EQ(analytics.attributes[0], c.values);
        // The online flag must be stored as a bool, not as a number or a string.
        EXPECT_EQ(analytics.attributes[0].value(ATTRIBUTE_target_is_online).typeId(), QMetaType::Bool);
        page.navigation->popViewControllerAnimated(false);
    }
}

TEST_F(ProfileScreensTest, TheChatButtonReturnsToTheChatThisProfileWasOpenedFromElseOpensOne) {
    auto chat = std::make_shared<ChatUnwindScreen>();
    // Pushed below the profile, so the chat button has a screen to unwind to.
    page.navigation->pushViewController(chat, false);
    auto screen = openOther();
    ASSERT_TRUE(screen);
    test::tap(screen->profileView()->chatButton());
    page.settle();
    // One unwind, and the chat screen is on top again.
    EXPECT_EQ(chat->unwinds, 1);
    EXPECT_EQ(page.navigation->topViewController(), chat);

    // Opened from the grid, there is no chat below to return to: a new chat with the member opens.
    page.navigation->popViewControllerAnimated(false);
    screen = openOther();
    // The stack before the tap, so the test can check the new chat is pushed on top of it.
    const auto stack = page.navigation->viewControllers();
    test::tap(screen->profileView()->chatButton());
    page.settle();
    const auto opened = std::dynamic_pointer_cast<ChatViewController>(page.navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->targetUser()->profileID(), "8");
    EXPECT_EQ(page.navigation->viewControllers().size(), stack.size() + 1);
}

TEST_F(ProfileScreensTest, TheActionSheetsReportOpensTheSheetOverTheProfileAndCancelDoesNothing) {
    const auto screen = openOther();
    ASSERT_TRUE(screen);
    chooseUserAction(*screen, "Cancel");
    // Cancel leaves nothing presented, no report sheet and no block request.
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->reportUserContainerViewController());
    EXPECT_TRUE(page.world.requestsTo(BlockRequest).isEmpty());

    chooseUserAction(*screen, "Report");
    const auto report = screen->reportUserContainerViewController();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->nearbyUser(), screen->nearbyUser());
    // The report sheet fills the screen and is its topmost subview.
    EXPECT_EQ(report->view()->frame(), screen->view()->bounds());
    EXPECT_EQ(screen->view()->subviews().back(), report->view());
    // The sheet chooses the status bar over its dim, the page again once it has gone.
    EXPECT_EQ(screen->childViewControllerForStatusBarStyle(), report.get());
    test::saveScreenshot(page.window.get(), "profile-other-report-sheet");
    // A tap on the dim at (100, 60) closes the sheet.
    test::tap(report->dimmingView(), QPointF(100, 60));
    page.settle();
    EXPECT_FALSE(screen->reportUserContainerViewController());
    // The page's view is topmost again, and the page chooses the status bar again.
    EXPECT_EQ(screen->view()->subviews().back(), screen->profileViewController()->view());
    EXPECT_EQ(screen->childViewControllerForStatusBarStyle(), screen->profileViewController().get());
}

TEST_F(ProfileScreensTest, TheOwnProfileShowsSettingsAndEditButNothingForAnotherMember) {
    page.world.route(
        "GET /v3/systemMessages",
        ScriptedResponse::json(200, R"({"systemMessages":[{"type":"ProfileDetailsModerated"}]})"));
    const auto screen = openOwn();
    ASSERT_TRUE(screen);
    ProfileView* view = screen->profileView();
    EXPECT_TRUE(view->showsOwnProfileActionButtons());
    for (ui::View* hidden :
         std::initializer_list<ui::View*>{view->chatButton(), view->chatButtonGlowImage(),
                                          view->favoriteButton(), view->userActionsButton()})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(view->settingsButton()->isHidden());
    EXPECT_FALSE(view->editProfileButton()->isHidden());
    ASSERT_TRUE(
        test::runUntil([&] { return screen->profileViewController()->extendedProfile() != nullptr; }));
    EXPECT_EQ(screen->profileViewController()->extendedProfile()->aboutMe(), "It's me.");
    // The view's load fetched the notices: one, shown in the banner.
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{"Your profile has been censored for containing banned words."});
    // The notices are fetched only once.
    EXPECT_EQ(page.world.requestsTo("GET /v3/systemMessages").size(), 1);
    // Settings pushes its screen; Edit opens the editor.
    const auto stack = page.navigation->viewControllers();
    test::tap(view->settingsButton());
    page.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<SettingsViewController>(page.navigation->topViewController()));
    EXPECT_EQ(page.navigation->viewControllers().size(), stack.size() + 1);
    // Popped so the edit button can be tapped on the own page.
    page.navigation->popViewControllerAnimated(false);
    page.settle();
    test::tap(view->editProfileButton());
    page.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<EditProfileViewController>(page.navigation->topViewController()));
}

TEST_F(ProfileScreensTest, TheOwnProfileFollowsNoticesForItsOwnIdOnly) {
    // The own member's photo hash is "own-hash", which is served along with the two hashes that
    // later notices bring.
    const auto own = member("7", false, std::nullopt, true, QStringLiteral("own-hash"));
    page.servePhoto("own-hash", test::ProfilePageTestWorld::portrait(3));
    page.servePhoto("new-hash", test::ProfilePageTestWorld::portrait(4));
    page.servePhoto("saved-hash", test::ProfilePageTestWorld::portrait(5));
    const auto screen = openOwn(own);
    ASSERT_TRUE(screen);
    // The page's own load answered first, so what follows counts only the notices' effect.
    ASSERT_TRUE(
        test::runUntil([&] { return screen->profileViewController()->extendedProfile() != nullptr; }));
    const auto photoRequests = [&](const QString& hash) {
        return page.world.requestsTo("GET /images/profile/1024x1024/" + hash).size();
    };
    // Baseline, to show later that no further profile request was made.
    const qsizetype profileRequests = page.world.requestsTo("GET /v3/profiles/7").size();

    // Another member's change leaves everything as it was.
    page.world.notificationCenter->post(NearbyUserDidUpdateNotification, nullptr,
                                        {{NearbyUserInfoKey, QVariant::fromValue(member("8"))}});
    page.settle();
    EXPECT_EQ(screen->nearbyUser(), own);

    // The own record: the user replaced and the photo asked for.
    const auto renamed = std::make_shared<NearbyUser>("7", "Renamed", QStringLiteral("new-hash"), 31,
                                                      std::nullopt, std::nullopt, false, true);
    page.world.notificationCenter->post(NearbyUserDidUpdateNotification, nullptr,
                                        {{NearbyUserInfoKey, QVariant::fromValue(renamed)}});
    ASSERT_TRUE(test::runUntil([&] { return photoRequests("new-hash") >= 1; }));
    page.settle();
    EXPECT_EQ(screen->nearbyUser(), renamed);

    // The own full profile: the user, the photo and the attributes, without a request.
    auto attributes = std::make_shared<ExtendedProfileAttributes>(
        QStringLiteral("Saved just now."), true, true, 175.0, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::vector<SocialNetwork>{});
    const auto saved =
        std::make_shared<FullProfile>(member("7", false, std::nullopt, true, "saved-hash"), attributes);
    // A full profile notice replaces the record, the photo and the attributes together; the
    // request count stays at the baseline.
    page.world.notificationCenter->post(FullProfileDidUpdateNotification, nullptr,
                                        {{FullProfileInfoKey, QVariant::fromValue(saved)}});
    ASSERT_TRUE(test::runUntil([&] { return photoRequests("saved-hash") >= 1; }));
    page.settle();
    EXPECT_EQ(screen->nearbyUser(), saved->nearbyUser());
    EXPECT_EQ(screen->profileViewController()->extendedProfile(), attributes);
    EXPECT_EQ(page.world.requestsTo("GET /v3/profiles/7").size(), profileRequests);
}

// A new member, without a photo, sees on the own profile the default silhouette the grid's own tile
// shows, not a flat grey area; the photo view still has no image of its own.
TEST_F(ProfileScreensTest, ANewMembersOwnProfileShowsTheDefaultSilhouetteAsTheGridsTileDoes) {
    const auto screen = openOwn(member("7", false, std::nullopt, true, std::nullopt));
    ASSERT_TRUE(screen);
    settleScreens();
    ModeratedImageView* photo = screen->profileView()->profileImageView();
    // The photo view has no image of its own, so whatever shows comes from the placeholder.
    EXPECT_TRUE(photo->image().isNull());
    const QImage shown = page.window->grab().toImage();
    const QPointF middle = photo->mapTo(page.window.get(), photo->rect().center());
    // The point is scaled by the device pixel ratio to reach physical pixels, e.g. a ratio of 2
    // doubles both coordinates.
    const QColor seen = shown.pixelColor((middle * shown.devicePixelRatio()).toPoint());
    // The middle of the fitted silhouette is its head, lighter than the grey around it.
    const QImage silhouette = ui::Image::named(QStringLiteral("cascade-placeholder")).image();
    // The placeholder's centre pixel, which must differ from the default grey for the check to
    // mean anything.
    const QColor head = silhouette.pixelColor(silhouette.width() / 2, silhouette.height() / 2);
    EXPECT_NE(head, tovrinDefaultImageBackgroundColor());
    // A tolerance of 3 per channel allows for scaling and blending.
    EXPECT_NEAR(seen.red(), head.red(), 3) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), head.green(), 3);
    EXPECT_NEAR(seen.blue(), head.blue(), 3);
    test::saveScreenshot(page.window.get(), "profile-own-without-photo");
}

TEST_F(ProfileScreensTest, TheOwnPhotosModerationMarkIsWeighedAtEveryAppearance) {
    const auto manager = page.world.injector.get<MyProfileImageManager>();
    // No photo while "no photo" awaits moderation: marked.
    manager->setImageHashPendingModeration(MyProfileImageManager::DefaultValue);
    const auto screen = openOwn(member("7", false, std::nullopt, true, std::nullopt));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->profileView()->profileImageView()->isPendingApproval());

    // Cleared while another screen was on top: gone on coming back.
    page.navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    page.settle();
    manager->clearModeratedImageHash();
    page.navigation->popViewControllerAnimated(false);
    page.settle();
    // On reappearing, the page weighs the mark again and it is gone.
    EXPECT_FALSE(screen->profileView()->profileImageView()->isPendingApproval());
}

}  // namespace
}  // namespace tovrin
