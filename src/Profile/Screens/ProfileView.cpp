/*
 * Builds the profile screen in code and lays it out by hand: a blurred backdrop, the zoomable
 * photo inside a scaled wrapper, a dimming layer and a watermark, and above them a chrome layer
 * with shades, a vertically scrolling sheet of header and details, the compact top bar and the
 * corner buttons. The constructor builds the subview tree, then awakeFromNib sets colours, images
 * and accessibility. The LayoutConstraint objects are not solved: layoutSubviews, layoutSheet and
 * profileImageBaseFrame read their constants and priorities, and setShowsOwnProfileActionButtons
 * and constrainImageViewAspectFit switch layouts by changing those priorities. The photo's frame
 * is recomputed by layoutProfileImage whenever the wrapper's geometry or the zoom changes.
 */
#include "Profile/Screens/ProfileView.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/ScrollView+Zoom.h"
#include "Profile/Screens/ProfileAttributeView.h"
#include "UserInterface/GradientView.h"
#include "UserInterface/ModeratedImageView.h"
#include "UserInterface/VisuallySeparableView.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

namespace {

constexpr double Margin = 20;
constexpr double TopBarButtonSize = 44;
constexpr double StatusBarHeight = 20;
constexpr double TopShadeHeight = 120;
// Share of the height the bottom shade covers, rounded: 0.45 of 800 points is 360.
constexpr double BottomShadeShare = 0.45;
// The sheet may rise this far above its place while it bounces; the backing fills what it uncovers.
constexpr double BounceReach = 30;
constexpr double FavoriteButtonSize = 40;
constexpr double ChatButtonSize = 56;
constexpr double ChatGlowSize = 100;
constexpr double EditButtonHeight = 34;
constexpr double EditButtonImageGap = 6;
constexpr double IndicatorSide = 8;
constexpr double NetworkButtonHeight = 44;
constexpr double NetworkRowHeight = 60;
constexpr double SheetBottomSpace = 30;
constexpr double NameFontSize = 30;
constexpr double DetailFontSize = 15;

// 997 sits below and 999 above the alternatives' 998, so setShowsOwnProfileActionButtons flips
// which constraint of each pair layoutSheet takes through LayoutConstraint::winner.
constexpr float OwnProfilePriority = 997;
constexpr float AlternativePriority = 998;
constexpr float OtherProfilePriority = 999;
// constrainImageViewAspectFit gives one pair of the photo's edge spacings 999 and the other 750;
// profileImageBaseFrame keeps the pair with the higher priority and fits the other to the photo's
// aspect ratio.
constexpr float FreePriority = 750;
constexpr float KeptPriority = 999;

// Makes a constraint, installs it on owner and returns it, so the view can keep reading and
// changing its constant and priority.
std::shared_ptr<ui::LayoutConstraint> constraint(ui::View* owner, double constant, float priority,
                                                 const QString& identifier) {
    auto made = std::make_shared<ui::LayoutConstraint>(constant, priority, identifier);
    owner->addConstraint(made);
    return made;
}

ui::Label* label(const QString& face, double size, const QColor& color) {
    auto* made = new ui::Label();
    made->setFont(tovrinFont(face, size));
    made->setTextColor(color);
    return made;
}

ui::Button* imageButton(const QString& imageName) {
    auto* button = new ui::Button();
    button->setImage(ui::Image::named(imageName));
    return button;
}

// A network's button: its glyph from the icon font in the network's colour.
ui::Button* networkButton(const QString& iconName, const QColor& color) {
    auto* button = new ui::Button();
    button->setTitle(ui::IconFont::stringForIconName(iconName));
    // The glyph is drawn at 26 points, inside a 44-point-high button.
    button->titleLabel()->setFont(ui::IconFont::fontOfSize(26));
    button->setTitleColor(color);
    return button;
}

// The header: a hand's tap bounces the sheet (the page's recognizer), a hint that it scrolls. A
// screen reader's press, which has no use for that hint, brings the details up to read, and a
// second press takes them down again.
class ProfileDetailsBar : public ui::View {
public:
    explicit ProfileDetailsBar(ui::ScrollView* sheet) : sheet_(sheet) {}

    bool accessibilityActivate() override {
        // A sheet already destroyed clears the pointer; then the press is reported as not handled.
        if (!sheet_) return false;
        // At rest as the bounce counts it: within four points of the top.
        const bool atRest = sheet_->contentOffset().y() <= 4;
        // At rest the details come up to the furthest scroll, otherwise the sheet goes back to the
        // top, both animated.
        sheet_->setContentOffset(atRest ? sheet_->maximumContentOffset() : QPointF(0, 0), true);
        return true;
    }

private:
    QPointer<ui::ScrollView> sheet_;
};

}  // namespace

// The photo's frame: scaled as the sheet scrolls, it lays its zooming scroll view out over the size
// it shows at, so the photo grows with it.
class ProfileView::ScaleWrapperView : public ui::View {
public:
    explicit ScaleWrapperView(ProfileView* owner) : owner_(owner) {
        // Besides layout passes, every geometry change re-lays the scroll view, so a transform
        // that scales the wrapper resizes the photo too.
        connect(this, &View::geometryChanged, this, [this] { layoutForShownSize(); });
    }

protected:
    void layoutSubviews() override { layoutForShownSize(); }

private:
    void layoutForShownSize() {
        // The bounds are passed through the transform to get the size on screen, e.g. a 1.1 scale
        // on 375×667 gives about 412×734.
        const QSizeF shown = transform().apply(QRectF(QPointF(0, 0), bounds().size())).size();
        // The wrapper is made before the zooming scroll view is assigned, so a signal during
        // construction finds none yet.
        if (owner_->zoomingScrollView_) owner_->zoomingScrollView_->setFrame(QRectF(QPointF(0, 0), shown));
        owner_->layoutProfileImage();
    }

