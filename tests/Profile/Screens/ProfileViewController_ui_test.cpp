/*
 * UI tests for the profile page, driven through ProfilePageTestWorld: each test shows a screen for
 * a test member, with or without extended attributes, then checks the page's labels, layout
 * constraints, navigation, web loads and image views. `worlds.settle()` lets layout and queued
 * work finish between steps, and `test::runUntil` polls where the result arrives asynchronously.
 * Most tests are tables of cases, each run on a freshly shown screen and named with SCOPED_TRACE.
 * The later tests bind a RecordingMediaService into the injector before showing the screen. It
 * records photo loads and can hold each blurred backdrop until the test hands it out. This lets
 * them check that results for a member's earlier photo are dropped and that a page that is gone is
 * left untouched.
 */
#include "Profile/Screens/ProfileViewController.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include "API/AuthenticatedURLService.h"
#include "Categories/UI/Color+Tovrin.h"
#include "InjectorKeys.h"
#include "Media/DeferredImageLoader.h"
#include "Media/MediaService.h"
#include "Preferences/LocalPreferences.h"
#include "Profile/Screens/ProfileAttributeView.h"
#include "Profile/Screens/ProfilePageTestWorld.h"
#include "UserInterface/GradientView.h"
#include "UserInterface/ModeratedImageView.h"
#include "UserInterface/VisuallySeparableView.h"
#include "UserInterface/WebViewController.h"
#include "UserInterface/WholeTextViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {
namespace {

using test::ProfilePageTestWorld;

// Seconds in a day, for `addingTimeInterval`, which takes seconds here (the 5-hour case passes -5
// * 3600); 31 days is 2,678,400 seconds.
constexpr double Day = 24 * 3600;

// Builds extended attributes with only the about-me text, the show-age flag, the height, the
// tribes and the networks set; every other constructor slot stays nullopt. The parameters run in a
// different order from the constructor's: showAge comes first and defaults to true, so most cases
// can vary it alone.
std::shared_ptr<const ExtendedProfileAttributes> attributes(
    std::optional<bool> showAge = true, std::optional<QString> aboutMe = std::nullopt,
    std::optional<double> heightInCm = std::nullopt,
    std::optional<std::vector<ManagedField>> tribes = std::nullopt,
    std::optional<std::vector<SocialNetwork>> networks = std::nullopt) {
    return std::make_shared<ExtendedProfileAttributes>(aboutMe, showAge, std::nullopt, heightInCm,
                                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                       std::nullopt, tribes, networks);
}

// Attributes carrying only social networks, with the age shown, so the network tests see no
// about-me text and no attribute rows.
std::shared_ptr<const ExtendedProfileAttributes> networksOnly(std::vector<SocialNetwork> networks) {
    return attributes(true, std::nullopt, std::nullopt, std::nullopt, std::move(networks));
}

// Lists the attribute rows by their accessibility identifiers in subview order, so a test can
// compare both which rows exist and their order in one QStringList.
QStringList rowTitles(ProfileView& view) {
    QStringList titles;
    for (ui::View* row : view.attributesContainer()->subviews()) titles << row->accessibilityIdentifier();
    return titles;
}

class ProfilePageTest : public testing::Test {
protected:
    // Sets the unit system before each test; as the unit test shows, 1 gives metric values ("180
    // cm") and 0 gives feet and inches.
    ProfilePageTest() { worlds.world.injector.get<LocalPreferences>()->setUnitSystem(1); }

    // Scrolls the network row into view and taps the button, as a member would.
    void tapNetworkButton(ProfileView& view, ui::Button* button) {
        // Scrolling to the maximum offset brings the bottom of the page into view; each settle
        // lets the scroll end, and then the tap's effects run, before the caller checks anything.
        test::scrollTo(view.scrollView(), view.scrollView()->maximumContentOffset());
        worlds.settle();
        test::tap(button);
        worlds.settle();
    }

