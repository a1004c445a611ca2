/*
 * Drives another member's profile on top of the shared page. At load it wires the page's
 * favourite, user-actions and chat buttons through weak references. Their taps become requests to
 * the favourites or block manager, named unwinds back through the navigation stack, or router
 * calls. Each request captures the status-message session current when it was made, so a failure
 * banner is queued for that session and not a later one. The report flow is a child container laid
 * over the whole view. It is found again by scanning the children, so layout and status-bar style
 * follow it until its delegate call takes it away.
 */
#include "Profile/Screens/OtherProfileViewController.h"

#include "API/NearbyUser.h"
#include "API/TovrinServiceError.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Blocked/BlockedUserManager.h"
#include "Cascade/FavoritesManager.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Unwind.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "Navigation/Router.h"
#include "Profile/Screens/ProfileView.h"
#include "Profile/Screens/ProfileViewController.h"
#include "StatusMessages/StatusMessage.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"

namespace tovrin {

namespace {

// Action names handed to the navigation unwind helper; ProfileUnwind is the one this screen
// registers itself, with an empty action, in the constructor.
const QString ChatUnwind = QStringLiteral("chatUnwind");
const QString BlockUserUnwind = QStringLiteral("blockUserUnwind");
const QString ProfileUnwind = QStringLiteral("profileUnwind");

// Matches only when both the service's error domain and the code agree; an error from another
// domain with the same number does not count.
bool isServiceError(const Error& error, qint64 code) {
    return error.domain() == TovrinServiceErrorDomain && error.code() == code;
}

}  // namespace

OtherProfileViewController::OtherProfileViewController(OtherProfileViewControllerServices services)
    : ProfileHostingViewController(std::move(services.profileViewController),
                                   std::move(services.profileService)),
      favoritesManager_(std::move(services.favoritesManager)),
      blockedUserManager_(std::move(services.blockedUserManager)),
      router_(std::move(services.router)),
      statusMessageQueue_(std::move(services.statusMessageQueue)),
      notificationCenter_(std::move(services.notificationCenter)) {
    // The chat screen returns to the profile it was opened from.
    registerAction(ProfileUnwind, [] {});
}

OtherProfileViewController::~OtherProfileViewController() = default;

void OtherProfileViewController::setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) {
    // Read before the move, because the moved-from pointer is empty afterwards; a null member
    // counts as not a favourite.
    const bool isFavorite = nearbyUser && nearbyUser->isFavorite();
    ProfileHostingViewController::setNearbyUser(std::move(nearbyUser));
    updateFavoriteButtonForIsFavoriteState(isFavorite);
}

void OtherProfileViewController::viewDidLoad() {
    ProfileHostingViewController::viewDidLoad();

    // The targets capture the screen weakly so the page's buttons do not keep it alive; a tap
    // arriving after the screen is gone does nothing.
    const auto weak = weakSelf<OtherProfileViewController>();
    profileView()->favoriteButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapFavoriteButton();
    });
    profileView()->userActionsButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control& button) {
        if (auto self = weak.lock()) self->didTapUserActionsButton(static_cast<ui::Button&>(button));
    });
    profileView()->chatButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapChatButton();
    });
    // The page is put in other-member mode, so its own-profile action buttons stay hidden.
    profileView()->setShowsOwnProfileActionButtons(false);
}

void OtherProfileViewController::viewDidLayoutSubviews() {
    ProfileHostingViewController::viewDidLayoutSubviews();
    // The report container's view was sized to the bounds when it was added; this keeps it
    // covering the whole view when the bounds change, and does nothing while no report is up or
    // its view is not loaded.
    if (const auto report = reportUserContainerViewController(); report && report->viewIfLoaded())
        report->viewIfLoaded()->setFrame(view()->bounds());
}