    ProfileView* owner_;
};

// The rows, stacked from the top without gaps.
class ProfileView::AttributesContainerView : public ui::View {
public:
    using View::View;

    // The sum of each row's height at this width, e.g. rows of 44 and 60 points give 104; an empty
    // container is 0 high.
    QSizeF sizeThatFits(const QSizeF& size) const override {
        double height = 0;
        for (ui::View* row : subviews()) height += row->sizeThatFits(QSizeF(size.width(), 0)).height();
        return QSizeF(size.width(), height);
    }

protected:
    // Uses the same per-row heights as sizeThatFits, so the frame layoutSheet gives the container
    // holds the rows exactly.
    void layoutSubviews() override {
        const double width = bounds().width();
        double y = 0;
        for (ui::View* row : subviews()) {
            const double height = row->sizeThatFits(QSizeF(width, 0)).height();
            row->setFrame(QRectF(0, y, width, height));
            y += height;
        }
    }
};

// The network buttons side by side, each as wide as its width constraint says (0 collapses it).
// Over the photo: the sheet and, at the top, the bar's texts and buttons, which a screen reader reads
// first, as they stand.
class ProfileView::ChromeView : public ui::View {
public:
    explicit ChromeView(const ProfileView* page) : page_(page) {}

    // The four bar elements move to the front in this order; the rest keep their order, and any
    // not in the shown list or null are skipped.
    QWidgetList accessibilityOrder(QWidgetList shown) const override {
        QWidgetList bar;
        for (QWidget* top :
             std::initializer_list<QWidget*>{page_->navigationView_, page_->backButton_,
                                             page_->userActionsButton_, page_->settingsButton_})
            if (top && shown.removeOne(top)) bar << top;
        return bar + shown;
    }

private:
    const ProfileView* page_;
};

class ProfileView::SocialNetworksRowView : public VisuallySeparableView {
public:
    explicit SocialNetworksRowView(ProfileView* owner) : owner_(owner) {}

    QSizeF sizeThatFits(const QSizeF& size) const override {
        // A hidden row takes no height, so layoutSheet leaves no gap for it.
        return QSizeF(size.width(), isHidden() ? 0 : NetworkRowHeight);
    }

protected:
    void layoutSubviews() override {
        VisuallySeparableView::layoutSubviews();
        // The buttons are centred in the row: (60 − 44) / 2 puts them 8 points down.
        const double y = (bounds().height() - NetworkButtonHeight) / 2;
        double x = 0;
        const std::pair<ui::Button*, ui::LayoutConstraint*> buttons[] = {
            {owner_->instagramButton_, owner_->instagramWidthConstraint_.get()},
            {owner_->facebookButton_, owner_->facebookWidthConstraint_.get()},
            {owner_->twitterButton_, owner_->twitterWidthConstraint_.get()},
        };
        for (const auto& [button, width] : buttons) {
            // Each button starts where the last ended, e.g. widths 0, 44, 44 place Instagram at 0
            // with no width, Facebook at 0 and Twitter at 44.
            button->setFrame(QRectF(x, y, width->constant(), NetworkButtonHeight));
            x += width->constant();
        }
    }

private:
    ProfileView* owner_;
};

ProfileView::ProfileView(QWidget* parent) : View(parent) {
    // A delegate handle with a no-op deleter: the zooming scroll view can hold it without ever
    // deleting this view.
    zoomingDelegateHandle_ = std::shared_ptr<ui::ScrollViewDelegate>(this, [](ui::ScrollViewDelegate*) {});
    buildSubviews();
    // Appearance is applied only once every subview it touches exists.
    awakeFromNib();
}

ProfileView::~ProfileView() {
    // The sheet goes with this view: its delegate hears nothing of the teardown.
    scrollView_->setDelegate({});
}

