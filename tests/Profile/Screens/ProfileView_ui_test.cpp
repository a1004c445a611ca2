/*
 * Exercises a profile screen view by placing it alone in a 375 × 667 window, driving its setters
 * and gestures, then reading back control states, constraint priorities and frames. The fixture
 * builds and lays out the window once per test, and its helpers fill and read back the attribute
 * rows through the view's attributes container. Frames are only read after `layoutIfNeeded`, since
 * the setters change constraints and visibility rather than frames. The cases cover own versus
 * other profiles, background parts, photo fit and fill, double-tap zoom, attribute rows with their
 * separators and layout, and the shortening of very long values.
 */
#include "Profile/Screens/ProfileView.h"

#include <gtest/gtest.h>

#include <memory>

#include "Profile/Screens/ProfileAttributeView.h"
#include "UserInterface/GradientView.h"
#include "UserInterface/ModeratedImageView.h"
#include "UserInterface/VisuallySeparableView.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// Only the size matters to the tests, since it sets the aspect ratio the view lays out against;
// the fill gives the pixels a defined value, because a new `QImage` leaves its data uninitialised.
QImage photoOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(120, 90, 60));
    return image;
}

// A profile view alone, filling a phone-sized window.
class ProfileViewTest : public testing::Test {
protected:
    // The window and the view share the same 375 × 667 rectangle, and the first layout pass runs
    // here, so every test starts from real frames.
    ProfileViewTest() {
        window.resize(375, 667);
        view = new ProfileView();
        view->setFrame(QRectF(0, 0, 375, 667));
        window.addSubview(view);
        window.show();
        window.layoutIfNeeded();
    }

    // Each title gets the value "<title> value", and the window is laid out again so the new rows
    // have frames before they are read.
    void addRows(const QStringList& titles) {
        view->setAttributes([&](const ProfileView::AttributeAdder& add) {
            for (const QString& title : titles) add(title, title + QStringLiteral(" value"));
        });
        window.layoutIfNeeded();
    }
    // Rows come back in subview order; `qobject_cast` yields null for any subview that is not a
    // `ProfileAttributeView`.
    std::vector<ProfileAttributeView*> rows() const {
        std::vector<ProfileAttributeView*> found;
        for (ui::View* row : view->attributesContainer()->subviews())
            found.push_back(qobject_cast<ProfileAttributeView*>(row));
        return found;
    }

    // Declared first, so it is constructed before and destroyed after the window and the view.
    ui::ImmediateAnimations immediate;
    ui::Window window{nullptr};
    ProfileView* view = nullptr;
};

TEST_F(ProfileViewTest, AtLoadTheControlsCarryTheirNamesAndTheCompactBarIsTransparent) {
    // The compact navigation bar starts fully transparent (alpha 0) until something changes it.
    EXPECT_EQ(view->navigationView()->alpha(), 0);
    EXPECT_EQ(view->profileImageView()->accessibilityIdentifier(), "ProfilePhoto");
    EXPECT_EQ(view->profileImageView()->accessibilityLabel(), "Default profile photo");
    EXPECT_TRUE(view->profileImageView()->isAccessibilityElement());
    EXPECT_EQ(view->userActionsButton()->accessibilityIdentifier(), "UserActionsButton");
    EXPECT_EQ(view->userActionsButton()->accessibilityHint(), "User actions");
    EXPECT_EQ(view->userActionsButton()->imageForState(ui::Control::Normal),
              ui::Image::named("profile-block"));
    EXPECT_EQ(view->favoriteButton()->accessibilityLabel(), "User is not a favorite");
    EXPECT_EQ(view->favoriteButton()->imageForState(ui::Control::Highlighted | ui::Control::Selected),
              ui::Image::named("profile-fave-star-on"));
    EXPECT_EQ(view->chatButton()->accessibilityLabel(), "Chat");
    EXPECT_EQ(view->instagramButton()->accessibilityLabel(), "Instagram");
    // `isNull` rather than `isEmpty`: the age label starts with no text at all, not an empty
    // string.
    EXPECT_TRUE(view->displayAgeLabel()->text().isNull());
    EXPECT_EQ(view->topGradientBackground()->colors(),
              (std::vector<QColor>{QColor::fromRgbF(0, 0, 0, 0.2), QColor::fromRgbF(0, 0, 0, 0)}));
    EXPECT_EQ(view->gradientBackground()->colors(),
              (std::vector<QColor>{QColor::fromRgbF(0, 0, 0, 0), QColor::fromRgbF(0, 0, 0, 0.4)}));
    // Each image name the view may use must resolve to a real asset; the streamed name identifies
    // which one failed.
    for (const char* image : {"profile-block", "profile-fave-star", "profile-fave-star-on", "profile-chat",
                              "profile-chat-glow", "profile-settings", "profile-edit", "profile-watermark",
                              "close", "online-indicator", "offline-indicator"}) {
        EXPECT_FALSE(ui::Image::named(image).isNull()) << image;
    }
}

