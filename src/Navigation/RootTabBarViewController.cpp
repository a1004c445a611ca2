/*
 * Hosts up to three tab screens (the grid, favourites and inbox) and shows one at a time as its
 * first child, inside a container that fills the view. A bottom bar with the tab buttons, plus an
 * accessory view the shown screen may provide, lies over the container's bottom in front of a
 * blurred backdrop. `loadView` builds the views; `viewDidLoad` picks the starting tab, wires the
 * buttons and adds the Inbox badge. Each layout pass recomputes every frame in `layoutRootView`
 * and then gives the child screens' scroll views a bottom inset as tall as the bar. New-message
 * callbacks and an inbox notification spring the badge in, and tapping Inbox shrinks it away.
 */
#include "Navigation/RootTabBarViewController.h"

#include <algorithm>
#include <cmath>

#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/View+AccessoryViewHost.h"
#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "Chat/InboxManagementMessageSource.h"
#include "Chat/SoundManager.h"
#include "Inbox/Inbox.h"
#include "Navigation/TabBarAccessoryView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/VisualEffectView.h"

namespace tovrin {

namespace {

// The combined state a selected tab button is in while pressed; `viewDidLoad` gives it the same
// "on" picture as Selected.
constexpr int SelectedHighlighted = ui::Control::Selected | ui::Control::Highlighted;
// Side of the square badge in points; layout centres it on a corner, so half of it lies outside
// the button's picture.
constexpr double BadgeSize = 12;

// Tint of the tab bar while the grid's filter is collapsed, and its tint from load on.
QColor collapsedTabBarColor() {
    return QColor::fromRgbF(0.04f, 0.04f, 0.04f, 0.25f);
}

// Takes the colour by value and returns it with zero alpha and the same RGB, so the bottom bar
// stays clear over the blur until the grid's filter expands.
QColor transparent(QColor color) {
    color.setAlphaF(0);
    return color;
}

// Picture `name` when normal and `name-on` when selected; highlighting does not dim it. The caller
// adds the button as a subview.
ui::Button* makeTabButton(const QString& name, const QString& identifier, const QString& label) {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    button->setImage(ui::Image::named(name), ui::Control::Normal);
    button->setImage(ui::Image::named(name + QStringLiteral("-on")), ui::Control::Selected);
    button->setAdjustsImageWhenHighlighted(false);
    button->setAccessibilityIdentifier(identifier);
    button->setAccessibilityLabel(label);
    button->setAccessibilityRole(QAccessible::PageTab);
    return button;
}

}  // namespace

// Hands VoiceOver the shown subviews sorted by the shared reading-order helper instead of subview
// order.
QWidgetList RootBottomBarContainerView::accessibilityOrder(QWidgetList shown) const {
    return ui::accessibility::inReadingOrder(std::move(shown));
}

// Widens hit testing to the accessory view, which may reach past this view's bounds: the point is
// converted into the accessory's coordinates and asked there. Without an accessory, only the
// view's own bounds count.
bool RootBottomBarContainerView::pointInside(const QPointF& point) const {
    if (ui::View::pointInside(point)) return true;
    if (!accessoryView_) return false;
    return accessoryView_->pointInside(convertPoint(point, accessoryView_));
}

// Any of the three tab screens may be null; its button is then hidden, its tap does nothing and
// layout leaves it out.
RootTabBarViewController::RootTabBarViewController(
    std::shared_ptr<ui::ViewController> cascadeViewController,
    std::shared_ptr<ui::ViewController> inboxContainerViewController,
    std::shared_ptr<ui::ViewController> favoritesViewController,
    std::shared_ptr<InboxManagementMessageSource> inboxManagementMessageSource,
    std::shared_ptr<SoundManager> soundManager)
    : cascadeViewController_(std::move(cascadeViewController)),
      inboxContainerViewController_(std::move(inboxContainerViewController)),
      favoritesViewController_(std::move(favoritesViewController)),
      inboxManagementMessageSource_(std::move(inboxManagementMessageSource)),
      soundManager_(std::move(soundManager)) {
    // The nearest screen that answers it on the way down the stack after a block.
    registerAction(QStringLiteral("blockUserUnwind"), [] {});
}

// Ends the observation before the other members are destroyed, so the notification block, which
// captures `this`, cannot run on a half-destroyed screen.
RootTabBarViewController::~RootTabBarViewController() {
    unvisitedMessagesObservation_.reset();
}

// The layout: the tab screen fills the view; the bottom bar, with the blurred backdrop behind it,
// lies over the container's bottom and reaches the bottom edge.
void RootTabBarViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::black);
    root->setAccessibilityIdentifier(QStringLiteral("RootTabBarView"));

    containerView_ = new ui::View();
    containerView_->setAccessibilityIdentifier(QStringLiteral("containerView"));
    root->addSubview(containerView_);

    // Added before the bottom bar, so it lies behind it; layout gives both the same frame.
    blurView_ = new ui::VisualEffectView(ui::VisualEffectView::Style::Dark);
    blurView_->setAccessibilityIdentifier(QStringLiteral("blurView"));
    root->addSubview(blurView_);

    bottomBarView_ = new RootBottomBarContainerView();
    bottomBarView_->setAccessibilityIdentifier(QStringLiteral("bottomBarView"));
    // Clear at first; `cascadeViewControllerWillExpandFilterView` turns it opaque and hides the
    // blur.
    bottomBarView_->setBackgroundColor(transparent(tovrinGrayBlack2Color()));
    root->addSubview(bottomBarView_);

    // Sits inside the bottom bar, under the accessory view when there is one.
    tabBar_ = new ui::View();
    tabBar_->setAccessibilityIdentifier(QStringLiteral("tabBar"));
    tabBar_->setBackgroundColor(collapsedTabBarColor());
    bottomBarView_->addSubview(tabBar_);

    favoritesButton_ = makeTabButton(QStringLiteral("tab-bar-fave"), QStringLiteral("Favorites"),
                                     localizedString("Favorites"));
    // The grid of members nearby, as a member calls it.
    cascadeButton_ = makeTabButton(QStringLiteral("tab-bar-cascade"), QStringLiteral("Cascade"),
                                   localizedString("Nearby"));
    inboxButton_ =
        makeTabButton(QStringLiteral("tab-bar-inbox"), QStringLiteral("Inbox"), localizedString("Inbox"));
    for (ui::Button* button : {favoritesButton_.data(), cascadeButton_.data(), inboxButton_.data()})
        tabBar_->addSubview(button);
    // Hidden buttons are skipped when layout divides the width, so two given tabs each take half
    // the bar.
    favoritesButton_->setHidden(!favoritesViewController_);
    cascadeButton_->setHidden(!cascadeViewController_);
    inboxButton_->setHidden(!inboxContainerViewController_);

    setView(root);
}

void RootTabBarViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The grid is the starting tab; without one, the first tab given.
    ui::ViewAnimation::performWithoutAnimation([this] {
        if (cascadeViewController_) {
            showCascadeViewController();
            cascadeButton_->setSelected(true);
        } else if (favoritesViewController_) {
            showViewController(favoritesViewController_);
            favoritesButton_->setSelected(true);
        } else if (inboxContainerViewController_) {
            showViewController(inboxContainerViewController_);
            inboxButton_->setSelected(true);
        }
    });

    // Without these, pressing the already selected tab would use whatever picture that state falls
    // back to instead of the "on" one.
    favoritesButton_->setImage(ui::Image::named(QStringLiteral("tab-bar-fave-on")), SelectedHighlighted);
    inboxButton_->setImage(ui::Image::named(QStringLiteral("tab-bar-inbox-on")), SelectedHighlighted);
    cascadeButton_->setImage(ui::Image::named(QStringLiteral("tab-bar-cascade-on")), SelectedHighlighted);

    // The buttons hold only a weak reference; `on` turns a member function into a handler that
    // does nothing once the screen is gone.
    const std::weak_ptr<RootTabBarViewController> weak = weakSelf<RootTabBarViewController>();
    const auto on = [weak](void (RootTabBarViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // TouchDown switches tabs as soon as a finger lands, not on release.
    favoritesButton_->addTarget(ui::Control::TouchDown, on(&RootTabBarViewController::didTapFavoriteButton));
    cascadeButton_->addTarget(ui::Control::TouchDown, on(&RootTabBarViewController::didTapCascadeButton));
    inboxButton_->addTarget(ui::Control::TouchDown, on(&RootTabBarViewController::didTapInboxButton));

    // A subview of the root view rather than of the button, so layout places it in root
    // coordinates. Interaction is off so touches reach the Inbox button beneath it, and it stays
    // hidden until a new message shows it.
    inboxMessageIndicatorImageView_ =
        new ui::ImageView(ui::Image::named(QStringLiteral("tab-bar-inbox-new-badge")));
    inboxMessageIndicatorImageView_->setAccessibilityIdentifier(QStringLiteral("inboxMessageIndicator"));
    inboxMessageIndicatorImageView_->setUserInteractionEnabled(false);
    inboxMessageIndicatorImageView_->setHidden(true);
    view()->addSubview(inboxMessageIndicatorImageView_);

    if (inboxManagementMessageSource_)
        inboxManagementMessageSource_->setDelegate(weakSelf<InboxManagementMessageSourceDelegate>());
    // The token ends the observation with the screen, so the raw pointer never outlives it.
    unvisitedMessagesObservation_ = NotificationCenter::defaultCenter()->addObserver(
        InboxHasUnvisitedMessageInfosNotification, nullptr, [this](const Notification& notification) {
            inboxHasUnvisitedMessageInfosNotification(notification);
        });
    // Asks for a layout pass, which gives the new badge its frame.
    view()->setNeedsLayout();
}

void RootTabBarViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Grabbed before the window showed, the backdrop holds no screen yet.
    blurView_->setNeedsBackdropUpdate();
}

