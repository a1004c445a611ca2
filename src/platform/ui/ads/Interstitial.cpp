/*
 * Loads one house picture through the loader and, when presented, hands it to a full-screen
 * controller that shows it over black with a close button. Closing dismisses the controller
 * through whichever controller presented it, then tells the delegate. The flags only move forward:
 * once presented, `ready_` is cleared and `shown_` blocks further loads, so the advertisement
 * shows at most once. The close closure holds the interstitial strongly until the member closes
 * it, while the interstitial holds the screen only weakly. The interstitial must be owned by a
 * `shared_ptr`, because it uses `weak_from_this` and `shared_from_this`.
 */
#include "platform/ui/ads/Interstitial.h"

#include <utility>

#include "platform/outside/AdsLibrary.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"

namespace tovrin::ui {

namespace {

// The advertisement over black, with a close button in the top right corner.
class InterstitialView : public View {
public:
    InterstitialView(const QImage& image, std::function<void()> close) {
        setBackgroundColor(Qt::black);
        imageView_ = new ImageView(Image(image, image.devicePixelRatio()), this);
        imageView_->setContentMode(ContentMode::ScaleAspectFit);
        closeButton_ = new Button(Button::Type::Custom, this);
        closeButton_->setAccessibilityIdentifier(QStringLiteral("InterstitialClose"));
        closeButton_->setAccessibilityLabel(QStringLiteral("Close Advertisement"));
        closeButton_->setTitle(QStringLiteral("✕"));
        closeButton_->setTitleColor(Qt::white);
        closeButton_->titleLabel()->setFont(Font::boldSystemFont(18));
        closeButton_->setBackgroundColor(QColor(0, 0, 0, 140));
        closeButton_->setCornerRadius(16);
        closeButton_->addTarget(Control::TouchUpInside, [close = std::move(close)](Control&) { close(); });
    }

protected:
    void layoutSubviews() override {
        const QRectF bounds(QPointF(), size());
        imageView_->setFrame(bounds);
        // The close button is 32 × 32 points, 12 from the right edge and 28 from the top. The
        // picture fills the bounds, fitted with letterboxing over black.
        closeButton_->setFrame(QRectF(bounds.width() - 12 - 32, 28, 32, 32));
    }

private:
    ImageView* imageView_;
    Button* closeButton_;
};

class InterstitialViewController : public ViewController {
public:
    InterstitialViewController(QImage image, std::function<void()> closed)
        : image_(std::move(image)), closed_(std::move(closed)) {
        setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    }
    // Over the black of the advertisement the clock must stay readable.
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

protected:
    void loadView() override {
        // The view keeps this closure, so it holds its controller only weakly.
        const std::weak_ptr<ViewController> weakScreen = this->weakSelf<ViewController>();
        setView(new InterstitialView(image_, [weakScreen, closed = closed_] {
            const auto screen = weakScreen.lock();
            if (!screen) return;
            // When the screen was presented by another controller, it is dismissed with animation
            // and `closed` runs afterwards. Otherwise `closed` runs at once.
            screen->presentingViewController()
                ? screen->presentingViewController()->dismissViewController(true, closed)
                : closed();
        }));
    }

private:
    QImage image_;
    std::function<void()> closed_;
};

}  // namespace

HouseInterstitial::HouseInterstitial(QString adUnitID, std::shared_ptr<outside::HouseAdLoader> loader)
    : Interstitial(std::move(adUnitID)), loader_(std::move(loader)) {}

void HouseInterstitial::loadAd() {
    // Nothing happens while a load is in flight, while a picture waits to be shown, after one was
    // shown, or without a loader.
    if (loading_ || ready_ || shown_ || !loader_) return;
    loading_ = true;
    const std::weak_ptr<HouseInterstitial> weakSelf = weak_from_this();
    loader_->loadInterstitial(adUnitID())
        .then([weakSelf](const outside::HouseAd& ad) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->loading_ = false;
            self->ready_ = true;
            self->image_ = ad.image;
            if (const auto delegate = self->delegate()) delegate->interstitialDidReceiveAd(*self);
        })
        .catchError([weakSelf](const Error& error) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // `ready_` stays false, so a later `loadAd` may try again.
            self->loading_ = false;
            if (const auto delegate = self->delegate())
                delegate->interstitialDidFailToReceiveAd(*self, error);
        });
}

void HouseInterstitial::presentFromRootViewController(ViewController& controller) {
    if (!ready_) {
        outside::AdsLibrary::log(outside::AdsLibrary::LogLevelWarning,
                                 QStringLiteral("interstitial not ready"));
        return;
    }
    // Readiness is cleared before presenting, so a second present only logs a warning.
    ready_ = false;
    shown_ = true;
    // The screen holds the interstitial until it closes, so the delegate hears of it.
    // The screen takes the picture: once it closes, nothing holds it decoded.
    auto screen = std::make_shared<InterstitialViewController>(
        std::exchange(image_, QImage()), [self = shared_from_this()] { self->didClose(); });
    // The pointer is weak: `presentedScreen` turns empty once nothing else holds the screen.
    screen_ = screen;
    controller.presentViewController(screen, true);
}

void HouseInterstitial::didClose() {
    if (const auto delegate = this->delegate()) delegate->interstitialDidDisappear(*this);
}

}  // namespace tovrin::ui
