/*
 * Runs the window's root view, which has four parts: a container holding the current root screen
 * with an optional overlay screen above it, a status banner that slides down from the top edge,
 * and an ads banner at the bottom. Messages from a status queue fill the banner with a
 * style-dependent icon, colour and button label, and a timer hides the banner after a
 * style-dependent time. A banned or deprecated client gets a final screen as overlay, while a
 * certificate warning is a passing overlay that may cover it. The ads banner's place comes from
 * two flags that swap two constraint priorities, which RootView's layout reads.
 * AdViewStringBuilder turns the member's full profile into the ad view's comma-joined keywords.
 */
#include "Navigation/RootContainerViewController.h"

#include <QUrl>

#include "Authentication/AuthStorage.h"
#include "Authentication/Screens/BannedAccountViewController.h"
#include "Authentication/Screens/UnsecureConnectionViewController.h"
#include "Authentication/UserSession.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatConnector.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/TimerFactory.h"
#include "Profile/FullProfile.h"
#include "Profile/ManagedField.h"
#include "Profile/ProfileService.h"
#include "UserInterface/AdjustableTapTargetButton.h"
#include "UserInterface/WholeTextViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/outside/AdsLibrary.h"
#include "platform/system/Application.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/LongText.h"
#include "platform/ui/views/Image.h"
#include "platform/ui/views/LayoutConstraint.h"

namespace tovrin {

namespace {

// Info-dictionary key whose value presentUpdateAlert opens as a URL.
const QString AppStoreURLInfoDictKey = QStringLiteral("TovrinAppStoreURL");
// Serves both as the alert title's localization key and as the text isUpdateAlert matches, so
// changing it changes both.
constexpr const char* UpdateAlertTitle = "Please Update";

// Priorities for imageToLabelSpacingConstraint_. StatusBannerView counts the picture only above
// 500, so 999 moves the text past the picture and 250 leaves it at the margin.
constexpr float SpacingWithImage = 999;
constexpr float SpacingWithoutImage = 250;
// Swapped between the ads banner's two constraints so that one is always the stronger; RootView
// shows the banner only when the onscreen one wins.
constexpr float BannerShown = 999;
constexpr float BannerHidden = 998;

// The banner's own layout: the status bar's strip, then the picture, the text and the button in a
// row; its height follows the text.
constexpr double StatusBarStrip = 20;
constexpr double BannerMargin = 12;
constexpr double BannerImageSide = 36;
constexpr double BannerButtonSide = 24;
constexpr double BannerMinimumRow = 40;
constexpr double BannerVerticalPadding = 10;
// A few lines of the banner; a longer message from the service shows its beginning.
constexpr qsizetype BannerShownLength = 280;

// How long a message of the style shows.
double shownFor(qint64 style) {
    // The information style gets InformationDuration, and every other style, including unknown
    // ones, gets ErrorDuration.
    return style == StatusMessageStyleInformation ? RootContainerViewController::InformationDuration
                                                  : RootContainerViewController::ErrorDuration;
}

QColor errorBannerColor() {
    // Background used for every style except information.
    return QColor::fromRgbF(0.8627f, 0.3333f, 0.2784f, 1.0f);
}

// Laid out by hand. loadView must set the four fields before any sizing or layout, because they
// are used without null checks.
class StatusBannerView : public BannerView {
public:
    // A notification heard by the message it brings.
    QString accessibilityLabel() const override { return label ? label->text() : QString(); }

    ui::ImageView* image = nullptr;
    ui::Label* label = nullptr;
    AdjustableTapTargetButton* button = nullptr;
    // The same object as imageToLabelSpacingConstraint_. showStatusMessage changes its priority,
    // and that is how this view learns whether the picture takes room.
    std::shared_ptr<ui::LayoutConstraint> spacing;

