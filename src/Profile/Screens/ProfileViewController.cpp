/*
 * Fills a ProfileView from a nearby member and their extended profile, and drives everything that
 * moves on the page. Member data flows through updateViewForUser into the header labels, and
 * extended data flows through updateProfileViewWithExtendedProfile into the about-me text, the
 * attribute rows and the network buttons. The photo and its blurred backdrop load through the
 * media service, and a load counter lets only the newest load show its results. Scrolling the
 * sheet scales the photo, dims it and fades the compact bar in or out; a tap on the bottom bar
 * bounces the sheet, and the chrome calls switch the photo between fit and fill. Setters may run
 * before or after the view loads: viewDidLoad redraws the stored member and wires every control,
 * and each appearance reloads the photo.
 */
#include "Profile/Screens/ProfileViewController.h"

#include <algorithm>
#include <cmath>

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/UserSession.h"
#include "Categories/Date+RelativeText.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "Navigation/Router.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/ProfileAttributesFormatter.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewControllerDelegate.h"
#include "Units/UnitConverter.h"
#include "UserInterface/GradientView.h"
#include "UserInterface/ModeratedImageView.h"
#include "UserInterface/VisuallySeparableView.h"
#include "UserInterface/WebViewController.h"
#include "UserInterface/WholeTextViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/URLPathSegment.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/LongText.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

namespace {

// The width a shown network button's constraint gets; a hidden button's width goes to 0, so the
// row closes up around the shown ones.
constexpr double NetworkButtonWidth = 70;
// The gap above the about-me text when there is one; with no text it becomes 0, so the sheet keeps
// no empty band.
constexpr double AboutMeSpacing = 20;
constexpr double AboutMeLineHeightMultiple = 1.15;
// The sheet's top constraint constant at the bounce's peak; the fall sets it back to 0.
constexpr double BounceOffset = -30;
// The rise and the fall each last 0.15 s, and the fall waits 0.05 s after the rise ends, so one
// bounce takes 0.35 s in all.
constexpr double BounceDuration = 0.15;
constexpr double BouncePause = 0.05;
// The bounce recognizer begins only while the sheet rests at most this far from its top.
constexpr double BounceOffsetLimit = 4;
// How long the compact bar and its texts take to fade in or out after each scroll event.
constexpr double CompactBarAnimationDuration = 0.4;

// The networks' public profile pages; the handle follows as the last path segment.
QString profileAddressForSocialNetwork(SocialNetworkType type) {
    // An unknown kind gets an empty address, which profileURLForSocialNetwork reads as no page to
    // open.
    switch (type) {
        case SocialNetworkTypeTwitter:
            return QStringLiteral("https://twitter.com");
        case SocialNetworkTypeFacebook:
            return QStringLiteral("https://www.facebook.com");
        case SocialNetworkTypeInstagram:
            return QStringLiteral("https://www.instagram.com");
        case SocialNetworkTypeUnknown:
            break;
    }
    return QString();
}

}  // namespace

// Keeps the injected services for the page's lifetime; the media service loads photos and
// backdrops, and the date provider times the last-seen text.
ProfileViewController::ProfileViewController(std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                                             std::shared_ptr<MediaService> mediaService,
                                             std::shared_ptr<Router> router)
    : currentDateProvider_(std::move(currentDateProvider)),
      mediaService_(std::move(mediaService)),
      router_(std::move(router)) {
    // The sheet keeps its own insets: the page lies under the status bar by design.
    setAutomaticallyAdjustsScrollViewInsets(false);
}

ProfileViewController::~ProfileViewController() = default;

// The page's view is always a ProfileView; profileView()'s static_cast depends on this.
void ProfileViewController::loadView() {
    setView(new ProfileView());
}

ProfileView* ProfileViewController::profileView() {
    return static_cast<ProfileView*>(view());
}

// True only when a session exists and has a profile ID, a member is set, and the two IDs are
// equal; a missing session or member counts as another member's profile.
bool ProfileViewController::isOwnProfile() const {
    const auto session = UserSession::sharedSession();
    const std::optional<QString> signedIn = session ? session->profileID() : std::nullopt;
    return signedIn && nearbyUser_ && *signedIn == nearbyUser_->profileID();
}

