#pragma once

#include <QAccessible>
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/Responder.h"

namespace tovrin::ui {

class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;

namespace accessibility {
struct Sight;
}

// The base of everything on screen: a Qt widget with a phone toolkit's view model. Frames are in
// points (Qt logical pixels) relative to the superview and laid out in code in `layoutSubviews()`.
// Frame, transform and alpha are model values: inside an animation block (ViewAnimation) the widget
// moves to them over time while the getters already answer the new values.
//
// Views belong to the Qt parent tree: a superview deletes its subviews. A view taken out with
// `removeFromSuperview()` has no owner until it is added again; the view controller that owns a
// root view deletes it, any other removed view is deleted by whoever removed it.
class View : public QWidget, public Responder {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);

    // Shown by itself inside a shown superview, a view is shown as Qt shows a superview's views with
    // it: without asking the window system where the pointer is (to send a synthetic enter, which a
    // phone's views have no use for), a round trip a busy machine's server answers late, once per
    // view shown (a reload of tiles showed a dozen in one turn). It is announced as before.
    void setVisible(bool visible) override;
    ~View() override;

    // Hierarchy. Subviews may be plain Qt widgets (leaf controls); only views take part in layout.
    void addSubview(QWidget* view);
    void insertSubviewBelow(QWidget* view, QWidget* sibling);
    void insertSubviewAbove(QWidget* view, QWidget* sibling);
    void bringSubviewToFront(QWidget* view);
    void sendSubviewToBack(QWidget* view);
    void removeFromSuperview();
    View* superview() const;
    std::vector<View*> subviews() const;
    Window* window() const;
    bool isDescendantOf(const QWidget* view) const;
    // The view controller whose root view this is, if any.
    ViewController* viewController() const { return viewController_; }