TEST_F(ProfileViewTest, TheOwnProfileShowsItsButtonsAndMovesTheNameToTheMargin) {
    struct Case {
        bool own;
        float priority;
    };
    // The own case runs before and after the other case, so switching back must restore the hidden
    // states and the 997 priority rather than keep the 999 left by the other profile.
    for (const Case c : {Case{true, 997}, Case{false, 999}, Case{true, 997}}) {
        SCOPED_TRACE(c.own);
        view->setShowsOwnProfileActionButtons(c.own);
        window.layoutIfNeeded();
        EXPECT_EQ(view->showsOwnProfileActionButtons(), c.own);
        for (ui::View* other :
             std::initializer_list<ui::View*>{view->chatButton(), view->chatButtonGlowImage(),
                                              view->userActionsButton(), view->favoriteButton()})
            EXPECT_EQ(other->isHidden(), c.own) << other->accessibilityIdentifier().toStdString();
        EXPECT_EQ(view->settingsButton()->isHidden(), !c.own);
        EXPECT_EQ(view->editProfileButton()->isHidden(), !c.own);
        EXPECT_EQ(view->favoriteToDisplayNameSpacingConstraint()->priority(), c.priority);
        EXPECT_EQ(view->lastSeenBottomSpaceConstraint()->priority(), c.priority);
        // Beside the star for another member; at the margin, above the edit button, for the own.
        const QRectF name = view->displayNameLabel()->frame();
        if (c.own) {
            // For the own profile the name sits at the 20-point margin, and the edit button lies
            // between the last-seen label and the bottom of the tap target.
            EXPECT_EQ(name.left(), 20);
            EXPECT_GT(view->tapTargetView()->frame().height(), view->editProfileButton()->frame().bottom());
            EXPECT_GT(view->editProfileButton()->frame().top(), view->lastSeenLabel()->frame().bottom());
        } else {
            // For another member the name starts 4 points right of the favourite star.
            EXPECT_EQ(name.left(), view->favoriteButton()->frame().right() + 4);
        }
    }
    // Whoever shows the settings button decides what it reads.
    view->settingsButton()->setHidden(true);
    // The getter is read from the settings button's hidden state, so hiding that button alone
    // turns it false.
    EXPECT_FALSE(view->showsOwnProfileActionButtons());
}

TEST_F(ProfileViewTest, TheBackgroundCountsAsHiddenOnlyWhenBothItsPartsAre) {
    // Hiding the background also hides the bounce colour layer.
    view->setBackgroundHidden(true);
    EXPECT_TRUE(view->isBackgroundHidden());
    EXPECT_TRUE(view->bounceColorBackground()->isHidden());
    view->setBackgroundHidden(false);
    // Only one gradient is hidden here, which leaves the background counted as shown and the top
    // gradient untouched.
    view->gradientBackground()->setHidden(true);
    EXPECT_FALSE(view->isBackgroundHidden());
    EXPECT_FALSE(view->topGradientBackground()->isHidden());
}

