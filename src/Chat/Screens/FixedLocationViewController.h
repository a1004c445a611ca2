#pragma once

#include <memory>

#include "platform/foundation/Coordinate.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/maps/MapView.h"

namespace tovrin {

// The place a location message holds: a map filling the screen, centred on it with a pin, 10 km from
// north to south and from east to west. Pushed by the router over a new map view from the container.
class FixedLocationViewController : public ui::ViewController {
public:
    static constexpr double RegionMeters = 10000;

    // The map view is a shared widget handle (`sharedWidget`); the screen's view takes it over.
    FixedLocationViewController(Coordinate location, std::shared_ptr<ui::MapView> mapView);

    const Coordinate& location() const { return location_; }
    ui::MapView* mapView() const { return mapView_.get(); }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    Coordinate location_;
    std::shared_ptr<ui::MapView> mapView_;
};

}  // namespace tovrin