// Recomputes every frame from the view's bounds on each pass. The bar's height is the accessory's
// height plus `TabBarHeight`: a non-negative intrinsic height is used, otherwise the accessory's
// current frame height. The bar is pinned to the bottom edge, e.g. a 667-point-tall view with no
// accessory puts it at y = 667 − TabBarHeight.
void RootTabBarViewController::layoutRootView() {
    const QRectF area = view()->bounds();
    // The container covers the whole view, bar area included; screens run under the bar and the
    // scroll insets make up for it.
    containerView_->setFrame(QRectF(0, 0, area.width(), area.height()));
    if (const auto current = currentViewController(); current && current->isViewLoaded())
        current->view()->setFrame(containerView_->bounds());

    double accessoryHeight = 0;
    if (ui::View* accessory = bottomBarView_->accessoryView()) {
        const QSizeF wanted = accessory->intrinsicContentSize();
        accessoryHeight = wanted.height() >= 0 ? wanted.height() : accessory->frame().height();
    }
    const double barHeight = accessoryHeight + TabBarHeight;
    const QRectF barFrame(0, area.height() - barHeight, area.width(), barHeight);
    bottomBarView_->setFrame(barFrame);
    blurView_->setFrame(barFrame);
    if (ui::View* accessory = bottomBarView_->accessoryView())
        accessory->setFrame(QRectF(0, 0, area.width(), accessoryHeight));
    tabBar_->setFrame(QRectF(0, accessoryHeight, area.width(), TabBarHeight));

    // The shown buttons share the bar's width, in the order Favorites, Cascade, Inbox.
    std::vector<ui::Button*> shown;
    for (ui::Button* button : {favoritesButton_.data(), cascadeButton_.data(), inboxButton_.data()})
        if (!button->isHidden()) shown.push_back(button);
    // E.g. a width of 375 with three shown buttons gives 125 each; with two, each is 187.5,
    // rounded to x = 0 and x = 188 with a width of 188. With none shown, the width is 0 and the
    // loop does not run.
    const double width = shown.empty() ? 0 : area.width() / double(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setFrame(QRectF(std::round(i * width), 0, std::round(width), TabBarHeight));
        // Lays the button out now so its image view's frame is current when the badge reads it
        // below.
        shown[i]->layoutIfNeeded();
    }

    // The badge's centre sits on the top trailing corner of the Inbox button's picture.
    if (inboxMessageIndicatorImageView_) {
        // The picture's rect in root-view coordinates; e.g. right 200 and top 10 give a badge at
        // (194, 4, 12, 12).
        const QRectF picture =
            inboxButton_->imageView()->convertRect(inboxButton_->imageView()->bounds(), view());
        const QRectF badge(picture.right() - BadgeSize / 2, picture.top() - BadgeSize / 2, BadgeSize,
                           BadgeSize);
        ui::ViewAnimation::performWithoutAnimation([&] {
            // The frame is the resting one; a running scale keeps its own transform.
            inboxMessageIndicatorImageView_->setFrame(badge);
        });
        // Keeps the badge above every sibling, including any the root view gained after it was
        // added.
        view()->bringSubviewToFront(inboxMessageIndicatorImageView_);
    }
}

// After each pass, every child screen, nested children included, gets its insets remeasured
// against the new bar height.
void RootTabBarViewController::viewDidLayoutSubviews() {
    layoutRootView();
    for (const auto& child : childViewControllers()) updateScrollViewInsetsForViewController(*child);
}