// Views are added bottom to top, so each later one draws over the earlier: backdrop, photo,
// dimming, watermark, then the chrome.
void ProfileView::buildSubviews() {
    blurredImageView_ = new ui::ImageView();
    blurredImageView_->setUserInteractionEnabled(false);
    addSubview(blurredImageView_);

    // Made before the zooming scroll view exists; ScaleWrapperView checks for that.
    backgroundScaleWrapperView_ = new ScaleWrapperView(this);
    zoomingScrollView_ = new ui::ScrollView();
    zoomingScrollView_->setShowsHorizontalScrollIndicator(false);
    zoomingScrollView_->setShowsVerticalScrollIndicator(false);
    zoomingScrollView_->setScrollsToTop(false);
    zoomingScrollView_->setMinimumZoomScale(MinimumZoomScale);
    zoomingScrollView_->setMaximumZoomScale(MaximumZoomScale);
    zoomingScrollView_->setDelegate(zoomingDelegateHandle_);
    zoomContentView_ = new ui::View();
    profileImageView_ = new ModeratedImageView();
    zoomContentView_->addSubview(profileImageView_);
    zoomingScrollView_->addSubview(zoomContentView_);
    backgroundScaleWrapperView_->addSubview(zoomingScrollView_);
    addSubview(backgroundScaleWrapperView_);
    profileImageView_->awakeFromNib();

    dimmingView_ = new ui::View();
    // A 65% black veil, fully transparent until its alpha is raised.
    dimmingView_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.65));
    dimmingView_->setUserInteractionEnabled(false);
    dimmingView_->setAlpha(0);
    addSubview(dimmingView_);

    watermarkImageView_ = new ui::ImageView();
    watermarkImageView_->setUserInteractionEnabled(false);
    addSubview(watermarkImageView_);

    // The chrome layer sits above every photo layer, so the shades, sheet and buttons draw over
    // the photo.
    chromeContainer_ = new ChromeView(this);
    addSubview(chromeContainer_);
    topGradientBackground_ = new GradientView();
    topGradientBackground_->setUserInteractionEnabled(false);
    chromeContainer_->addSubview(topGradientBackground_);
    gradientBackground_ = new GradientView();
    gradientBackground_->setUserInteractionEnabled(false);
    chromeContainer_->addSubview(gradientBackground_);
    bounceColorBackground_ = new ui::View();
    bounceColorBackground_->setUserInteractionEnabled(false);
    chromeContainer_->addSubview(bounceColorBackground_);

    scrollView_ = new ui::ScrollView();
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // The sheet bounces even when its content fits, which is what the header's tap hint relies on.
    scrollView_->setAlwaysBounceVertical(true);
    chromeContainer_->addSubview(scrollView_);

    // The header gets the sheet so a screen reader's press can scroll it.
    tapTargetView_ = new ProfileDetailsBar(scrollView_);
    scrollView_->addSubview(tapTargetView_);
    favoriteButton_ = imageButton(QStringLiteral("profile-fave-star"));
    favoriteButton_->setImage(ui::Image::named(QStringLiteral("profile-fave-star-on")),
                              ui::Control::Selected);
    displayNameLabel_ = label(QStringLiteral("DINOT-Bold"), NameFontSize, Qt::white);
    displayAgeLabel_ = label(QStringLiteral("DINOT"), NameFontSize, Qt::white);
    distanceLabel_ = label(QStringLiteral("DINOT"), DetailFontSize, tovrinOffWhiteColor());
    indicatorImageView_ = new ui::ImageView();
    indicatorImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    lastSeenLabel_ = label(QStringLiteral("DINOT"), DetailFontSize, tovrinGray1Color());
    editProfileButton_ = imageButton(QStringLiteral("profile-edit"));
    editProfileButton_->setTitle(localizedString("Edit Profile"));
    editProfileButton_->setTitleColor(tovrinGoldenRodColor());
    editProfileButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 15));
    // The pencil stands a little apart from the title, moved into the wider left margin.
    editProfileButton_->setContentEdgeInsets(ui::EdgeInsets{0, 14 + EditButtonImageGap, 0, 14});
    // Together with the insets above, 20 points left and 14 right, this shifts the pencil 3 points
    // left and the title 3 right, a 6-point gap between them.
    editProfileButton_->setImageEdgeInsets(
        ui::EdgeInsets{0, -EditButtonImageGap / 2, 0, EditButtonImageGap / 2});
    editProfileButton_->setBorder(1, tovrinGoldenRodColor());
    // Half the 34-point height, so the button's ends are round.
    editProfileButton_->setCornerRadius(EditButtonHeight / 2);
    chatButtonGlowImage_ = new ui::ImageView();
    chatButtonGlowImage_->setUserInteractionEnabled(false);
    chatButton_ = imageButton(QStringLiteral("profile-chat"));
    // Every header part lives in the header view, so all of them move together as the sheet
    // scrolls.
    for (QWidget* view : std::initializer_list<QWidget*>{
             favoriteButton_, displayNameLabel_, displayAgeLabel_, distanceLabel_, indicatorImageView_,
             lastSeenLabel_, editProfileButton_, chatButtonGlowImage_, chatButton_}) {
        tapTargetView_->addSubview(view);
    }

    aboutMeLabel_ = label(QStringLiteral("DINOT"), 16, Qt::white);
    // No line limit: the text wraps to as many lines as it needs.
    aboutMeLabel_->setNumberOfLines(0);
    scrollView_->addSubview(aboutMeLabel_);
    attributesContainer_ = new AttributesContainerView();
    scrollView_->addSubview(attributesContainer_);
    socialNetworksView_ = new SocialNetworksRowView(this);
    instagramButton_ = networkButton(QStringLiteral("fa-instagram"), instagramColor());
    facebookButton_ = networkButton(QStringLiteral("fa-facebook-official"), facebookBlueColor());
    twitterButton_ = networkButton(QStringLiteral("fa-twitter"), twitterColor());
    socialNetworksView_->addSubview(instagramButton_);
    socialNetworksView_->addSubview(facebookButton_);
    socialNetworksView_->addSubview(twitterButton_);
    // Hidden, the row is 0 high in sizeThatFits and left out of the separators.
    socialNetworksView_->setHidden(true);
    scrollView_->addSubview(socialNetworksView_);

    navigationView_ = new ui::View();
    navigationDisplayNameLabel_ = label(QStringLiteral("DINOT-Bold"), 17, Qt::white);
    navigationDisplayNameLabel_->setTextAlignment(Qt::AlignCenter);
    navigationLastSeenLabel_ = label(QStringLiteral("DINOT"), DetailFontSize, tovrinGray3Color());
    navigationDistanceLabel_ = label(QStringLiteral("DINOT"), DetailFontSize, tovrinGray3Color());
    for (ui::Label* text :
         {navigationDisplayNameLabel_, navigationLastSeenLabel_, navigationDistanceLabel_}) {
        // Like the bar, they come in as the sheet scrolls.
        text->setAlpha(0);
        navigationView_->addSubview(text);
    }
    chromeContainer_->addSubview(navigationView_);

    backButton_ = imageButton(QStringLiteral("back"));
    chromeContainer_->addSubview(backButton_);
    userActionsButton_ = new ui::Button();
    chromeContainer_->addSubview(userActionsButton_);
    settingsButton_ = imageButton(QStringLiteral("profile-settings"));
    chromeContainer_->addSubview(settingsButton_);
    activityIndicator_ = new ui::ActivityIndicatorView();
    // Stopping the indicator also hides it.
    activityIndicator_->setHidesWhenStopped(true);
    chromeContainer_->addSubview(activityIndicator_);
    // Another member's set until a hosting screen says otherwise.
    settingsButton_->setHidden(true);
    editProfileButton_->setHidden(true);

    // Added to the sheet's y in layoutSubviews; 0 puts the sheet at the top.
    scrollViewTopConstraint_ =
        constraint(this, 0, ui::LayoutConstraint::Required, QStringLiteral("scrollViewTop"));
    aboutMeVerticalSpacingConstraint_ =
        constraint(this, 0, ui::LayoutConstraint::Required, QStringLiteral("aboutMeVerticalSpacing"));
    // 0.5 while there are no attribute rows; addViewsForAttributes sets 20 once there are.
    attributesVSpacingConstraint_ =
        constraint(this, 0.5, ui::LayoutConstraint::Required, QStringLiteral("attributesVSpacing"));
    // The row lays its buttons out by these widths: a width that changes lays the row out again,
    // also when the row itself keeps its size.
    instagramWidthConstraint_ =
        constraint(socialNetworksView_, 0, ui::LayoutConstraint::Required, QStringLiteral("instagramWidth"));
    facebookWidthConstraint_ =
        constraint(socialNetworksView_, 0, ui::LayoutConstraint::Required, QStringLiteral("facebookWidth"));
    twitterWidthConstraint_ =
        constraint(socialNetworksView_, 0, ui::LayoutConstraint::Required, QStringLiteral("twitterWidth"));
    // Ranked against displayNameLeadingSpace, its priority changed by
    // setShowsOwnProfileActionButtons.
    favoriteToDisplayNameSpacingConstraint_ =
        constraint(this, 4, OtherProfilePriority, QStringLiteral("favoriteToDisplayNameSpacing"));
    displayNameLeadingSpaceConstraint_ =
        constraint(this, Margin, AlternativePriority, QStringLiteral("displayNameLeadingSpace"));
    // Ranked against editButtonBottomSpace: which one wins decides where the header ends.
    lastSeenBottomSpaceConstraint_ =
        constraint(this, Margin, OtherProfilePriority, QStringLiteral("lastSeenBottomSpace"));
    editButtonBottomSpaceConstraint_ =
        constraint(this, Margin, AlternativePriority, QStringLiteral("editButtonBottomSpace"));
    // All four photo spacings start at 0 and at 999; only their priorities are changed later.
    imageTopSpaceConstraint_ = constraint(this, 0, KeptPriority, QStringLiteral("imageTopSpace"));
    imageBottomSpaceConstraint_ = constraint(this, 0, KeptPriority, QStringLiteral("imageBottomSpace"));
    imageLeadingSpaceConstraint_ = constraint(this, 0, KeptPriority, QStringLiteral("imageLeadingSpace"));
    imageTrailingSpaceConstraint_ = constraint(this, 0, KeptPriority, QStringLiteral("imageTrailingSpace"));
}

