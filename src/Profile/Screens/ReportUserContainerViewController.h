#pragma once

#include <QPointer>
#include <memory>

#include "Analytics/AnalyticsProvider.h"
#include "Profile/Screens/UserReporting.h"
#include "platform/di/Inject.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/ViewController.h"

namespace tovrin {

class AdjustableHeightNavigationController;
class NearbyUser;
class ReportUserContainerViewController;
class ReportUserTableViewController;
class SessionGeneration;
class StatusMessageQueue;
class UserReportingService;

class ReportUserContainerViewControllerDelegate {
public:
    virtual ~ReportUserContainerViewControllerDelegate() = default;
    // The sheet has closed, after a cancel or a send alike; the delegate removes the container.
    virtual void reportUserContainerViewControllerDidFinish(ReportUserContainerViewController& container) = 0;
};

// The report-a-member flow over another member's profile: a dim over the whole profile and a sheet
// rising from the bottom with the steps in a navigation stack of its own (reasons, offensive
// content, comment). A send closes the sheet at once; the request keeps the container alive, so
// the thanks (or the failure) shows when the service answers, also after the member left the
// profile. The delegate hears once, after the sheet has slid down, however the flow ended.
class ReportUserContainerViewController : public ui::ViewController,
                                          public AnalyticsProvider,
                                          public UserReporting {
public:
    using Dependencies =
        Inject<ReportUserTableViewController, StatusMessageQueue, UserReportingService, SessionGeneration>;

    // The sheet's height while a list step shows.
    static constexpr double ListSheetHeight = 360;
    static constexpr double DimmedAlpha = 0.75;

    ReportUserContainerViewController(
        std::shared_ptr<ReportUserTableViewController> reportUserTableViewController,
        std::shared_ptr<StatusMessageQueue> statusMessageQueue,
        std::shared_ptr<UserReportingService> userReportingService,
        std::shared_ptr<SessionGeneration> sessionGeneration);
    ~ReportUserContainerViewController() override;

    std::shared_ptr<ReportUserContainerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ReportUserContainerViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<NearbyUser>& nearbyUser() const { return nearbyUser_; }
    void setNearbyUser(std::shared_ptr<NearbyUser> nearbyUser) { nearbyUser_ = std::move(nearbyUser); }

    const std::shared_ptr<ReportUserTableViewController>& reportUserTableViewController() const {
        return reportUserTableViewController_;
    }
    const std::shared_ptr<AdjustableHeightNavigationController>& reportUserNavigationController() const {
        return reportUserNavigationController_;
    }
    ui::View* dimmingView() const { return dimmingView_; }

    // Gives the sheet of the step's navigation stack the height, sliding it over the options'
    // duration and curve; nothing for a step outside such a sheet.
    static void setSheetHeight(ui::ViewController& step, double height, const ui::AnimationOptions& options);
    static void setSheetHeight(ui::ViewController& step, double height, double duration);

    // The dim darkens the status bar too, whatever lies below.
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

    void reportManagedFieldID(quint64 managedFieldID, const std::optional<QString>& comment) override;
    void cancelUserReporting() override;
    // Escape closes the sheet, once its own steps have gone back to the first: the profile beneath
    // is covered and keeps its place.
    bool accessibilityPerformEscape() override {
        cancelUserReporting();
        return true;
    }

    // "target_profile_id": the reported member's.
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override;

    void showDimmingView();
    // Slides the sheet down while the dim fades; then the completion. Only the first close counts.
    void hideDimmingViewWithCompletion(std::function<void()> completion);
    void dismissDimmingView();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void closeAndTellDelegate();

    std::weak_ptr<ReportUserContainerViewControllerDelegate> delegate_;
    std::shared_ptr<NearbyUser> nearbyUser_;
    std::shared_ptr<ReportUserTableViewController> reportUserTableViewController_;
    std::shared_ptr<AdjustableHeightNavigationController> reportUserNavigationController_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<UserReportingService> userReportingService_;
    std::shared_ptr<SessionGeneration> sessionGeneration_;
    QPointer<ui::View> dimmingView_;
    bool closing_ = false;
};

}  // namespace tovrin