// MARK: - Tabs

std::shared_ptr<ui::ViewController> RootTabBarViewController::currentViewController() const {
    // The shown tab is the first child; with no children, nothing is shown and this is null.
    const auto& children = childViewControllers();
    return children.empty() ? nullptr : children.front();
}

void RootTabBarViewController::showTab(const std::shared_ptr<ui::ViewController>& controller,
                                       const QString& event) {
    // A null screen or the one already shown changes nothing and logs no event; an empty event
    // name skips analytics only.
    if (!controller || controller == currentViewController()) return;
    showViewController(controller);
    if (!event.isEmpty()) TOVRIN_EVENT(*this, event);
}

void RootTabBarViewController::showCascadeViewController() {
    // The grid reports its own view.
    showTab(cascadeViewController_, QString());
}

void RootTabBarViewController::showFavoritesViewController() {
    showTab(favoritesViewController_, EVENT_favorites_screen_viewed);
}

void RootTabBarViewController::showInboxContainerViewController() {
    showTab(inboxContainerViewController_, EVENT_inbox_screen_viewed);
}

// `view()` forces loading so `containerView_` exists. Loading runs `viewDidLoad`, which shows the
// starting tab first, and this call then replaces it.
void RootTabBarViewController::showViewController(const std::shared_ptr<ui::ViewController>& controller) {
    // Asked before it was shown, the bar loads first (the grid then shows first, as at every load).
    view();
    const auto current = currentViewController();
    if (!controller || controller == current) return;
    // Containment order: announce the removal, take the view out, then detach the controller,
    // which sends its `didMove` to null.
    if (current) {
        current->willMoveToParentViewController(nullptr);
        if (current->isViewLoaded()) current->view()->removeFromSuperview();
        current->removeFromParentViewController();
    }

    ui::View* screenView = controller->view();
    screenView->setFrame(containerView_->bounds());

    // Copies these seven properties of the tab's navigation item into this controller's own, so an
    // enclosing navigation bar shows the tab's title and buttons. Changes the tab makes to its
    // item later are not followed.
    ui::NavigationItem& item = navigationItem();
    const ui::NavigationItem& shown = controller->navigationItem();
    item.setTitle(shown.title());
    item.setPrompt(shown.prompt());
    item.setBackBarButtonItem(shown.backBarButtonItem());
    item.setLeftItemsSupplementBackButton(shown.leftItemsSupplementBackButton());
    item.setTitleView(shown.titleView());
    item.setLeftBarButtonItems(shown.leftBarButtonItems());
    item.setRightBarButtonItems(shown.rightBarButtonItems());

    addChildViewController(controller);
    containerView_->addSubview(screenView);

    // The previous accessory always goes; a new one comes only when the screen is a provider and
    // returns a non-null view.
    if (tovrinTabBarAccessoryView_) tovrinTabBarAccessoryView_->removeFromSuperview();
    tovrinTabBarAccessoryView_.reset();
    bottomBarView_->setAccessoryView(nullptr);
    if (auto* provider = dynamic_cast<TabBarAccessoryViewProvider*>(controller.get())) {
        tovrinTabBarAccessoryView_ = provider->tovrinTabBarAccessoryView();
        if (tovrinTabBarAccessoryView_) {
            bottomBarView_->addSubview(tovrinTabBarAccessoryView_.get());
            setupTovrinTabBarAccessoryView(tovrinTabBarAccessoryView_);
        }
    }

    // Laid out at once, so the screen and the accessory have their final frames before `didMove`
    // runs and before the inset check measures them.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
    controller->didMoveToParentViewController(this);

    tovrin_setNeedsNavigationBarAppearanceUpdate(*this);
    updateScrollViewInsetsForViewController(*controller);
    // What lies behind the bar changed.
    blurView_->setNeedsBackdropUpdate();
    setNeedsStatusBarAppearanceUpdate();
}

// Cross-dissolves each button whose selection changes, ending with only `button` selected. The
// QPointer keeps the block from touching a button deleted before it runs; `button` itself is only
// compared, never dereferenced.
void RootTabBarViewController::selectOnly(ui::Button* button) {
    for (ui::Button* each : {favoritesButton_.data(), cascadeButton_.data(), inboxButton_.data()}) {
        // A button whose look stays has nothing to cross-dissolve: no snapshot of it is taken and
        // faded at every frame.
        if (!each || each->isSelected() == (each == button)) continue;
        const QPointer<ui::Button> guarded(each);
        ui::ViewAnimation::transition(each, SelectionDuration, [guarded, button] {
            if (guarded) guarded->setSelected(guarded.data() == button);
        });
    }
}