    // The row's height for a width: the text wraps between the picture (when it counts) and the
    // button.
    QSizeF sizeThatFits(const QSizeF& size) const override {
        // Example at width 375: with no picture the text gets 375 − 12 − 24 − 24 = 315; with the
        // picture (priority 999, constant 10) it starts at 58 and gets 269. The huge height lets
        // the text measure all its lines.
        const double row =
            std::max(BannerMinimumRow, label->sizeThatFits(QSizeF(labelWidth(size.width()), 1e6)).height());
        // Text shorter than the minimum row gives 20 + 2·10 + 40 = 80.
        return QSizeF(size.width(), StatusBarStrip + 2 * BannerVerticalPadding + row);
    }

protected:
    // The row starts at 30, below the strip and the padding. The picture and the button are
    // centred in the row, and the text takes the row's whole height.
    void layoutSubviews() override {
        const QRectF area = bounds();
        const double rowTop = StatusBarStrip + BannerVerticalPadding;
        const double rowHeight = area.height() - rowTop - BannerVerticalPadding;
        image->setFrame(QRectF(BannerMargin, rowTop + (rowHeight - BannerImageSide) / 2, BannerImageSide,
                               BannerImageSide));
        const double labelX = labelLeading();
        label->setFrame(QRectF(labelX, rowTop, labelWidth(area.width()), rowHeight));
        // The button hugs the right margin.
        button->setFrame(QRectF(area.width() - BannerMargin - BannerButtonSide,
                                rowTop + (rowHeight - BannerButtonSide) / 2, BannerButtonSide,
                                BannerButtonSide));
    }

private:
    // The spacing to the picture wins over the text's own margin only while it is the stronger.
    double labelLeading() const {
        // The constant is the 10 set in loadView.
        if (spacing->priority() > 500) return BannerMargin + BannerImageSide + spacing->constant();
        return BannerMargin;
    }
    double labelWidth(double width) const {
        // Clamped at zero so that a very narrow width never gives the text a negative width.
        return std::max(0.0, width - labelLeading() - 2 * BannerMargin - BannerButtonSide);
    }
};

// Content and overlay fill the container, whatever its size.
class MainViewContainer : public ui::View {
protected:
    // Each child gets the container's bounds moved to the origin, i.e. the same size at (0,0), so
    // content and overlay always overlap exactly.
    void layoutSubviews() override {
        for (QObject* child : children()) {
            if (auto* view = qobject_cast<ui::View*>(child))
                view->setFrame(bounds().translated(-bounds().topLeft()));
        }
    }
};

// The container's root: the content ends where the ads banner begins; the banner's place is the
// stronger of its two constraints.
class RootView : public ui::View {
public:
    QPointer<ui::View> mainViewContainer;
    QPointer<ui::View> adView;
    std::shared_ptr<ui::LayoutConstraint> onscreen;
    std::shared_ptr<ui::LayoutConstraint> offscreen;

protected:
    // By default the banner sits just below the bottom edge. It moves up by its own height only
    // when onscreen wins, and the content ends at the banner's top, so the content shrinks only
    // while the banner shows. Without an ads banner the content fills the whole view.
    void layoutSubviews() override {
        const QRectF area = bounds();
        const QSizeF bannerSize = outside::AdsLibrary::standardBannerSize();
        double bannerTop = area.height();
        if (adView && onscreen && offscreen &&
            ui::LayoutConstraint::winner(onscreen.get(), offscreen.get()) == onscreen.get())
            bannerTop = area.height() - bannerSize.height();
        if (adView)
            adView->setFrame(QRectF((area.width() - bannerSize.width()) / 2, bannerTop, bannerSize.width(),
                                    bannerSize.height()));
        if (mainViewContainer)
            mainViewContainer->setFrame(QRectF(0, 0, area.width(), adView ? bannerTop : area.height()));
    }
};

// An update alert is recognised by its localized title alone.
bool isUpdateAlert(const std::shared_ptr<ui::ViewController>& controller) {
    const auto alert = std::dynamic_pointer_cast<ui::AlertController>(controller);
    return alert && alert->title() == localizedString(UpdateAlertTitle);
}

}  // namespace

// Only stores the dependencies; the views are built in loadView.
RootContainerViewController::RootContainerViewController(
    std::shared_ptr<ui::BannerAdView> adView, std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
    std::shared_ptr<TimerFactory> timerFactory, std::shared_ptr<Application> application)
    : adView_(std::move(adView)),
      currentDateProvider_(std::move(currentDateProvider)),
      timerFactory_(std::move(timerFactory)),
      application_(std::move(application)) {}

RootContainerViewController::~RootContainerViewController() = default;

// The container is added first, and the banners are added later on top of it. The banner's fields
// and the constraint are shared with StatusBannerView, which reads them during layout.
void RootContainerViewController::loadView() {
    auto* root = new RootView();
    root->setBackgroundColor(Qt::black);
    mainViewContainer_ = new MainViewContainer();
    mainViewContainer_->setAccessibilityIdentifier(QStringLiteral("MainViewContainer"));
    root->addSubview(mainViewContainer_);
    root->mainViewContainer = mainViewContainer_;

    auto* banner = new StatusBannerView();
    banner->setAccessibilityIdentifier(QStringLiteral("StatusBanner"));
    statusMessageImage_ = new ui::ImageView();
    statusMessageImage_->setContentMode(ui::ContentMode::ScaleAspectFill);
    statusMessageLabel_ = new ui::Label();
    statusMessageLabel_->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 15));
    statusMessageLabel_->setTextColor(Qt::white);
    // No line limit, so long text wraps and sizeThatFits grows the banner.
    statusMessageLabel_->setNumberOfLines(0);
    actionStatusMessageButton_ = new AdjustableTapTargetButton();
    actionStatusMessageButton_->setAccessibilityIdentifier(QStringLiteral("StatusBannerButton"));
    // Named before the first message chooses its words.
    actionStatusMessageButton_->setAccessibilityLabel(localizedString("Dismiss Banner"));
    banner->addSubview(statusMessageImage_);
    banner->addSubview(statusMessageLabel_);
    banner->addSubview(actionStatusMessageButton_);
    // Starts at the no-picture priority with a gap of 10.
    imageToLabelSpacingConstraint_ = std::make_shared<ui::LayoutConstraint>(10, SpacingWithoutImage);
    banner->addConstraint(imageToLabelSpacingConstraint_);
    banner->image = statusMessageImage_;
    banner->label = statusMessageLabel_;
    banner->button = actionStatusMessageButton_;
    banner->spacing = imageToLabelSpacingConstraint_;
    statusBannerViewContainer_ = banner;
    // Kept above the top edge until a message comes.
    root->addSubview(banner);
    // The width is provisional; showStatusBanner sets the real width from the root view each time.
    banner->setFrame(QRectF(0, -100, 375, 100));
    setView(root);
}

