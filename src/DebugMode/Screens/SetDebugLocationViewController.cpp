#include "DebugMode/Screens/SetDebugLocationViewController.h"

#include "Cascade/UserLocator.h"
#include "Categories/UI/AttributedString+Tovrin.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Localization.h"
#include "platform/system/ForwardGeocoder.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"

namespace tovrin {

namespace {

// Given to every pin view that `viewForAnnotation` creates.
const QString PinReuseIdentifier = QStringLiteral("Pin");
// Layout sizes: the margin around the field, the field's height and the inset of its text from the
// left edge.
constexpr double fieldMargin = 8;
constexpr double fieldHeight = 36;
constexpr double fieldPadding = 8;

}  // namespace

SetDebugLocationViewController::SetDebugLocationViewController() = default;

SetDebugLocationViewController::~SetDebugLocationViewController() = default;

void SetDebugLocationViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack2Color());
    // The container's map view shows the configured tiles; the root view takes it over.
    const std::shared_ptr<ui::MapView> map = injector_ ? injector_->get<ui::MapView>() : nullptr;
    // With no injector, or none from it, the screen makes a map view of its own. A QPointer holds
    // either one, so it reads null once that view is destroyed.
    mapView_ = map ? map.get() : new ui::MapView(nullptr, QString());
    mapView_->setAccessibilityIdentifier(QStringLiteral("debugLocationMap"));
    root->addSubview(mapView_);
    textField_ = new ui::TextField();
    textField_->setAccessibilityIdentifier(QStringLiteral("debugLocationAddress"));
    textField_->setPlaceholder(localizedString("Address, or latitude, longitude"));
    // The placeholder is read as its hint; the field needs a name of its own.
    textField_->setAccessibilityLabel(localizedString("Address"));
    // Built from the plain placeholder, so `setPlaceholder` has to run first.
    textField_->setAttributedPlaceholder(tvr_attributedPlaceholder(textField_->placeholder()));
    textField_->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    textField_->setTextColor(tovrinOffWhiteColor());
    textField_->setBackgroundColor(tovrinGrayBlack1Color());
    textField_->setCornerRadius(4);
    textField_->setReturnKeyType(ui::ReturnKeyType::Search);
    // Keeps the text off the field's rounded edge.
    auto padding = ui::sharedWidget(new ui::View());
    padding->setFrame(QRectF(0, 0, fieldPadding, fieldHeight));
    textField_->setLeftView(padding);
    root->addSubview(textField_);
    setView(root);
}

void SetDebugLocationViewController::viewWillLayoutSubviews() {
    // Example: with bounds 375×667 and a top guide of 20, the field is at (8, 28) and is 359 wide.
    // The map starts at 20 + 36 + 16 = 72 and is 595 tall. `std::max` keeps the height at 0 when
    // the view is shorter than that start.
    const QRectF area = view()->bounds();
    const double top = topLayoutGuideLength();
    textField_->setFrame(QRectF(fieldMargin, top + fieldMargin, area.width() - 2 * fieldMargin, fieldHeight));
    const double mapTop = top + fieldHeight + 2 * fieldMargin;
    mapView_->setFrame(QRectF(0, mapTop, area.width(), std::max(0.0, area.height() - mapTop)));
}

void SetDebugLocationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(localizedString("Set Location"));
    // The map, the field, the recognizer and the button all get a weak reference, so none of them
    // keeps the controller alive and their callbacks do nothing once it is gone.
    const std::weak_ptr<SetDebugLocationViewController> weak = weakSelf<SetDebugLocationViewController>();
    mapView_->setDelegate(weak);
    textField_->setDelegate(weak);

    longPress_ = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->handleLongPress(recognizer);
    });
    mapView_->addGestureRecognizer(longPress_);

    // A tool for the developer: the title is not translated.
    clearBarButton_ =
        std::make_shared<ui::BarButtonItem>(QStringLiteral("Clear"), ui::BarButtonItem::Style::Plain, [weak] {
            if (auto self = weak.lock()) self->clear();
        });
    clearBarButton_->setAccessibilityIdentifier(QStringLiteral("clearDebugLocation"));
    // Stays disabled until a pin exists; `movePinToLocation` and a restored position below enable
    // it.
    clearBarButton_->setEnabled(false);
    navigationItem().setRightBarButtonItem(clearBarButton_);

    // Without a locator the pin still moves, but `setDebugLocation` stores nothing.
    if (injector_) userLocator_ = injector_->get<UserLocator>();
    if (userLocator_) {
        // Restoring through `movePinToLocation` also writes the same coordinate back to the
        // locator, stamped with the current time.
        if (const auto debugLocation = userLocator_->debugUserLocation()) {
            movePinToLocation(debugLocation->coordinate);
            clearBarButton_->setEnabled(true);
        }
    }
}