TEST_F(ProfileViewTest, ANullPhotoHidesTheShadesAndGlowAndKeepsThePhotoShown) {
    const ui::Image photo(photoOfSize(30, 40));
    view->setProfileImage(photo);
    EXPECT_FALSE(view->topGradientBackground()->isHidden());
    EXPECT_FALSE(view->chatButtonGlowImage()->isHidden());
    // A null image does not clear the last photo; it hides both shades and the chat glow and
    // removes the aspect-ratio constraint.
    view->setProfileImage(ui::Image());
    EXPECT_EQ(view->profileImageView()->image(), photo);
    EXPECT_TRUE(view->topGradientBackground()->isHidden());
    EXPECT_TRUE(view->gradientBackground()->isHidden());
    EXPECT_TRUE(view->chatButtonGlowImage()->isHidden());
    EXPECT_FALSE(view->imageAspectRatioConstraint());
}

TEST_F(ProfileViewTest, TheBackdropIsFilledWithTheBlurredCopy) {
    const ui::Image blurred(photoOfSize(10, 10));
    view->setBlurredImage(blurred);
    // The blurred copy fills its view by aspect fill; a null image clears it.
    EXPECT_EQ(view->blurredImageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    EXPECT_EQ(view->blurredImageView()->image(), blurred);
    view->setBlurredImage(ui::Image());
    EXPECT_TRUE(view->blurredImageView()->image().isNull());
}

// Fit and fill by the photo's shape against the 375 × 667 wrapper.
struct ShapeCase {
    const char* name;
    QSize photo;
    bool fit;
    float topBottom;
    float leadingTrailing;
    QRectF frame;
};

TEST_F(ProfileViewTest, FitAndFillChooseTheEdgesThePhotoMayLeave) {
    // Worked numbers: 600 × 400 filled keeps height 667, so width is 667 × 600 / 400 = 1000.5 and
    // x is (375 − 1000.5) / 2 = −312.75; fitted it keeps width 375, height 250, y 208.5. 300 × 900
    // filled is 375 × 1125 at y −229; fitted it is 222.33 × 667. The edges given 999 hold and the
    // 750 pair give way. 750 × 1334 matches the wrapper's 667/375 ratio exactly, so it takes the
    // wide pairs and fills the page either way.
    const ShapeCase cases[] = {
        {"wide, fill", {600, 400}, false, 999, 750, QRectF((375 - 1000.5) / 2, 0, 1000.5, 667)},
        {"wide, fit", {600, 400}, true, 750, 999, QRectF(0, (667 - 250) / 2.0, 375, 250)},
        {"tall, fill", {300, 900}, false, 750, 999, QRectF(0, (667 - 1125) / 2.0, 375, 1125)},
        {"tall, fit", {300, 900}, true, 999, 750, QRectF((375 - 667 / 3.0) / 2, 0, 667 / 3.0, 667)},
        // Equal ratios count as not tall: the other pair, the same frame.
        {"equal ratios, fill", {750, 1334}, false, 999, 750, QRectF(0, 0, 375, 667)},
        {"equal ratios, fit", {750, 1334}, true, 750, 999, QRectF(0, 0, 375, 667)},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        view->setProfileImage(ui::Image(photoOfSize(c.photo.width(), c.photo.height())));
        c.fit ? view->transitionProfileImageToAspectFit() : view->transitionProfileImageToAspectFill();
        EXPECT_EQ(view->imageTopSpaceConstraint()->priority(), c.topBottom);
        EXPECT_EQ(view->imageBottomSpaceConstraint()->priority(), c.topBottom);
        EXPECT_EQ(view->imageLeadingSpaceConstraint()->priority(), c.leadingTrailing);
        EXPECT_EQ(view->imageTrailingSpaceConstraint()->priority(), c.leadingTrailing);
        ASSERT_TRUE(view->imageAspectRatioConstraint());
        // The multiplier is the photo's height over its width, so the view keeps the photo's shape
        // whatever edges give way.
        EXPECT_DOUBLE_EQ(view->imageAspectRatioConstraint()->multiplier(),
                         double(c.photo.height()) / c.photo.width());
        const QRectF frame = view->profileImageView()->frame();
        EXPECT_NEAR(frame.x(), c.frame.x(), 1e-6);
        EXPECT_NEAR(frame.y(), c.frame.y(), 1e-6);
        EXPECT_NEAR(frame.width(), c.frame.width(), 1e-6);
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-6);
        // One aspect-ratio constraint at a time on the photo.
        EXPECT_EQ(view->profileImageView()->constraints().size(), 1u);
    }
}