// Every callback wired here captures the controller weakly, so the page's controls do not keep it
// alive, and a tap after it is gone does nothing.
void ProfileViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    ProfileView* page = profileView();
    // A member set before the view loaded is drawn now.
    if (nearbyUser_) updateViewForUser(*nearbyUser_);
    const std::weak_ptr<ProfileViewController> weak = weakSelf<ProfileViewController>();
    page->backButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapBackButton();
    });
    page->scrollView()->setDelegate(weak);
    if (auto told = delegate()) told->profileViewControllerWillShowExtendedProfile(*this);
    // Armed once per view load, so the extended-profile event fires at most once for each load, on
    // the first deep enough scroll.
    sendExtendedProfileEventWhenScrolling_ = true;
    bottomBarTapGestureRecognizer_ =
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->bounceProfileDetails();
        });
    page->tapTargetView()->addGestureRecognizer(bottomBarTapGestureRecognizer_);
    // The controller is the recognizer's delegate so gestureRecognizerShouldBegin can refuse taps
    // while the sheet is scrolled up.
    bottomBarTapGestureRecognizer_->setDelegate(weak);
    aboutMeTapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->readWholeAboutMe();
    });
    // An extended profile set before the view loaded stored its shortened text while this
    // recognizer did not yet exist; enabling it here makes up for that.
    aboutMeTapGestureRecognizer_->setEnabled(wholeAboutMe_.has_value());
    page->aboutMeLabel()->addGestureRecognizer(aboutMeTapGestureRecognizer_);
    // The three buttons share one handler, which tells them apart by their address.
    for (ui::Button* button : {page->instagramButton(), page->twitterButton(), page->facebookButton()}) {
        button->addTarget(ui::Control::TouchUpInside, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->socialNetworkButtonTapped(sender);
        });
    }
}

// A null member clears the stored member and leaves the page as it was last drawn.
void ProfileViewController::setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) {
    nearbyUser_ = std::move(nearbyUser);
    if (!nearbyUser_) return;
    // The result is dropped; the call only makes the view exist before updateViewForUser writes
    // into its labels.
    profileView();
    // Loading the view may have drawn the header already; it is drawn for the member set now.
    updateViewForUser(*nearbyUser_);
}

void ProfileViewController::updateViewForUser(const NearbyUser& user) {
    ProfileView* page = profileView();
    // Only another member's age is redrawn here; updateProfileViewWithExtendedProfile calls
    // maybeHideAge for any profile, own included.
    if (!isOwnProfile()) maybeHideAge();
    page->displayAgeLabel()->setAccessibilityIdentifier(QStringLiteral("DisplayAgeLabel"));
    // The name labels are heard by the name they show, its beginning when it is long.
    const ui::AttributedString name(user.displayName());
    page->displayNameLabel()->setAttributedText(name);
    page->displayNameLabel()->setAccessibilityLabel(ui::LongText::beginning(user.displayName()));
    page->displayNameLabel()->setAccessibilityIdentifier(QStringLiteral("DisplayNameLabel"));
    page->navigationDisplayNameLabel()->setAttributedText(name);
    page->navigationDisplayNameLabel()->setAccessibilityLabel(ui::LongText::beginning(user.displayName()));
    page->navigationDisplayNameLabel()->setAccessibilityIdentifier(
        QStringLiteral("DisplayNameAndAgeLabelStatusBar"));
    updateLastSeenLabelForUser(user);
    if (const std::optional<double> distance = user.distance()) {
        // A member with a distance needs the injector set before they are drawn.
        TVR_ASSERT(injector_, "the profile page takes its unit converter from the container");
        // Both labels show the same converted text, so the compact bar always matches the header.
        const QString text = injector_->get<UnitConverter>()->distanceStringFromMeters(*distance);
        // A member who hid the distance before may show it now.
        page->distanceLabel()->setHidden(false);
        page->distanceLabel()->setText(text);
        page->navigationDistanceLabel()->setText(text);
    } else {
        // Only the full label is hidden; the compact label is just emptied.
        page->distanceLabel()->setHidden(true);
        page->distanceLabel()->setText(QString(""));
        page->navigationDistanceLabel()->setText(QString(""));
    }
    page->distanceLabel()->setAccessibilityIdentifier(QStringLiteral("DistanceLabel"));
    page->navigationDistanceLabel()->setAccessibilityIdentifier(QStringLiteral("DistanceLabelStatusBar"));
    // Label texts and their hidden states changed, so the header's layout is redone.
    page->setNeedsLayout();
}