void ProfileView::awakeFromNib() {
    setBackgroundColor(tovrinDefaultImageBackgroundColor());
    navigationView_->setBackgroundColor(tovrinOffBlackColor());
    // The compact bar starts transparent, like its labels.
    navigationView_->setAlpha(0);
    profileImageView_->setAccessibilityIdentifier(QStringLiteral("ProfilePhoto"));
    profileImageView_->setAccessibilityLabel(localizedString("Default profile photo"));
    profileImageView_->setIsAccessibilityElement(true);
    // The top shade fades from 20% black to clear; the bottom one rises from clear to 40%, the
    // flat 40% of the bounce backing below it, so the two join without a seam.
    topGradientBackground_->setColors({QColor::fromRgbF(0, 0, 0, 0.2), QColor::fromRgbF(0, 0, 0, 0)});
    gradientBackground_->setColors({QColor::fromRgbF(0, 0, 0, 0), QColor::fromRgbF(0, 0, 0, 0.4)});
    bounceColorBackground_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.4));
    backButton_->setAccessibilityIdentifier(QStringLiteral("BackButton"));
    backButton_->setAccessibilityLabel(localizedString("Back"));
    userActionsButton_->setAccessibilityIdentifier(QStringLiteral("UserActionsButton"));
    userActionsButton_->setAccessibilityLabel(localizedString("User actions"));
    userActionsButton_->setAccessibilityHint(localizedString("User actions"));
    // The user actions button gets its image here rather than when built.
    userActionsButton_->setImage(ui::Image::named(QStringLiteral("profile-block")), ui::Control::Normal);
    settingsButton_->setAccessibilityIdentifier(QStringLiteral("SettingsButton"));
    settingsButton_->setAccessibilityLabel(localizedString("Settings"));
    settingsButton_->setAccessibilityHint(localizedString("Edit your settings"));
    chatButton_->setAccessibilityIdentifier(QStringLiteral("ChatButton"));
    chatButton_->setAccessibilityLabel(localizedString("Chat"));
    chatButton_->setAccessibilityHint(localizedString("Chat with this user"));
    chatButtonGlowImage_->setImage(ui::Image::named(QStringLiteral("profile-chat-glow")));
    aboutMeLabel_->setAccessibilityIdentifier(QStringLiteral("AboutMeLabel"));
    displayNameLabel_->setAccessibilityIdentifier(QStringLiteral("DisplayNameAndAgeLabel"));
    lastSeenLabel_->setAccessibilityIdentifier(QStringLiteral("LastSeenLabel"));
    distanceLabel_->setAccessibilityIdentifier(QStringLiteral("DistanceLabel"));
    editProfileButton_->setAccessibilityIdentifier(QStringLiteral("EditButton"));
    favoriteButton_->setAccessibilityIdentifier(QStringLiteral("FavoriteButton"));
    favoriteButton_->setAccessibilityLabel(localizedString("User is not a favorite"));
    favoriteButton_->setAccessibilityHint(localizedString("Mark this user as a favorite"));
    // The lit star is also used while pressed in the selected state.
    favoriteButton_->setImage(ui::Image::named(QStringLiteral("profile-fave-star-on")),
                              ui::Control::Highlighted | ui::Control::Selected);
    instagramButton_->setAccessibilityLabel(localizedString("Instagram"));
    twitterButton_->setAccessibilityLabel(localizedString("Twitter"));
    facebookButton_->setAccessibilityLabel(localizedString("Facebook"));
    // An empty age makes layoutSheet give it no width and no gap.
    displayAgeLabel_->setText(QString());
    watermarkImageView_->setImage(ui::Image::named(QStringLiteral("profile-watermark")));
    // The watermark starts transparent.
    watermarkImageView_->setAlpha(0);
    // Heard as a button, so the audit and a screen reader can reach it.
    tapTargetView_->setAccessibilityIdentifier(QStringLiteral("ProfileDetails"));
    // Given the button role so it is announced as something to press.
    tapTargetView_->setAccessibilityRole(QAccessible::Button);
    tapTargetView_->setAccessibilityLabel(localizedString("Profile details"));
    tapTargetView_->setAccessibilityHint(localizedString("Shows or hides the profile's details"));
}