    // One test world per test; each test shows its screens into it.
    ProfilePageTestWorld worlds;
};

// The header of a member, alone or once the extended attributes came.
struct HeaderCase {
    // Names the case in the SCOPED_TRACE output.
    const char* name;
    std::shared_ptr<NearbyUser> user;
    std::shared_ptr<const ExtendedProfileAttributes> extended;  // none: never handed in
    bool ageShown;
    // The expected age text; checked only when ageShown is true.
    const char* age;
    bool distanceShown;
    const char* distance;
    const char* lastSeen;
    QColor lastSeenColor;
    // The navigation bar's short form: online carries a leading U+25CF dot, while every other case
    // matches the full text.
    const char* compactLastSeen;
    // Image name compared with `ui::Image::named`.
    const char* indicator;
};

TEST_F(ProfilePageTest, TheHeaderFollowsTheAgeRuleTheDistanceAndTheLastSeenDate) {
    const Date now = worlds.world.clock->now();
    // Example traced from the cases: age 17 with show-age on is still hidden, age 18 shows "18". A
    // member with no distance hides the distance label with empty text. Last seen 5 hours ago
    // reads "Online 5 hours ago" in gray, 31 days ago reads "Offline", and no date gives empty
    // text.
    const HeaderCase cases[] = {
        {"age 17 shown: hidden", ProfilePageTestWorld::member("a", 17), attributes(true), false, "", true,
         "1 km away", "Online now", tovrinOnlineGreenColor(), "\u25CF Online now", "online-indicator"},
        {"age 18 shown", ProfilePageTestWorld::member("a", 18), attributes(true), true, "18", true,
         "1 km away", "Online now", tovrinOnlineGreenColor(), "\u25CF Online now", "online-indicator"},
        {"show-age off", ProfilePageTestWorld::member("a", 30), attributes(false), false, "", true,
         "1 km away", "Online now", tovrinOnlineGreenColor(), "\u25CF Online now", "online-indicator"},
        {"show-age absent", ProfilePageTestWorld::member("a", 30), attributes(std::nullopt), false, "", true,
         "1 km away", "Online now", tovrinOnlineGreenColor(), "\u25CF Online now", "online-indicator"},
        {"no extended attributes yet", ProfilePageTestWorld::member("a", 30), nullptr, false, "", true,
         "1 km away", "Online now", tovrinOnlineGreenColor(), "\u25CF Online now", "online-indicator"},
        {"no distance", ProfilePageTestWorld::member("a", 30, std::nullopt), attributes(true), true, "30",
         false, "", "Online now", tovrinOnlineGreenColor(), "\u25CF Online now", "online-indicator"},
        {"seen 5 hours ago",
         ProfilePageTestWorld::member("a", 30, 600, false, now.addingTimeInterval(-5 * 3600)),
         attributes(true), true, "30", true, "600 m away", "Online 5 hours ago", tovrinGray1Color(),
         "Online 5 hours ago", "offline-indicator"},
        {"seen 31 days ago",
         ProfilePageTestWorld::member("a", 30, 600, false, now.addingTimeInterval(-31 * Day)),
         attributes(true), true, "30", true, "600 m away", "Offline", tovrinGray1Color(), "Offline",
         "offline-indicator"},
        {"never seen", ProfilePageTestWorld::member("a", 30, 600, false), attributes(true), true, "30", true,
         "600 m away", "", tovrinGray1Color(), "", "offline-indicator"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen per case; passing nullptr as extended means the attributes were never
        // handed in, which hides the age like show-age off.
        auto screen = worlds.show(c.user, c.extended);
        ProfileView& view = *screen->profileViewController()->profileView();
        EXPECT_EQ(view.displayNameLabel()->text(), "Member a");
        // Heard by the name itself, as a member says it, with nothing repeated after it.
        EXPECT_EQ(view.displayNameLabel()->accessibilityLabel(), "Member a");
        // An empty accessibility value keeps the name from being followed by anything when read
        // aloud.
        EXPECT_EQ(view.displayNameLabel()->accessibilityValue(), "");
        EXPECT_EQ(view.navigationDisplayNameLabel()->accessibilityLabel(), "Member a");
        EXPECT_EQ(view.navigationDisplayNameLabel()->text(), "Member a");
        EXPECT_EQ(view.displayAgeLabel()->isHidden(), !c.ageShown);
        if (c.ageShown) {
            EXPECT_EQ(view.displayAgeLabel()->text(), c.age);
            EXPECT_EQ(view.displayAgeLabel()->accessibilityLabel(), QString(c.age) + " years old");
            // The age's attributed text must keep the label's own font family in its first run.
            EXPECT_EQ(view.displayAgeLabel()->attributedText().attributesAt(0).font->family(),
                      view.displayAgeLabel()->font().family());
        }
        EXPECT_EQ(view.distanceLabel()->isHidden(), !c.distanceShown);
        EXPECT_EQ(view.distanceLabel()->text(), c.distance);
        EXPECT_EQ(view.navigationDistanceLabel()->text(), c.distance);
        EXPECT_EQ(view.lastSeenLabel()->text(), c.lastSeen);
        // A non-empty last-seen text is also its accessibility label; the empty "never seen" case
        // skips this check.
        if (*c.lastSeen) {
            EXPECT_EQ(view.lastSeenLabel()->accessibilityLabel(), c.lastSeen);
        }
        EXPECT_EQ(view.lastSeenLabel()->textColor(), c.lastSeenColor);
        EXPECT_EQ(view.navigationLastSeenLabel()->text(), c.compactLastSeen);
        EXPECT_EQ(view.indicatorImageView()->image(), ui::Image::named(c.indicator));
        // The page asks for the extended profile exactly once per screen, whether or not
        // attributes were handed in at show time.
        EXPECT_EQ(screen->extendedProfileRequests, 1);
    }
}

TEST_F(ProfilePageTest, TheCompactBarShowsOnlineNowInTheBoldFaceAndGreen) {
    auto screen = worlds.show(ProfilePageTestWorld::member("a"));
    ProfileView& view = *screen->profileViewController()->profileView();
    ui::Label* compact = view.navigationLastSeenLabel();
    EXPECT_EQ(compact->accessibilityLabel(), "Online now");
    EXPECT_EQ(compact->textColor(), tovrinOnlineGreenColor());
    EXPECT_EQ(compact->font().weight(), QFont::Bold);
    // The compact label must be bold and green while matching the header's last-seen label in
    // point size.
    EXPECT_EQ(ui::Font::pointSize(compact->font()), ui::Font::pointSize(view.lastSeenLabel()->font()));
}

TEST_F(ProfilePageTest, TheOwnAgeIsLeftToTheExtendedAttributes) {
    // Member 7 is the one signed in: the header leaves the age label alone.
    auto screen = worlds.show(ProfilePageTestWorld::member("7", 30));
    auto page = screen->profileViewController();
    ui::Label* age = page->profileView()->displayAgeLabel();
    // Member "7" is recognised as the signed-in member's own profile.
    EXPECT_TRUE(page->isOwnProfile());
    EXPECT_FALSE(age->isHidden());
    EXPECT_EQ(age->text(), "");
    // A new nearby user with age 31 neither hides the age nor fills it in: for the own profile
    // only the extended attributes decide.
    page->setNearbyUser(ProfilePageTestWorld::member("7", 31));
    EXPECT_FALSE(age->isHidden());
    page->setExtendedProfile(attributes(false));
    EXPECT_TRUE(age->isHidden());
    // Show-age on fills in 31, the age of the latest nearby user, not the 30 first shown.
    page->setExtendedProfile(attributes(true));
    EXPECT_EQ(age->text(), "31");
}

struct ExtendedCase {
    const char* name;
    std::shared_ptr<const ExtendedProfileAttributes> extended;
    bool aboutMeShown;
    // The spacing constant above the about-me text: 20 when it shows, 0 when it is hidden.
    double aboutMeSpacing;
    QStringList rows;
    // The spacing constant above the rows: 20 when any row exists, 0.5 when there are none.
    double rowsSpacing;
};

TEST_F(ProfilePageTest, TheExtendedAttributesGiveTheAboutMeTextAndTheRowsTheyHold) {
    const std::vector<ManagedField> tribes{ManagedField(1, QStringLiteral("Geek")),
                                           ManagedField(2, QStringLiteral("Jock"))};
    // Fills every constructor slot but the networks, so every attribute row appears; the expected
    // list below fixes their order.
    const auto everything = std::make_shared<ExtendedProfileAttributes>(
        QStringLiteral("Hi"), true, true, 180.0, 80000.0, ManagedField(1, QStringLiteral("Slim")),
        ManagedField(2, QStringLiteral("Mixed")), ManagedField(3, QStringLiteral("Single")), tribes, tribes,
        std::nullopt);
    const ExtendedCase cases[] = {
        {"blank about-me", attributes(true, QStringLiteral("  \n\t \n")), false, 0, {}, 0.5},
        {"about-me", attributes(true, QStringLiteral("  Likes the sea.\n")), true, 20, {}, 0.5},
        {"a height and tribes",
         attributes(true, std::nullopt, 180.0, tribes),
         false,
         0,
         {"Height", "Tribes"},
         20},
        {"everything, in order",
         everything,
         true,
         20,
         {"Height", "Weight", "Ethnicity", "Body Type", "Tribes", "Relationship\nStatus", "Looking for"},
         20},
    };
    for (const ExtendedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = worlds.show(ProfilePageTestWorld::member("a"), c.extended);
        ProfileView& view = *screen->profileViewController()->profileView();
        EXPECT_EQ(view.aboutMeLabel()->isHidden(), !c.aboutMeShown);
        EXPECT_EQ(view.aboutMeVerticalSpacingConstraint()->constant(), c.aboutMeSpacing);
        EXPECT_EQ(rowTitles(view), c.rows);
        EXPECT_EQ(view.attributesVSpacingConstraint()->constant(), c.rowsSpacing);
    }
    // The about-me text is trimmed and set with its line height.
    auto screen = worlds.show(ProfilePageTestWorld::member("a"),
                              attributes(true, QStringLiteral("  Likes the sea.\n")));
    ui::Label* aboutMe = screen->profileViewController()->profileView()->aboutMeLabel();
    EXPECT_EQ(aboutMe->text(), "Likes the sea.");
    EXPECT_EQ(aboutMe->accessibilityLabel(), "Likes the sea.");
    // The about-me text is laid out with a line height multiple of 1.15.
    EXPECT_EQ(aboutMe->attributedText().attributesAt(0).lineHeightMultiple, 1.15);
}

// Another member's client may save any length: the page lays out the beginning, and a tap on it
// reads the whole a page at a time.
TEST_F(ProfilePageTest, ALongAboutMeShowsItsBeginningAndATapReadsItWhole) {
    QString whole;
    // Appends "wordN " with N cycling through 0 to 976 until the text reaches 200,000 characters,
    // giving long text that still breaks at word boundaries.
    for (int word = 0; whole.size() < 200'000; ++word) whole += QStringLiteral("word%1 ").arg(word % 977);
    // Drops the trailing space so the text read back page by page can be compared with it exactly.
    whole = whole.trimmed();
    const QRectF phone = Screen::main()->bounds();
    // Puts the device's screen bounds back when the test ends, even if an ASSERT returns from the
    // test early.
    const auto restore = qScopeGuard([phone] { Screen::main()->setBounds(phone); });
    // A small phone and a large one, so the cut-off and the paging are checked at two widths.
    for (const QSize size : {QSize(320, 568), QSize(414, 736)}) {
        SCOPED_TRACE(size.width());
        Screen::main()->setBounds(QRectF(QPointF(0, 0), QSizeF(size)));
        auto screen = worlds.show(ProfilePageTestWorld::member("a"), attributes(true, whole), size);
        ProfileView& view = *screen->profileViewController()->profileView();
        ui::Label* aboutMe = view.aboutMeLabel();
        const QString note = QStringLiteral("…\n\nTap to read the whole text");
        // Only the first 1000 characters are laid out, followed by the ellipsis and the tap hint.
        EXPECT_EQ(aboutMe->text(), whole.left(1000) + note);
        EXPECT_EQ(aboutMe->accessibilityLabel(), aboutMe->text());
        // The label stays under two screens tall, so the 200,000 characters are not all laid out.
        EXPECT_LT(aboutMe->frame().height(), 2 * size.height());

        // Places the top of the about-me label 100 points below the top of the visible area before
        // the screenshot and the tap.
        test::scrollTo(view.scrollView(), QPointF(0, aboutMe->frame().top() - 100));
        worlds.settle();
        test::saveScreenshot(worlds.window.get(),
                             QStringLiteral("profile-long-about-me-%1").arg(size.width()));
        // Taps 40 points down the label, within its first lines, at its horizontal centre.
        test::tap(aboutMe, QPointF(aboutMe->bounds().width() / 2, 40));
        std::shared_ptr<WholeTextViewController> reader;
        // Polls until the reader is on top and its view has loaded; the ASSERT keeps `reader` from
        // being null below.
        ASSERT_TRUE(test::runUntil([&] {
            reader =
                std::dynamic_pointer_cast<WholeTextViewController>(worlds.navigation->topViewController());
            return reader && reader->isViewLoaded();
        }));
        worlds.settle();
        EXPECT_EQ(reader->title(), QStringLiteral("About Me"));
        // The reader's label shows only the first page of `PageLength` characters.
        EXPECT_EQ(reader->textLabel()->text(), whole.left(WholeTextViewController::PageLength));
        test::saveScreenshot(worlds.window.get(),
                             QStringLiteral("profile-whole-about-me-%1").arg(size.width()));
        QString read;
        // Concatenating every page must give back the whole text, so paging neither drops nor
        // repeats characters.
        for (qsizetype page = 0; page < reader->numberOfPages(); ++page) read += reader->textOfPage(page);
        EXPECT_EQ(read, whole);
    }
    // A short one shows whole and a tap opens nothing.
    Screen::main()->setBounds(phone);
    auto screen =
        worlds.show(ProfilePageTestWorld::member("a"), attributes(true, QStringLiteral("Likes the sea.")));
    test::tap(screen->profileViewController()->profileView()->aboutMeLabel());
    worlds.settle();
    // The profile screen is still on top: nothing was pushed for text that shows whole.
    EXPECT_EQ(worlds.navigation->topViewController(), screen);
}

TEST_F(ProfilePageTest, TheUnitPreferenceRedrawsTheRowsButNotTheDistance) {
    auto screen = worlds.show(ProfilePageTestWorld::member("a"), attributes(true, std::nullopt, 180.0));
    auto page = screen->profileViewController();
    auto* height =
        qobject_cast<ProfileAttributeView*>(page->profileView()->attributesContainer()->subviews().at(0));
    ASSERT_TRUE(height);
    EXPECT_EQ(height->value(), "180 cm");
    worlds.world.injector.get<LocalPreferences>()->setUnitSystem(0);
    // Changing the preference alone is not shown to redraw; the page is told through
    // `updateUnitSystem`, and the row is looked up again afterwards.
    page->updateUnitSystem();
    height =
        qobject_cast<ProfileAttributeView*>(page->profileView()->attributesContainer()->subviews().at(0));
    // 180 cm is 70.87 inches, which is 5 feet 10.87 inches, shown rounded as 5'11".
    EXPECT_EQ(height->value(), "5'11\"");
    // The distance keeps its "1 km away" text in either system.
    EXPECT_EQ(page->profileView()->distanceLabel()->text(), "1 km away");
}

struct NetworksCase {
    const char* name;
    std::vector<SocialNetwork> networks;
    // 70 for a network that has a button, 0 for one that has none.
    double instagram, facebook, twitter;  // widths
    // Checked only when the Instagram button shows.
    const char* instagramHandle;
    bool rowShown;
};

TEST_F(ProfilePageTest, EachListedNetworkGetsOneButtonCarryingItsFirstHandle) {
    // Traced: two Instagram entries give one button carrying the first handle, "a". Unknown types
    // get no button. When only unknown types are listed, the whole network row is hidden rather
    // than left as an empty band.
    const NetworksCase cases[] = {
        {"instagram twice and twitter",
         {SocialNetwork(QStringLiteral("a"), SocialNetworkTypeInstagram),
          SocialNetwork(QStringLiteral("b"), SocialNetworkTypeTwitter),
          SocialNetwork(QStringLiteral("c"), SocialNetworkTypeInstagram)},
         70,
         0,
         70,
         "a",
         true},
        {"only unknown types: no empty band",
         {SocialNetwork(QStringLiteral("x"), SocialNetworkTypeUnknown),
          SocialNetwork(QStringLiteral("y"), SocialNetworkTypeUnknown)},
         0,
         0,
         0,
         "",
         false},
        {"an unknown type beside facebook",
         {SocialNetwork(QStringLiteral("x"), SocialNetworkTypeUnknown),
          SocialNetwork(QStringLiteral("f"), SocialNetworkTypeFacebook)},
         0,
         70,
         0,
         "",
         true},
        {"none", {}, 0, 0, 0, "", false},
    };
    for (const NetworksCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = worlds.show(ProfilePageTestWorld::member("a"), networksOnly(c.networks));
        ProfileView& view = *screen->profileViewController()->profileView();
        EXPECT_EQ(view.instagramWidthConstraint()->constant(), c.instagram);
        EXPECT_EQ(view.facebookWidthConstraint()->constant(), c.facebook);
        EXPECT_EQ(view.twitterWidthConstraint()->constant(), c.twitter);
        EXPECT_EQ(view.instagramButton()->isHidden(), c.instagram == 0);
        EXPECT_EQ(view.facebookButton()->isHidden(), c.facebook == 0);
        EXPECT_EQ(view.twitterButton()->isHidden(), c.twitter == 0);
        if (c.instagram > 0) {
            EXPECT_EQ(view.instagramButton()->accessibilityValue(), c.instagramHandle);
        }
        // The row is shown exactly when at least one known network is listed.
        EXPECT_EQ(view.socialNetworksView()->isHidden(), !c.rowShown);
    }
}

TEST_F(ProfilePageTest, RenderingAgainLeavesNothingOfTheEarlierAttributes) {
    // First render: about-me, height, Instagram and Twitter. The second render below has only
    // tribes and Facebook, so anything left over from the first would fail a check.
    auto screen = worlds.show(
        ProfilePageTestWorld::member("a"),
        attributes(true, QStringLiteral("First"), 180.0, std::nullopt,
                   std::vector<SocialNetwork>{SocialNetwork(QStringLiteral("a"), SocialNetworkTypeInstagram),
                                              SocialNetwork(QStringLiteral("b"), SocialNetworkTypeTwitter)}));
    auto page = screen->profileViewController();
    // A second `setExtendedProfile` on the same page must replace everything the first one set.
    page->setExtendedProfile(attributes(
        true, std::nullopt, std::nullopt, std::vector<ManagedField>{ManagedField(1, QStringLiteral("Geek"))},
        std::vector<SocialNetwork>{SocialNetwork(QStringLiteral("f"), SocialNetworkTypeFacebook)}));
    ProfileView& view = *page->profileView();
    EXPECT_TRUE(view.aboutMeLabel()->isHidden());
    EXPECT_EQ(rowTitles(view), QStringList{"Tribes"});
    EXPECT_EQ(view.instagramWidthConstraint()->constant(), 0);
    EXPECT_EQ(view.twitterWidthConstraint()->constant(), 0);
    EXPECT_EQ(view.facebookWidthConstraint()->constant(), 70);
    EXPECT_TRUE(view.instagramButton()->isHidden());
    EXPECT_TRUE(view.twitterButton()->isHidden());
    // The row keeps its size; the one button shown takes its width all the same.
    EXPECT_TRUE(test::runUntil([&] { return view.facebookButton()->frame().width() == 70; }))
        << "the Facebook button is " << view.facebookButton()->frame().width() << " wide";
    // The one row is the last before the shown network row: it keeps its separator.
    auto* row = qobject_cast<VisuallySeparableView*>(view.attributesContainer()->subviews().at(0));
    // The row keeps its separator because a shown network row follows it; the network row, last on
    // the page, draws none.
    EXPECT_TRUE(row->showSeparator());
    EXPECT_FALSE(view.socialNetworksView()->showSeparator());
}

struct HandleCase {
    const char* handle;
    // The handle as typed into the member's profile.
    const char* address;  // empty: nothing opens
};

TEST_F(ProfilePageTest, AHandleOpensTheNetworksPageAsOneSegmentOrNothing) {
    // The handle is percent-encoded as a single path segment: "/" becomes %2F, "?" %3F, "=" %3D,
    // "#" %23 and a space %20, so "../admin" stays the one segment "..%2Fadmin". The handles ".",
    // ".." and the empty one open no page at all.
    const HandleCase cases[] = {
        {"plain.name", "https://www.instagram.com/plain.name"},
        {"a/b", "https://www.instagram.com/a%2Fb"},
        {"a?b=c", "https://www.instagram.com/a%3Fb%3Dc"},
        {"a#b", "https://www.instagram.com/a%23b"},
        {"two words", "https://www.instagram.com/two%20words"},
        {"../admin", "https://www.instagram.com/..%2Fadmin"},
        {"..", ""},
        {".", ""},
        {"", ""},
    };
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(c.handle);
        // Cleared per case so each case sees only its own loads.
        worlds.webLoads.clear();
        auto screen = worlds.show(
            ProfilePageTestWorld::member("a"),
            networksOnly({SocialNetwork(QString::fromUtf8(c.handle), SocialNetworkTypeInstagram)}));
        auto page = screen->profileViewController();
        tapNetworkButton(*page->profileView(), page->profileView()->instagramButton());
        worlds.settle();
        if (!*c.address) {
            EXPECT_TRUE(worlds.webLoads.isEmpty());
            // When nothing opens, no modal is presented either.
            EXPECT_FALSE(worlds.navigation->presentedViewController());
            continue;
        }
        // Exactly one load, of the encoded address.
        EXPECT_EQ(worlds.webLoads, QStringList{c.address});
        // Presented over the whole stack, as the page's screens are.
        auto modal =
            std::dynamic_pointer_cast<ui::NavigationController>(worlds.navigation->presentedViewController());
        ASSERT_TRUE(modal);
        auto web = std::dynamic_pointer_cast<WebViewController>(modal->topViewController());
        ASSERT_TRUE(web);
        EXPECT_EQ(web->toolbarTintColor(), tovrinDarkBarColor());
        const auto close = web->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->image(), ui::Image::named("close"));
        // Runs the close item's action directly, as its tap would; the modal must then be gone.
        close->action()();
        worlds.settle();
        EXPECT_FALSE(worlds.navigation->presentedViewController());
    }
}

TEST_F(ProfilePageTest, EachNetworksButtonOpensItsOwnAddress) {
    auto screen = worlds.show(ProfilePageTestWorld::member("a"),
                              networksOnly({SocialNetwork(QStringLiteral("t"), SocialNetworkTypeTwitter),
                                            SocialNetwork(QStringLiteral("f"), SocialNetworkTypeFacebook)}));
    auto page = screen->profileViewController();
    tapNetworkButton(*page->profileView(), page->profileView()->twitterButton());
    // Closes the Twitter page before the next tap, so the Facebook page is not asked of a
    // navigation that is still presenting.
    page->webViewControllerCloseButtonTapped();
    worlds.settle();
    tapNetworkButton(*page->profileView(), page->profileView()->facebookButton());
    worlds.settle();
    // Each button loads its own network's address with its own handle, in tap order.
    EXPECT_EQ(worlds.webLoads, QStringList({"https://twitter.com/t", "https://www.facebook.com/f"}));
}

TEST_F(ProfilePageTest, ThePhotoComesWithItsShadesAndTheBlurredBackdropAtTheBackdropsSize) {
    worlds.servePhoto("p1", ProfilePageTestWorld::portrait(1, {600, 800}));
    auto screen =
        worlds.show(ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("p1")));
    ProfileView& view = *screen->profileViewController()->profileView();
    // The backdrop is made off the main thread, after the photo shows.
    ASSERT_TRUE(test::runUntil([&] { return !view.blurredImageView()->image().isNull(); }));
    worlds.settle();
    // With a photo, the background, the top gradient and the chat button glow all show.
    EXPECT_FALSE(view.profileImageView()->image().isNull());
    EXPECT_FALSE(view.isBackgroundHidden());
    EXPECT_FALSE(view.topGradientBackground()->isHidden());
    EXPECT_FALSE(view.chatButtonGlowImage()->isHidden());
    EXPECT_EQ(view.profileImageView()->accessibilityLabel(), "User's profile photo");
    const ui::Image& backdrop = view.blurredImageView()->image();
    // The backdrop image is measured in pixels, so the expected point sizes are multiplied by the
    // view's pixel ratio.
    const double pixels = view.devicePixelRatioF();
    // Covering the 375 × 667 backdrop: 3:4 scaled to 667 high is 500.25 wide.
    EXPECT_NEAR(backdrop.image().height(), 667 * pixels, 1);
    EXPECT_NEAR(backdrop.image().width(), 500.25 * pixels, 1);
    EXPECT_EQ(view.blurredImageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    // Filled: a photo wider than the page's shape keeps to its height and overflows at both sides.
    EXPECT_EQ(view.profileImageView()->frame(), QRectF((375 - 500.25) / 2, 0, 500.25, 667));
}

TEST_F(ProfilePageTest, WithoutAPhotoThePageShowsNoShadeNoGlowAndSaysNothing) {
    worlds.world.route("GET /images/profile/1024x1024/gone", test::ScriptedResponse::empty(404));
    // Two ways of having no photo: the member has no media hash, or the hash's image answers 404.
    for (const std::optional<QString>& hash : {std::optional<QString>(), std::optional<QString>("gone")}) {
        SCOPED_TRACE(hash.value_or("no hash").toStdString());
        auto screen = worlds.show(ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, hash));
        ProfileView& view = *screen->profileViewController()->profileView();
        // Polled because, with a hash, the glow hides only once the failed load has been handled.
        EXPECT_TRUE(test::runUntil([&] { return view.chatButtonGlowImage()->isHidden(); }));
        EXPECT_TRUE(view.isBackgroundHidden());
        EXPECT_TRUE(view.topGradientBackground()->isHidden());
        EXPECT_TRUE(view.chatButtonGlowImage()->isHidden());
        EXPECT_TRUE(view.profileImageView()->image().isNull());
        EXPECT_EQ(view.profileImageView()->accessibilityLabel(), "Default profile photo");
    }
}