// The callbacks capture a weak pointer, so the controller's own controls never keep it alive.
void RootContainerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    actionStatusMessageButton_->setTapTargetExtension(25);
    statusMessageImage_->setCornerRadius(2);
    actionStatusMessageButton_->addTarget(ui::Control::TouchUpInside,
                                          [weak = weakSelf<RootContainerViewController>()](ui::Control&) {
                                              if (auto self = weak.lock()) self->actionStatusButtonTapped();
                                          });
    // Runs before setUpAdView. Here updateAdViewLocation returns early, since the constraints do
    // not exist yet, and automatic refresh is turned off. setUpAdView then places the banner
    // offscreen until noAds is cleared.
    setNoAds(true);
    setUpAdView();
    if (adView_) adView_->loadAd();
    statusBannerViewContainer_->setDelegate(weakSelf<RootContainerViewController>());
    statusMessageTapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>(
        [weak = weakSelf<RootContainerViewController>()](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->readWholeStatusMessage();
        });
    // Stays off until a message that was shortened arrives.
    statusMessageTapGestureRecognizer_->setEnabled(false);
    statusMessageLabel_->addGestureRecognizer(statusMessageTapGestureRecognizer_);
}

// view() forces loading, so that mainViewContainer_ exists. The new content is attached before the
// old is detached, so the container is never empty between them.
void RootContainerViewController::setRootViewController(
    const std::shared_ptr<ui::ViewController>& controller) {
    const std::shared_ptr<ui::ViewController> old = rootViewController_;
    rootViewController_ = controller;
    view();
    if (controller) {
        ui::View* content = controller->view();
        content->setFrame(mainViewContainer_->bounds());
        addChildViewController(controller);
        // The overlay stays above whatever content comes.
        ui::View* overlayView = overlayViewController_ ? overlayViewController_->viewIfLoaded() : nullptr;
        // An overlay that is loaded but no longer in the container does not count, and the content
        // then simply goes on top.
        if (overlayView && overlayView->parentWidget() == mainViewContainer_) {
            mainViewContainer_->insertSubviewBelow(content, overlayView);
        } else {
            mainViewContainer_->addSubview(content);
        }
        controller->didMoveToParentViewController(this);
    }
    // Setting the same controller again leaves it attached.
    if (old && old != controller) detach(old);
}