void OtherProfileViewController::updateFavoriteButtonForIsFavoriteState(bool isFavorite) {
    // Before the page's view loads there is no button to set, so the call does nothing.
    if (!profileViewController()->isViewLoaded()) return;
    ui::Button* button = profileView()->favoriteButton();
    button->setSelected(isFavorite);
    button->setAccessibilityLabel(isFavorite ? localizedString("User is a favorite")
                                             : localizedString("User is not a favorite"));
    button->setAccessibilityHint(isFavorite ? localizedString("Mark this user as not a favorite")
                                            : localizedString("Mark this user as a favorite"));
}

// The button shows the requested state at once; the record changes only when the service agrees,
// so a second tap meanwhile asks for the same again.
void OtherProfileViewController::didTapFavoriteButton() {
    // Without a member or a favourites manager the tap is ignored: no event, no request, no change
    // to the button.
    const auto user = nearbyUser();
    if (!user || !favoritesManager_) return;
    const bool wasFavorite = user->isFavorite();
    // The event names the change asked for, e.g. a member who was a favourite gives the
    // unfavorited event.
    TOVRIN_EVENT(*this, wasFavorite ? EVENT_profile_unfavorited : EVENT_profile_favorited);
    auto request = wasFavorite ? favoritesManager_->removeUserFromFavorites(user)
                               : favoritesManager_->addUserToFavorites(user);
    // Flipped before the answer; favoriteChangeFailed sets it back to wasFavorite if the request
    // fails.
    updateFavoriteButtonForIsFavoriteState(!wasFavorite);
    const auto self = sharedSelf<OtherProfileViewController>();
    // Taken now rather than when the answer comes, so the banner belongs to the session that made
    // the tap.
    const quint64 session = statusMessageQueue_->currentSession();
    request
        .then([self](const std::shared_ptr<NearbyUser>& updated) {
            // An empty answer changes nothing further, so the button keeps the requested state.
            if (!updated) return;
            // setNearbyUser refreshes the page and sets the button from the returned record; the
            // notification then carries that record, with this screen as sender, to other
            // observers.
            self->setNearbyUser(updated);
            self->notificationCenter_->post(NearbyUserDidUpdateNotification, self.get(),
                                            {{NearbyUserInfoKey, QVariant::fromValue(updated)}});
        })
        .catchError([self, wasFavorite, session](const Error& error) {
            self->favoriteChangeFailed(error, wasFavorite, session);
        });
}

// A full favourites list is told by the service's own screens; nothing more here. The banner is the
// session's that asked: answered after a sign-out, nobody sees it.
void OtherProfileViewController::favoriteChangeFailed(const Error& error, bool wasFavorite, quint64 session) {
    // Puts the button back to the state it had before the tap.
    updateFavoriteButtonForIsFavoriteState(wasFavorite);
    // Only a failed add can leave here; a failed removal always gets a banner.
    if (!wasFavorite && isServiceError(error, TovrinServiceErrorFavoritesLimitReached)) return;
    // The action word becomes part of the error text, e.g. a failed removal builds its message
    // from "remove favorite".
    const QString action = wasFavorite ? localizedString("remove favorite") : localizedString("favorite");
    statusMessageQueue_->enqueueStatusMessage(
        StatusMessage(tvr_errorStringForActionString(error, action), StatusMessageStyleError), session);
}

void OtherProfileViewController::didTapUserActionsButton(ui::Button&) {
    // A new sheet on each tap, with no title or message; its actions hold the screen weakly, so
    // the presented sheet does not keep the screen alive.
    auto sheet =
        std::make_shared<ui::AlertController>(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setAccessibilityLabel(localizedString("User actions"));
    const auto weak = weakSelf<OtherProfileViewController>();
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Block"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            if (auto self = weak.lock()) self->handleBlockAction();
        }));
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Report"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            if (auto self = weak.lock()) self->handleReportUserAction();
        }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentViewController(sheet, true);
    sheet->view()->setTintColor(defaultBlueColor());
}

// Back to the chat this profile was opened from, if it was; else a new chat with the member.
void OtherProfileViewController::didTapChatButton() {
    const auto navigation = navigationController();
    // When the unwind helper reports success the tap ends here; otherwise, and only if there is a
    // router, a chat with the member is opened.
    if (navigation && tvr_unwindToSelector(*navigation, ChatUnwind)) return;
    if (router_) router_->showChatScreenForUser(nearbyUser());
}