TEST_F(ProfilePageTest, ThePhotoLoadsAgainAtEachAppearance) {
    const test::ScriptedResponse jpeg =
        test::ScriptedResponse::image(ProfilePageTestWorld::portrait(1, {300, 300}), "jpeg");
    // Not there at the first appearance, there at the second.
    worlds.world.route("GET /images/profile/1024x1024/p1",
                       std::vector{test::ScriptedResponse::empty(404), jpeg});
    auto screen =
        worlds.show(ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("p1")));
    ProfileView& view = *screen->profileViewController()->profileView();
    EXPECT_TRUE(view.profileImageView()->image().isNull());
    // Pushing a screen and popping back makes the page appear again, which starts a second photo
    // load.
    worlds.navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    worlds.settle();
    worlds.navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(test::runUntil([&] { return !view.profileImageView()->image().isNull(); }));
    // One request per appearance: the failed first load is not cached as final.
    EXPECT_EQ(worlds.world.requestsTo("GET /images/profile/1024x1024/p1").size(), 2);
}

TEST_F(ProfilePageTest, BackPopsTheScreenAndAPageLeftBeforeItsPhotoIsLeftAlone) {
    // The photo request gets no answer until the held responses are released.
    worlds.world.route("GET /images/profile/1024x1024/late",
                       test::ScriptedResponse::held(test::ScriptedResponse::empty(404)));
    auto under = std::make_shared<ui::ViewController>();
    auto screen =
        worlds.show(ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("late")));
    // Puts a screen under the profile so the back button has somewhere to go.
    worlds.navigation->setViewControllers({under, screen});
    worlds.settle();
    test::tap(screen->profileViewController()->profileView()->backButton());
    worlds.settle();
    EXPECT_EQ(worlds.navigation->topViewController(), under);
    std::weak_ptr<ProfileViewController> page = screen->profileViewController();
    screen.reset();
    worlds.settle();
    // The page is freed while its photo request is still unanswered, so that pending load does not
    // keep the page alive.
    EXPECT_TRUE(page.expired());
    // Answering now must touch nothing; the settle that follows runs whatever the late answer sets
    // off.
    worlds.world.server.releaseHeldResponses();
    worlds.settle();
}