// The controller must not be null. The alpha is reset because an earlier fade in
// setOverlayViewController leaves a view at 0, and raise keeps the overlay above the content.
void RootContainerViewController::attachOverlay(const std::shared_ptr<ui::ViewController>& controller) {
    view();
    ui::View* overlay = controller->view();
    overlay->setFrame(mainViewContainer_->bounds());
    overlay->setAlpha(1);
    addChildViewController(controller);
    mainViewContainer_->addSubview(overlay);
    overlay->raise();
    controller->didMoveToParentViewController(this);
}

void RootContainerViewController::detach(const std::shared_ptr<ui::ViewController>& controller) {
    // Only children of this controller are detached, so repeated calls or calls for other
    // controllers do nothing.
    if (!controller || controller->parentViewController().get() != this) return;
    controller->willMoveToParentViewController(nullptr);
    if (ui::View* view = controller->viewIfLoaded()) view->removeFromSuperview();
    controller->removeFromParentViewController();
}

// A non-null controller is attached at once. A null one fades the current overlay out over
// OverlayFadeDuration and detaches it when the fade ends.
void RootContainerViewController::setOverlayViewController(
    const std::shared_ptr<ui::ViewController>& controller) {
    if (controller) {
        const std::shared_ptr<ui::ViewController> old = overlayViewController_;
        overlayViewController_ = controller;
        attachOverlay(controller);
        // A final screen stays beneath the warning, to come back when the connection is sound.
        if (old && old != controller && old != finalViewController_) detach(old);
        return;
    }
    const std::shared_ptr<ui::ViewController> fading = overlayViewController_;
    if (!fading) return;
    // Once the warning goes, the final screen under it is the overlay again.
    if (finalViewController_ && fading != finalViewController_) overlayViewController_ = finalViewController_;
    ui::View* fadingView = fading->viewIfLoaded();
    // An unloaded view has nothing to fade, so it is detached at once.
    if (!fadingView) {
        detach(fading);
        if (overlayViewController_ == fading) overlayViewController_.reset();
        return;
    }
    const std::weak_ptr<RootContainerViewController> weak = weakSelf<RootContainerViewController>();
    ui::ViewAnimation::animate(
        OverlayFadeDuration, [fadingView] { fadingView->setAlpha(0); },
        [weak, fading](bool) {
            const auto self = weak.lock();
            if (!self) return;
            // A newer overlay may have come meanwhile; only the faded one goes.
            if (self->overlayViewController_ == fading) self->overlayViewController_.reset();
            // The final screen is detached only when no overlay remains, for example after
            // setOverlayViewController(nullptr) while it is itself the overlay.
            if (fading != self->finalViewController_ || !self->overlayViewController_) self->detach(fading);
        });
}

void RootContainerViewController::statusMessageQueueDidReceiveStatusMessage(StatusMessageQueue&,
                                                                            const StatusMessage& message) {
    showStatusMessage(message);
}

// Clearing the action means a tap during the hide animation runs nothing from the ended session.
void RootContainerViewController::statusMessageQueueDidEndSession(StatusMessageQueue&) {
    if (!statusBannerViewContainer_) return;
    statusBannerViewContainer_->setActionBlock({});
    hideStatusBanner();
}

