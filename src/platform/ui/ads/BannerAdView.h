#pragma once

#include <QString>
#include <memory>

#include "platform/foundation/Error.h"
#include "platform/ui/views/View.h"

namespace tovrin {
class Timer;
}

namespace tovrin::outside {
class HouseAdLoader;
}

namespace tovrin::ui {

class BannerAdView;
class ViewController;

class BannerAdViewDelegate {
public:
    virtual ~BannerAdViewDelegate() = default;
    virtual void bannerAdViewDidReceiveAd(BannerAdView&) {}
    virtual void bannerAdViewDidFailToReceiveAd(BannerAdView&, const Error&) {}
};

// The ads library's banner: 320 × 50 points, accessibility identifier "BannerAd".
class BannerAdView : public View {
public:
    explicit BannerAdView(QString adUnitID, QWidget* parent = nullptr);

    const QString& adUnitID() const { return adUnitID_; }
    // "m_gender:m,m_age:31,…", sent with the next load.
    virtual void setKeywords(const QString& keywords) = 0;
    virtual QString keywords() const = 0;
    virtual void loadAd() = 0;
    // While on, a loaded banner asks for a new advertisement every refresh interval.
    virtual void setAutomaticRefreshEnabled(bool enabled) = 0;
    virtual bool isAutomaticRefreshEnabled() const = 0;
    // Where an advertisement's full-screen content is presented from.
    virtual void setRootViewController(const std::weak_ptr<ViewController>& controller) = 0;
    void setDelegate(const std::weak_ptr<BannerAdViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<BannerAdViewDelegate> delegate() const { return delegate_.lock(); }

    QSizeF intrinsicContentSize() const override;

private:
    QString adUnitID_;
    std::weak_ptr<BannerAdViewDelegate> delegate_;
};

// The banner over the house advertisements of the ads host; while there is none (no host, no
// answer, no fill) it shows a drawn panel. A tap opens the advertisement's address in the browser.
class HouseBannerAdView : public BannerAdView {
public:
    static constexpr double refreshInterval = 60;

    HouseBannerAdView(QString adUnitID, std::shared_ptr<outside::HouseAdLoader> loader,
                      QWidget* parent = nullptr);
    ~HouseBannerAdView() override;

    void setKeywords(const QString& keywords) override { keywords_ = keywords; }
    QString keywords() const override { return keywords_; }
    void loadAd() override;
    void setAutomaticRefreshEnabled(bool enabled) override;
    bool isAutomaticRefreshEnabled() const override { return automaticRefresh_; }
    void setRootViewController(const std::weak_ptr<ViewController>& controller) override {
        rootViewController_ = controller;
    }

    // Whether a house advertisement shows (else the drawn panel).
    bool showsAdvertisement() const { return !advertisement_.isNull(); }
    // Heard as what it shows, and as a link where a tap leads somewhere.
    QString accessibilityLabel() const override;
    QAccessible::Role accessibilityRole() const override;
    bool accessibilityActivate() override;
    // The refresh timer while one is armed, for tests to fire.
    std::shared_ptr<Timer> refreshTimer() const { return refreshTimer_; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void touchesEnded(const Touches& touches) override;

private:
    void armRefresh();
    bool leadsSomewhere() const;

    std::shared_ptr<outside::HouseAdLoader> loader_;
    QString keywords_;
    bool automaticRefresh_ = true;
    bool loading_ = false;
    bool everLoaded_ = false;
    QImage advertisement_;
    QUrl clickURL_;
    QString text_;
    std::shared_ptr<Timer> refreshTimer_;
    std::weak_ptr<ViewController> rootViewController_;
    // Answers to a banner that has gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::ui