// True for the own profile: the chat, glow, user actions and favourite controls hide, and settings
// and edit show.
void ProfileView::setShowsOwnProfileActionButtons(bool shows) {
    chatButton_->setHidden(shows);
    chatButtonGlowImage_->setHidden(shows);
    userActionsButton_->setHidden(shows);
    favoriteButton_->setHidden(shows);
    settingsButton_->setHidden(!shows);
    editProfileButton_->setHidden(!shows);
    // Also moves the two spacing constraints against their 998 alternatives, which layoutSheet
    // reads on the next pass.
    const float priority = shows ? OwnProfilePriority : OtherProfilePriority;
    favoriteToDisplayNameSpacingConstraint_->setPriority(priority);
    lastSeenBottomSpaceConstraint_->setPriority(priority);
    setNeedsLayout();
}

bool ProfileView::showsOwnProfileActionButtons() const {
    // The settings button is hidden as built, so this reads false until the own profile's buttons
    // are turned on.
    return !settingsButton_->isHidden();
}

void ProfileView::setBackgroundHidden(bool hidden) {
    gradientBackground_->setHidden(hidden);
    bounceColorBackground_->setHidden(hidden);
}

bool ProfileView::isBackgroundHidden() const {
    // True only when both are hidden; setProfileImage hides the gradient but never the bounce
    // backing.
    return gradientBackground_->isHidden() && bounceColorBackground_->isHidden();
}

void ProfileView::setBlurredImage(const ui::Image& image) {
    blurredImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    blurredImageView_->setImage(image);
}

void ProfileView::setProfileImage(const ui::Image& image) {
    // A null image keeps the previous photo but hides both shades.
    const bool present = !image.isNull();
    if (present) profileImageView_->setImage(image);
    topGradientBackground_->setHidden(!present);
    gradientBackground_->setHidden(!present);
    // The glow belongs to the chat button: never on the own profile, which has none.
    chatButtonGlowImage_->setHidden(!present || chatButton_->isHidden());
}

void ProfileView::setAttributes(const std::function<void(const AttributeAdder&)>& block) {
    // With no block nothing changes and the current rows stay.
    if (!block) return;
    Attributes attributes;
    block([&attributes](const std::optional<QString>& title, const std::optional<QString>& value) {
        // A pair with either part missing is dropped, e.g. a title with no value adds no row.
        if (title && value) attributes.emplace_back(*title, *value);
    });
    addViewsForAttributes(attributes);
}

void ProfileView::addViewsForAttributes(const Attributes& attributes) {
    // A copy of the list, as constraints are removed while it is walked.
    for (const auto& installed : std::vector(attributesContainer_->constraints()))
        attributesContainer_->removeConstraint(installed);
    for (ui::View* row : attributesContainer_->subviews()) {
        row->removeFromSuperview();
        // Rows are deleted, not only detached; every call rebuilds them all.
        delete row;
    }
    for (const auto& [title, value] : attributes)
        attributesContainer_->addSubview(new ProfileAttributeView(title, value));
    // Spacing before the rows: 20 when there are any, 0.5 when there are none.
    attributesVSpacingConstraint_->setConstant(attributes.empty() ? 0.5 : 20);
    attributesContainer_->setNeedsLayout();
    setNeedsLayout();
}