TEST_F(ProfileViewTest, ADoubleTapZoomsAllTheWayInAtThePointAndTheNextOneBackOut) {
    view->setProfileImage(ui::Image(photoOfSize(750, 1334)));
    view->transitionProfileImageToAspectFill();
    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& recognizer) { view->handleDoubleTapFrom(recognizer); });
    doubleTap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(doubleTap);
    // Chrome out of the way, as in cruise mode.
    view->chromeContainer()->setAlpha(0);
    ui::ScrollView* zooming = view->zoomingScrollView();

    const QPointF point(150, 300);
    test::doubleTap(view, point);
    // Animations are drained so the zoom scale and offset are read at their final values.
    test::drainAnimations();
    EXPECT_EQ(zooming->zoomScale(), ProfileView::MaximumZoomScale);
    // The tapped spot of the photo is now the middle of the page.
    const QPointF middle = (zooming->contentOffset() + QPointF(375, 667) / 2) / zooming->zoomScale();
    EXPECT_NEAR(middle.x(), point.x(), 1);
    EXPECT_NEAR(middle.y(), point.y(), 1);
    EXPECT_NEAR(view->profileImageView()->frame().width(), 375 * ProfileView::MaximumZoomScale, 1e-6);

    test::doubleTap(view, point);
    test::drainAnimations();
    EXPECT_EQ(zooming->zoomScale(), ProfileView::MinimumZoomScale);
    EXPECT_EQ(zooming->contentOffset(), QPointF(0, 0));
    // At minimum scale the equal-ratio photo is back to filling the page exactly, with no offset
    // left.
    EXPECT_EQ(view->profileImageView()->frame(), QRectF(0, 0, 375, 667));
}

TEST_F(ProfileViewTest, TheRowsFollowTheLastListAndAnEmptyListLeavesTheSmallSpace) {
    addRows({"Height", "Weight", "Tribes"});
    ASSERT_EQ(rows().size(), 3u);
    // With rows present the spacing above the attributes is 20; with none it drops to 0.5.
    EXPECT_EQ(view->attributesVSpacingConstraint()->constant(), 20);
    // A second list replaces the first whole.
    addRows({"Tribes"});
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]->title(), "Tribes");
    // A null block keeps them.
    view->setAttributes(nullptr);
    EXPECT_EQ(rows().size(), 1u);
    // Pairs missing a text are skipped: nothing left.
    view->setAttributes([](const ProfileView::AttributeAdder& add) {
        // A pair with either side missing is skipped, so this block adds no rows and the list
        // becomes empty.
        add(QStringLiteral("Height"), std::nullopt);
        add(std::nullopt, QStringLiteral("80 kg"));
    });
    window.layoutIfNeeded();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(view->attributesVSpacingConstraint()->constant(), 0.5);
    EXPECT_EQ(view->attributesContainer()->frame().height(), 0);
    // An empty list leaves the container with zero height and none of its own constraints.
    EXPECT_TRUE(view->attributesContainer()->constraints().empty());
}

TEST_F(ProfileViewTest, SeparatorsGoUnderEveryRowButTheLastShown) {
    addRows({"Height", "Weight", "Tribes"});
    view->socialNetworksView()->setHidden(false);
    // Separators are recomputed only when this is called, so it runs again after each visibility
    // change.
    view->applySeparatorsToProfileAttributesView();
    for (ProfileAttributeView* row : rows()) EXPECT_TRUE(row->showSeparator());
    // While the social networks view is shown it is the last item, so every row keeps a separator
    // and it does not.
    EXPECT_FALSE(view->socialNetworksView()->showSeparator());
    view->socialNetworksView()->setHidden(true);
    view->applySeparatorsToProfileAttributesView();
    EXPECT_TRUE(rows()[0]->showSeparator());
    EXPECT_TRUE(rows()[1]->showSeparator());
    // With the social networks view hidden, the last row becomes the last shown and loses its
    // separator.
    EXPECT_FALSE(rows()[2]->showSeparator());
}

