#pragma once

#include <memory>

#include "Analytics/AnalyticsProvider.h"
#include "Profile/Screens/OtherProfileViewControllerServices.h"
#include "Profile/Screens/ProfileHostingViewController.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {

class BlockedUserManager;
class Error;
class FavoritesManager;
class Injector;
class ProfileService;
class Router;
class StatusMessageQueue;

namespace ui {
class Button;
}

// Another member's profile: the shared page with the favourite toggle, the chat button and the
// user-actions sheet (Block, Report). Every request holds the screen until it answers, so its
// outcome shows (a banner, the button set back) also after the member has left the profile; views
// are touched only while loaded. It supplies the analytics values of the member shown.
class OtherProfileViewController : public ProfileHostingViewController,
                                   public ReportUserContainerViewControllerDelegate,
                                   public AnalyticsProvider {
public:
    explicit OtherProfileViewController(OtherProfileViewControllerServices services);
    ~OtherProfileViewController() override;

    // The container outlives every screen; it gives the report container.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    // Hands the member to the page, then sets the favourite button from the record.
    void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) override;

    // ReportUserContainerViewControllerDelegate: takes the report container away.
    void reportUserContainerViewControllerDidFinish(ReportUserContainerViewController& container) override;
    // "target_profile_id", "target_is_online" (a boolean), "target_distance" (none without one).
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override;

    void didTapFavoriteButton();
    void didTapUserActionsButton(ui::Button& button);
    void didTapChatButton();
    void handleBlockAction();
    void handleReportUserAction();
    void updateFavoriteButtonForIsFavoriteState(bool isFavorite);

    // The report container while the report sheet is up.
    std::shared_ptr<ReportUserContainerViewController> reportUserContainerViewController() const;
    // The report sheet while it is up, else the page.
    ui::ViewController* childViewControllerForStatusBarStyle() const override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void favoriteChangeFailed(const Error& error, bool wasFavorite, quint64 session);

    std::shared_ptr<FavoritesManager> favoritesManager_;
    std::shared_ptr<BlockedUserManager> blockedUserManager_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    Injector* injector_ = nullptr;
};

}  // namespace tovrin