// The media service, recording the photo loads asked of it; holding backdrops, it keeps each, once
// made, until the test hands it out, in any order.
class RecordingMediaService : public MediaService {
public:
    // Built from the same injector entries as the usual service. The URL service is fetched lazily
    // through a lambda that holds the injector by reference, so the injector must outlive this
    // service.
    RecordingMediaService(Injector& injector, bool holdsBackdrops)
        : MediaService([&injector] { return injector.get<AuthenticatedURLService>(); },
                       injector.get<DeferredImageLoader>(), injector.get<UserDefaults>(),
                       injector.get<Screen>(Key(InjectorKeyMainScreen))),
          holdsBackdrops_(holdsBackdrops) {}

    // Records every load in the order asked and hands back the very promise it recorded, so a test
    // can watch whether each load is still pending.
    Promise<QImage> profileImageForMediaHash(const std::optional<QString>& mediaHash) override {
        photoLoads.push_back(MediaService::profileImageForMediaHash(mediaHash));
        return photoLoads.back();
    }
    // Always has the real service make the backdrop. When holding, it returns a separate pending
    // promise, stored with the backdrop being made, so the test decides when the page receives it.
    Promise<QImage> backdropForImage(const QImage& image, const QSizeF& size, double scale,
                                     double blurRadius) override {
        const Promise<QImage> made = MediaService::backdropForImage(image, size, scale, blurRadius);
        if (!holdsBackdrops_) return made;
        auto [promise, resolver] = Promise<QImage>::pending();
        held.push_back({made, resolver});
        return promise;
    }
    // Hands out the backdrop asked for at that place in the order of asking.
    void release(std::size_t index) { held.at(index).resolver.resolve(held.at(index).made); }