TEST_F(ProfileViewTest, ARowWrapsItsValueAndAtMostTwoLinesOfItsTitleIn120Points) {
    view->setAttributes([](const ProfileView::AttributeAdder& add) {
        add(QStringLiteral("Relationship\nStatus"), QStringLiteral("Single"));
        add(QStringLiteral("Looking for"),
            QStringLiteral(
                "Friends, Dates, Relationship, Networking, Chat, Right Now, Something long enough"));
        add(QStringLiteral("A title far too long to stand in two lines of its column at all"),
            QStringLiteral("x"));
    });
    window.layoutIfNeeded();
    const auto shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    // One line of value text at a 200-point width is the unit: at least 1.5 of it means two or
    // more lines, at most 2.5 means the title stops at two.
    const double line = shown[0]->valueLabel()->sizeThatFits(QSizeF(200, 0)).height();
    for (ProfileAttributeView* row : shown) {
        // Each row has a 120-point title column at x 0 with the value beside it, 13 points of
        // space above the title and at least 14 below both labels.
        EXPECT_EQ(row->titleLabel()->frame().left(), 0);
        EXPECT_EQ(row->titleLabel()->frame().width(), 120);
        EXPECT_EQ(row->valueLabel()->frame().left(), 120);
        EXPECT_EQ(row->titleLabel()->frame().top(), 13);
        EXPECT_GE(row->frame().height() - 14, row->titleLabel()->frame().bottom());
        EXPECT_GE(row->frame().height() - 14, row->valueLabel()->frame().bottom());
        EXPECT_TRUE(row->isAccessibilityElement());
        EXPECT_EQ(row->accessibilityIdentifier(), row->title());
    }
    // Heard as a member says it: what the row is, then its value; a title over two lines is one phrase.
    EXPECT_EQ(shown[0]->accessibilityLabel(), "Relationship Status, Single");
    EXPECT_EQ(shown[2]->accessibilityLabel(),
              "A title far too long to stand in two lines of its column at all, x");
    EXPECT_GE(shown[0]->titleLabel()->frame().height(), 1.5 * line);
    EXPECT_GE(shown[1]->valueLabel()->frame().height(), 1.5 * line);
    EXPECT_LE(shown[2]->titleLabel()->frame().height(), 2.5 * line);
    // The rows stack without gaps.
    EXPECT_EQ(shown[1]->frame().top(), shown[0]->frame().bottom());
    EXPECT_EQ(shown[2]->frame().top(), shown[1]->frame().bottom());
}

}  // namespace
}  // namespace tovrin

namespace tovrin {
namespace {

// A list of 10,000 options from the service shows, and is read out, as its beginning: the window never
// lays out its whole text. A value of ordinary length shows whole.
TEST_F(ProfileViewTest, AnAttributeOfThousandsOfOptionsShowsItsBeginning) {
    QStringList options;
    // 10,000 entries joined by commas make a value far longer than any limit a row shows.
    for (int code = 0; code < 10000; ++code) options << QStringLiteral("Option %1").arg(code);
    const QString whole = options.join(QStringLiteral(", "));
    view->setAttributes([&](const ProfileView::AttributeAdder& add) {
        add(QStringLiteral("Looking for"), whole);
        add(QStringLiteral("Height"), QStringLiteral("183 cm"));
    });
    window.layoutIfNeeded();
    ASSERT_EQ(rows().size(), 2u);
    const QString shown = rows()[0]->valueLabel()->text();
    // The shown text is the first `MaximumShownValueLength` characters plus a single ellipsis
    // character, hence the length of the limit plus one.
    ASSERT_EQ(shown.size(), ProfileAttributeView::MaximumShownValueLength + 1);
    EXPECT_TRUE(shown == whole.left(ProfileAttributeView::MaximumShownValueLength) + QStringLiteral("…"));
    EXPECT_EQ(rows()[0]->accessibilityLabel(), QStringLiteral("Looking for, ") + shown);
    // The row stays short because only the shortened text is laid out.
    EXPECT_LT(rows()[0]->frame().height(), 2000);
    // A value of ordinary length passes through whole, with no ellipsis.
    EXPECT_EQ(rows()[1]->valueLabel()->text(), QStringLiteral("183 cm"));
}

}  // namespace
}  // namespace tovrin