    // Geometry, in points.
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    // The origin is where the view's own coordinate space starts: a scroll view's content offset.
    QRectF bounds() const { return QRectF(boundsOrigin_, frame_.size()); }
    QPointF center() const { return frame_.center(); }
    void setCenter(const QPointF& center);
    const Transform& transform() const { return transform_; }
    void setTransform(const Transform& transform);

    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    // The alpha shown now (an animation's frame), and the one this view is painted with: its own
    // and its superviews', each drawn as the view paints, not through a picture of its subtree.
    double presentedAlpha() const { return presentedAlpha_; }
    double paintedOpacity() const;
    // Below it a view takes no touch (and covers nothing), as a phone's does.
    static constexpr double MinimumTouchableAlpha = 0.01;
    const QColor& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    // The tint of this view, or of the nearest superview that has one; the system blue otherwise.
    QColor tintColor() const;
    void setTintColor(const QColor& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    void setBorder(double width, const QColor& color);
    double borderWidth() const { return borderWidth_; }
    const QColor& borderColor() const { return borderColor_; }
    // Whether touches reach this view and its subviews. Virtual, so that a view may stay tappable
    // whatever was set.
    virtual bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view now when it needs it, then its subviews that need it.
    void layoutIfNeeded();
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();
    // The size the view wants; negative components mean no preference.
    virtual QSizeF intrinsicContentSize() const { return QSizeF(-1, -1); }
    void invalidateIntrinsicContentSize();
    void addConstraint(std::shared_ptr<LayoutConstraint> constraint);
    // Nothing when the constraint is not installed here.
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

    // Coordinates. A null view means the window.
    QPointF convertPoint(const QPointF& point, const QWidget* toView) const;
    QRectF convertRect(const QRectF& rect, const QWidget* toView) const;
    QPointF convertPointFrom(const QPointF& point, const QWidget* fromView) const;
    QRectF convertRectFrom(const QRectF& rect, const QWidget* fromView) const;

    // Touch handling: the deepest visible, interactive view whose `pointInside` holds.
    virtual View* hitTest(const QPointF& point);
    virtual bool pointInside(const QPointF& point) const;

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    // Responding.
    Responder* nextResponder() const override;
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    // Whether the keyboard's keys come up for this responder (text inputs); any responder with an
    // input view brings the keyboard area up too.
    virtual bool isTextInput() const { return false; }
    // Where a text input's caret stands, in its own coordinates: what the window keeps in sight
    // above the keyboard while it is typed in. By default the whole view.
    virtual QRectF caretRect() const { return QRectF(QPointF(0, 0), frame().size()); }
    bool isFirstResponder() const;
    // Resigns the first responder when it is this view or inside it; false when it refused.
    bool endEditing(bool force);
    // Asks the keyboard to take this responder's input views again.
    void reloadInputViews();

    // Accessibility: the identifier is the object name. The bridge (`accessibility/`) reads what
    // follows; setters announce their change to assistive technology.
    QString accessibilityIdentifier() const { return objectName(); }
    void setAccessibilityIdentifier(const QString& identifier) { setObjectName(identifier); }
    virtual QString accessibilityLabel() const { return accessibleName(); }
    void setAccessibilityLabel(const QString& label) { setAccessibleName(label); }
    virtual QString accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(const QString& value);
    // The hint is the accessible description.
    QString accessibilityHint() const { return accessibleDescription(); }
    void setAccessibilityHint(const QString& hint) { setAccessibleDescription(hint); }
    // An element is read as one: its subviews stay out of the accessibility tree.
    virtual bool isAccessibilityElement() const { return isAccessibilityElement_; }
    // The role a screen reader announces. NoRole lets the bridge decide: a view with a label is
    // text (or a group, with children), a plain container is filler.
    virtual QAccessible::Role accessibilityRole() const { return accessibilityRole_; }
    void setAccessibilityRole(QAccessible::Role role) { accessibilityRole_ = role; }
    // States beyond those of the widget (visible, enabled, focused): checked, selected, busy.
    virtual QAccessible::State accessibilityState() const { return {}; }
    // The activation of assistive technology ("Press"): a view that can be tapped does what one
    // tap does and answers true.
    virtual bool accessibilityActivate() { return false; }
    // An adjustable view (a wheel) moves one step.
    virtual void accessibilityIncrement() {}
    virtual void accessibilityDecrement() {}
    // Offers the escape gesture from `start` up its responder chain; true when a view took it.
    static bool offerEscape(Responder* start);
    void setIsAccessibilityElement(bool element) { isAccessibilityElement_ = element; }
    // The widget that speaks for this view on the bus (a text field's editor), told of its changes
    // too.
    virtual QWidget* accessibilitySpeaker() const { return nullptr; }
    // The order a screen reader reads the shown subviews in: by default the order of their stacking.
    virtual QWidgetList accessibilityOrder(QWidgetList shown) const { return shown; }
    // Whether the view covers what its superview shows beneath it, which is then neither showing
    // nor pressed for assistive technology and out of the keyboard's reach until it goes: a view
    // lying over the whole of its superview that takes the touches there and shows itself there (a
    // dimming, an overlay, a sheet added as a child screen, the phone's settings page), the window's
    // layer of presented screens while it holds one, and the contextual menu while it shows. Nobody
    // marks a view so: it is read from where the view stands, what it takes and what it shows, so
    // that a covering view cannot be left out (`accessibility::isCoveredByModalView` reads it).
    bool coversWhatLiesBeneath() const;
    // A cover that keeps a screen reader within it (its modal state). A navigation's screen sliding
    // over another of its screens hides that one all the same, but is no such cover: the bar stands
    // over it, read before it, and stays within reach.
    bool isModalCover() const;
    // The view and its subviews stay out of the accessibility tree: what they show is said by another
    // element (a message's time by its bubble).
    bool accessibilityElementsHidden() const { return accessibilityElementsHidden_; }
    void setAccessibilityElementsHidden(bool hidden) { accessibilityElementsHidden_ = hidden; }

    // The widget geometry shown now, which differs from `frame()` while an animation runs.
    QRectF presentationFrame() const { return QRectF(geometry()); }

signals:
    // The widget moved or changed size on screen, animated or not.
    void geometryChanged();

protected:
    // A text input's caret moved: while it is the first responder its window keeps it in sight.
    void caretDidMove();
    // The widget that holds the subviews.
    QWidget* subviewContainer() const { return const_cast<View*>(this); }
    // Moves the coordinate space of the subviews (scrolling).
    void setBoundsOrigin(const QPointF& origin);
    virtual void layoutSubviews() {}
    virtual void drawRect(QPainter& painter, const QRectF& rect) {}
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void tintColorDidChange() { update(); }
    // Whether its drawing covers every pixel of its rectangle; a subclass that draws more than its
    // background says so and calls updateOpaqueness when that changes.
    virtual bool fillsBounds() const;
    void updateOpaqueness();
    // The window changed its first responder to or from this view.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // A view that composes accessibilityLabel() or accessibilityValue() calls these where what they
    // are made of changes, so that a screen reader hears the new words; only a change is announced.
    void accessibilityLabelDidChange();
    void accessibilityValueDidChange();
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape offers the escape gesture from this view up the responder chain, once.
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ViewController;
    friend class ViewAnimation;
    friend class Window;
    friend struct accessibility::Sight;

    void attach(QWidget* view, const std::function<void()>& placement);
    void applyGeometry();
    QRect shownGeometry() const;
    QRectF externalFrame() const;
    void applyAlpha(double alpha);
    bool holdsWidgetsOfQt() const;
    void setPresentedFrame(const QRectF& frame);
    void setPresentedTransform(const Transform& transform);
    void runLayout();
    void markSuperviewsForLayout();
    void notifyTintChanged();
    bool isShowingModelGeometry() const;
    // The view came or went as a cover: the window moves the keys off what it covers, or gives them
    // back.
    void coveringMayHaveChanged(bool came);

    QRectF frame_;
    QRectF presentedFrame_;
    QPointF boundsOrigin_;
    Transform transform_;
    Transform presentedTransform_;
    double alpha_ = 1;
    double presentedAlpha_ = 1;
    QColor backgroundColor_;
    QColor tintColor_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::black;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    // Some view among the subviews, or further down, waits for its layout.
    bool subviewNeedsLayout_ = false;
    bool layoutPosted_ = false;
    bool applyingGeometry_ = false;
    bool isAccessibilityElement_ = false;
    bool accessibilityElementsHidden_ = false;
    QAccessible::Role accessibilityRole_ = QAccessible::NoRole;
    QString accessibilityValue_;
    QString announcedLabel_;
    QString announcedValue_;
    // Whether the member saw some of it, whatever covers it, as the accessibility bridge last weighed it.
    bool inSight_ = false;
    ViewController* viewController_ = nullptr;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
};

// The view that a widget belongs to: itself, or the nearest view among its ancestors.
View* enclosingView(const QWidget* widget);

// A widget handed out as a shared object (by the container, for example): the handle deletes it only
// while it has no Qt parent, so adding it to a view hands ownership to the view.
template <class W>
std::shared_ptr<W> sharedWidget(W* widget) {
    QPointer<W> guard(widget);
    return std::shared_ptr<W>(widget, [guard](W*) {
        if (guard && !guard->parent()) delete guard.data();
    });
}

// QPainter hands a drawing of 96 runs of pixels or more to Qt's thread pool and waits for it, and
// on a busy machine the pool's threads wait for a core while the main thread waits for them. A view
// clipped around the views over it makes several runs a row, so a bar's height is enough: views
// draw what spans them in bands of a few rows, each well under that, on the main thread alone.
constexpr int PaintBandRows = 8;
void fillInBands(QPainter& painter, const QRectF& area, const QColor& color);
// The device pixels a point takes where the painter draws, when whole (a window's paint at any
// scale); 0 when scaled by a fraction (a backdrop's grab).
qreal wholePixelsPerPoint(const QPainter& painter);

// Shows a widget inside its superview as `View::setVisible` does; `show` is the widget's own show
// (for a widget of Qt's, `widget->show()`).
void showInSuperview(QWidget* widget, const std::function<void()>& show);

}  // namespace tovrin::ui