    // Every photo load asked of this service, in order.
    std::vector<Promise<QImage>> photoLoads;
    struct Held {
        Promise<QImage> made;
        Resolver<QImage> resolver;
    };
    // Backdrops awaiting release, indexed in the order they were asked for.
    std::vector<Held> held;

private:
    bool holdsBackdrops_;
};

// The page shown again, as after a pushed screen was left: it loads its member's photo anew.
void showAgain(ProfilePageTestWorld& worlds) {
    worlds.navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    worlds.settle();
    worlds.navigation->popViewControllerAnimated(false);
    worlds.settle();
}

// The photos of the member before and after: portrait and landscape, so each backdrop tells by its
// width whose it is (covering 375 × 667 points: 500.25 and 889.33 wide).
constexpr QSize Before(600, 800);
constexpr QSize After(800, 600);
// 600 wide scaled by 667 / 800 gives 500.25 points.
constexpr double BeforeBackdropWidth = 500.25;
// 800 wide scaled by 667 / 600 gives about 889.33 points.
constexpr double AfterBackdropWidth = 667.0 * 800 / 600;

// The shown backdrop's width in points: its pixel width divided by the view's pixel ratio.
double backdropWidth(ProfileView& view) {
    return view.blurredImageView()->image().image().width() / view.devicePixelRatioF();
}

