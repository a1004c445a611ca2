#pragma once

#include <QPointer>
#include <memory>

#include "platform/foundation/Coordinate.h"
#include "platform/promise/Promise.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/maps/MapView.h"
#include "platform/ui/text/TextField.h"

namespace tovrin {

class Injector;
class UserLocator;

namespace ui {
class BarButtonItem;
class GestureRecognizer;
class LongPressGestureRecognizer;
}  // namespace ui

// The hidden debug mode's map: a pin dropped by a long press, dragged, or placed at a typed address
// stands in for the phone's position in every lookup of the user locator until "Clear" removes it.
// The position lives in the locator only, in memory.
class SetDebugLocationViewController : public ui::ViewController,
                                       public ui::MapViewDelegate,
                                       public ui::TextFieldDelegate {
public:
    SetDebugLocationViewController();
    ~SetDebugLocationViewController() override;

    // The locator, the geocoder and the map's tiles come from it.
    void setInjector(Injector* injector) { injector_ = injector; }

    ui::MapView* mapView() const { return mapView_; }
    ui::TextField* textField() const { return textField_; }
    const std::shared_ptr<ui::BarButtonItem>& clearBarButton() const { return clearBarButton_; }
    const std::shared_ptr<ui::PointAnnotation>& currentAnnotation() const { return currentAnnotation_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressRecognizer() const { return longPress_; }

    // The last address lookup: settled once its answer, if any, moved the pin. Null before the first.
    const Promise<void>& addressLookup() const { return addressLookup_; }

    void movePinToLocation(const Coordinate& coordinate);
    void clear();

    ui::PinAnnotationView* viewForAnnotation(ui::MapView& mapView,
                                             const std::shared_ptr<ui::PointAnnotation>& annotation) override;
    void didChangeDragState(ui::MapView& mapView, ui::PinAnnotationView& view,
                            ui::AnnotationViewDragState newState,
                            ui::AnnotationViewDragState oldState) override;
    bool shouldReturn(ui::TextField& textField) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void handleLongPress(ui::GestureRecognizer& recognizer);
    void setDebugLocation(const Coordinate& coordinate);

    Injector* injector_ = nullptr;
    std::shared_ptr<UserLocator> userLocator_;
    QPointer<ui::MapView> mapView_;
    QPointer<ui::TextField> textField_;
    std::shared_ptr<ui::BarButtonItem> clearBarButton_;
    std::shared_ptr<ui::PointAnnotation> currentAnnotation_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    Promise<void> addressLookup_;
};

}  // namespace tovrin