// No confirmation: the sheet's Block blocks at once.
void OtherProfileViewController::handleBlockAction() {
    const auto user = nearbyUser();
    // With no member nothing happens, and the activity view is not shown.
    if (!user) return;
    // The modal activity view stays up until one of the two branches below dismisses it.
    tvr_presentModalActivityView(*this);
    const auto self = sharedSelf<OtherProfileViewController>();
    const quint64 session = statusMessageQueue_->currentSession();
    blockedUserManager_->blockUserWithProfileID(user->profileID())
        .then([self] {
            TOVRIN_EVENT(*self, EVENT_profile_blocked);
            tvr_dismissModalActivityView(*self);
            // On success the block is recorded as an event, the stack unwinds through the block
            // action if there is a navigation controller, and then the block interstitial is
            // shown.
            if (const auto navigation = self->navigationController())
                tvr_unwindToSelector(*navigation, BlockUserUnwind);
            self->router_->showBlockInterstitial();
        })
        .catchError([self, session](const Error& error) {
            tvr_dismissModalActivityView(*self);
            // Hitting the block limit only removes the activity view and shows no banner; any
            // other error queues a banner for the session that asked.
            if (isServiceError(error, TovrinServiceErrorBlocksLimitReached)) return;
            self->statusMessageQueue_->enqueueStatusMessage(
                StatusMessage(tvr_errorStringForActionString(error, localizedString("block")),
                              StatusMessageStyleError),
                session);
        });
}

void OtherProfileViewController::handleReportUserAction() {
    // Needs the injector to make the report container and a loaded view to lay it over; otherwise
    // the Report choice does nothing.
    if (!injector_ || !isViewLoaded()) return;
    auto container = injector_->get<ReportUserContainerViewController>();
    // Given a weak reference, so the container can report back without owning the screen.
    container->setDelegate(weakSelf<OtherProfileViewController>());
    container->setNearbyUser(nearbyUser());
    // Added as a child and told of its parent before its view joins the hierarchy and covers the
    // whole screen.
    addChildViewController(container);
    container->didMoveToParentViewController(this);
    container->view()->setFrame(view()->bounds());
    view()->addSubview(container->view());
    // From now on the status-bar style is taken from the report container, through
    // childViewControllerForStatusBarStyle.
    setNeedsStatusBarAppearanceUpdate();
}

void OtherProfileViewController::reportUserContainerViewControllerDidFinish(
    ReportUserContainerViewController& container) {
    // Once detached, reportUserContainerViewController no longer finds it, so layout stops
    // resizing it and the status bar goes back to the page.
    container.removeFromParentViewController();
    if (container.viewIfLoaded()) container.viewIfLoaded()->removeFromSuperview();
    setNeedsStatusBarAppearanceUpdate();
}

ui::ViewController* OtherProfileViewController::childViewControllerForStatusBarStyle() const {
    if (const auto report = reportUserContainerViewController()) return report.get();
    return ProfileHostingViewController::childViewControllerForStatusBarStyle();
}

std::shared_ptr<ReportUserContainerViewController>
OtherProfileViewController::reportUserContainerViewController() const {
    // A linear search by dynamic type; the first matching child is returned, so only the earliest
    // of several containers would count.
    for (const auto& child : childViewControllers()) {
        if (auto report = std::dynamic_pointer_cast<ReportUserContainerViewController>(child)) return report;
    }
    return nullptr;
}

AnalyticsValue OtherProfileViewController::contextObjectForKey(const QString& key, AnalyticsLookup&) {
    const auto user = nearbyUser();
    // With no member every key gives an empty value.
    if (!user) return {};
    if (key == ATTRIBUTE_target_profile_id) return user->profileID();
    if (key == ATTRIBUTE_target_is_online) return user->isOnline();
    // Only a member with a known distance gives a value; otherwise this key, like any unknown one,
    // gives the empty value.
    if (key == ATTRIBUTE_target_distance && user->distance()) return *user->distance();
    return {};
}

}  // namespace tovrin