// The member's photo changed while the earlier one was still on its way: it comes after the new
// one and is dropped, with its backdrop.
TEST_F(ProfilePageTest, AnEarlierPhotoThatComesLateIsDroppedWithItsBackdrop) {
    // Backdrops pass straight through here; only the photo loads are recorded.
    auto media = std::make_shared<RecordingMediaService>(worlds.world.injector, false);
    // Bound before the screen is shown, so the page gets this service.
    worlds.world.injector.bindInstance<MediaService>(media);
    // The earlier photo's request is held, so it can be answered after the new photo has shown.
    worlds.world.route("GET /images/profile/1024x1024/before",
                       test::ScriptedResponse::held(
                           test::ScriptedResponse::image(ProfilePageTestWorld::portrait(1, Before), "jpeg")));
    worlds.servePhoto("after", ProfilePageTestWorld::portrait(2, After));
    auto screen = worlds.show(
        ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("before")));
    ProfileView& view = *screen->profileViewController()->profileView();
    // The member's photo hash changes; `showAgain` then makes the page load the new photo.
    screen->setNearbyUser(
        ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("after")));
    showAgain(worlds);
    // The backdrop showing means the new photo and its backdrop have both arrived.
    ASSERT_TRUE(test::runUntil([&] { return !view.blurredImageView()->image().isNull(); }));
    EXPECT_EQ(view.profileImageView()->image().image().size(), After);
    ASSERT_EQ(media->photoLoads.size(), 2u);
    // The earlier load is still unanswered while the new photo already shows.
    EXPECT_TRUE(media->photoLoads[0].isPending());
    worlds.world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !media->photoLoads[0].isPending(); }));
    // What the earlier photo would have started, its backdrop among it, has run.
    for (int pass = 0; pass < 2; ++pass) {
        test::drainMainQueueUntilIdle();
        ASSERT_TRUE(OperationQueue::waitForBackgroundWork(60000));
    }
    worlds.settle();
    EXPECT_EQ(view.profileImageView()->image().image().size(), After);
    // The backdrop width still matches the landscape photo, so the late portrait's backdrop never
    // replaced it.
    EXPECT_NEAR(backdropWidth(view), AfterBackdropWidth, 1);
}