void ProfileViewController::updateLastSeenLabelForUser(const NearbyUser& user) {
    ProfileView* page = profileView();
    ui::Label* lastSeen = page->lastSeenLabel();
    ui::Label* compact = page->navigationLastSeenLabel();
    lastSeen->setAccessibilityIdentifier(QStringLiteral("LastSeenLabel"));
    compact->setAccessibilityIdentifier(QStringLiteral("LastSeenLabelStatusBar"));
    // Online returns early with green texts and the online dot; offline shows the time since last
    // seen in grey, or empty texts when that time is unknown.
    if (user.isOnline()) {
        page->indicatorImageView()->setImage(ui::Image::named(QStringLiteral("online-indicator")));
        const QString text = localizedString("Online now");
        lastSeen->setText(text);
        lastSeen->setAccessibilityLabel(text);
        lastSeen->setTextColor(tovrinOnlineGreenColor());
        // The compact text starts with a filled circle and a space, while its accessibility label
        // holds only the words, so the glyph is not read aloud.
        compact->setText(QStringLiteral("\u25CF %1").arg(text));
        compact->setAccessibilityLabel(text);
        compact->setTextColor(tovrinOnlineGreenColor());
        // The compact bar's online text is bold at the same point size as the full label.
        compact->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), ui::Font::pointSize(lastSeen->font())));
        return;
    }
    page->indicatorImageView()->setImage(ui::Image::named(QStringLiteral("offline-indicator")));
    if (const std::optional<Date> seen = user.lastSeen()) {
        // The time is measured from the injected provider's current date, not the system clock
        // directly.
        const QString text = timeIntervalAsStringSinceDate(*seen, currentDateProvider_->currentDate(), 1);
        lastSeen->setText(text);
        lastSeen->setAccessibilityLabel(text);
        lastSeen->setTextColor(tovrinGray1Color());
        compact->setText(text);
        compact->setAccessibilityLabel(text);
        compact->setTextColor(tovrinGray3Color());
    } else {
        // Only the texts are cleared; colours and accessibility labels stay as they were last set.
        lastSeen->setText(QString(""));
        compact->setText(QString(""));
    }
}

// Valid only when an age is present and is 18 or more: 17 gives false, 18 gives true.
bool ProfileViewController::isAgeValid(const std::optional<qint64>& age) {
    return age && *age > 17;
}

void ProfileViewController::maybeHideAge() {
    ProfileView* page = profileView();
    ui::Label* age = page->displayAgeLabel();
    // An extended profile with no showAge value counts as not showing the age.
    const bool showAge = extendedProfile_ && extendedProfile_->showAge().value_or(false);
    // Any missing condition hides the label: no showAge, no member, or an age that is absent or
    // under 18.
    if (!showAge || !nearbyUser_ || !isAgeValid(nearbyUser_->age())) {
        age->setHidden(true);
        return;
    }
    const QString text = QString::number(*nearbyUser_->age());
    ui::TextAttributes attributes;
    // The age uses the regular face at the name label's point size, so the two line up in size.
    attributes.font =
        tovrinFont(QStringLiteral("DINOT"), ui::Font::pointSize(page->displayNameLabel()->font()));
    age->setAttributedText(ui::AttributedString(text, attributes));
    // Read aloud as the number followed by the localized "years old" phrase.
    age->setAccessibilityLabel(localizedFormat("%@ years old", {text}));
    age->setHidden(false);
    page->setNeedsLayout();
}

// A null profile is allowed: the formatter gets null, about-me empties, no rows with values
// appear, and the network row hides.
void ProfileViewController::setExtendedProfile(
    std::shared_ptr<const ExtendedProfileAttributes> extendedProfile) {
    extendedProfile_ = std::move(extendedProfile);
    updateProfileViewWithExtendedProfile(extendedProfile_);
}