// Each element shows a separator except the last; the networks row counts only when shown. Three
// rows and a shown networks row: the rows get one, the networks row does not.
void ProfileView::applySeparatorsToProfileAttributesView() {
    std::vector<VisuallySeparable*> elements;
    for (ui::View* row : attributesContainer_->subviews()) {
        auto* separable = dynamic_cast<VisuallySeparable*>(row);
        // Every row in the container is expected to be a VisuallySeparable.
        TVR_ASSERT(separable, "every attribute row can show a separator");
        elements.push_back(separable);
    }
    if (!socialNetworksView_->isHidden()) elements.push_back(socialNetworksView_);
    for (size_t index = 0; index < elements.size(); ++index)
        elements[index]->setShowSeparator(index + 1 < elements.size());
}

void ProfileView::transitionProfileImageToAspectFit() {
    // Scale 0 asks for the smallest the scroll view allows: fully zoomed out.
    if (zoomingScrollView_->zoomScale() > zoomingScrollView_->minimumZoomScale())
        zoomingScrollView_->setZoomScale(0, true);
    // Fit here, fill in the method below; both first zoom fully out, animated.
    constrainImageViewAspectFit(true);
}

void ProfileView::transitionProfileImageToAspectFill() {
    if (zoomingScrollView_->zoomScale() > zoomingScrollView_->minimumZoomScale())
        zoomingScrollView_->setZoomScale(0, true);
    constrainImageViewAspectFit(false);
}

void ProfileView::updateImageAspectRatioConstraint() {
    // The old ratio goes each time; a null or zero-width image leaves none, and the photo then
    // fills its inset frame.
    if (imageAspectRatioConstraint_) profileImageView_->removeConstraint(imageAspectRatioConstraint_);
    const ui::Image& image = profileImageView_->image();
    if (image.isNull() || image.size().width() <= 0) return;
    imageAspectRatioConstraint_ = std::make_shared<ui::LayoutConstraint>(0, ui::LayoutConstraint::Required,
                                                                         QStringLiteral("imageAspectRatio"));
    // Height over width: a 1000×1500 photo gives 1.5.
    imageAspectRatioConstraint_->setMultiplier(image.size().height() / image.size().width());
    profileImageView_->addConstraint(imageAspectRatioConstraint_);
}

void ProfileView::constrainImageViewAspectFit(bool fit) {
    updateImageAspectRatioConstraint();
    const QSizeF image = profileImageView_->image().size();
    const QSizeF wrapper =
        backgroundScaleWrapperView_ ? backgroundScaleWrapperView_->bounds().size() : QSizeF();
    const double widthRatio = image.width() / wrapper.width();
    const double heightRatio = image.height() / wrapper.height();
    // Whether the photo is taller, relative to the wrapper, than it is wide. A 1000×1500 photo in
    // 375×667: width ratio 2.67, height ratio 2.25, so not tall.
    const bool tall = heightRatio > widthRatio;
    const bool choice = fit ? !tall : tall;
    // For that photo, fit frees the top and bottom and keeps the sides: 375 wide and 562.5 high,
    // centred. Fill keeps top and bottom: 667 high and about 445 wide, spilling past the sides.
    const float vertical = choice ? FreePriority : KeptPriority;
    const float horizontal = choice ? KeptPriority : FreePriority;
    imageTopSpaceConstraint_->setPriority(vertical);
    imageBottomSpaceConstraint_->setPriority(vertical);
    imageLeadingSpaceConstraint_->setPriority(horizontal);
    imageTrailingSpaceConstraint_->setPriority(horizontal);
    // The photo's constraints may all stay as they were while its shape changed.
    layoutProfileImage();
    // Applies at once the layout the priority change calls for.
    layoutIfNeeded();
}

void ProfileView::handleDoubleTapFrom(ui::GestureRecognizer& recognizer) {
    ui::ScrollView* zooming = zoomingScrollView_;
    // Already zoomed in: a double tap goes back to the smallest scale instead of zooming further.
    if (zooming->zoomScale() > zooming->minimumZoomScale()) {
        zooming->setZoomScale(zooming->minimumZoomScale(), true);
        return;
    }
    // The point in the recognizer's view, as a point of the zooming scroll view's visible area.
    const QPointF inView = recognizer.locationInView(recognizer.view());
    const QPointF visible = zooming->convertPointFrom(inView, recognizer.view()) - zooming->contentOffset();
    maxZoomToPoint(*zooming, visible, true);
}

// The content view is what the scroll view scales; the photo inside it is placed by
// layoutProfileImage.
ui::View* ProfileView::viewForZooming(ui::ScrollView&) {
    return zoomContentView_;
}

// Each zoom step re-lays the photo to the new scale.
void ProfileView::scrollViewDidZoom(ui::ScrollView&) {
    layoutProfileImage();
}

QRectF ProfileView::profileImageBaseFrame() const {
    const QRectF area(QPointF(0, 0), backgroundScaleWrapperView_->bounds().size());
    // The wrapper's unscaled area inset by the four spacings, all 0 as built.
    QRectF frame =
        area.adjusted(imageLeadingSpaceConstraint_->constant(), imageTopSpaceConstraint_->constant(),
                      -imageTrailingSpaceConstraint_->constant(), -imageBottomSpaceConstraint_->constant());
    // No ratio, or no room, keeps the inset frame as it is.
    if (!imageAspectRatioConstraint_ || frame.isEmpty()) return frame;
    const double ratio = imageAspectRatioConstraint_->multiplier();
    // The pair of lower priority gives way, equally at both ends, to the aspect ratio.
    if (imageTopSpaceConstraint_->priority() >= imageLeadingSpaceConstraint_->priority()) {
        const double width = frame.height() / ratio;
        frame = QRectF(frame.center().x() - width / 2, frame.top(), width, frame.height());
    } else {
        const double height = frame.width() * ratio;
        frame = QRectF(frame.left(), frame.center().y() - height / 2, frame.width(), height);
    }
    return frame;
}