// A tab not given keeps its hidden button out of the selection.
void RootTabBarViewController::didTapFavoriteButton() {
    if (!favoritesViewController_) return;
    // Loads the view so the buttons and accessory exist when this is called in code before the
    // screen loaded.
    view();
    // Tapping the tab already shown resets its accessory's state and changes nothing else:
    // `showTab` ignores the current screen, and `selectOnly` skips buttons whose selection stays.
    if (favoritesButton_->isSelected() && tovrinTabBarAccessoryView_) {
        if (auto* accessory = dynamic_cast<TabBarAccessoryView*>(tovrinTabBarAccessoryView_.get()))
            accessory->resetState();
    }
    showFavoritesViewController();
    selectOnly(favoritesButton_);
}

void RootTabBarViewController::didTapCascadeButton() {
    if (!cascadeViewController_) return;
    view();
    if (cascadeButton_->isSelected() && tovrinTabBarAccessoryView_) {
        if (auto* accessory = dynamic_cast<TabBarAccessoryView*>(tovrinTabBarAccessoryView_.get()))
            accessory->resetState();
    }
    showCascadeViewController();
    selectOnly(cascadeButton_);
}

void RootTabBarViewController::didTapInboxButton() {
    if (!inboxContainerViewController_) return;
    view();
    if (inboxButton_->isSelected() && tovrinTabBarAccessoryView_) {
        if (auto* accessory = dynamic_cast<TabBarAccessoryView*>(tovrinTabBarAccessoryView_.get()))
            accessory->resetState();
    }
    showInboxContainerViewController();
    selectOnly(inboxButton_);
    // Opening the Inbox clears its badge.
    hideInboxMessageIndicatorImageView();
}

// MARK: - Badge

void RootTabBarViewController::showInboxMessageIndicatorImageView() {
    // Without an Inbox tab there is no button to flag.
    if (badgeShown_ || !inboxMessageIndicatorImageView_ || inboxButton_->isHidden()) return;
    // Set before animating, so repeated calls while it is shown do nothing.
    badgeShown_ = true;
    inboxButton_->setAccessibilityLabel(localizedString("Inbox, New Messages"));
    ui::ImageView* badge = inboxMessageIndicatorImageView_;
    badge->setHidden(false);
    // Starts at zero scale without animation, then springs to full size over one second; a damping
    // of 0.5 makes it overshoot before settling.
    ui::ViewAnimation::performWithoutAnimation([badge] { badge->setTransform(ui::Transform::scale(0, 0)); });
    ui::AnimationOptions spring;
    spring.duration = 1.0;
    spring.delay = 0;
    spring.springDamping = 0.5;
    spring.initialSpringVelocity = 0.5;
    ui::ViewAnimation::animate(spring, [badge] { badge->setTransform(ui::Transform::identity()); });
}

void RootTabBarViewController::hideInboxMessageIndicatorImageView() {
    // Does nothing unless the badge is shown; the flag drops at once, so a later show is not
    // blocked by the running shrink.
    if (!badgeShown_ || !inboxMessageIndicatorImageView_) return;
    badgeShown_ = false;
    inboxButton_->setAccessibilityLabel(localizedString("Inbox"));
    // The completion may run after the badge or the screen is gone, so it holds a QPointer and a
    // weak reference.
    const QPointer<ui::ImageView> badge = inboxMessageIndicatorImageView_.data();
    const std::weak_ptr<RootTabBarViewController> weak = weakSelf<RootTabBarViewController>();
    ui::ViewAnimation::animate(
        0.2, [badge] { badge->setTransform(ui::Transform::scale(0.01, 0.01)); },
        [badge, weak](bool) {
            // A new message while it shrank brings it back instead.
            const auto self = weak.lock();
            if (badge && self && !self->badgeShown_) badge->setHidden(true);
        });
}

void RootTabBarViewController::inboxManagementMessageSourceDidReceiveNewMessage(
    InboxManagementMessageSource&) {
    // No badge while the Inbox is shown, and none before the buttons exist.
    if (!inboxButton_ || inboxButton_->isSelected()) return;
    showInboxMessageIndicatorImageView();
}

