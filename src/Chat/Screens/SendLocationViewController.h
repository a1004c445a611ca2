#pragma once

#include <QPointer>
#include <memory>

#include "Chat/Screens/SendLocationViewControllerDelegate.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/maps/MapView.h"

namespace tovrin {

// The location pane: a map following the member's own position, re-centred 400 m across at every
// fix, and a send button that hands the latest fix to the delegate; disabled until the first fix.
// New per request from the container, over a new map view.
class SendLocationViewController : public ui::ViewController, public ui::MapViewDelegate {
public:
    static constexpr double RegionMeters = 400;

    // The map view is a shared widget handle (`sharedWidget`); the screen's view takes it over.
    explicit SendLocationViewController(std::shared_ptr<ui::MapView> mapView);
    ~SendLocationViewController() override;

    std::shared_ptr<SendLocationViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SendLocationViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    ui::MapView* mapView() const { return mapView_.get(); }
    ui::Button* sendLocationButton() const { return sendLocationButton_; }

    void sendLocationButtonTapped();

    // ui::MapViewDelegate
    void didUpdateUserLocation(ui::MapView& mapView, const Location& userLocation) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::weak_ptr<SendLocationViewControllerDelegate> delegate_;
    std::shared_ptr<ui::MapView> mapView_;
    QPointer<ui::Button> sendLocationButton_;
};

}  // namespace tovrin
