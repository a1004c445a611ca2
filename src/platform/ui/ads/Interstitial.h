#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>

#include "platform/foundation/Error.h"

namespace tovrin::outside {
class HouseAdLoader;
}

namespace tovrin::ui {

class Interstitial;
class ViewController;

class InterstitialDelegate {
public:
    virtual ~InterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(Interstitial&) {}
    virtual void interstitialDidFailToReceiveAd(Interstitial&, const Error&) {}
    // The member closed it.
    virtual void interstitialDidDisappear(Interstitial&) {}
};

// The ads library's full-screen advertisement: loaded once, shown at most once.
class Interstitial {
public:
    explicit Interstitial(QString adUnitID) : adUnitID_(std::move(adUnitID)) {}
    virtual ~Interstitial() = default;

    const QString& adUnitID() const { return adUnitID_; }
    void setDelegate(const std::weak_ptr<InterstitialDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<InterstitialDelegate> delegate() const { return delegate_.lock(); }

    virtual void loadAd() = 0;
    virtual bool isReady() const = 0;
    // Shows nothing unless an advertisement is ready.
    virtual void presentFromRootViewController(ViewController& controller) = 0;

private:
    QString adUnitID_;
    std::weak_ptr<InterstitialDelegate> delegate_;
};

// The house interstitial of the ads host; its load fails when no ads host answers.
class HouseInterstitial : public Interstitial, public std::enable_shared_from_this<HouseInterstitial> {
public:
    HouseInterstitial(QString adUnitID, std::shared_ptr<outside::HouseAdLoader> loader);

    void loadAd() override;
    bool isReady() const override { return ready_; }
    void presentFromRootViewController(ViewController& controller) override;

    // The screen shown, while it is.
    std::shared_ptr<ViewController> presentedScreen() const { return screen_.lock(); }
    // Whether the loaded picture is kept here: only until it is shown, since it is shown once.
    bool holdsAdvertisement() const { return !image_.isNull(); }

private:
    void didClose();

    std::shared_ptr<outside::HouseAdLoader> loader_;
    bool loading_ = false;
    bool ready_ = false;
    bool shown_ = false;
    QImage image_;
    std::weak_ptr<ViewController> screen_;
};

}  // namespace tovrin::ui