void RootTabBarViewController::inboxHasUnvisitedMessageInfosNotification(const Notification&) {
    if (!inboxButton_) return;
    // Unlike the badge, sound and vibration play even while the Inbox is shown; they are skipped
    // only before load or without a sound manager.
    if (!inboxButton_->isSelected()) showInboxMessageIndicatorImageView();
    if (soundManager_) {
        soundManager_->playSound(QStringLiteral("NewMsg"));
        soundManager_->vibrate();
    }
}

// MARK: - Colours

// The grid may speak before the bar is loaded (or after it went); there is nothing to recolour then.
void RootTabBarViewController::cascadeViewControllerWillExpandFilterView(BaseCascadeViewController*) {
    // Opaque grey behind both bars, with the blur hidden, while the grid's filter is expanded.
    if (!bottomBarView_ || !tabBar_ || !blurView_) return;
    bottomBarView_->setBackgroundColor(tovrinGrayBlack2Color());
    tabBar_->setBackgroundColor(tovrinGrayBlack2Color());
    blurView_->setHidden(true);
}

void RootTabBarViewController::cascadeViewControllerWillCollapseFilterView(BaseCascadeViewController*) {
    if (!bottomBarView_ || !tabBar_ || !blurView_) return;
    // Restores the collapsed look that `loadView` set.
    bottomBarView_->setBackgroundColor(transparent(tovrinGrayBlack2Color()));
    tabBar_->setBackgroundColor(collapsedTabBarColor());
    blurView_->setHidden(false);
}

// Loads the view first, so `tabBar_` exists. Presentation mode makes the bar opaque black;
// otherwise it is a near-black tint at 25% alpha.
void RootTabBarViewController::setPresentationMode(bool presentationMode) {
    view();
    tabBar_->setBackgroundColor(presentationMode ? QColor(Qt::black)
                                                 : QColor::fromRgbF(0.0353f, 0.0392f, 0.0392f, 0.25f));
}

// The shown tab decides the status bar's style; with no tab shown, this is null.
ui::ViewController* RootTabBarViewController::childViewControllerForStatusBarStyle() const {
    return currentViewController().get();
}

// Accessory views treat the whole root view as their host.
ui::View* RootTabBarViewController::accessoryHostView() {
    return view();
}

// MARK: - Insets and accessory

void RootTabBarViewController::updateScrollViewInsetsForView(QWidget* widget) {
    // Only a scroll view whose bottom edge meets the bar's bottom edge, within 0.001 points, is
    // adjusted. Its content and indicator bottom insets both become the bar's height, e.g. 100 for
    // a 100-point bar, and its other insets are kept. A scroll view without a superview is
    // measured as an empty rect.
    auto* scrollView = dynamic_cast<ui::ScrollView*>(widget);
    if (!scrollView || !bottomBarView_) return;
    const ui::View* superview = scrollView->superview();
    const QRectF frame = superview ? superview->convertRect(scrollView->frame(), bottomBarView_) : QRectF();
    const QRectF bar = bottomBarView_->bounds();
    // Layout arithmetic in points leaves no more than rounding noise between edges that meet.
    if (std::abs(frame.bottom() - bar.bottom()) > 0.001) return;
    ui::EdgeInsets content = scrollView->contentInset();
    content.bottom = bar.height();
    scrollView->setContentInset(content);
    ui::EdgeInsets indicators = scrollView->scrollIndicatorInsets();
    indicators.bottom = bar.height();
    scrollView->setScrollIndicatorInsets(indicators);
}

// Checks only the root view and its direct subviews, and only when the screen adjusts insets
// automatically. Child screens are visited whatever their parent's setting.
void RootTabBarViewController::updateScrollViewInsetsForViewController(ui::ViewController& controller) {
    if (controller.automaticallyAdjustsScrollViewInsets() && controller.isViewLoaded()) {
        ui::View* root = controller.view();
        updateScrollViewInsetsForView(root);
        for (ui::View* subview : root->subviews()) updateScrollViewInsetsForView(subview);
    }
    for (const auto& child : controller.childViewControllers())
        updateScrollViewInsetsForViewController(*child);
}

void RootTabBarViewController::setupTovrinTabBarAccessoryView(
    const std::shared_ptr<ui::View>& accessoryView) {
    // Called after the accessory was added to the bottom bar; it registers this screen as the
    // accessory's host and the bar's accessory, and layout then sizes it.
    tvr_setAccessoryViewHost(*accessoryView, weakSelf<RootTabBarViewController>());
    bottomBarView_->setAccessoryView(accessoryView.get());
    // The accessory sits on the tab bar, across the bottom bar's width, at its own height.
    view()->setNeedsLayout();
}

}  // namespace tovrin