void RootContainerViewController::showStatusMessage(const StatusMessage& message) {
    view();
    BannerView* banner = statusBannerViewContainer_;
    const qint64 style = message.statusMessageStyle();
    // The same message again while the banner shows it or comes with it (a refusal repeated) stays
    // where it is, heard once: it shows longer, with the latest action. Any other comes as a new
    // appearance, a notification of its own for a screen reader, even where the banner stood.
    if (banner->superview() && banner->frame().top() >= 0 && shownStatusMessage_ == message.message() &&
        shownStatusStyle_ == style && shownStatusImage_ == message.image() &&
        shownStatusActionTitle_ == message.actionTitle()) {
        banner->setActionBlock(message.actionBlock());
        setBannerExpirationDate(currentDateProvider_->currentDate().addingTimeInterval(shownFor(style)));
        return;
    }
    // Any message that is not a repeat resets the banner for screen readers, even though the same
    // view is reused.
    ui::accessibility::appearsAsAnotherObject(banner);
    shownStatusMessage_ = message.message();
    shownStatusStyle_ = style;
    shownStatusImage_ = message.image();
    shownStatusActionTitle_ = message.actionTitle();
    const QString shown = ui::LongText::shown(
        message.message(), localizedString("Tap to read the whole message"), BannerShownLength);
    // A copy is kept only when the shown text's length differs from the original's; otherwise
    // readWholeStatusMessage does nothing.
    wholeStatusMessage_ =
        shown.size() == message.message().size() ? std::nullopt : std::optional<QString>(message.message());
    statusMessageLabel_->setText(shown);
    // Only a shortened message answers a tap, and is heard as the button it then is.
    statusMessageTapGestureRecognizer_->setEnabled(wholeStatusMessage_.has_value());
    statusMessageLabel_->setAccessibilityRole(wholeStatusMessage_ ? QAccessible::Button
                                                                  : QAccessible::NoRole);
    statusMessageLabel_->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A null image hides the picture and drops the spacing priority to 250, so the text starts at
    // the margin.
    const bool hasImage = !message.image().isNull();
    statusMessageImage_->setHidden(!hasImage);
    statusMessageImage_->setImage(hasImage ? ui::Image(message.image(), message.image().devicePixelRatio())
                                           : ui::Image());
    imageToLabelSpacingConstraint_->setPriority(hasImage ? SpacingWithImage : SpacingWithoutImage);
    statusBannerViewContainer_->setBackgroundColor(
        style == StatusMessageStyleInformation ? tovrinGrayBlack2Color() : errorBannerColor());
    banner->setActionBlock(message.actionBlock());

    // Defaults for error and unknown styles. Retry and fix-problem change the icon and the label,
    // and information keeps the close icon but gets its own identifier.
    QString imageName = QStringLiteral("alerts-close");
    const char* buttonLabel = "Dismiss Banner";
    QString labelIdentifier = QStringLiteral("Error Message");
    switch (style) {
        case StatusMessageStyleRetry:
            imageName = QStringLiteral("alerts-retry");
            buttonLabel = "Retry";
            break;
        case StatusMessageStyleFixProblem:
            imageName = QStringLiteral("alerts-edit");
            buttonLabel = "Fix problem";
            break;
        case StatusMessageStyleInformation:
            labelIdentifier = QStringLiteral("Status Message");
            break;
        default:
            break;
    }
    actionStatusMessageButton_->setImage(ui::Image::named(imageName), ui::Control::Normal);
    // The message's own action title wins over the style's label.
    actionStatusMessageButton_->setAccessibilityLabel(
        message.actionTitle().isEmpty() ? localizedString(buttonLabel) : message.actionTitle());
    statusMessageLabel_->setAccessibilityIdentifier(labelIdentifier);
    showStatusBannerWithExpirationDate(
        currentDateProvider_->currentDate().addingTimeInterval(shownFor(style)));
}

void RootContainerViewController::showStatusBannerWithExpirationDate(const Date& date) {
    showStatusBanner();
    setBannerExpirationDate(date);
}