// Redraws the stored profile so the formatter remakes its unit-dependent texts with the current
// converter; before any profile arrives it does nothing.
void ProfileViewController::updateUnitSystem() {
    if (extendedProfile_) updateProfileViewWithExtendedProfile(extendedProfile_);
}

void ProfileViewController::updateProfileViewWithExtendedProfile(
    const std::shared_ptr<const ExtendedProfileAttributes>& extendedProfile) {
    ProfileView* page = profileView();
    TVR_ASSERT(injector_, "the profile page takes its unit converter from the container");
    const ProfileAttributesFormatter formatter(extendedProfile, nearbyUser_, std::nullopt,
                                               injector_->get<UnitConverter>());

    const std::optional<QString> aboutMe = formatter.aboutMe();
    ui::Label* aboutMeLabel = page->aboutMeLabel();
    // Cleared first, so a long text from an earlier profile cannot stay tappable after this one is
    // drawn.
    wholeAboutMe_.reset();
    if (aboutMe) {
        // Another member's client may send any length: the page lays out the beginning only.
        const QString shown = ui::LongText::shown(*aboutMe, localizedString("Tap to read the whole text"));
        // The whole text is kept only when the shown text got shorter; for example, a text whose
        // shown form has the same length is stored nowhere, and its label takes no taps.
        if (shown.size() != aboutMe->size()) wholeAboutMe_ = *aboutMe;
        ui::TextAttributes attributes;
        attributes.lineHeightMultiple = AboutMeLineHeightMultiple;
        attributes.font = aboutMeLabel->font();
        aboutMeLabel->setAttributedText(ui::AttributedString(shown, attributes));
        aboutMeLabel->setAccessibilityLabel(shown);
    } else {
        aboutMeLabel->setText(QString());
        aboutMeLabel->setAccessibilityLabel(QString());
    }
    // The label hides when there is no text; the spacing below drops to 0 together with it.
    aboutMeLabel->setHidden(!aboutMe);
    // Only a shortened text answers a tap, and is heard as the button it then is.
    if (aboutMeTapGestureRecognizer_) aboutMeTapGestureRecognizer_->setEnabled(wholeAboutMe_.has_value());
    aboutMeLabel->setAccessibilityRole(wholeAboutMe_ ? QAccessible::Button : QAccessible::NoRole);
    page->aboutMeVerticalSpacingConstraint()->setConstant(aboutMe ? AboutMeSpacing : 0);

    // The rows follow this order; per the view's rule, a title whose value the formatter returns
    // empty is skipped.
    page->setAttributes([&formatter](const ProfileView::AttributeAdder& add) {
        add(QStringLiteral("Height"), formatter.height());
        add(QStringLiteral("Weight"), formatter.weight());
        add(QStringLiteral("Ethnicity"), formatter.ethnicity());
        add(QStringLiteral("Body Type"), formatter.bodyType());
        add(QStringLiteral("Tribes"), formatter.tribes());
        add(QStringLiteral("Relationship\nStatus"), formatter.relationshipStatus());
        add(QStringLiteral("Looking for"), formatter.lookingFor());
    });

    // No profile, or no network list, gives an empty list, which hides the row.
    const std::vector<SocialNetwork> networks =
        extendedProfile ? extendedProfile->socialNetworks().value_or(std::vector<SocialNetwork>())
                        : std::vector<SocialNetwork>();
    // Kinds this client has no button for show nothing: without a known one the row would be an
    // empty band.
    page->socialNetworksView()->setHidden(std::none_of(
        networks.begin(), networks.end(),
        [](const SocialNetwork& network) { return network.type() != SocialNetworkTypeUnknown; }));
    page->socialNetworksView()->invalidateIntrinsicContentSize();
    page->setNeedsLayout();
    // Layout runs now, after the row's hidden state and size changed and before the buttons and
    // separators are set from it.
    page->layoutIfNeeded();
    configureSocialNetworks(networks);
    // Runs after the network row's hidden state is set, since whether that row shows decides which
    // row is last and gets no separator.
    page->applySeparatorsToProfileAttributesView();
    // Runs last, since showAge comes from the profile just stored.
    maybeHideAge();
}

