#pragma once

#include <QImage>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "API/BannedUserListener.h"
#include "API/CertificateMismatchListener.h"
#include "API/DeprecatedClientListener.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/TimerFactory.h"
#include "InjectorKeys.h"
#include "Navigation/AdController.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AdjustableTapTargetButton.h"
#include "UserInterface/BannerView.h"
#include "platform/di/Inject.h"
#include "platform/foundation/Date.h"
#include "platform/system/Application.h"
#include "platform/ui/ads/BannerAdView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

class FullProfile;
class Injector;
class ManagedField;
class Timer;

namespace ui {
class LayoutConstraint;
class TapGestureRecognizer;
}  // namespace ui

// The ads banner's keywords for a member's profile: "m_gender:m", then age, tribes, looking-for
// options, ethnicity and relationship status, joined by ",".
class AdViewStringBuilder {
public:
    AdViewStringBuilder();

    QString stringForFullProfile(const FullProfile& profile);
    void addResultForArrayOfManagedFields(const std::vector<ManagedField>& fields, const QString& key);

    const QStringList& resultArray() const { return resultArray_; }

private:
    void addResult(const QString& key, const QString& value);

    QStringList resultArray_;
    QMap<QString, QString> adKeyDictionary_;
};

// The window's root for the life of the process: the content (the account navigation controller,
// or a blank screen after a final one), an optional overlay above it (the unsecure-connection
// warning or a final screen: banned, or the black screen of a deprecated client), the ads banner at
// the bottom and the status banner in front of everything.
class RootContainerViewController : public ui::ViewController,
                                    public AdController,
                                    public BannerViewDelegate,
                                    public DeprecatedClientListener,
                                    public CertificateMismatchListener,
                                    public BannedUserListener,
                                    public StatusMessageQueueDelegate,
                                    public ui::BannerAdViewDelegate {
public:
    using Dependencies = Inject<Named<ui::BannerAdView, InjectorKeyAdView>, DeviceCurrentDateProvider,
                                TimerFactory, Application>;

    static constexpr double InformationDuration = 3;
    static constexpr double ErrorDuration = 5;
    static constexpr double BannerAnimationDuration = 0.25;
    static constexpr double OverlayFadeDuration = 0.3;

    RootContainerViewController(std::shared_ptr<ui::BannerAdView> adView,
                                std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                                std::shared_ptr<TimerFactory> timerFactory,
                                std::shared_ptr<Application> application);
    ~RootContainerViewController() override;

    // The container outlives the root container's every use.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    const std::shared_ptr<ui::ViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(const std::shared_ptr<ui::ViewController>& controller);
    const std::shared_ptr<ui::ViewController>& overlayViewController() const {
        return overlayViewController_;
    }
    // Nil fades the overlay out first.
    void setOverlayViewController(const std::shared_ptr<ui::ViewController>& controller);

    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
    ui::ViewController* childViewControllerForStatusBarStyle() const override { return nullptr; }

    // The status banner.
    void statusMessageQueueDidReceiveStatusMessage(StatusMessageQueue& queue,
                                                   const StatusMessage& message) override;
    // A banner of the member who signed out goes, and its button does nothing meanwhile.
    void statusMessageQueueDidEndSession(StatusMessageQueue& queue) override;
    void showStatusMessage(const StatusMessage& message);
    void showStatusBannerWithExpirationDate(const Date& date);
    void showStatusBanner();
    void setBannerExpirationDate(const Date& date);
    void hideStatusBanner();
    void actionStatusButtonTapped();
    // A message longer than the banner shows reads whole in a screen presented over everything.
    void readWholeStatusMessage();
    void didSwipeToDismissBannerView(BannerView& banner) override;

    // The ads banner.
    bool noAds() const override { return noAds_; }
    void setNoAds(bool noAds) override;
    bool allowBannerAd() const override { return allowBannerAd_; }
    void setAllowBannerAd(bool allow) override;
    double verticalDeltaWhenBannerAdHides() const override;
    void setUpAdView();
    void updateAdViewLocation();

    // What the web service reports for the whole application.
    void clientIsDeprecated() override;
    void certificateMismatched() override;
    void certificateIsValid() override;
    void userIsBanned() override;
    void presentFinalViewController(const std::shared_ptr<ui::ViewController>& screen);
    void presentUpdateAlert();

    // The views, for tests and the layout.
    ui::View* mainViewContainer() const { return mainViewContainer_; }
    BannerView* statusBannerViewContainer() const { return statusBannerViewContainer_; }
    ui::Label* statusMessageLabel() const { return statusMessageLabel_; }
    ui::ImageView* statusMessageImage() const { return statusMessageImage_; }
    AdjustableTapTargetButton* actionStatusMessageButton() const { return actionStatusMessageButton_; }
    const std::shared_ptr<ui::LayoutConstraint>& imageToLabelSpacingConstraint() const {
        return imageToLabelSpacingConstraint_;
    }
    const std::shared_ptr<ui::BannerAdView>& adView() const { return adView_; }
    const std::shared_ptr<Timer>& bannerExpirationTimer() const { return bannerExpirationTimer_; }
    // The final screen once one was presented; the unsecure-connection warning may cover it, and it
    // comes back when the certificate is valid again.
    const std::shared_ptr<ui::ViewController>& finalViewController() const { return finalViewController_; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void attachOverlay(const std::shared_ptr<ui::ViewController>& controller);
    void detach(const std::shared_ptr<ui::ViewController>& controller);
    void disconnectChat();

    bool allowBannerAd_ = false;
    bool noAds_ = true;
    std::shared_ptr<ui::ViewController> rootViewController_;
    QPointer<ui::View> mainViewContainer_;
    QPointer<BannerView> statusBannerViewContainer_;
    std::shared_ptr<ui::LayoutConstraint> imageToLabelSpacingConstraint_;
    QPointer<ui::Label> statusMessageLabel_;
    std::shared_ptr<ui::TapGestureRecognizer> statusMessageTapGestureRecognizer_;
    // The shown message whole, when the banner shows only its beginning.
    std::optional<QString> wholeStatusMessage_;
    // What the banner was last given to show.
    QString shownStatusMessage_;
    qint64 shownStatusStyle_ = -1;
    QImage shownStatusImage_;
    QString shownStatusActionTitle_;
    QPointer<ui::ImageView> statusMessageImage_;
    QPointer<AdjustableTapTargetButton> actionStatusMessageButton_;
    std::shared_ptr<ui::BannerAdView> adView_;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<TimerFactory> timerFactory_;
    std::shared_ptr<Application> application_;
    std::shared_ptr<ui::LayoutConstraint> adViewOnscreenConstraint_;
    std::shared_ptr<ui::LayoutConstraint> adViewOffscreenConstraint_;
    Injector* injector_ = nullptr;
    std::shared_ptr<Timer> bannerExpirationTimer_;
    std::shared_ptr<ui::ViewController> overlayViewController_;
    std::shared_ptr<ui::ViewController> finalViewController_;
};

}  // namespace tovrin