// The banner is sized for the root's width and put just above the top edge without animation, so
// every slide starts from above, even mid-hide. It is raised above the ads banner and the
// overlays, then slides to 0.
void RootContainerViewController::showStatusBanner() {
    const QRectF rootFrame = view()->frame();
    BannerView* banner = statusBannerViewContainer_;
    const double height = banner->sizeThatFits(QSizeF(rootFrame.width(), 0)).height();
    ui::ViewAnimation::performWithoutAnimation([&] {
        banner->setFrame(QRectF(0, -height, rootFrame.width(), height));
        banner->layoutIfNeeded();
    });
    view()->addSubview(banner);
    view()->bringSubviewToFront(banner);
    setNeedsStatusBarAppearanceUpdate();
    ui::ViewAnimation::animate(BannerAnimationDuration, [banner, rootFrame, height] {
        banner->setFrame(QRectF(0, 0, rootFrame.width(), height));
    });
}

// Any running timer is dropped first, so only the latest expiration hides the banner. The interval
// is the date minus the provider's current date.
void RootContainerViewController::setBannerExpirationDate(const Date& date) {
    if (bannerExpirationTimer_) bannerExpirationTimer_->invalidate();
    const double interval = date.timeIntervalSinceDate(currentDateProvider_->currentDate());
    bannerExpirationTimer_ = timerFactory_->timerOnMainRunLoopWithInterval(
        interval,
        [weak = weakSelf<RootContainerViewController>()](Timer&) {
            if (auto self = weak.lock()) self->hideStatusBanner();
        },
        QVariant(), false);
}

// The banner moves up by its height plus its current top, so it always ends at −height. Example:
// with top −30 and height 80, it moves by −50 and ends at −80. It stays in the view tree.
void RootContainerViewController::hideStatusBanner() {
    if (bannerExpirationTimer_) bannerExpirationTimer_->invalidate();
    BannerView* banner = statusBannerViewContainer_;
    if (!banner) return;
    const QRectF frame = banner->frame();
    ui::ViewAnimation::animate(
        BannerAnimationDuration,
        [banner, frame] { banner->setFrame(frame.translated(0, -frame.height() - frame.top())); },
        [weak = weakSelf<RootContainerViewController>()](bool) {
            if (auto self = weak.lock()) self->setNeedsStatusBarAppearanceUpdate();
        });
}

void RootContainerViewController::actionStatusButtonTapped() {
    // A copy: the block may send the next message, which replaces the banner's.
    const std::function<void()> action = statusBannerViewContainer_->actionBlock();
    if (action) action();
    // The banner hides after the action, whether or not there was one.
    hideStatusBanner();
}

void RootContainerViewController::readWholeStatusMessage() {
    if (!wholeStatusMessage_) return;
    // Copied before hiding, and the modal shows the full text.
    const QString whole = *wholeStatusMessage_;
    hideStatusBanner();
    presentViewController(tvr_darkModalNavigationControllerWithRootViewController(
                              std::make_shared<WholeTextViewController>(localizedString("Message"), whole)),
                          true);
}

void RootContainerViewController::didSwipeToDismissBannerView(BannerView&) {
    hideStatusBanner();
}

// Keywords are fetched from the profile only when a session profile and an injector exist. The
// reply holds the ad view weakly, so a late reply after the ad view is gone does nothing. The
// constraints are created here and get their real priorities from updateAdViewLocation.
void RootContainerViewController::setUpAdView() {
    if (!adView_) return;
    adView_->setDelegate(weakSelf<RootContainerViewController>());
    adView_->setRootViewController(weakSelf<ui::ViewController>());
    const auto session = UserSession::sharedSession();
    const std::optional<QString> profileID = session ? session->profileID() : std::nullopt;
    if (profileID && injector_) {
        const std::weak_ptr<ui::BannerAdView> banner = adView_;
        injector_->get<ProfileService>()
            ->fullProfileForID(*profileID)
            .then([banner](const std::shared_ptr<FullProfile>& profile) {
                const auto view = banner.lock();
                if (view && profile) view->setKeywords(AdViewStringBuilder().stringForFullProfile(*profile));
            });
    }
    // The cast holds because loadView installs a RootView.
    auto* root = static_cast<RootView*>(view());
    root->addSubview(adView_.get());
    adViewOnscreenConstraint_ = std::make_shared<ui::LayoutConstraint>(0, BannerShown);
    adViewOffscreenConstraint_ = std::make_shared<ui::LayoutConstraint>(0, BannerHidden);
    root->addConstraint(adViewOnscreenConstraint_);
    root->addConstraint(adViewOffscreenConstraint_);
    root->adView = adView_.get();
    root->onscreen = adViewOnscreenConstraint_;
    root->offscreen = adViewOffscreenConstraint_;
    // The status banner stays in front.
    if (statusBannerViewContainer_) root->bringSubviewToFront(statusBannerViewContainer_);
    updateAdViewLocation();
}