void ProfileView::layoutProfileImage() {
    if (!zoomingScrollView_ || !zoomContentView_ || !profileImageView_) return;
    const QSizeF shown = zoomingScrollView_->bounds().size();
    // At the smallest zoom the content view follows the scroll view's size; when zoomed it is left
    // as the zoom made it.
    if (zoomingScrollView_->zoomScale() <= zoomingScrollView_->minimumZoomScale()) {
        zoomContentView_->setFrame(QRectF(QPointF(0, 0), shown));
        zoomingScrollView_->setContentSize(shown);
    }
    const double unscaledWidth = backgroundScaleWrapperView_->bounds().width();
    if (unscaledWidth <= 0) return;
    // The scale of the wrapper and the zoom, both.
    const double factor = zoomContentView_->bounds().width() / unscaledWidth;
    const QRectF base = profileImageBaseFrame();
    // The base frame is in unscaled wrapper points, so both its origin and size are scaled.
    profileImageView_->setFrame(QRectF(base.topLeft() * factor, base.size() * factor));
}

void ProfileView::layoutSubviews() {
    const QRectF area = bounds();
    blurredImageView_->setFrame(area);
    backgroundScaleWrapperView_->setFrame(area);
    layoutProfileImage();
    dimmingView_->setFrame(area);
    // A negative intrinsic size is raised to 0, so the watermark never gets a negative frame.
    const QSizeF watermark = watermarkImageView_->intrinsicContentSize().expandedTo(QSizeF(0, 0));
    watermarkImageView_->setFrame(QRectF(area.right() - Margin - watermark.width(),
                                         area.bottom() - Margin - watermark.height(), watermark.width(),
                                         watermark.height()));
    chromeContainer_->setFrame(area);
    topGradientBackground_->setFrame(QRectF(0, 0, area.width(), TopShadeHeight));
    const double shade = std::round(area.height() * BottomShadeShare);
    // At 800 high the shade is 360: the gradient runs from 440 down to 770, where the 30-point
    // bounce backing takes over to the bottom.
    gradientBackground_->setFrame(QRectF(0, area.height() - shade, area.width(), shade - BounceReach));
    bounceColorBackground_->setFrame(QRectF(0, area.height() - BounceReach, area.width(), BounceReach));
    // The sheet is as tall as the view, offset by the top constraint's constant.
    scrollView_->setFrame(QRectF(0, scrollViewTopConstraint_->constant(), area.width(), area.height()));
    // The sheet's frame is set first, since layoutSheet reads bounds and fills the sheet's
    // content.
    layoutSheet();

    navigationView_->setFrame(QRectF(0, 0, area.width(), NavigationViewHeight));
    // Room between the two corner buttons: at 375 wide, 375 − 2 × 52 = 271.
    const double titleWidth = std::max(0.0, area.width() - 2 * (TopBarButtonSize + 8));
    navigationDisplayNameLabel_->setFrame(QRectF(TopBarButtonSize + 8, StatusBarHeight + 3, titleWidth, 20));
    const QSizeF seen = navigationLastSeenLabel_->sizeThatFits(QSizeF(titleWidth, 0));
    const QSizeF distance = navigationDistanceLabel_->sizeThatFits(QSizeF(titleWidth, 0));
    // The 8-point gap appears only when both texts are present.
    const double gap = seen.width() > 0 && distance.width() > 0 ? 8 : 0;
    const double lineWidth = std::min(titleWidth, seen.width() + gap + distance.width());
    // The last-seen text and the distance form one line, centred as a whole.
    const double lineLeft = (area.width() - lineWidth) / 2;
    navigationLastSeenLabel_->setFrame(QRectF(lineLeft, 42, std::min(seen.width(), lineWidth), 18));
    navigationDistanceLabel_->setFrame(
        QRectF(lineLeft + seen.width() + gap, 42, std::max(0.0, lineWidth - seen.width() - gap), 18));

    backButton_->setFrame(QRectF(4, StatusBarHeight, TopBarButtonSize, TopBarButtonSize));
    const QRectF topRight(area.width() - 4 - TopBarButtonSize, StatusBarHeight, TopBarButtonSize,
                          TopBarButtonSize);
    // Both share the top-right corner; setShowsOwnProfileActionButtons shows only one of them.
    userActionsButton_->setFrame(topRight);
    settingsButton_->setFrame(topRight);
    // A 36-point indicator centred on the view.
    activityIndicator_->setFrame(QRectF(area.center() - QPointF(18, 18), QSizeF(36, 36)));
}