// Does nothing outside a navigation stack or when the text was not shortened; otherwise it pushes
// the whole text with animation.
void ProfileViewController::readWholeAboutMe() {
    const auto navigation = navigationController();
    if (!navigation || !wholeAboutMe_) return;
    navigation->pushViewController(
        std::make_shared<WholeTextViewController>(localizedString("About Me"), *wholeAboutMe_), true);
}

void ProfileViewController::configureSocialNetworks(const std::vector<SocialNetwork>& socialNetworks) {
    ProfileView* page = profileView();
    const std::pair<ui::Button*, ui::LayoutConstraint*> buttons[] = {
        {page->twitterButton(), page->twitterWidthConstraint().get()},
        {page->instagramButton(), page->instagramWidthConstraint().get()},
        {page->facebookButton(), page->facebookWidthConstraint().get()},
    };
    // Every button starts hidden with width 0, so a network dropped since the last drawing
    // disappears.
    for (const auto& [button, width] : buttons) {
        width->setConstant(0);
        button->setHidden(true);
    }
    // Listing the same kind twice shows the same button again; unknown kinds are skipped.
    for (const SocialNetwork& network : socialNetworks) configureSocialNetwork(network);
}

void ProfileViewController::configureSocialNetwork(const SocialNetwork& socialNetwork) {
    ProfileView* page = profileView();
    ui::Button* button = nullptr;
    ui::LayoutConstraint* width = nullptr;
    switch (socialNetwork.type()) {
        case SocialNetworkTypeTwitter:
            button = page->twitterButton();
            width = page->twitterWidthConstraint().get();
            break;
        case SocialNetworkTypeInstagram:
            button = page->instagramButton();
            width = page->instagramWidthConstraint().get();
            break;
        case SocialNetworkTypeFacebook:
            button = page->facebookButton();
            width = page->facebookWidthConstraint().get();
            break;
        case SocialNetworkTypeUnknown:
            return;
    }
    // The accessibility value comes from the first network of this kind in the stored profile,
    // with an empty text when there is no user ID.
    const std::optional<SocialNetwork> first = socialNetworkOfType(socialNetwork.type());
    button->setAccessibilityValue(first ? first->userID().value_or(QString()) : QString());
    button->setHidden(false);
    width->setConstant(NetworkButtonWidth);
}

// Returns the first match in list order; no profile or no list gives nullopt.
std::optional<SocialNetwork> ProfileViewController::socialNetworkOfType(SocialNetworkType type) const {
    if (!extendedProfile_ || !extendedProfile_->socialNetworks()) return std::nullopt;
    for (const SocialNetwork& network : *extendedProfile_->socialNetworks()) {
        if (network.type() == type) return network;
    }
    return std::nullopt;
}

std::optional<QUrl> ProfileViewController::profileURLForSocialNetwork(SocialNetworkType type,
                                                                      const QString& handle) {
    const QString address = profileAddressForSocialNetwork(type);
    // Unknown kinds have no page to open.
    if (address.isEmpty()) return std::nullopt;
    // Another member's text: one segment, whatever it holds, or no page at all.
    const std::optional<QString> path = URLPathByAppendingSegment(QStringLiteral("/"), handle);
    if (!path) return std::nullopt;
    QUrl url(address);
    // The path is set in tolerant mode; a handle that could not form one segment never reaches
    // here.
    url.setPath(*path, QUrl::TolerantMode);
    return url;
}

// Identifies the sender by address; a control that is not one of the three buttons is ignored.
void ProfileViewController::socialNetworkButtonTapped(ui::Control& sender) {
    ProfileView* page = profileView();
    SocialNetworkType type = SocialNetworkTypeUnknown;
    if (&sender == page->instagramButton())
        type = SocialNetworkTypeInstagram;
    else if (&sender == page->facebookButton())
        type = SocialNetworkTypeFacebook;
    else if (&sender == page->twitterButton())
        type = SocialNetworkTypeTwitter;
    else
        return;
    const std::optional<SocialNetwork> network = socialNetworkOfType(type);
    // A button with no network of its kind in the stored profile opens nothing; a network without
    // a user ID passes an empty handle on.
    if (!network) return;
    if (const std::optional<QUrl> url =
            profileURLForSocialNetwork(type, network->userID().value_or(QString())))
        displayURL(*url);
}