void RootContainerViewController::updateAdViewLocation() {
    if (!adViewOnscreenConstraint_) return;
    // Example: noAds_ false and allowBannerAd_ true give onscreen 999 and offscreen 998, so the
    // banner shows; if either flag blocks ads, the priorities swap.
    const bool shows = !noAds_ && allowBannerAd_;
    adViewOnscreenConstraint_->setPriority(shows ? BannerShown : BannerHidden);
    adViewOffscreenConstraint_->setPriority(shows ? BannerHidden : BannerShown);
    // Laid out at once, so the banner jumps instead of animating.
    ui::ViewAnimation::performWithoutAnimation([this] { view()->layoutIfNeeded(); });
}

void RootContainerViewController::setNoAds(bool noAds) {
    noAds_ = noAds;
    view();
    updateAdViewLocation();
    // The ad refreshes only while ads are on.
    if (adView_) adView_->setAutomaticRefreshEnabled(!noAds);
}

void RootContainerViewController::setAllowBannerAd(bool allow) {
    allowBannerAd_ = allow;
    view();
    updateAdViewLocation();
}

// Negative only while the banner's top is inside its superview, i.e. it shows; a banner 50 high
// then gives −50. A hidden or detached banner gives 0.
double RootContainerViewController::verticalDeltaWhenBannerAdHides() const {
    if (!adView_ || !adView_->parentWidget()) return 0;
    const auto* superview = qobject_cast<const ui::View*>(adView_->parentWidget());
    if (!superview) return 0;
    if (adView_->frame().top() < superview->bounds().bottom()) return -adView_->frame().height();
    return 0;
}

// A black blank screen becomes the final screen, and then the alert comes.
void RootContainerViewController::clientIsDeprecated() {
    auto blank = std::make_shared<ui::ViewController>();
    blank->view()->setBackgroundColor(Qt::black);
    blank->view()->setAccessibilityIdentifier(QStringLiteral("DeprecatedClientScreen"));
    presentFinalViewController(blank);
    presentUpdateAlert();
}

void RootContainerViewController::presentUpdateAlert() {
    // Every refused request reports again; one alert is enough.
    for (auto shown = presentedViewController(); shown; shown = shown->presentedViewController()) {
        if (isUpdateAlert(shown)) return;
    }
    auto alert = std::make_shared<ui::AlertController>(
        localizedString(UpdateAlertTitle),
        localizedString("In order to continue using Tovrin, please update your app to the latest available "
                        "version from the App Store."),
        ui::AlertController::Style::Alert);
    const std::weak_ptr<RootContainerViewController> weak = weakSelf<RootContainerViewController>();
    alert->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Update Now"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            const auto self = weak.lock();
            if (!self) return;
            // The injected bundle is preferred, and the main bundle is used otherwise.
            const auto bundle = self->injector_ ? self->injector_->get<Bundle>() : Bundle::main();
            self->application_->openURL(
                QUrl(bundle->objectForInfoDictionaryKey(AppStoreURLInfoDictKey).toString()));
            // The member cannot leave it.
            self->presentUpdateAlert();
        }));
    presentViewController(alert, true);
}