// A backdrop is made after its photo shows: one made for the photo before, whenever it is ready,
// never takes the place of the new photo's, nor stays behind the new photo.
TEST_F(ProfilePageTest, ABackdropMadeForTheEarlierPhotoNeverShowsBehindTheNewOne) {
    struct Case {
        const char* name;
        bool earlierShownFirst;              // the earlier photo's backdrop showed before the photo changed
        std::vector<std::size_t> handedOut;  // the order the backdrops are handed out in
    };
    worlds.servePhoto("before", ProfilePageTestWorld::portrait(1, Before));
    worlds.servePhoto("after", ProfilePageTestWorld::portrait(2, After));
    // Index 0 is the earlier photo's backdrop and index 1 the new photo's; the last case hands out
    // the earlier one before the change and then only the new one.
    const Case cases[] = {
        {"the earlier comes first", false, {0, 1}},
        {"the earlier comes last", false, {1, 0}},
        {"the earlier was shown", true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh holding service per case, so the held indices start at 0 each time.
        auto media = std::make_shared<RecordingMediaService>(worlds.world.injector, true);
        worlds.world.injector.bindInstance<MediaService>(media);
        auto screen = worlds.show(
            ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("before")));
        ProfileView& view = *screen->profileViewController()->profileView();
        // The photo shows before its backdrop, which stays empty while held.
        ASSERT_TRUE(test::runUntil([&] { return media->held.size() == 1; }));
        EXPECT_FALSE(view.profileImageView()->image().isNull());
        EXPECT_TRUE(view.blurredImageView()->image().isNull());
        if (c.earlierShownFirst) {
            media->release(0);
            ASSERT_TRUE(test::runUntil([&] { return !view.blurredImageView()->image().isNull(); }));
            EXPECT_NEAR(backdropWidth(view), BeforeBackdropWidth, 1);
        }
        screen->setNearbyUser(
            ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("after")));
        showAgain(worlds);
        // The second backdrop request means the new photo has shown.
        ASSERT_TRUE(test::runUntil([&] { return media->held.size() == 2; }));
        EXPECT_EQ(view.profileImageView()->image().image().size(), After);
        // With the photo changed, the page shows no backdrop, even one already shown for the
        // earlier photo.
        EXPECT_TRUE(view.blurredImageView()->image().isNull());
        bool newOneHandedOut = false;
        for (const std::size_t index : c.handedOut) {
            media->release(index);
            // Waits until the underlying backdrop is made, so the page has had its result
            // delivered before the check.
            ASSERT_TRUE(test::waitFor(media->held[index].made));
            worlds.settle();
            test::drainMainQueueUntilIdle();
            // Once the new photo's backdrop is out, it must stay shown whatever is handed out
            // after it; before that, no backdrop may show.
            newOneHandedOut = newOneHandedOut || index == 1;
            if (newOneHandedOut)
                EXPECT_NEAR(backdropWidth(view), AfterBackdropWidth, 1);
            else
                EXPECT_TRUE(view.blurredImageView()->image().isNull());
        }
    }
}