// The web page screen comes from the injector and is presented modally inside a dark navigation
// controller, with a close button on the right.
void ProfileViewController::displayURL(const QUrl& url) {
    TVR_ASSERT(injector_, "the profile page takes its web page screen from the container");
    auto page = injector_->get<WebViewController>();
    page->loadRequest(net::URLRequest(url));
    const std::weak_ptr<ProfileViewController> weak = weakSelf<ProfileViewController>();
    // The close button captures the controller weakly, so a presented page does not keep it alive.
    auto close = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("close")),
                                                     ui::BarButtonItem::Style::Plain, [weak] {
                                                         if (auto self = weak.lock())
                                                             self->webViewControllerCloseButtonTapped();
                                                     });
    close->setAccessibilityIdentifier(QStringLiteral("Close"));
    close->setAccessibilityLabel(localizedString("Close"));
    page->navigationItem().setRightBarButtonItem(close);
    page->setToolbarTintColor(tovrinDarkBarColor());
    presentViewController(tvr_darkModalNavigationControllerWithRootViewController(page), true);
}

// Dismisses whatever the controller presented, which here is the web page.
void ProfileViewController::webViewControllerCloseButtonTapped() {
    dismissViewController(true);
}

// Outside a navigation stack the back button does nothing.
void ProfileViewController::didTapBackButton() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ProfileViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The photo reloads on every appearance, not only on the first.
    loadProfileImage();
}

void ProfileViewController::loadProfileImage() {
    ProfileView* page = profileView();
    // Shades and backdrop stay hidden until a load succeeds; a failure leaves them hidden.
    page->setBackgroundHidden(true);
    page->topGradientBackground()->setHidden(true);
    page->gradientBackground()->setHidden(true);
    const std::optional<QString> mediaHash = nearbyUser_ ? nearbyUser_->mediaHash() : std::nullopt;
    // Only the latest load shows what it brings: an earlier one's photo, failure or backdrop that
    // comes later is dropped.
    const quint64 load = ++profileImageLoad_;
    const std::weak_ptr<ProfileViewController> weak = weakSelf<ProfileViewController>();
    mediaService_->profileImageForMediaHash(mediaHash)
        .then(weak,
              [load, mediaHash](ProfileViewController& self, const QImage& image) {
                  // A result is dropped when the view is gone or a newer load has started: if
                  // loads 3 and 4 overlap and 3 answers last, 3 differs from 4 and its photo is
                  // ignored.
                  if (!self.isViewLoaded() || load != self.profileImageLoad_) return;
                  ProfileView* page = self.profileView();
                  // The ratio from the QImage is passed on, so the photo keeps its intended point
                  // size.
                  const double scale = image.devicePixelRatio();
                  page->setBackgroundHidden(false);
                  page->setProfileImage(ui::Image(image, scale));
                  page->profileImageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
                  page->profileImageView()->setAccessibilityLabel(localizedString("User's profile photo"));
                  // Applies fit or fill according to the chrome state, after the photo is set.
                  self.updateProfileImageContentMode();
                  // The backdrop carries the same load number, so a newer load also drops this
                  // load's late backdrop.
                  self.showBlurredVersionOfImage(image, mediaHash, load);
              })
        .catchError(weak, [load](ProfileViewController& self, const Error&) {
            if (!self.isViewLoaded() || load != self.profileImageLoad_) return;
            // Without a photo the page shows no shade and no glow, and says nothing.
            self.profileView()->gradientBackground()->setHidden(true);
            self.profileView()->chatButtonGlowImage()->setHidden(true);
        });
}

