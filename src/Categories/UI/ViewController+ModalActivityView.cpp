/*
 * Lays a dimmed, spinning, busy overlay over a controller's screen and removes it. Presenting
 * picks the view to cover, removes any earlier overlay, fades a new one in and stores it on the
 * controller under MODALACTIVITYVIEWKEY. Dismissing reads that entry, clears it and removes the
 * overlay, so each controller holds at most one overlay.
 */
#include "Categories/UI/ViewController+ModalActivityView.h"

#include <QPointer>
#include <typeinfo>

#include "platform/foundation/Localization.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {
namespace {

constexpr double FadeInDuration = 0.4;

// The dimmed layer; it keeps its spinner in its centre.
class ModalActivityView : public ui::View {
public:
    explicit ModalActivityView(ui::View* covered) {
        setAccessibilityIdentifier(QStringLiteral("ModalActivityView"));
        setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.6f));
        // Heard as one busy alert: the screen under it waits.
        setAccessibilityLabel(localizedString("Loading"));
        setAccessibilityRole(QAccessible::AlertMessage);
        setIsAccessibilityElement(true);
        spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Style::WhiteLarge, this);
        spinner_->startAnimating();
        // It follows the covered view's size, as if it resized with it.
        QPointer<ModalActivityView> self(this);
        // With this overlay as the context, the connection ends when the overlay is destroyed;
        // self guards the call as well.
        QObject::connect(covered, &ui::View::geometryChanged, this, [self, covered] {
            // Keeps its own origin and copies only the size.
            if (self) self->setFrame(QRectF(self->frame().topLeft(), covered->bounds().size()));
        });
    }

    QAccessible::State accessibilityState() const override {
        QAccessible::State state;
        state.busy = true;
        return state;
    }

protected:
    void layoutSubviews() override {
        const QSizeF size = spinner_->intrinsicContentSize();
        // Centres the spinner. Example: bounds of 320×480 and a 37×37 spinner give an origin of
        // (141.5, 221.5).
        spinner_->setFrame(QRectF(bounds().center() - QPointF(size.width() / 2, size.height() / 2), size));
    }

private:
    ui::ActivityIndicatorView* spinner_;
};

bool isPlainScrollView(const ui::View* view) {
    // typeid matches only ScrollView itself; subclasses of it do not count as plain.
    return view && typeid(*view) == typeid(ui::ScrollView);
}

ui::View* viewToCover(ui::ViewController& controller) {
    ui::View* view = controller.view();
    // Content would scroll under an overlay placed on a plain scroll view, so its superview is
    // covered instead; if that is missing or plain too, nothing is covered.
    if (isPlainScrollView(view)) view = view->superview();
    if (!view || isPlainScrollView(view)) return nullptr;
    return view;
}

}  // namespace

bool tvr_presentModalActivityView(ui::ViewController& controller) {
    ui::View* covered = viewToCover(controller);
    // Returns false so the caller knows no overlay is shown.
    if (!covered) return false;
    // A stored overlay left on screen would swallow every touch for good.
    tvr_dismissModalActivityView(controller);
    auto* overlay = new ModalActivityView(covered);
    // The frame and zero alpha are set without animation, so the fade starts fully transparent.
    ui::ViewAnimation::performWithoutAnimation([&] {
        overlay->setFrame(covered->bounds());
        overlay->setAlpha(0);
    });
    covered->addSubview(overlay);
    // A screen reader says an alert as it comes, whatever has the focus.
    ui::accessibility::announce(overlay, QAccessible::Alert);
    QPointer<ui::View> fading(overlay);
    ui::ViewAnimation::animate(FadeInDuration, [fading] {
        if (fading) fading->setAlpha(1.0);
    });
    // The stored QPointer becomes null if the overlay is deleted some other way.
    controller.setAssociatedObject(MODALACTIVITYVIEWKEY, QPointer<ui::View>(overlay));
    return true;
}

void tvr_dismissModalActivityView(ui::ViewController& controller) {
    const std::any* stored = controller.associatedObject(MODALACTIVITYVIEWKEY);
    if (!stored) return;
    QPointer<ui::View> overlay = std::any_cast<QPointer<ui::View>>(*stored);
    // Cleared before removal, so a second dismiss does nothing.
    controller.setAssociatedObject(MODALACTIVITYVIEWKEY, {});
    if (!overlay) return;
    overlay->removeFromSuperview();
    // Deleted later rather than now; the fade's lambda guards itself with a QPointer.
    overlay->deleteLater();
}

}  // namespace tovrin