void ProfileView::layoutSheet() {
    const double width = bounds().width();
    const double height = bounds().height();
    const double inner = std::max(0.0, width - 2 * Margin);

    // The header: name and age, the distance, the last-seen line, and the own profile's edit button
    // or another member's chat button on the right.
    const bool chatShown = !chatButton_->isHidden();
    // 80 points are kept clear for the chat button when it shows, otherwise the 20-point margin.
    const double rightReserve = chatShown ? ChatButtonSize + 16 + 8 : Margin;
    const bool favoriteSpacingWins =
        ui::LayoutConstraint::winner(favoriteToDisplayNameSpacingConstraint_.get(),
                                     displayNameLeadingSpaceConstraint_.get()) ==
        favoriteToDisplayNameSpacingConstraint_.get();
    const double nameTop = 16;
    const double nameHeight = displayNameLabel_->sizeThatFits(QSizeF(0, 0)).height();
    // The 40-point star sits 12 from the left, centred on the name's line.
    const QRectF favorite(12, nameTop + (nameHeight - FavoriteButtonSize) / 2, FavoriteButtonSize,
                          FavoriteButtonSize);
    favoriteButton_->setFrame(favorite);
    // With the star spacing winning, the name starts 4 points after the star, at 56; otherwise at
    // the 20-point margin.
    const double nameLeft = favoriteSpacingWins
                                ? favorite.right() + favoriteToDisplayNameSpacingConstraint_->constant()
                                : displayNameLeadingSpaceConstraint_->constant();
    const bool ageShown = !displayAgeLabel_->isHidden() && !displayAgeLabel_->text().isEmpty();
    const double ageWidth = ageShown ? displayAgeLabel_->sizeThatFits(QSizeF(0, 0)).width() : 0;
    const double ageGap = ageShown ? 8 : 0;
    // Only the name gives way when space runs short; the age keeps its full width.
    const double nameRoom = std::max(0.0, width - rightReserve - nameLeft - ageGap - ageWidth);
    const double nameWidth = std::min(nameRoom, displayNameLabel_->sizeThatFits(QSizeF(0, 0)).width());
    displayNameLabel_->setFrame(QRectF(nameLeft, nameTop, nameWidth, nameHeight));
    displayAgeLabel_->setFrame(QRectF(nameLeft + nameWidth + ageGap, nameTop, ageWidth, nameHeight));

    const double textRoom = std::max(0.0, width - rightReserve - Margin);
    // Each line is stacked 2 points below the one above; a hidden distance takes no space.
    double y = nameTop + nameHeight + 2;
    if (!distanceLabel_->isHidden()) {
        const double distanceHeight = distanceLabel_->sizeThatFits(QSizeF(textRoom, 0)).height();
        distanceLabel_->setFrame(QRectF(Margin, y, textRoom, distanceHeight));
        y += distanceHeight + 2;
    }
    const double seenHeight =
        std::max(lastSeenLabel_->sizeThatFits(QSizeF(textRoom, 0)).height(), IndicatorSide);
    indicatorImageView_->setFrame(
        QRectF(Margin, y + (seenHeight - IndicatorSide) / 2, IndicatorSide, IndicatorSide));
    const double seenLeft = Margin + IndicatorSide + 6;
    lastSeenLabel_->setFrame(QRectF(seenLeft, y, std::max(0.0, textRoom - IndicatorSide - 6), seenHeight));
    const double lastSeenBottom = y + seenHeight;
    const double editWidth = editProfileButton_->sizeThatFits(QSizeF()).width();
    // Placed 14 points below the last-seen line even while hidden, since the edit spacing may
    // still decide the header's height.
    const QRectF edit(Margin, lastSeenBottom + 14, editWidth, EditButtonHeight);
    editProfileButton_->setFrame(edit);
    const bool lastSeenSpaceWins = ui::LayoutConstraint::winner(lastSeenBottomSpaceConstraint_.get(),
                                                                editButtonBottomSpaceConstraint_.get()) ==
                                   lastSeenBottomSpaceConstraint_.get();
    // For another member the header ends 20 below the last-seen line; for the own profile, 20
    // below the edit button.
    const double headerHeight = lastSeenSpaceWins
                                    ? lastSeenBottom + lastSeenBottomSpaceConstraint_->constant()
                                    : edit.bottom() + editButtonBottomSpaceConstraint_->constant();
    // The chat button sits 16 from the right, centred on the header's height.
    const QRectF chat(width - 16 - ChatButtonSize, (headerHeight - ChatButtonSize) / 2, ChatButtonSize,
                      ChatButtonSize);
    chatButton_->setFrame(chat);
    chatButtonGlowImage_->setFrame(QRectF(chat.center() - QPointF(ChatGlowSize / 2, ChatGlowSize / 2),
                                          QSizeF(ChatGlowSize, ChatGlowSize)));

    // The header rests at the bottom of the screen; the details follow it.
    const double headerTop = height - headerHeight;
    // The header fills the last headerHeight points of the sheet's first screen, so at scroll 0 it
    // rests at the bottom.
    tapTargetView_->setFrame(QRectF(0, headerTop, width, headerHeight));
    y = headerTop + headerHeight;
    const double aboutHeight =
        aboutMeLabel_->isHidden() ? 0 : aboutMeLabel_->sizeThatFits(QSizeF(inner, 0)).height();
    y += aboutMeVerticalSpacingConstraint_->constant();
    aboutMeLabel_->setFrame(QRectF(Margin, y, inner, aboutHeight));
    y += aboutHeight + attributesVSpacingConstraint_->constant();
    const double rowsHeight = attributesContainer_->sizeThatFits(QSizeF(inner, 0)).height();
    attributesContainer_->setFrame(QRectF(Margin, y, inner, rowsHeight));
    // The rows are placed now, within the frame just given.
    attributesContainer_->layoutIfNeeded();
    y += rowsHeight;
    const double networksHeight = socialNetworksView_->sizeThatFits(QSizeF(inner, 0)).height();
    socialNetworksView_->setFrame(QRectF(Margin, y, inner, networksHeight));
    y += networksHeight + SheetBottomSpace;
    // However short the details, the header can always rise to the compact bar.
    const double contentHeight = std::max(y, headerTop + height - NavigationViewHeight);
    scrollView_->setContentSize(QSizeF(width, contentHeight));
}

}  // namespace tovrin
