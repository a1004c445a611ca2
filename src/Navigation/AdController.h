#pragma once

namespace tovrin {

// How the router and screens allow or forbid the ads banner at the bottom of the window. The
// banner shows exactly while the ads switch is on (not noAds) and the current screen allows it.
class AdController {
public:
    virtual ~AdController() = default;
    virtual bool noAds() const = 0;
    virtual void setNoAds(bool noAds) = 0;
    virtual bool allowBannerAd() const = 0;
    virtual void setAllowBannerAd(bool allow) = 0;
    // How far content above the banner moves down when the banner hides.
    virtual double verticalDeltaWhenBannerAdHides() const = 0;
};

}  // namespace tovrin
