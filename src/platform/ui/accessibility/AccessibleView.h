#pragma once

#include <QAccessibleWidget>
#include <memory>

namespace tovrin::ui {

class ScrollView;
class TapGestureRecognizer;
class View;

namespace accessibility {

// What the tree says is showing, the widget's own visibility aside: a view some part of which the
// member can see in the window. Nothing holding it is at alpha 0, it is not clipped away, nor wholly
// under the keyboard and its input bar, nor covered. The one rule for the showing state and for
// what is announced as appearing.
bool isOnScreen(const QWidget* widget);
// The same, whatever covers it: what the member would see of it but for a covering view, whose own
// appearance stands for what it covers.
bool isInSightWhateverCoversIt(const QWidget* widget);

// The part of the widget the window shows, in the window's coordinates: clipped by the window and by
// every view holding it (a scroll view's visible area among them).
QRect shownRect(const QWidget* widget);
// Whether the widget lies wholly outside its ancestors (a banner waiting above the window, a cell
// scrolled away): nothing of it shows, so assistive technology must not take it as showing.
bool isClippedAway(const QWidget* widget);
// Whether the shown keyboard lies in front of all the window shows of the widget: its keys (or the
// input view in their place: a date wheel), and over the band of an accessory that lets touches
// through, the bar the screen draws there (the chat's input bar). What lies beneath them is out of
// sight, as for the eye.
bool isUnderTheKeyboard(const QWidget* widget);

// Whether a covering view (`View::coversWhatLiesBeneath`: a dimming, an overlay, a sheet, a
// presented screen, the contextual menu) stands above the widget in the window: what it covers is
// neither heard as showing nor pressed, takes no keyboard focus and no key, as nothing of it can be
// reached.
bool isCoveredByModalView(const QWidget* widget);
// The covering view painted in front of the widget, if any.
View* coverOver(const QWidget* widget);
// The covering view painted in front of all others inside the widget, if any.
View* frontmostCoverWithin(const QWidget* widget);

// A widget the toolkit draws with and no person acts on, neither a view nor a control (a scroll
// indicator, the picture of a view's old look that a transition fades out): no object of the tree,
// never listed by what holds it nor announced.
void keepOutOfTheTree(QWidget* widget);
bool isKeptOutOfTheTree(const QWidget* widget);

// A name as a screen reader says it: on one line, each line break (a title set on two lines for
// the eye, a banner's two lines, a text someone wrote) read as the space a one-line label shows.
QString oneLine(const QString& name);

// The single-tap recognizer a person's tap on the view reaches: the view's own, or for an
// accessibility element one on what it holds. A view with one is something a person presses.
std::shared_ptr<TapGestureRecognizer> tapRecognizer(const View* view);

// Siblings in the order a person reads them where they stand: top to bottom, then left to right;
// or left to right alone, along a bar.
QWidgetList inReadingOrder(QWidgetList widgets);
QWidgetList leftToRight(QWidgetList widgets);

// Whether assistive technology is offered "Press" on the view (what the hardware keyboard's focus
// also stops at).
bool offersPress(View* view);
// Whether it is offered a step up and down (a slider, a wheel): the keyboard's focus stops at it too,
// and the arrows step it.
bool offersSteps(View* view);
// What "Press" (and Space or Return on the focused view) does: the view's own activation, else the
// single tap a hand would make; false when neither applies, or a modal view covers it.
bool press(View* view);

}  // namespace accessibility

// What assistive technology reads of a toolkit view: the role, label, hint, value and states the
// view and the screens set on it, and "Press" (or a step up and down) through the view's own tap
// path. An accessibility element is read as one, without its subviews.
class AccessibleView : public QAccessibleWidget {
public:
    explicit AccessibleView(View* view);

    View* view() const;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

protected:
    // The subviews a person hears: none for an element, else the widgets not hidden.
    virtual QWidgetList accessibleChildren() const;

private:
    QString ownText(QAccessible::Text t) const;
    bool hasAccessibleChildren() const;
    bool isAdjustable() const;
    bool isPressable() const;
};

// A scroll view: a pane whose value is its position along the axis it scrolls, from the resting
// start to the resting end; setting the value scrolls. Its subviews come in reading order (top to
// bottom, then left to right), so a collection's cells are heard in the order of their items.
class AccessibleScrollView : public AccessibleView, public QAccessibleValueInterface {
public:
    explicit AccessibleScrollView(ScrollView* view);

    QAccessible::Role role() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

protected:
    QWidgetList accessibleChildren() const override;

private:
    ScrollView* scrollView() const;
    // Vertical unless only the width exceeds the bounds.
    bool scrollsHorizontally() const;
};

// A spin box (a picker's wheel): its value is also its text, read-only, since the desktop bus
// carries no text value and screen readers read a spin button's text.
class AccessibleSpinView : public AccessibleView, public QAccessibleTextInterface {
public:
    explicit AccessibleSpinView(View* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    // Its value is its text: described by its hint alone while it has one.
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QString shown() const;
};

}  // namespace tovrin::ui