// The backdrop comes when it is made; until then a backdrop of another photo does not stay behind
// this one.
void ProfileViewController::showBlurredVersionOfImage(const QImage& image,
                                                      const std::optional<QString>& mediaHash, quint64 load) {
    // A photo with a different hash clears the old backdrop and its hash; the same hash keeps the
    // current backdrop while the new one is made.
    if (backdropMediaHash_ != mediaHash) {
        profileView()->setBlurredImage(ui::Image());
        backdropMediaHash_.reset();
    }
    blurredVersionOfImage(image).then(
        weakSelf<ProfileViewController>(),
        [load, mediaHash](ProfileViewController& self, const QImage& blurred) {
            if (!self.isViewLoaded() || load != self.profileImageLoad_) return;
            self.profileView()->setBlurredImage(ui::Image(blurred, blurred.devicePixelRatio()));
            // The hash is recorded only once its backdrop is actually on screen.
            self.backdropMediaHash_ = mediaHash;
        });
}

Promise<QImage> ProfileViewController::blurredVersionOfImage(const QImage& image) const {
    const ProfileView* page = isViewLoaded() ? static_cast<const ProfileView*>(viewIfLoaded()) : nullptr;
    // The copy covers the backdrop, as its aspect fill shows it, at one pixel per device pixel.
    const QSizeF backdrop = page ? page->blurredImageView()->bounds().size() : QSizeF();
    const double deviceScale = page ? page->devicePixelRatioF() : 1.0;
    return mediaService_->backdropForImage(image, backdrop, deviceScale, BlurRadius);
}

// The fit and fill frames depend on the bounds, so they are applied again after every layout.
void ProfileViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    updateProfileImageContentMode();
}

void ProfileViewController::updateProfileImageContentMode() {
    if (!isViewLoaded()) return;
    if (profileImageAspectFit_)
        profileView()->transitionProfileImageToAspectFit();
    else
        profileView()->transitionProfileImageToAspectFill();
}

// Progress is the offset over a third of the view's height, kept between 0 and 1; for a view 900
// high, offset 150 gives 0.5, offset 450 gives 1, and a negative offset gives 0. A missing view or
// zero height gives 0.
double ProfileViewController::transitionProgressForContentOffsetInScrollView(
    const ui::ScrollView& scrollView) const {
    const double offset = scrollView.contentOffset().y();
    const double height = viewIfLoaded() ? viewIfLoaded()->bounds().height() : 0;
    if (height <= 0) return 0;
    return std::max(0.0, std::min(1.0, offset / (height / 3)));
}

void ProfileViewController::setAlphaOnDimmingViewBasedForContentOffsetInScrollView(
    const ui::ScrollView& scrollView) {
    const double progress = transitionProgressForContentOffsetInScrollView(scrollView);
    // The dimming alpha equals the progress: 0 at rest, 1 once the sheet has scrolled a third of
    // the height.
    profileView()->dimmingView()->setAlpha(0 + (1 - 0) * progress);
}

// Converts the view's top edge into page coordinates; the view counts as under the bar while that
// y is less than the bar's height plus fadeInNavigationViewControllerOffset. A null view or an
// unloaded page gives false.
bool ProfileViewController::isProfileViewUnderNavigationBar(const ui::View* view) const {
    const auto* page = static_cast<const ProfileView*>(viewIfLoaded());
    if (!page || !view) return false;
    const QPointF top = view->convertPoint(QPointF(0, view->bounds().top()), page);
    return page->navigationView()->bounds().height() + fadeInNavigationViewControllerOffset > top.y();
}

void ProfileViewController::sendExtendedProfileEventForAnalytics(double progress) {
    // Fires only past progress 0.5, that is, beyond a sixth of the height (offset 150 for a view
    // 900 high), and then disarms.
    if (progress <= 0.5 || !sendExtendedProfileEventWhenScrolling_) return;
    TOVRIN_EVENT(*this, EVENT_profile_extended_viewed);
    sendExtendedProfileEventWhenScrolling_ = false;
}

void ProfileViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    ProfileView* page = profileView();
    const double progress = transitionProgressForContentOffsetInScrollView(scrollView);
    // The scale grows linearly from 1 at rest to BackgroundScaleAtEnd at progress 1; at progress
    // 0.5 it lies halfway between the two.
    const double scale = 1 + (BackgroundScaleAtEnd - 1) * progress;
    // Runs outside any animation, so the wrapper follows the finger with no lag.
    ui::ViewAnimation::performWithoutAnimation([&] {
        ui::View* wrapper = page->backgroundScaleWrapperView();
        wrapper->setTransform(ui::Transform::scale(scale, scale));
        // The photo follows the wrapper's new size now, even where its pixels stayed the same.
        wrapper->setNeedsLayout();
        wrapper->layoutIfNeeded();
    });
    // The user actions button fades out as the sheet rises, and is gone at progress 1.
    page->userActionsButton()->setAlpha(1 - progress);
    setAlphaOnDimmingViewBasedForContentOffsetInScrollView(scrollView);
    sendExtendedProfileEventForAnalytics(progress);
    // Each event starts the fade again from what is on screen; the tests run as the block runs.
    ui::ViewAnimation::animate(CompactBarAnimationDuration, [this, page] {
        // The bar's backing shows once the name label is under it; its texts show once the
        // last-seen label is.
        page->navigationView()->setAlpha(isProfileViewUnderNavigationBar(page->displayNameLabel()) ? 1 : 0);
        const double texts = isProfileViewUnderNavigationBar(page->lastSeenLabel()) ? 1 : 0;
        page->navigationDisplayNameLabel()->setAlpha(texts);
        page->navigationLastSeenLabel()->setAlpha(texts);
        page->navigationDistanceLabel()->setAlpha(texts);
    });
}

// Only the bottom bar's tap is gated; any other recognizer may begin.
bool ProfileViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
    if (&recognizer != bottomBarTapGestureRecognizer_.get()) return true;
    // Begins only while the offset is 4 or less: an offset of 3 bounces, an offset of 10 does not.
    return BounceOffsetLimit >= profileView()->scrollView()->contentOffset().y();
}

// The rise and the fall are chained through the rise's completion, and each block checks again
// that the controller and its view still exist.
void ProfileViewController::bounceProfileDetails() {
    if (!isViewLoaded()) return;
    const std::weak_ptr<ProfileViewController> weak = weakSelf<ProfileViewController>();
    ui::AnimationOptions rise;
    rise.duration = BounceDuration;
    rise.curve = ui::AnimationCurve::EaseOut;
    ui::ViewAnimation::animate(
        rise,
        [weak] {
            auto self = weak.lock();
            if (!self || !self->isViewLoaded()) return;
            self->profileView()->scrollViewTopConstraint()->setConstant(BounceOffset);
            // The constraint change is laid out inside the animation block, so the move animates
            // instead of jumping.
            self->profileView()->layoutIfNeeded();
        },
        [weak](bool) {
            ui::AnimationOptions fall;
            fall.duration = BounceDuration;
            fall.delay = BouncePause;
            fall.curve = ui::AnimationCurve::EaseIn;
            ui::ViewAnimation::animate(fall, [weak] {
                auto self = weak.lock();
                if (!self || !self->isViewLoaded()) return;
                self->profileView()->scrollViewTopConstraint()->setConstant(0);
                self->profileView()->layoutIfNeeded();
            });
        });
}

void ProfileViewController::hideChromeAnimated(bool animated) {
    // The flag is set before the block runs, because updateProfileImageContentMode inside the
    // block reads it and picks fit.
    profileImageAspectFit_ = true;
    ProfileView* page = profileView();
    animateChrome(animated, [this, page] {
        page->chromeContainer()->setAlpha(0);
        page->dimmingView()->setAlpha(0);
        page->watermarkImageView()->setAlpha(1);
        updateProfileImageContentMode();
    });
}

void ProfileViewController::showChromeAnimated(bool animated) {
    // Set before the block so the photo returns to fill.
    profileImageAspectFit_ = false;
    ProfileView* page = profileView();
    animateChrome(animated, [this, page] {
        page->chromeContainer()->setAlpha(1);
        page->watermarkImageView()->setAlpha(0);
        // The dimming comes back from the current scroll offset, not from a fixed value.
        setAlphaOnDimmingViewBasedForContentOffsetInScrollView(*page->scrollView());
        updateProfileImageContentMode();
    });
}

// Unanimated, the same block applies at once, so both paths end in the same state.
void ProfileViewController::animateChrome(bool animated, const Block& changes) {
    if (animated)
        ui::ViewAnimation::animate(ChromeAnimationDuration, changes);
    else
        ui::ViewAnimation::performWithoutAnimation(changes);
}

}  // namespace tovrin
