#pragma once

#include <QPointer>
#include <memory>

#include "Analytics/Screens/ViewControllerProviderChain.h"
#include "Cascade/Screens/CascadeViewControllerDelegate.h"
#include "Chat/InboxManagementMessageSourceDelegate.h"
#include "Navigation/AccessoryViewHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/VisualEffectView.h"

namespace tovrin {

class InboxManagementMessageSource;
class SoundManager;

// The bottom bar: the tab buttons with the current tab's accessory view above them. A touch meant
// for the accessory view reaches it even where the view reaches beyond the bar.
class RootBottomBarContainerView : public ui::View {
    Q_OBJECT
public:
    using ui::View::View;

    ui::View* accessoryView() const { return accessoryView_; }
    void setAccessoryView(ui::View* view) { accessoryView_ = view; }

    bool pointInside(const QPointF& point) const override;
    // The accessory stands above the tab buttons: read first.
    QWidgetList accessibilityOrder(QWidgetList shown) const override;

private:
    QPointer<ui::View> accessoryView_;
};

// The signed-in member's main screen: one of three tab screens at a time (Favorites, Cascade,
// Inbox) over a bottom bar with the tab buttons and the current tab's accessory view. It flags new
// messages on the Inbox button, sounds the inbox's unvisited messages, recolours the bar while the
// nearby grid's filter bar is open, and is where screens above it unwind to after a block
// ("blockUserUnwind"). A tab screen not given has its button hidden.
class RootTabBarViewController : public ui::ViewController,
                                 public InboxManagementMessageSourceDelegate,
                                 public AccessoryViewHost,
                                 public CascadeViewControllerDelegate,
                                 public AnalyticsTabContainer {
public:
    // The bottom bar's tab buttons' strip.
    static constexpr double TabBarHeight = 49;
    static constexpr double SelectionDuration = 0.1;

    RootTabBarViewController(std::shared_ptr<ui::ViewController> cascadeViewController,
                             std::shared_ptr<ui::ViewController> inboxContainerViewController,
                             std::shared_ptr<ui::ViewController> favoritesViewController,
                             std::shared_ptr<InboxManagementMessageSource> inboxManagementMessageSource,
                             std::shared_ptr<SoundManager> soundManager);
    ~RootTabBarViewController() override;

    const std::shared_ptr<ui::ViewController>& cascadeViewController() const {
        return cascadeViewController_;
    }
    const std::shared_ptr<ui::ViewController>& inboxContainerViewController() const {
        return inboxContainerViewController_;
    }
    const std::shared_ptr<ui::ViewController>& favoritesViewController() const {
        return favoritesViewController_;
    }
    const std::shared_ptr<InboxManagementMessageSource>& inboxManagementMessageSource() const {
        return inboxManagementMessageSource_;
    }
    const std::shared_ptr<SoundManager>& soundManager() const { return soundManager_; }

    // Outlets, made with the view.
    ui::View* containerView() const { return containerView_; }
    ui::View* tabBar() const { return tabBar_; }
    ui::Button* favoritesButton() const { return favoritesButton_; }
    ui::Button* cascadeButton() const { return cascadeButton_; }
    ui::Button* inboxButton() const { return inboxButton_; }
    RootBottomBarContainerView* bottomBarView() const { return bottomBarView_; }
    ui::VisualEffectView* blurView() const { return blurView_; }
    ui::ImageView* inboxMessageIndicatorImageView() const { return inboxMessageIndicatorImageView_; }
    const std::shared_ptr<ui::View>& tovrinTabBarAccessoryView() const { return tovrinTabBarAccessoryView_; }

    void didTapFavoriteButton();
    void didTapCascadeButton();
    void didTapInboxButton();

    void showCascadeViewController();
    void showFavoritesViewController();
    void showInboxContainerViewController();
    void showViewController(const std::shared_ptr<ui::ViewController>& controller);
    // The tab screen shown; none before the view loads.
    std::shared_ptr<ui::ViewController> currentViewController() const;
    void selectOnly(ui::Button* button);

    void showInboxMessageIndicatorImageView();
    void hideInboxMessageIndicatorImageView();
    // Whether the new-message badge is up (or going up); false from the moment it starts to hide.
    bool isInboxMessageIndicatorShown() const { return badgeShown_; }

    void inboxManagementMessageSourceDidReceiveNewMessage(InboxManagementMessageSource& source) override;
    void inboxHasUnvisitedMessageInfosNotification(const Notification& notification);

    void cascadeViewControllerWillExpandFilterView(BaseCascadeViewController* controller) override;
    void cascadeViewControllerWillCollapseFilterView(BaseCascadeViewController* controller) override;

    void setPresentationMode(bool presentationMode) override;
    ui::View* accessoryHostView() override;

    void updateScrollViewInsetsForViewController(ui::ViewController& controller);
    void updateScrollViewInsetsForView(QWidget* view);
    void setupTovrinTabBarAccessoryView(const std::shared_ptr<ui::View>& accessoryView);

    void viewDidLayoutSubviews() override;
    // The tab screen shown decides.
    ui::ViewController* childViewControllerForStatusBarStyle() const override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void layoutRootView();
    void showTab(const std::shared_ptr<ui::ViewController>& controller, const QString& event);

    std::shared_ptr<ui::ViewController> cascadeViewController_;
    std::shared_ptr<ui::ViewController> inboxContainerViewController_;
    std::shared_ptr<ui::ViewController> favoritesViewController_;
    std::shared_ptr<InboxManagementMessageSource> inboxManagementMessageSource_;
    std::shared_ptr<SoundManager> soundManager_;

    QPointer<ui::View> containerView_;
    QPointer<ui::View> tabBar_;
    QPointer<ui::Button> favoritesButton_;
    QPointer<ui::Button> cascadeButton_;
    QPointer<ui::Button> inboxButton_;
    QPointer<RootBottomBarContainerView> bottomBarView_;
    QPointer<ui::VisualEffectView> blurView_;
    QPointer<ui::ImageView> inboxMessageIndicatorImageView_;
    std::shared_ptr<ui::View> tovrinTabBarAccessoryView_;
    bool badgeShown_ = false;
    NotificationToken unvisitedMessagesObservation_;
};

}  // namespace tovrin