// The first call creates the annotation, adds it and enables Clear; later calls only move it.
void SetDebugLocationViewController::movePinToLocation(const Coordinate& coordinate) {
    if (!currentAnnotation_) {
        currentAnnotation_ = std::make_shared<ui::PointAnnotation>(coordinate);
        mapView_->addAnnotation(currentAnnotation_);
        clearBarButton_->setEnabled(true);
    }
    currentAnnotation_->setCoordinate(coordinate);
    // The pin view stands where its annotation is at the next layout.
    mapView_->setNeedsLayout();
    // Every move also writes the locator, stamped with `Date::now()`.
    setDebugLocation(coordinate);
}

void SetDebugLocationViewController::setDebugLocation(const Coordinate& coordinate) {
    if (!userLocator_) return;
    userLocator_->setDebugUserLocation(Location{coordinate, 0, Date::now()});
}

void SetDebugLocationViewController::handleLongPress(ui::GestureRecognizer& recognizer) {
    // Only its start: the later phases of the same press would place the pin again.
    if (recognizer.state() != ui::GestureRecognizer::State::Began) return;
    // The touch point is in the map view's own coordinates, which the map converts to a geographic
    // coordinate.
    movePinToLocation(mapView_->convertPointToCoordinate(recognizer.locationInView(mapView_)));
}

// Returns false on every path. The lookup runs asynchronously and holds the controller weakly, so
// a lookup that answers after the controller is gone moves nothing. Only the first placemark is
// used.
bool SetDebugLocationViewController::shouldReturn(ui::TextField& textField) {
    const auto geocoder = injector_ ? injector_->get<ForwardGeocoder>() : nullptr;
    if (!geocoder) return false;
    // A failed or empty lookup leaves the pin where it is.
    addressLookup_ =
        geocoder->geocodeAddressString(textField.text())
            .then(weakSelf<SetDebugLocationViewController>(),
                  [](SetDebugLocationViewController& self, const std::vector<Placemark>& placemarks) {
                      if (!placemarks.empty()) self.movePinToLocation(placemarks.front().coordinate);
                  });
    return false;
}

ui::PinAnnotationView* SetDebugLocationViewController::viewForAnnotation(
    ui::MapView&, const std::shared_ptr<ui::PointAnnotation>& annotation) {
    auto* pin = new ui::PinAnnotationView(annotation, PinReuseIdentifier);
    // Draggable, so `didChangeDragState` can report where the pin was dropped.
    pin->setDraggable(true);
    pin->setAccessibilityIdentifier(QStringLiteral("debugLocationPin"));
    return pin;
}

void SetDebugLocationViewController::didChangeDragState(ui::MapView&, ui::PinAnnotationView& view,
                                                        ui::AnnotationViewDragState newState,
                                                        ui::AnnotationViewDragState) {
    // Only the end of a drag writes the locator; the earlier phases are ignored.
    if (newState != ui::AnnotationViewDragState::Ending) return;
    setDebugLocation(view.annotation()->coordinate());
}

void SetDebugLocationViewController::clear() {
    // The annotation is reset after its removal, so the next `movePinToLocation` creates and adds
    // a new one and enables Clear again.
    if (currentAnnotation_) mapView_->removeAnnotation(currentAnnotation_);
    currentAnnotation_.reset();
    clearBarButton_->setEnabled(false);
    textField_->setText(QString());
    // Empties the locator's position rather than leaving the last pin's coordinate in it.
    if (userLocator_) userLocator_->setDebugUserLocation(std::nullopt);
}

}  // namespace tovrin
