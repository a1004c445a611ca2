/*
 * Audits the profile page for accessibility in three states: a member's page at rest, the same
 * page scrolled to its end, and a second page with the own-profile action buttons shown. Each
 * audit starts from the window's accessible interface, and its findings are gathered with a state
 * label so they can all be reported at once.
 */
#include <gtest/gtest.h>

#include "Profile/Screens/ProfilePageTestWorld.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "support/AccessibilityTestSupport.h"

namespace tovrin {
namespace {

using test::ProfilePageTestWorld;

// Every control of the page has a role and a name a person would hear: at rest, scrolled to its
// end, and as the own profile.
TEST(ProfilePageAccessibility, EveryControlOfThePageHasARoleAndAName) {
    // The test stops here if accessibility cannot be turned on, because the audit reads accessible
    // interfaces.
    ASSERT_TRUE(test::activateAccessibility());
    ProfilePageTestWorld worlds;
    const auto extended = std::make_shared<ExtendedProfileAttributes>(
        QStringLiteral("Likes the sea."), true, true, 183.0, 78000.0, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt,
        std::vector<SocialNetwork>{SocialNetwork(QStringLiteral("a"), SocialNetworkTypeInstagram),
                                   SocialNetwork(QStringLiteral("b"), SocialNetworkTypeTwitter),
                                   SocialNetwork(QStringLiteral("c"), SocialNetworkTypeFacebook)});
    QStringList findings;
    // Settles first so the tree reflects the latest state, walks only the elements that
    // test::isScreenControl accepts, and prefixes each finding with the state's label.
    const auto audit = [&](const QString& state) {
        worlds.settle();
        QStringList found;
        test::auditAccessibility(QAccessible::queryAccessibleInterface(worlds.window.get()), QString(),
                                 &test::isScreenControl, found);
        for (const QString& finding : found) findings << state + QStringLiteral(": ") + finding;
    };
    auto screen = worlds.show(ProfilePageTestWorld::member("a"), extended);
    ProfileView* view = screen->profileViewController()->profileView();
    view->setShowsOwnProfileActionButtons(false);
    audit(QStringLiteral("another member"));
    test::scrollTo(view->scrollView(), view->scrollView()->maximumContentOffset());
    audit(QStringLiteral("scrolled"));
    screen = worlds.show(ProfilePageTestWorld::member("7"), extended);
    screen->profileViewController()->profileView()->setShowsOwnProfileActionButtons(true);
    audit(QStringLiteral("own"));
    // All findings are printed together, one per line, so a single run shows every failing
    // control.
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

}  // namespace
}  // namespace tovrin
