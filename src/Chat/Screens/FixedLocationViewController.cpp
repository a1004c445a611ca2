/*
 * Shows one fixed coordinate on a map handed in from outside. loadView makes a plain dark root,
 * and viewDidLoad adds the map to it, drops a pin on the coordinate and frames a square region
 * around it. Each layout pass then fits the map below the top bars.
 */
#include "Chat/Screens/FixedLocationViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "platform/foundation/Localization.h"

namespace tovrin {

FixedLocationViewController::FixedLocationViewController(Coordinate location,
                                                         std::shared_ptr<ui::MapView> mapView)
    : location_(location), mapView_(std::move(mapView)) {}

void FixedLocationViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack2Color());
    setView(root);
}

void FixedLocationViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(localizedString("Location"));
    mapView_->setAccessibilityIdentifier(QStringLiteral("FixedLocationMap"));
    mapView_->setAccessibilityLabel(localizedString("Map"));
    // The root view takes over the map widget here; loadView only made the empty root.
    view()->addSubview(mapView_.get());
    mapView_->addAnnotation(std::make_shared<ui::PointAnnotation>(location_));
    // The region spans RegionMeters both north to south and east to west, so the pin sits at its
    // centre.
    mapView_->setRegionWithDistances(location_, RegionMeters, RegionMeters, false);
}

// Under the bars, so that the pin stands in the middle of what shows.
void FixedLocationViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    const double top = topLayoutGuideLength();
    mapView_->setFrame(
        QRectF(area.left(), area.top() + top, area.width(), std::max(0.0, area.height() - top)));
}

}  // namespace tovrin