// Needs an injector. The email is empty when there are no credentials or no email in them.
void RootContainerViewController::userIsBanned() {
    auto screen = injector_->get<BannedAccountViewController>();
    const std::optional<LoginCredentials> credentials = injector_->get<AuthStorage>()->loginCredentials();
    screen->setEmail(credentials ? credentials->email().value_or(QString()) : QString());
    presentFinalViewController(screen);
}

// Ignored while any overlay shows, so the first final screen wins and a warning blocks a final
// screen. Otherwise it empties the root, records the screen, shows it as the overlay, forbids ads
// and disconnects chat.
void RootContainerViewController::presentFinalViewController(
    const std::shared_ptr<ui::ViewController>& screen) {
    if (overlayViewController_) return;
    setRootViewController(std::make_shared<ui::ViewController>());
    finalViewController_ = screen;
    setOverlayViewController(screen);
    setAllowBannerAd(false);
    disconnectChat();
}

// Replaces the current overlay; a final screen stays attached beneath it.
void RootContainerViewController::certificateMismatched() {
    setOverlayViewController(injector_->get<UnsecureConnectionViewController>());
    setAllowBannerAd(false);
    disconnectChat();
}

void RootContainerViewController::certificateIsValid() {
    // A final screen stays, and its banned or deprecated member off the chat.
    if (finalViewController_) {
        // Only a warning over the final screen fades out.
        if (overlayViewController_ != finalViewController_) setOverlayViewController(nullptr);
        return;
    }
    setOverlayViewController(nullptr);
    // Chat reconnects only when no final screen exists.
    if (const auto chat = injector_->get<ChatConnector>()) chat->reconnect();
}

void RootContainerViewController::disconnectChat() {
    if (const auto chat = injector_->get<ChatConnector>()) chat->disconnect();
}

// Always starts with one fixed entry. The table maps the profile's keys to the ad prefixes.
// Entries pile up across calls, so each profile needs a fresh builder, as setUpAdView makes.
AdViewStringBuilder::AdViewStringBuilder()
    : resultArray_{QStringLiteral("m_gender:m")},
      adKeyDictionary_{{QStringLiteral("age"), QStringLiteral("m_age:")},
                       {QStringLiteral("tribes"), QStringLiteral("m_tovrinTribe:")},
                       {QStringLiteral("lookingFor"), QStringLiteral("m_lookingFor:")},
                       {QStringLiteral("ethnicity"), QStringLiteral("m_ethnicity:")},
                       {QStringLiteral("relationshipStatus"), QStringLiteral("m_relationshipStatus:")}} {}

void AdViewStringBuilder::addResult(const QString& key, const QString& value) {
    // Every key passed here is one of the table's five.
    resultArray_ << adKeyDictionary_.value(key) + value;
}

void AdViewStringBuilder::addResultForArrayOfManagedFields(const std::vector<ManagedField>& fields,
                                                           const QString& key) {
    // Each field adds its own entry, so two tribes give two tribe entries; a field without a text
    // representation adds its prefix alone.
    for (const ManagedField& field : fields)
        addResult(key, field.localizedStringRepresentation().value_or(QString()));
}

QString AdViewStringBuilder::stringForFullProfile(const FullProfile& profile) {
    if (const auto& user = profile.nearbyUser(); user && user->age())
        addResult(QStringLiteral("age"), QString::number(*user->age()));
    if (const auto& attributes = profile.extendedProfileAttributes()) {
        if (attributes->tribes())
            addResultForArrayOfManagedFields(*attributes->tribes(), QStringLiteral("tribes"));
        if (attributes->lookingFor())
            addResultForArrayOfManagedFields(*attributes->lookingFor(), QStringLiteral("lookingFor"));
        if (attributes->ethnicity())
            addResult(QStringLiteral("ethnicity"),
                      attributes->ethnicity()->localizedStringRepresentation().value_or(QString()));
        if (attributes->relationshipStatus())
            addResult(QStringLiteral("relationshipStatus"),
                      attributes->relationshipStatus()->localizedStringRepresentation().value_or(QString()));
    }
    // Example result: the fixed entry, then "m_age:30", then any tribe entries, in the order they
    // were added, joined by commas.
    return resultArray_.join(QLatin1Char(','));
}

}  // namespace tovrin