// The backdrop's work holds the pixels, not the page: a page gone before its backdrop is made goes
// at once, and the backdrop, made later, touches nothing.
TEST_F(ProfilePageTest, APageGoneBeforeItsBackdropIsMadeIsLeftAlone) {
    auto media = std::make_shared<RecordingMediaService>(worlds.world.injector, true);
    worlds.world.injector.bindInstance<MediaService>(media);
    worlds.servePhoto("p1", ProfilePageTestWorld::portrait(1, Before));
    auto under = std::make_shared<ui::ViewController>();
    auto screen =
        worlds.show(ProfilePageTestWorld::member("a", 27, 1200, true, std::nullopt, QStringLiteral("p1")));
    worlds.navigation->setViewControllers({under, screen});
    worlds.settle();
    // Waits until a backdrop has been asked for, so the page leaves while that work is pending.
    ASSERT_TRUE(test::runUntil([&] { return !media->held.empty(); }));
    test::tap(screen->profileViewController()->profileView()->backButton());
    worlds.settle();
    EXPECT_EQ(worlds.navigation->topViewController(), under);
    std::weak_ptr<ProfileViewController> page = screen->profileViewController();
    screen.reset();
    worlds.settle();
    // The pending backdrop does not keep the page alive.
    EXPECT_TRUE(page.expired());
    // Hands out every held backdrop after the page is gone; settling and draining then run
    // whatever they set off, which must touch nothing.
    for (std::size_t index = 0; index < media->held.size(); ++index) {
        media->release(index);
        ASSERT_TRUE(test::waitFor(media->held[index].made));
    }
    worlds.settle();
    test::drainMainQueueUntilIdle();
}

}  // namespace
}  // namespace tovrin
