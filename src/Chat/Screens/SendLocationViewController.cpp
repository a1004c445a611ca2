/*
 * Runs the send-location pane. Its root view lays a full-size map under a pill-shaped golden
 * button that floats 12 pt in from the sides and bottom. The controller takes the map handle at
 * construction. loadView makes the button, and viewDidLoad adds the map under it, becomes the
 * map's delegate and turns on the user's location. Each location update re-centres the map and
 * enables the button. A tap then sends the map's current user location to the delegate.
 */
#include "Chat/Screens/SendLocationViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Button height. The corner radius is half of it, which gives the pill shape.
constexpr double SendLocationButtonHeight = 50;
constexpr double SendLocationButtonMargin = 12;

// The map under the send button, which floats at the bottom.
class SendLocationView : public ui::View {
public:
    ui::MapView* map = nullptr;
    ui::Button* button = nullptr;

protected:
    // The map fills the whole view. The button sits 12 pt in from left, right and bottom. A 375 ×
    // 600 view gives a button frame of (12, 538, 351, 50), and a view narrower than 24 pt gets a
    // zero-width button.
    void layoutSubviews() override {
        const QRectF area = bounds();
        if (map) map->setFrame(area);
        if (button)
            button->setFrame(QRectF(area.left() + SendLocationButtonMargin,
                                    area.bottom() - SendLocationButtonMargin - SendLocationButtonHeight,
                                    std::max(0.0, area.width() - 2 * SendLocationButtonMargin),
                                    SendLocationButtonHeight));
    }
};

}  // namespace

// Only stores the map handle. No view is built until loadView.
SendLocationViewController::SendLocationViewController(std::shared_ptr<ui::MapView> mapView)
    : mapView_(std::move(mapView)) {}

// The map goes with the view, or with its handle when the view never loaded, and ends its location
// updates as it goes.
SendLocationViewController::~SendLocationViewController() = default;

void SendLocationViewController::loadView() {
    auto* root = new SendLocationView();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    auto* button = new ui::Button();
    button->setAccessibilityIdentifier(QStringLiteral("Send Location Button"));
    button->setTitle(localizedString("Send my location"));
    button->setTitleColor(Qt::white);
    // The disabled title is white at alpha 110 of 255.
    button->setTitleColor(QColor(255, 255, 255, 110), ui::Control::Disabled);
    button->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    button->setBackgroundColor(tovrinGoldenRodColor());
    button->setCornerRadius(SendLocationButtonHeight / 2);
    root->addSubview(button);
    // The root needs the button for its layout. The controller keeps its own QPointer to enable
    // the button and attach the tap.
    root->button = button;
    sendLocationButton_ = button;
    setView(root);
}

// Disabled until the map knows where the member is.
void SendLocationViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    sendLocationButton_->setEnabled(false);
    // The lambda holds only a weak reference. A tap arriving after the controller is gone does
    // nothing.
    sendLocationButton_->addTarget(ui::Control::TouchUpInside,
                                   [weak = weakSelf<SendLocationViewController>()](ui::Control&) {
                                       if (const auto self = weak.lock()) self->sendLocationButtonTapped();
                                   });
    mapView_->setAccessibilityIdentifier(QStringLiteral("SendLocationMap"));
    mapView_->setAccessibilityLabel(localizedString("Map"));
    // The delegate is set before user location is switched on, so the first fix reaches
    // didUpdateUserLocation.
    mapView_->setDelegate(weakSelf<SendLocationViewController>());
    mapView_->setShowsUserLocation(true);
    // The map goes below the button, so the button stays on top of it.
    view()->insertSubviewBelow(mapView_.get(), sendLocationButton_);
    // The root is the SendLocationView made in loadView, so the cast holds. From then on its
    // layout sizes the map to the full view.
    static_cast<SendLocationView*>(view())->map = mapView_.get();
}

void SendLocationViewController::didUpdateUserLocation(ui::MapView& mapView, const Location& userLocation) {
    // Every fix re-centres the map, animated, on a 400 m × 400 m region around the member.
    mapView.setRegionWithDistances(userLocation.coordinate, RegionMeters, RegionMeters, true);
    // The button is enabled only if it still exists.
    if (sendLocationButton_) sendLocationButton_->setEnabled(true);
}

// The member's own latest position, not a point chosen on the map.
void SendLocationViewController::sendLocationButtonTapped() {
    // With no location fix yet, the tap sends nothing.
    const auto location = mapView_->userLocation();
    if (!location) return;
    if (const auto told = delegate())
        told->sendLocationViewControllerDidSelectLocation(*this, location->coordinate);
}

}  // namespace tovrin
