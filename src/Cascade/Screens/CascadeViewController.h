#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "BroadcastMessages/Screens/BroadcastMessageAlertControllerBuilder.h"
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/Screens/BaseCascadeViewController.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "platform/ui/controllers/ViewControllerTransitioning.h"

namespace tovrin {

class BroadcastMessageManager;
class CascadeFilter;
class DeviceCurrentDateProvider;
class Filter;

// The main screen after sign-in: the members around the phone, three to a row, the member's own
// tile first; the saved grid switches and My Type filter, with the My Type editor; the service's
// notices over the grid: the moderation notices fetched when the view loads, the announcements when
// the screen is first shown and again when the application comes back after one was shown.
class CascadeViewController : public BaseCascadeViewController,
                              public EditMyTypeViewControllerDelegate,
                              public ui::TransitioningDelegate,
                              public BroadcastMessageAlertControllerBuilderDelegate {
public:
    using BaseCascadeViewController::BaseCascadeViewController;
    ~CascadeViewController() override;

    // The signed-in member's data source, asked for once.
    std::shared_ptr<CascadeDataSource> cascadeDataSource();

    int numberOfCollectionItemsPerRow() const override { return 3; }
    std::shared_ptr<BaseCascadeDataSource> baseCascadeDataSource() override { return cascadeDataSource(); }
    bool isMyTypeEnabled() const override { return true; }
    // The one load of both filters, kept once made.
    Promise<bool> retrieveFilters() override;
    std::shared_ptr<CascadeFilter> cascadeFilter() override { return backingCascadeFilter_; }
    void setCascadeFilter(std::shared_ptr<CascadeFilter> cascadeFilter) override;
    std::shared_ptr<Filter> filter() const override { return backingFilter_; }
    // The editor has saved it already.
    void setFilter(std::shared_ptr<Filter> filter) { backingFilter_ = std::move(filter); }
    void presentEditMyTypeViewController() override;
    void refreshNearbyUsers() override;
    QString referringScreen() const override { return QStringLiteral("Cascade"); }
    QString filteredOnlineOnlyTovrinEventName() const override;
    QString filterOptionsViewedEventName() const override;

    // The own tile: the cached record while there is none, the fresh one whenever it comes.
    void fetchCurrentNearbyUser();
    void updateCascadeDataSourceWithCurrentNearbyUser(const std::shared_ptr<NearbyUser>& user);

    // EditMyTypeViewControllerDelegate
    void editMyTypeViewControllerDidChooseSave(EditMyTypeViewController& controller) override;
    void editMyTypeViewControllerDidChooseCancel(EditMyTypeViewController& controller) override;

    // TransitioningDelegate: the editor slides over the whole screen.
    std::shared_ptr<ui::AnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<ui::ViewController>& presented,
        const std::shared_ptr<ui::ViewController>& presenting) override;
    std::shared_ptr<ui::AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ui::ViewController>& dismissed) override;

    // Announcements. A fetch is due at the first showing, and after the application became active
    // once one was shown, none is queued and 60 s have passed since the last was shown; it runs at
    // once while the screen shows, else at its next showing. Other showings present the next queued.
    void applicationDidBecomeActive();
    bool shouldFetchNewBroadcastMessages() const;
    void fetchNewBroadcastMessages();
    void presentBroadcastMessage(const BroadcastMessage& message);
    void webViewControllerCloseButtonTapped();
    bool needToFetchBroadcastAds() const { return needToFetchBroadcastAds_; }
    bool viewIsVisible() const { return viewIsVisible_; }
    const std::deque<BroadcastMessage>& broadcastMessagesToDisplay() const {
        return broadcastMessagesToDisplay_;
    }
    std::optional<Date> lastDisplayDateForBroadcastMessages() const {
        return lastDisplayDateForBroadcastMessages_;
    }

    // BroadcastMessageAlertControllerBuilderDelegate
    void emitBroadCastMessageEvent(const BroadcastMessage& message, const QString& actionTaken,
                                   Date presentedAt) override;
    // The link in the dark modal page screen, closed by its "close" button.
    void displayURL(const QUrl& url) override;
    void presentNextBroadcastMessage() override;

    static constexpr double BroadcastFetchInterval = 60.0;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::shared_ptr<CascadeDataSource> cascadeDataSource_;
    std::shared_ptr<CascadeFilter> backingCascadeFilter_;
    std::shared_ptr<Filter> backingFilter_;
    Promise<bool> retrieveFiltersPromise_;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<BroadcastMessageManager> fetchingBroadcastMessageManager_;
    bool needToFetchBroadcastAds_ = false;
    bool viewIsVisible_ = false;
    std::deque<BroadcastMessage> broadcastMessagesToDisplay_;
    std::optional<Date> lastDisplayDateForBroadcastMessages_;
    NotificationToken didBecomeActiveObservation_;
};

}  // namespace tovrin
