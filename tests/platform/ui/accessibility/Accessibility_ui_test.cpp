/*
 * Drives the UI toolkit's views through Qt's accessibility layer the way a screen reader does. A
 * fixture installs a Qt update handler that writes every event into a shared log as
 * "Event[:states] objectName"; `eventsOf` drains the main queue before reading that log, because
 * shows and hides reach the bus only as the turn ends. The helper `heard` flattens an object's
 * interface into one line, so expectations compare role, name, description, value, states and
 * actions in a single string. The tests cover names and values, presses, lists and their recycled
 * cells, text editors, pickers, alerts, covers and the keyboard. `test::HeardShowings` tracks
 * which objects a screen reader believes are showing.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaEnum>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/ui/accessibility/AccessibilityFactory.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/LocationAuthorizationAlert.h"
#include "platform/ui/controllers/MenuController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/scrolling/CollectionViewCell.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Window.h"
#include "support/AccessibilityTestSupport.h"
#include "support/ObjectWithoutTypeInformation.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// One line of what a screen reader gets from an object: role, name, description, value, the
// states that matter here and the action names.
QString heard(QObject* object) {
    // `queryAccessibleInterface` gives null for an object Qt has no interface for. Returning
    // "(none)" lets an expectation fail with readable text instead of the helper dereferencing
    // null.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    if (!face) return QStringLiteral("(none)");
    const QAccessible::State state = face->state();
    QStringList states;
    // The fixed order of this table decides the order in which states appear between the braces.
    // For example, a toggled switch reads "{checkable checked}", never "{checked checkable}".
    const std::pair<bool, const char*> flags[] = {
        {bool(state.invisible), "invisible"}, {bool(state.disabled), "disabled"},
        {bool(state.checkable), "checkable"}, {bool(state.checked), "checked"},
        {bool(state.selected), "selected"},   {bool(state.busy), "busy"},
        {bool(state.editable), "editable"},   {bool(state.passwordEdit), "password"},
        {bool(state.multiLine), "multiline"},
    };
    for (const auto& [on, name] : flags)
        if (on) states << QString::fromLatin1(name);
    QStringList actions;
    // Objects without an action interface print "[]".
    if (auto* actionFace = face->actionInterface()) actions = actionFace->actionNames();
    // The set-focus action is dropped so the expected strings list only the actions the tests care
    // about (Press, increase, decrease), whatever focus support an interface adds.
    actions.removeAll(QAccessibleActionInterface::setFocusAction());
    // The description is printed as "hint". For example, a titled button reads: Button "Log In"
    // hint "" value "" {} [Press]. The role name comes from QMetaEnum, so it is the enum key, such
    // as PageTab or EditableText.
    return QStringLiteral("%1 \"%2\" hint \"%3\" value \"%4\" {%5} [%6]")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(face->role())),
             face->text(QAccessible::Name), face->text(QAccessible::Description),
             face->text(QAccessible::Value), states.join(QLatin1Char(' ')), actions.join(QLatin1Char(' ')));
}

// The events assistive technology is told of, as "Event objectName" (with the changed states).
std::vector<QString>& heardEvents() {
    // The log is a function-local static because a Qt update handler is a plain function pointer
    // and can capture nothing. It outlives each test, which is why SetUp and `forgetHeard` clear
    // it.
    static std::vector<QString> events;
    return events;
}

void recordEvent(QAccessibleEvent* event) {
    // The event type is turned into its enum key, such as ObjectShow or NameChanged; this key is
    // the first word of each log line.
    QString line = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type()));
    // Only these five changed states are appended, in this order. Disabling a button therefore
    // logs "StateChanged:disabled", and any other changed state logs a bare "StateChanged".
    if (event->type() == QAccessible::StateChanged) {
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        if (changed.checked) line += QStringLiteral(":checked");
        if (changed.selected) line += QStringLiteral(":selected");
        if (changed.disabled) line += QStringLiteral(":disabled");
        if (changed.busy) line += QStringLiteral(":busy");
        if (changed.invisible) line += QStringLiteral(":invisible");
    }
    // An event with no object still gets its separating space and ends up with an empty name, so
    // it matches no name a test asks for.
    heardEvents().push_back(line + QLatin1Char(' ') +
                            (event->object() ? event->object()->objectName() : QString()));
}

// Shows and hides reach assistive technology as the turn ends: what it heard is read once the turn
// the test made its change in has ended.
std::vector<QString> eventsOf(const QString& objectName) {
    // Draining first lets the shows and hides that are queued for the end of the current turn
    // reach the log before it is filtered.
    test::drainMainQueue();
    std::vector<QString> mine;
    // Lines are matched by their ending " objectName", and only the first space-separated word is
    // kept. Names with spaces, such as a case's description, therefore still yield just
    // "StateChanged:disabled" or "ObjectHide".
    for (const QString& event : heardEvents())
        if (event.endsWith(QLatin1Char(' ') + objectName))
            mine.push_back(event.section(QLatin1Char(' '), 0, 0));
    return mine;
}

// What was heard so far is forgotten, once the turn has ended.
void forgetHeard() {
    // Draining before clearing throws away events still pending from earlier steps, so they cannot
    // land in the next step's log.
    test::drainMainQueue();
    heardEvents().clear();
}

// While it lives, what reaches the bus through the toolkit's announcements is recorded.
struct ThroughTheToolkit {
    // While an instance lives, the subtree announcements the toolkit makes itself are routed to
    // `recordEvent`. This lets tests see which root a shown or hidden subtree is announced by.
    ThroughTheToolkit() { accessibility::announceSubtreesByTheirRoot(&recordEvent); }
    // The call without a handler ends the routing when the scope closes.
    ~ThroughTheToolkit() { accessibility::announceSubtreesByTheirRoot(); }
};

// Each test runs in one shown window, with `recordEvent` as Qt's update handler and an empty log.
class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler goes in before accessibility is activated, and the previous one is kept so
        // TearDown can put it back.
        previous_ = QAccessible::installUpdateHandler(&recordEvent);
        // ASSERT in SetUp stops the test when no accessibility can be activated, since every
        // expectation here depends on it.
        ASSERT_TRUE(test::activateAccessibility());
        window_.show();
        // Clearing after the show drops the window's own appearance, so each test starts from
        // nothing heard.
        heardEvents().clear();
    }
    void TearDown() override {
        window_.hide();
        // Hiding the window queues hides. Draining and clearing them before the old handler
        // returns keeps them inside this test.
        forgetHeard();
        QAccessible::installUpdateHandler(previous_);
    }
    template <class T>
    T* place(T* view, const QRectF& frame = QRectF(10, 40, 200, 44)) {
        view->setFrame(frame);
        window_.addSubview(view);
        return view;
    }
    static void press(QObject* object) {
        // Presses through the accessible action, as assistive technology does, not through a
        // synthesized touch. The object is assumed to have both an interface and an action
        // interface.
        QAccessible::queryAccessibleInterface(object)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    }

    // The window has no parent widget and is shown afresh for every test.
    Window window_{nullptr};
    QAccessible::UpdateHandler previous_ = nullptr;
};

// One row of the table test. `name` is also given to the view as its object name, so `eventsOf`
// can pick its events out of the log. `before` and `after` are `heard` lines, and `events` are the
// event words expected for the change alone.
struct Change {
    const char* name;
    std::function<View*(QWidget* host)> make;
    std::function<void(View*)> change;
    QString before;
    QString after;
    std::vector<QString> events;
};

// For every toolkit class, the test reads what a screen reader hears, makes one change, reads
// again and checks that exactly the listed events were sent for that view.
TEST_F(Accessibility, EachToolkitClassIsHeardAsAPersonExpectsBeforeAndAfterItsPropertiesChange) {
    // Routes shows and hides through the toolkit's announcements, so a hidden button is heard by
    // its own ObjectHide.
    const ThroughTheToolkit throughTheToolkit;
    const Change cases[] = {
        {"a plain container is filler",
         [](QWidget*) { return new View(); },
         [](View* view) { view->setAccessibilityLabel(QStringLiteral("Your photo")); },
         QStringLiteral("Client \"\" hint \"\" value \"\" {} []"),
         QStringLiteral("StaticText \"Your photo\" hint \"\" value \"\" {} []"),
         {QStringLiteral("NameChanged")}},
        {"a view's value",
         [](QWidget*) {
             // Marking a bare view as an element turns it into StaticText. Its value is then
             // expected both as the description, printed as hint, and as the value, because the
             // bus carries the words in the description.
             auto* view = new View();
             view->setAccessibilityLabel(QStringLiteral("Filters"));
             view->setIsAccessibilityElement(true);
             return view;
         },
         [](View* view) { view->setAccessibilityValue(QStringLiteral("Online Now")); },
         QStringLiteral("StaticText \"Filters\" hint \"\" value \"\" {} []"),
         QStringLiteral("StaticText \"Filters\" hint \"Online Now\" value \"Online Now\" {} []"),
         {QStringLiteral("ValueChanged")}},
        {"a button named by its title, then by a label",
         [](QWidget*) {
             auto* button = new Button();
             button->setTitle(QStringLiteral("Log In"));
             return button;
         },
         [](View* view) { view->setAccessibilityLabel(QStringLiteral("Sign in")); },
         QStringLiteral("Button \"Log In\" hint \"\" value \"\" {} [Press]"),
         QStringLiteral("Button \"Sign in\" hint \"\" value \"\" {} [Press]"),
         {QStringLiteral("NameChanged")}},
        {"a form row's choice, heard after its name",
         [](QWidget*) {
             // A button's value is expected to be reported after its name as description and
             // value, just as for a plain element. The button keeps its Press action.
             auto* button = new Button();
             button->setTitle(QStringLiteral("Height"));
             return button;
         },
         [](View* view) { view->setAccessibilityValue(QStringLiteral("6' 1\"")); },
         QStringLiteral("Button \"Height\" hint \"\" value \"\" {} [Press]"),
         QStringLiteral("Button \"Height\" hint \"6' 1\"\" value \"6' 1\"\" {} [Press]"),
         {QStringLiteral("ValueChanged")}},
        {"a button disabled",
         [](QWidget*) {
             auto* button = new Button();
             button->setTitle(QStringLiteral("Next"));
             return button;
         },
         [](View* view) { view->setEnabled(false); },
         QStringLiteral("Button \"Next\" hint \"\" value \"\" {} [Press]"),
         QStringLiteral("Button \"Next\" hint \"\" value \"\" {disabled} [Press]"),
         {QStringLiteral("StateChanged:disabled")}},
        {"a button hidden",
         [](QWidget*) {
             // Hiding is expected to be heard as ObjectHide, not as a StateChanged event, with the
             // invisible state in `heard`.
             auto* button = new Button();
             button->setTitle(QStringLiteral("Join"));
             return button;
         },
         [](View* view) { view->setHidden(true); },
         QStringLiteral("Button \"Join\" hint \"\" value \"\" {} [Press]"),
         QStringLiteral("Button \"Join\" hint \"\" value \"\" {invisible} [Press]"),
         {QStringLiteral("ObjectHide")}},
        {"a button faded out",
         [](QWidget*) {
             // Alpha 0 is treated like hiding: the view reads invisible and is announced with
             // ObjectHide.
             auto* button = new Button();
             button->setTitle(QStringLiteral("Retry"));
             return button;
         },
         [](View* view) { view->setAlpha(0); },
         QStringLiteral("Button \"Retry\" hint \"\" value \"\" {} [Press]"),
         QStringLiteral("Button \"Retry\" hint \"\" value \"\" {invisible} [Press]"),
         {QStringLiteral("ObjectHide")}},
        {"a button selected, as a tab",
         [](QWidget*) {
             // An explicit role overrides the button's own Button role. Selection then shows as
             // the selected state and the StateChanged:selected event.
             auto* button = new Button();
             button->setAccessibilityLabel(QStringLiteral("Favorites"));
             button->setAccessibilityRole(QAccessible::PageTab);
             return button;
         },
         [](View* view) { static_cast<Button*>(view)->setSelected(true); },
         QStringLiteral("PageTab \"Favorites\" hint \"\" value \"\" {} [Press]"),
         QStringLiteral("PageTab \"Favorites\" hint \"\" value \"\" {selected} [Press]"),
         {QStringLiteral("StateChanged:selected")}},
        {"a switch toggled",
         [](QWidget*) {
             // A switch is heard as a checkable CheckBox. Turning it on adds "checked" and sends
             // StateChanged:checked.
             auto* toggle = new Switch();
             toggle->setAccessibilityLabel(QStringLiteral("Online Now"));
             return toggle;
         },
         [](View* view) { static_cast<Switch*>(view)->setOn(true); },
         QStringLiteral("CheckBox \"Online Now\" hint \"\" value \"\" {checkable} [Press]"),
         QStringLiteral("CheckBox \"Online Now\" hint \"\" value \"\" {checkable checked} [Press]"),
         {QStringLiteral("StateChanged:checked")}},
        {"a label's text",
         [](QWidget*) { return new Label(QStringLiteral("Password")); },
         [](View* view) { static_cast<Label*>(view)->setText(QStringLiteral("Wrong password")); },
         QStringLiteral("StaticText \"Password\" hint \"\" value \"\" {} []"),
         QStringLiteral("StaticText \"Wrong password\" hint \"\" value \"\" {} []"),
         {QStringLiteral("NameChanged")}},
        {"a label's words restyled, heard alike and not told again",
         [](QWidget*) { return new Label(QStringLiteral("Nearby")); },
         [](View* view) {
             // Font, line count, colour and an attributed string with the same words leave the
             // heard text as it was. The empty event list requires that none of these four calls
             // sends NameChanged.
             auto* label = static_cast<Label*>(view);
             label->setFont(Font::boldSystemFont(21));
             label->setNumberOfLines(2);
             label->setTextColor(Qt::red);
             label->setAttributedText(AttributedString(QStringLiteral("Nearby")));
         },
         QStringLiteral("StaticText \"Nearby\" hint \"\" value \"\" {} []"),
         QStringLiteral("StaticText \"Nearby\" hint \"\" value \"\" {} []"),
         {}},
        {"a spinner turning",
         [](QWidget*) {
             // A spinner is kept visible while stopped, so the change from stopped to spinning is
             // heard only as the busy state.
             auto* spinner = new ActivityIndicatorView();
             spinner->setHidesWhenStopped(false);
             return spinner;
         },
         [](View* view) { static_cast<ActivityIndicatorView*>(view)->startAnimating(); },
         QStringLiteral("ProgressBar \"\" hint \"\" value \"\" {} []"),
         QStringLiteral("ProgressBar \"\" hint \"\" value \"\" {busy} []"),
         {QStringLiteral("StateChanged:busy")}},
    };
    for (const Change& c : cases) {
        // SCOPED_TRACE puts the case name into each failure, since all cases share one loop.
        SCOPED_TRACE(c.name);
        // The host argument is the fixture's window. Every case's factory ignores it and returns a
        // fresh, unparented view that `place` adds.
        View* view = place(c.make(&window_));
        view->setObjectName(QString::fromLatin1(c.name));
        EXPECT_EQ(heard(view), c.before);
        // Forgetting between the two readings means the events compared afterwards are those of
        // the change alone, not those of placing the view.
        forgetHeard();
        c.change(view);
        EXPECT_EQ(heard(view), c.after);
        // The whole sequence must match. An extra, duplicated or reordered event fails the case as
        // much as a missing one.
        EXPECT_EQ(eventsOf(view->objectName()), c.events);
        // Each view is deleted before the next case, so every case starts with only one test view
        // in the window.
        delete view;
    }
}

TEST_F(Accessibility, PressTapsAControlExactlyOnceThroughItsTargets) {
    auto* button = place(new Button());
    button->setTitle(QStringLiteral("Log In"));
    std::vector<int> sent;
    // This target listens for all touch events and the primary action together. One press sends
    // TouchDown, TouchUpInside and PrimaryActionTriggered, each matching the mask once, so three
    // entries are expected.
    button->addTarget(Control::AllTouchEvents | Control::PrimaryActionTriggered,
                      [&](Control&) { sent.push_back(0); });
    int touchDown = 0;
    int upInside = 0;
    int primary = 0;
    button->addTarget(Control::TouchDown, [&](Control&) { ++touchDown; });
    button->addTarget(Control::TouchUpInside, [&](Control&) { ++upInside; });
    button->addTarget(Control::PrimaryActionTriggered, [&](Control&) { ++primary; });
    // The press action must act like one full tap: one TouchDown, one TouchUpInside and one
    // primary action, and no highlight left behind afterwards.
    press(button);
    EXPECT_EQ(touchDown, 1);
    EXPECT_EQ(upInside, 1);
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_FALSE(button->isHighlighted());

    button->setEnabled(false);
    // A disabled control ignores the press action, so the TouchUpInside count stays at 1.
    press(button);
    EXPECT_EQ(upInside, 1) << "a disabled button does nothing";

    auto* toggle = place(new Switch());
    int valueChanges = 0;
    toggle->addTarget(Control::ValueChanged, [&](Control&) { ++valueChanges; });
    // On a switch, each press flips the value and sends one ValueChanged: on after the first
    // press, off after the second.
    press(toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(valueChanges, 1);
    press(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(valueChanges, 2);
}

// Data source and delegate of a three-item collection. Each cell is a labelled element, "Member 0"
// to "Member 2", and every selection's item index is recorded.
class Rows : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int numberOfItemsInSection(CollectionView&, int) override { return 3; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& path) override {
        // The "cell" identifier must match the one registered on the collection before
        // `reloadData`.
        auto* cell = view.dequeueReusableCell<CollectionViewCell>(QStringLiteral("cell"), path);
        cell->setAccessibilityLabel(QStringLiteral("Member %1").arg(path.item));
        cell->setIsAccessibilityElement(true);
        return cell;
    }
    // The test expects exactly one entry after a single press, so a doubled selection call would
    // show up here.
    void didSelectItem(CollectionView&, const IndexPath& path) override { selected.push_back(path.item); }
    std::vector<int> selected;
};

TEST_F(Accessibility, ACellIsAListItemThatPressSelectsOnce) {
    auto rows = std::make_shared<Rows>();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    // 90-point items in a 300 by 300 view fit all three items on the first row, so item 1 has a
    // cell once layout has run.
    layout->setItemSize(QSizeF(90, 90));
    auto* collection = place(new CollectionView(layout), QRectF(0, 0, 300, 300));
    collection->registerCell(QStringLiteral("cell"), [] { return new CollectionViewCell(); });
    collection->setDataSource(rows);
    collection->setDelegate(rows);
    collection->reloadData();
    // Cells exist only after layout, so `cellForItemAtIndexPath` would give null before this call.
    collection->layoutIfNeeded();
    CollectionViewCell* cell = collection->cellForItemAtIndexPath(IndexPath{0, 1});
    ASSERT_TRUE(cell);
    cell->setObjectName(QStringLiteral("cell"));
    // Only the first word, the role, is compared for the collection. The list's name, value and
    // states are not part of this test.
    EXPECT_EQ(heard(collection).section(QLatin1Char(' '), 0, 0), QStringLiteral("List"));
    EXPECT_EQ(heard(cell), QStringLiteral("ListItem \"Member 1\" hint \"\" value \"\" {} [Press]"));
    // A cell made an element hides its subviews from the tree, so it is expected to report no
    // children.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cell)->childCount(), 0);
    forgetHeard();
    // Pressing the cell goes through the delegate's `didSelectItem` and marks the cell selected.
    // Both happen once, with a single StateChanged:selected event.
    press(cell);
    EXPECT_EQ(rows->selected, std::vector<int>{1});
    EXPECT_EQ(heard(cell), QStringLiteral("ListItem \"Member 1\" hint \"\" value \"\" {selected} [Press]"));
    EXPECT_EQ(eventsOf(QStringLiteral("cell")),
              std::vector<QString>{QStringLiteral("StateChanged:selected")});
    // The bus carries no words as a value: an item is described by its value, then by its hint, as
    // a screen reader reads them after its name (a hint hides no value: the filter bar's "Filters On").
    cell->setAccessibilityValue(QStringLiteral("2 unread"));
    EXPECT_EQ(
        heard(cell),
        QStringLiteral("ListItem \"Member 1\" hint \"2 unread\" value \"2 unread\" {selected} [Press]"));
    cell->setAccessibilityHint(QStringLiteral("Opens the chat"));
    EXPECT_EQ(heard(cell),
              QStringLiteral("ListItem \"Member 1\" hint \"2 unread, Opens the chat\" value \"2 unread\" "
                             "{selected} [Press]"));
}

// A text field is a Client with nothing to say. Its single child, the editor, carries the field's
// label as name, the placeholder as description and the text as value, and exposes text and
// editable-text interfaces.
TEST_F(Accessibility, TextFieldsSpeakThroughTheirEditorAndSecureOnesNeverShowTheirText) {
    auto* field = place(new TextField());
    field->setAccessibilityLabel(QStringLiteral("Email"));
    field->setPlaceholder(QStringLiteral("Your e-mail"));
    field->setText(QStringLiteral("demo@tovrin.test"));
    QAccessibleInterface* fieldFace = QAccessible::queryAccessibleInterface(field);
    // The wrapper's empty line means a screen reader reads the field only through its editor, not
    // twice.
    EXPECT_EQ(heard(field), QStringLiteral("Client \"\" hint \"\" value \"\" {} []"));
    ASSERT_EQ(fieldFace->childCount(), 1);
    QAccessibleInterface* editor = fieldFace->child(0);
    EXPECT_EQ(heard(editor->object()),
              QStringLiteral(
                  "EditableText \"Email\" hint \"Your e-mail\" value \"demo@tovrin.test\" {editable} []"));
    ASSERT_TRUE(editor->textInterface());
    // Offsets are characters, so 0 to 4 gives the first four characters of the text.
    EXPECT_EQ(editor->textInterface()->text(0, 4), QStringLiteral("demo"));
    ASSERT_TRUE(editor->editableTextInterface());
    // Text inserted at offset 4 through the accessible editable-text interface must reach the
    // field's own text, not just the editor's.
    editor->editableTextInterface()->insertText(4, QStringLiteral("2"));
    EXPECT_EQ(field->text(), QStringLiteral("demo2@tovrin.test"));

    // Secure entry removes the text and editable-text interfaces and empties the value. The
    // placeholder stays as the description, and the password state is added.
    field->setSecureTextEntry(true);
    field->setAccessibilityLabel(QStringLiteral("Password"));
    field->setText(QStringLiteral("sandbox"));
    EXPECT_EQ(
        heard(editor->object()),
        QStringLiteral("EditableText \"Password\" hint \"Your e-mail\" value \"\" {editable password} []"));
    EXPECT_FALSE(editor->textInterface());
    EXPECT_FALSE(editor->editableTextInterface());
    // Name, description, value and help are each checked, so the typed secret appears in none of
    // the four texts a screen reader can ask for.
    for (auto t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        EXPECT_FALSE(editor->text(t).contains(QStringLiteral("sandbox")));

    field->setEnabled(false);
    // Disabling the field is expected to reach its editor's state as well.
    EXPECT_TRUE(editor->state().disabled);
}

// The application object installs the widgets' own factory after its start; that one answers for
// line editors too, and must not win over the text field's.
QAccessibleInterface* widgetsOwnFactory(const QString& className, QObject* object) {
    // This factory answers only for QLineEdit, with a generic widget interface. Every other class
    // gets null and falls through to the other installed factories.
    if (className == QLatin1String("QLineEdit")) return new QAccessibleWidget(static_cast<QWidget*>(object));
    return nullptr;
}

TEST_F(Accessibility, ATextFieldsEditorIsTheFieldsEvenWhenAnotherFactoryCameLater) {
    // The factory goes in before the field is made, so it is in place when the field's editor
    // interface is first asked for.
    QAccessible::installFactory(&widgetsOwnFactory);
    auto* field = place(new TextField());
    field->setAccessibilityLabel(QStringLiteral("Email"));
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(field)->child(0);
    // It is removed straight after the query so that no later test sees it. The interface already
    // obtained stays in use.
    QAccessible::removeFactory(&widgetsOwnFactory);
    ASSERT_TRUE(editor);
    // The expected name comes from the field's label, which only the field's own editor interface
    // knows.
    EXPECT_EQ(editor->text(QAccessible::Name), QStringLiteral("Email"));
}

TEST_F(Accessibility, ATextViewIsMultiLineEditableText) {
    auto* textView = place(new TextView());
    textView->setAccessibilityLabel(QStringLiteral("About me"));
    textView->setText(QStringLiteral("Hello there.\nSecond line"));
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(textView)->child(0);
    ASSERT_TRUE(editor);
    EXPECT_EQ(heard(editor->object()),
              QStringLiteral("EditableText \"About me\" hint \"\" value \"Hello there.\nSecond line\" "
                             "{editable multiline} []"));
    // `textAtOffset` reports the boundaries it found through these two outputs. The test reads
    // only the returned text.
    int start = 0;
    int end = 0;
    // "Hello there." takes offsets 0 to 11, with the line break at 12. Offset 14 is therefore
    // inside "Second line", and the line boundary returns that line without its break.
    EXPECT_EQ(editor->textInterface()->textAtOffset(14, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Second line"));
    // Offset 2 lies inside "Hello", and the word boundary stops before the space.
    EXPECT_EQ(editor->textInterface()->textAtOffset(2, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("Hello"));
}

// A picker source with one component of three rows, titled "18 years" to "20 years". The component
// gets a fixed accessible label and hint, and each selected row is recorded.
class Wheel : public PickerViewDataSource, public PickerViewDelegate {
public:
    int numberOfComponents(PickerView&) override { return 1; }
    int numberOfRowsInComponent(PickerView&, int) override { return 3; }
    std::optional<QString> titleForRow(PickerView&, int row, int) override {
        return QStringLiteral("%1 years").arg(18 + row);
    }
    std::optional<QString> accessibilityLabelForComponent(PickerView&, int) override {
        return QStringLiteral("Minimum age");
    }
    std::optional<QString> accessibilityHintForComponent(PickerView&, int) override {
        return QStringLiteral("Swipe up or down");
    }
    void didSelectRow(PickerView&, int row, int) override { selected.push_back(row); }
    std::vector<int> selected;
};

TEST_F(Accessibility, APickerWheelIsASpinBoxWhoseStepsTurnItOneRow) {
    auto wheel = std::make_shared<Wheel>();
    auto* picker = place(new PickerView(), QRectF(0, 0, 320, 216));
    picker->setDataSource(wheel);
    picker->setDelegate(wheel);
    picker->reloadAllComponents();
    picker->layoutIfNeeded();
    // The picker names its first component "PickerComponent0". The test finds it through the
    // window, so the lookup also checks that the component is in the window's tree.
    auto* component = window_.findChild<View*>(QStringLiteral("PickerComponent0"));
    ASSERT_TRUE(component);
    // The first `arg` puts a literal "%1" back in place of %1 and the increase and decrease action
    // names in place of %2. Later calls to `spin.arg` can then fill in only the row title.
    const QString spin =
        QStringLiteral("SpinBox \"Minimum age\" hint \"Swipe up or down\" value \"%1\" {} [%2]")
            .arg(QStringLiteral("%1"), QAccessibleActionInterface::increaseAction() + QLatin1Char(' ') +
                                           QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(heard(component), spin.arg(QStringLiteral("18 years")));
    forgetHeard();
    // One increase step is expected to move the wheel down one row, from "18 years" to "19 years",
    // and to tell the delegate row 1.
    QAccessible::queryAccessibleInterface(component)->actionInterface()->doAction(
        QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(heard(component), spin.arg(QStringLiteral("19 years")));
    EXPECT_EQ(wheel->selected, std::vector<int>{1});
    EXPECT_EQ(eventsOf(QStringLiteral("PickerComponent0")),
              (std::vector<QString>{QStringLiteral("ValueChanged"), QStringLiteral("TextUpdated")}));
    // From row 1, the first decrease reaches row 0 and records it. The second has no row before
    // the first to go to, so nothing more is recorded and the recorded rows stay {1, 0}.
    QAccessible::queryAccessibleInterface(component)->actionInterface()->doAction(
        QAccessibleActionInterface::decreaseAction());
    QAccessible::queryAccessibleInterface(component)->actionInterface()->doAction(
        QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(heard(component), spin.arg(QStringLiteral("18 years")));
    EXPECT_EQ(wheel->selected, (std::vector<int>{1, 0})) << "no step past the first row";
}

// The desktop bus carries no text value: a spin button is read by its text, as screen readers do.
TEST_F(Accessibility, APickerWheelsRowIsItsReadOnlyTextAndEachNewRowIsAnnouncedAsATextChange) {
    auto wheel = std::make_shared<Wheel>();
    auto* picker = place(new PickerView(), QRectF(0, 0, 320, 216));
    picker->setDataSource(wheel);
    picker->setDelegate(wheel);
    picker->reloadAllComponents();
    picker->layoutIfNeeded();
    auto* component = window_.findChild<View*>(QStringLiteral("PickerComponent0"));
    ASSERT_TRUE(component);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(component);
    QAccessibleTextInterface* text = face->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(face->editableTextInterface(), nullptr);
    EXPECT_FALSE(face->state().editable);
    // A length of -1 asks for the text to its end, the whole title.
    EXPECT_EQ(text->text(0, -1), QStringLiteral("18 years"));
    EXPECT_EQ(text->characterCount(), 8);
    // "18 years" has 8 characters, so offsets 3 to 8 are "years".
    EXPECT_EQ(text->text(3, 8), QStringLiteral("years"));

    std::vector<QString> replaced;
    // The handler must be a captureless lambda to convert to Qt's function pointer. It reaches the
    // local list through this static pointer, which is nulled again before the list goes out of
    // scope.
    static std::vector<QString>* changes = nullptr;
    changes = &replaced;
    // This replaces `recordEvent` for the rest of the test, so the shared log stays empty while
    // only text updates are collected.
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (event->type() == QAccessible::TextUpdated && changes) {
            auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            changes->push_back(update->textRemoved() + QStringLiteral(" -> ") + update->textInserted());
        }
    });
    const struct {
        const char* name;
        std::function<void()> turn;
        QString heard;
    } turns[] = {
        {"a step", [&] { face->actionInterface()->doAction(QAccessibleActionInterface::increaseAction()); },
         QStringLiteral("19 years")},
        {"a tap on the next row down",
         [&] {
             // Half the component's height places the tap on the selected row, and 32 points lower
             // lands on the next row down, expected to be "20 years". Draining animations lets the
             // wheel settle before its text is read.
             test::tap(component, QPointF(component->width() / 2, component->height() / 2 + 32));
             test::drainAnimations();
         },
         QStringLiteral("20 years")},
        {"the program selecting a row", [&] { picker->selectRow(0, 0, false); }, QStringLiteral("18 years")},
    };
    // `before` carries the previous title, so each turn must produce exactly one "old -> new" text
    // replacement.
    QString before = QStringLiteral("18 years");
    for (const auto& turn : turns) {
        replaced.clear();
        turn.turn();
        EXPECT_EQ(text->text(0, text->characterCount()), turn.heard) << turn.name;
        EXPECT_EQ(replaced, std::vector<QString>{before + QStringLiteral(" -> ") + turn.heard}) << turn.name;
        before = turn.heard;
    }
    // The pointer is nulled before the handler goes back to `recordEvent`, so the lambda can no
    // longer reach the local list.
    changes = nullptr;
    QAccessible::installUpdateHandler(&recordEvent);
}

TEST_F(Accessibility, AnAlertIsNamedByItsTitleAndHoldsItsButtons) {
    auto alert = std::make_shared<AlertController>(QStringLiteral("Location"), QStringLiteral("Allow it?"),
                                                   AlertController::Style::Alert);
    alert->addAction(
        std::make_shared<AlertAction>(QStringLiteral("Allow"), AlertAction::Style::Default, nullptr));
    // Asking for the view builds the alert's views, the box named "Alert" and its buttons.
    View* root = alert->view();
    auto* box = root->findChild<View*>(QStringLiteral("Alert"));
    ASSERT_TRUE(box);
    // Only the part before '{' is compared: role, name, description and value, not states or
    // actions. The title becomes the name and the message the description.
    EXPECT_EQ(heard(box).section(QLatin1Char('{'), 0, 0),
              QStringLiteral("AlertMessage \"Location\" hint \"Allow it?\" value \"\" "));
    auto* allow = box->findChild<Button*>(QStringLiteral("Allow"));
    ASSERT_TRUE(allow);
    EXPECT_EQ(heard(allow).section(QLatin1Char('{'), 0, 0),
              QStringLiteral("Button \"Allow\" hint \"\" value \"\" "));
}

// A sheet shows no title: a screen reader names it after what opened it, set before or after it
// was built; a title, when there is one, stays its name.
TEST_F(Accessibility, ASheetWithoutATitleIsNamedAsTheScreenNamesIt) {
    // Neither title nor message is given, so the sheet's name can only come from the accessibility
    // label.
    auto sheet = std::make_shared<AlertController>(QString(), QString(), AlertController::Style::ActionSheet);
    sheet->setAccessibilityLabel(QStringLiteral("Options"));
    sheet->addAction(std::make_shared<AlertAction>(QStringLiteral("Block"), AlertAction::Style::Default));
    auto* heardSheet = sheet->view()->findChild<View*>(QStringLiteral("ActionSheet"));
    ASSERT_TRUE(heardSheet);
    EXPECT_EQ(heard(heardSheet).section(QLatin1Char('{'), 0, 0),
              QStringLiteral("Dialog \"Options\" hint \"\" value \"\" "));
    // A label set after the sheet's views exist must also reach the name.
    sheet->setAccessibilityLabel(QStringLiteral("User actions"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(heardSheet)->text(QAccessible::Name), "User actions");

    auto titled = std::make_shared<AlertController>(QStringLiteral("Unit System"), QString(),
                                                    AlertController::Style::ActionSheet);
    // With a title present, the label set here is expected to be ignored in the sheet's name.
    titled->setAccessibilityLabel(QStringLiteral("Options"));
    auto* heardTitled = titled->view()->findChild<View*>(QStringLiteral("ActionSheet"));
    ASSERT_TRUE(heardTitled);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(heardTitled)->text(QAccessible::Name), "Unit System");
}

TEST_F(Accessibility, AnAlertsButtonsArePushButtonsWhosePressChoosesTheirActionOnce) {
    // Animations finish at once, so presenting and dismissing do not depend on timing.
    ImmediateAnimations immediate;
    auto root = std::make_shared<ViewController>();
    window_.setRootViewController(root);
    auto alert = std::make_shared<AlertController>(QStringLiteral("Please Update"), QString(),
                                                   AlertController::Style::Alert);
    int chosen = 0;
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Update Now"), AlertAction::Style::Default,
                                                   [&](AlertAction&) { ++chosen; }));
    root->presentViewController(alert, false);
    test::drainAnimations();
    // `test::find` looks the button up by name through the whole window, after the alert's
    // presentation has settled.
    auto* button = test::find<Button>(&window_, QStringLiteral("Update Now"));
    ASSERT_TRUE(button);
    EXPECT_EQ(heard(button), QStringLiteral("Button \"Update Now\" hint \"\" value \"\" {} [Press]"));
    // One press is expected both to run the action once and to dismiss the alert, leaving nothing
    // presented.
    press(button);
    test::drainAnimations();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Clearing the root controller lets the window drop what it holds before TearDown.
    window_.setRootViewController(nullptr);
}

// What slides out of what holds it is invisible, and told hidden; as it slides back, it is told
// showing, what it holds with it.
TEST_F(Accessibility, AViewOutsideWhatHoldsItIsInvisibleUntilItSlidesIn) {
    const ThroughTheToolkit throughTheToolkit;
    // The holder starts at y 100 and is 300 by 200. The banner starts at y -60, wholly above the
    // holder's top edge.
    auto* holder = place(new View(), QRectF(0, 100, 300, 200));
    auto* banner = new View();
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAccessibilityLabel(QStringLiteral("No connection"));
    banner->setFrame(QRectF(0, -60, 300, 60));
    holder->addSubview(banner);
    auto* dismiss = new Button();
    dismiss->setObjectName(QStringLiteral("dismiss"));
    dismiss->setTitle(QStringLiteral("Dismiss"));
    dismiss->setFrame(QRectF(250, 10, 40, 40));
    // The button lies inside the banner, so its visibility follows the banner's. It is expected
    // never to be announced on its own.
    banner->addSubview(dismiss);
    const struct {
        const char* name;
        QRectF bannerFrame;
        bool hidden;
    } places[] = {
        {"above the top edge", QRectF(0, -60, 300, 60), true},
        {"slid in", QRectF(0, 0, 300, 60), false},
        {"half out at the bottom", QRectF(0, 170, 300, 60), false},
        {"beyond the right edge", QRectF(300, 0, 300, 60), true},
        {"back in", QRectF(0, 0, 300, 60), false},
    };
    // The first row only sets the starting place, so its events are not compared.
    bool wasHidden = false;
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        forgetHeard();
        banner->setFrame(place.bannerFrame);
        EXPECT_EQ(bool(QAccessible::queryAccessibleInterface(banner)->state().invisible), place.hidden);
        EXPECT_EQ(bool(QAccessible::queryAccessibleInterface(dismiss)->state().invisible), place.hidden);
        // An event is expected only when the hidden state flips: ObjectHide on going out of sight,
        // ObjectShow on coming back, and nothing for a move that keeps the same state.
        const std::vector<QString> announced =
            place.hidden == wasHidden ? std::vector<QString>{}
                                      : std::vector<QString>{place.hidden ? QStringLiteral("ObjectHide")
                                                                          : QStringLiteral("ObjectShow")};
        if (&place != &places[0]) {
            EXPECT_EQ(eventsOf(QStringLiteral("banner")), announced);
            // The subtree is announced by its root alone, so the button inside the banner is never
            // heard by itself.
            EXPECT_EQ(eventsOf(QStringLiteral("dismiss")), std::vector<QString>{});
        }
        wasHidden = place.hidden;
    }
}

// A grid that makes its first tile as it shows, in a view it holds, as our grids make their cells.
class GridMakingTilesAsItShows : public View {
public:
    GridMakingTilesAsItShows() {
        content->setFrame(QRectF(0, 0, 300, 200));
        addSubview(content);
    }
    View* content = new View();
    View* tile = nullptr;

protected:
    void showEvent(QShowEvent* event) override {
        View::showEvent(event);
        // The guard keeps a second show from adding another tile. The tile made during the first
        // show keeps its name "madeTile".
        if (tile) return;
        tile = new View();
        tile->setObjectName(QStringLiteral("madeTile"));
        tile->setFrame(QRectF(0, 0, 100, 100));
        content->addSubview(tile);
    }
};

// A screen of tiles shown or hidden is one announcement, its root's, not one per view in it (each a
// message on the desktop's bus), nor one per tile a grid in it makes as it shows; a view shown or
// hidden alone in a shown screen is still announced, and what the root holds is read as shown.
TEST_F(Accessibility, ASubtreeShownOrHiddenIsAnnouncedByItsRootAlone) {
    // Routes announcements through the toolkit, so a whole subtree is heard by its root.
    const ThroughTheToolkit throughTheToolkit;
    auto* screen = new View();
    screen->setObjectName(QStringLiteral("screen"));
    screen->setFrame(QRectF(0, 0, 300, 400));
    // The screen holds two tiles side by side at x 0 and 150, each with a name label along its
    // bottom, plus the grid underneath.
    View* tiles[2] = {};
    Label* names[2] = {};
    for (int index = 0; index < 2; ++index) {
        tiles[index] = new View();
        tiles[index]->setObjectName(QStringLiteral("tile%1").arg(index));
        tiles[index]->setFrame(QRectF(150 * index, 0, 150, 150));
        screen->addSubview(tiles[index]);
        names[index] = new Label();
        names[index]->setObjectName(QStringLiteral("name%1").arg(index));
        names[index]->setText(QStringLiteral("Member %1").arg(index));
        names[index]->setFrame(QRectF(0, 120, 150, 30));
        tiles[index]->addSubview(names[index]);
    }
    auto* grid = new GridMakingTilesAsItShows();
    grid->setFrame(QRectF(0, 200, 300, 200));
    screen->addSubview(grid);
    const QString shown = QStringLiteral("ObjectShow");
    const QString hidden = QStringLiteral("ObjectHide");
    const struct {
        const char* name;
        std::function<void()> change;
        QString screenHeard, tileHeard;
        // `nameShows` is the expected visibility of name0, which follows tile0 and the screen.
        bool nameShows;
    } changes[] = {
        {"the screen added to the shown window", [&] { window_.addSubview(screen); }, shown, {}, true},
        {"a tile hidden alone", [&] { tiles[0]->setHidden(true); }, {}, hidden, false},
        {"the tile shown alone", [&] { tiles[0]->setHidden(false); }, {}, shown, true},
        // The tile was heard showing alone: it is heard going, also with the screen.
        {"the screen hidden", [&] { screen->setHidden(true); }, hidden, hidden, false},
        {"the screen shown", [&] { screen->setHidden(false); }, shown, {}, true},
        {"the screen taken out of the window", [&] { screen->removeFromSuperview(); }, hidden, {}, false},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        forgetHeard();
        change.change();
        // An empty QString in the table means that view is expected to be heard nothing at all.
        const auto only = [](const QString& event) {
            return event.isEmpty() ? std::vector<QString>{} : std::vector<QString>{event};
        };
        EXPECT_EQ(eventsOf(QStringLiteral("screen")), only(change.screenHeard));
        EXPECT_EQ(eventsOf(QStringLiteral("tile0")), only(change.tileHeard));
        // No view inside the screen, including the tile the grid makes while the screen is shown,
        // may announce itself.
        for (const char* inside : {"tile1", "name0", "name1", "madeTile"})
            EXPECT_EQ(eventsOf(QString::fromLatin1(inside)), std::vector<QString>{}) << inside;
        // The label's state must match `nameShows`. Children stay correctly visible or invisible
        // even though only the root is announced.
        EXPECT_EQ(!QAccessible::queryAccessibleInterface(names[0])->state().invisible, change.nameShows);
    }
    delete screen;
}

// A screen reader presents an alert, a dialog, a popup menu or a notification on that object's own
// show, never on a pane's: each is announced also when shown within its holder's show (an alert's
// box within its dimming) and as it slides into sight, what else it holds is not, and its hiding,
// heard as its show was, with its holder's.
TEST_F(Accessibility, WhatAScreenReaderPresentsAsItAppearsIsAnnouncedByItsOwnShow) {
    // Routes announcements through the toolkit as in the subtree test.
    const ThroughTheToolkit throughTheToolkit;
    const QString shown = QStringLiteral("ObjectShow");
    const QString hidden = QStringLiteral("ObjectHide");
    // Only these four presenting roles are expected to be announced by their own show inside a
    // dimming's show. A pane with no role gets no event of its own.
    const struct {
        const char* name;
        QAccessible::Role role;
        std::vector<QString> boxHeard;
    } boxes[] = {
        {"an alert", QAccessible::AlertMessage, {shown}},
        {"a dialog", QAccessible::Dialog, {shown}},
        {"a popup menu", QAccessible::PopupMenu, {shown}},
        {"a notification", QAccessible::Notification, {shown}},
        {"a pane", QAccessible::NoRole, {}},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.name);
        auto* dimming = new View();
        dimming->setObjectName(QStringLiteral("dimming"));
        dimming->setFrame(QRectF(0, 0, 300, 400));
        // The box is created as a child of the dimming, and the label as a child of the box.
        // Adding the dimming shows all three at once.
        auto* inside = new View(dimming);
        inside->setObjectName(QStringLiteral("box"));
        inside->setAccessibilityRole(box.role);
        inside->setAccessibilityLabel(QStringLiteral("Allow?"));
        inside->setFrame(QRectF(20, 100, 260, 150));
        auto* text = new Label(inside);
        text->setObjectName(QStringLiteral("text"));
        text->setText(QStringLiteral("Allow?"));
        text->setFrame(QRectF(0, 0, 260, 30));
        forgetHeard();
        window_.addSubview(dimming);
        // The dimming, as the subtree root, is always heard showing. The label inside the box
        // never is.
        EXPECT_EQ(eventsOf(QStringLiteral("dimming")), std::vector<QString>{shown});
        EXPECT_EQ(eventsOf(QStringLiteral("box")), box.boxHeard);
        EXPECT_EQ(eventsOf(QStringLiteral("text")), std::vector<QString>{});
        forgetHeard();
        dimming->removeFromSuperview();
        EXPECT_EQ(eventsOf(QStringLiteral("dimming")), std::vector<QString>{hidden});
        EXPECT_EQ(eventsOf(QStringLiteral("box")),
                  box.boxHeard.empty() ? std::vector<QString>{} : std::vector<QString>{hidden});
        // Removing the dimming leaves it unparented, so it is deleted here before the next role's
        // case.
        delete dimming;
    }
    // A notification sliding into sight (the status banner) appears so too, and goes as it leaves.
    auto* holder = place(new View(), QRectF(0, 100, 300, 200));
    auto* banner = new View();
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAccessibilityRole(QAccessible::Notification);
    banner->setFrame(QRectF(0, -60, 300, 60));
    holder->addSubview(banner);
    // Each frame change is expected to produce exactly one event: ObjectShow as the banner enters
    // the holder, ObjectHide as it leaves.
    for (const auto& [frame, heard] : {std::pair{QRectF(0, 0, 300, 60), std::vector<QString>{shown}},
                                       std::pair{QRectF(0, -60, 300, 60), std::vector<QString>{hidden}}}) {
        forgetHeard();
        banner->setFrame(frame);
        EXPECT_EQ(eventsOf(QStringLiteral("banner")), heard);
    }
}

// A view that composes what it says from its own inputs, as the grid's tiles and the account forms'
// fields do.
template <class Base>
class ComposedView : public Base {
public:
    QString accessibilityLabel() const override { return QStringLiteral("Name: %1").arg(name); }
    QString accessibilityValue() const override { return status; }
    void setName(const QString& newName) {
        name = newName;
        // `this->` is needed because the notifier is a member of the dependent base, which an
        // unqualified name would not look up.
        this->accessibilityLabelDidChange();
    }
    void setStatus(const QString& newStatus) {
        status = newStatus;
        this->accessibilityValueDidChange();
    }
    QString name;
    QString status;
};

TEST_F(Accessibility, AViewThatComposesItsWordsAnnouncesWhenTheyChangeAndOnlyThen) {
    auto* tile = place(new ComposedView<View>());
    tile->setObjectName(QStringLiteral("tile"));
    tile->setIsAccessibilityElement(true);
    auto* field = place(new ComposedView<TextField>());
    field->setObjectName(QStringLiteral("field"));
    // The field's first accessible child is its editor widget. It is taken as a QWidget only when
    // it is one, so the next line can fail cleanly instead of casting a non-widget.
    QWidget* editor =
        QAccessible::queryAccessibleInterface(field)->child(0)->object()->isWidgetType()
            ? static_cast<QWidget*>(QAccessible::queryAccessibleInterface(field)->child(0)->object())
            : nullptr;
    ASSERT_TRUE(editor);
    // Naming the editor lets `eventsOf` tell its events apart from the field's.
    editor->setObjectName(QStringLiteral("editor"));
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<QString> tileEvents;
        std::vector<QString> fieldEvents;
        std::vector<QString> editorEvents;
    };
    // Setting the same name again is expected to be heard as nothing, though the setter signals
    // every time. A field's new caption is expected on both the field and its editor.
    const Step steps[] = {
        {"a tile's name",
         [&] { tile->setName(QStringLiteral("Sam")); },
         {QStringLiteral("NameChanged")},
         {},
         {}},
        {"the same name again", [&] { tile->setName(QStringLiteral("Sam")); }, {}, {}, {}},
        {"a tile's status",
         [&] { tile->setStatus(QStringLiteral("Online")); },
         {QStringLiteral("ValueChanged")},
         {},
         {}},
        {"a field's caption, heard on its editor too",
         [&] { field->setName(QStringLiteral("Wrong password")); },
         {},
         {QStringLiteral("NameChanged")},
         {QStringLiteral("NameChanged")}},
        {"the same caption again", [&] { field->setName(QStringLiteral("Wrong password")); }, {}, {}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        forgetHeard();
        step.change();
        EXPECT_EQ(eventsOf(QStringLiteral("tile")), step.tileEvents);
        EXPECT_EQ(eventsOf(QStringLiteral("field")), step.fieldEvents);
        EXPECT_EQ(eventsOf(QStringLiteral("editor")), step.editorEvents);
    }
    // The composed value appears both as description and value, as in the plain-view case.
    EXPECT_EQ(heard(tile), QStringLiteral("StaticText \"Name: Sam\" hint \"Online\" value \"Online\" {} []"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name),
              QStringLiteral("Name: Wrong password"));
}

TEST_F(Accessibility, AScrollViewIsAPaneValuedByItsPositionThatAScreenReaderCanMove) {
    // The scroll view is 400 high with 1000 of content, so its value range is 0 to 1000 - 400 =
    // 600.
    auto* scroll = place(new ScrollView(), QRectF(0, 0, 300, 400));
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setContentSize(QSizeF(300, 1000));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(scroll);
    // A scroll view is reported as a Pane whose value interface is its scroll offset.
    EXPECT_EQ(face->role(), QAccessible::Pane);
    QAccessibleValueInterface* value = face->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 600.0);
    EXPECT_EQ(value->currentValue().toDouble(), 0.0);
    forgetHeard();
    // Moving the offset to 250 is expected to be heard as one ValueChanged.
    scroll->setContentOffset(QPointF(0, 250));
    EXPECT_EQ(value->currentValue().toDouble(), 250.0);
    EXPECT_EQ(eventsOf(QStringLiteral("scroll")), std::vector<QString>{QStringLiteral("ValueChanged")});
    // A value set by a screen reader moves the content. 2000 is beyond the range, and the offset
    // is expected to stop at 600.
    value->setCurrentValue(2000.0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 600)) << "moved as far as the content goes";

    auto* strip = place(new ScrollView(), QRectF(0, 400, 300, 100));
    // A strip 300 wide with 900 of content scrolls sideways only, so its value is the horizontal
    // offset, from 0 to 900 - 300 = 600.
    strip->setContentSize(QSizeF(900, 100));
    QAccessibleValueInterface* across = QAccessible::queryAccessibleInterface(strip)->valueInterface();
    EXPECT_EQ(across->maximumValue().toDouble(), 600.0) << "a strip that scrolls sideways is valued across";
    across->setCurrentValue(300.0);
    EXPECT_EQ(strip->contentOffset(), QPointF(300, 0));
}

// A 60-item data source whose cells are named "cell" and labelled "Member n", with n the item plus
// `first`. Changing `first` relabels every item without changing the count.
class ManyRows : public CollectionViewDataSource {
public:
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& path) override {
        auto* cell = view.dequeueReusableCell<CollectionViewCell>(QStringLiteral("cell"), path);
        // The object name lets `HeardShowings` and `hearRows` filter the list's cells from other
        // objects.
        cell->setObjectName(QStringLiteral("cell"));
        cell->setAccessibilityLabel(QStringLiteral("Member %1").arg(path.item + first));
        cell->setIsAccessibilityElement(true);
        return cell;
    }
    // The member of the first tile: a member listed above the others moves every member a place on.
    int first = 0;
    int count = 60;
};

// The objects `holder` lists that show now, by their ids.
std::set<QAccessible::Id> showingWithin(QObject* holder) {
    std::set<QAccessible::Id> ids;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(holder);
    for (int index = 0; index < face->childCount(); ++index)
        if (QAccessibleInterface* row = face->child(index); row && !row->state().invisible)
            ids.insert(QAccessible::uniqueId(row));
    return ids;
}

// What a screen reader believes showing of the rows named `rowName`: what it read at first, then what
// it heard of them. Each show is of a row it did not believe showing, at some size, and each hide of
// one it did.
void hearRows(std::set<QAccessible::Id>& believed, const std::vector<test::HeardShowing>& heard,
              const QString& rowName) {
    for (const test::HeardShowing& row : heard) {
        if (row.objectName != rowName) continue;
        if (row.shown) {
            EXPECT_TRUE(believed.insert(row.id).second) << "told showing again: " << row.name.toStdString();
            EXPECT_FALSE(row.rect.isEmpty()) << "told showing with no size: " << row.name.toStdString();
        } else {
            EXPECT_EQ(believed.erase(row.id), 1u)
                << "told hidden, not believed showing: " << row.name.toStdString();
        }
    }
}

// A list of 60 tiles, three a row, four rows seen.
CollectionView* manyRows(const std::shared_ptr<ManyRows>& rows, Window& window) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    // Items 90 wide in a 300-wide list give three per row (270 fits, 360 does not), so 60 items
    // make 20 rows, with about four rows visible in the 300-high frame.
    layout->setItemSize(QSizeF(90, 90));
    auto* list = new CollectionView(layout);
    list->setFrame(QRectF(0, 0, 300, 300));
    // The list goes straight into the window, not through `place`, so its frame is set here.
    window.addSubview(list);
    list->registerCell(QStringLiteral("cell"), [] { return new CollectionViewCell(); });
    list->setDataSource(rows);
    list->reloadData();
    list->layoutIfNeeded();
    return list;
}

TEST_F(Accessibility, AListsCellsAreItsChildrenInTheOrderOfTheirItemsAfterScrolling) {
    auto rows = std::make_shared<ManyRows>();
    CollectionView* list = manyRows(rows, window_);
    // Down and back up: the cells that come back are reused ones, made in another order.
    for (double y : {900.0, 450.0, 120.0}) {
        list->setContentOffset(QPointF(0, y));
        list->layoutIfNeeded();
    }
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(face->role(), QAccessible::List);
    QStringList names;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        // Only visible list items are read, in child order.
        if (child->role() == QAccessible::ListItem && !child->state().invisible)
            names << child->text(QAccessible::Name);
    }
    QStringList expected;
    // The expected order is the visible index paths minus the cells that clipping takes out of
    // sight. The test therefore requires children sorted by item, matching the visible set one for
    // one.
    for (const IndexPath& path : list->indexPathsForVisibleItems()) {
        if (!accessibility::isClippedAway(list->cellForItemAtIndexPath(path)))
            expected << QStringLiteral("Member %1").arg(path.item);
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(names, expected);
}

// A reading of the tree is not one instant: a screen reader lists a list's children, then asks each
// for its name. A cell the list takes for another item in between (a scroll, a page landing above)
// is another object: the one listed is gone, never heard as the other item in the listed one's place.
TEST_F(Accessibility, ACellTakenForAnotherItemIsAnotherObjectForWhoeverListedIt) {
    auto rows = std::make_shared<ManyRows>();
    CollectionView* list = manyRows(rows, window_);
    double before = 0;
    for (const double step : {30.0, 200.0, 900.0, 700.0}) {
        SCOPED_TRACE(step);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        // The ids and names are taken before the scroll, as a screen reader lists children first
        // and asks for their names later.
        std::vector<std::pair<QAccessible::Id, QString>> listed;
        for (int index = 0; index < face->childCount(); ++index)
            listed.emplace_back(QAccessible::uniqueId(face->child(index)),
                                face->child(index)->text(QAccessible::Name));
        list->setContentOffset(QPointF(0, step));
        list->layoutIfNeeded();
        int kept = 0;
        for (const auto& [id, name] : listed) {
            // An id whose object was released gives null here and counts as gone. Any object still
            // held must still read the name it was listed with.
            QAccessibleInterface* held = QAccessible::accessibleInterface(id);
            if (!held) continue;
            ++kept;
            EXPECT_EQ(held->text(QAccessible::Name), name);
        }
        // Rows seen before and after the scroll keep their cells: the same objects.
        if (std::abs(step - before) < 200) {
            EXPECT_GT(kept, 0);
        }
        before = step;
    }
}

// A cell the list takes for another item while in sight is another object: a screen reader that
// believed the old one showing hears it go, and hears the new one come; what it believes showing is
// what shows after each scroll.
TEST_F(Accessibility, ACellTakenForAnotherItemInSightIsHeardGoingAndItsNewObjectComing) {
    test::HeardShowings heard;
    auto rows = std::make_shared<ManyRows>();
    CollectionView* list = manyRows(rows, window_);
    // Events from building the list are dropped. What a screen reader believes starts from a fresh
    // reading of the children.
    heard.forget();
    std::set<QAccessible::Id> believed = showingWithin(list);
    ASSERT_FALSE(believed.empty());
    // The final 0 returns to the top, so after scrolling away and back the replayed beliefs must
    // still match the visible set.
    for (const double step : {30.0, 200.0, 900.0, 700.0, 0.0}) {
        SCOPED_TRACE(step);
        list->setContentOffset(QPointF(0, step));
        list->layoutIfNeeded();
        hearRows(believed, heard.heard(), QStringLiteral("cell"));
        heard.forget();
        EXPECT_EQ(believed, showingWithin(list));
    }
}

// A grid's room for its spinner takes its last tiles out of sight, and they are told gone; the list's
// members then move a place on (a member listed above them) and the spinner goes: what comes back
// there is another member's tile, another object, and none of the objects told gone is told showing
// again.
TEST_F(Accessibility, ATileThatLeftSightComesBackAsAnotherObjectAfterTheListChanged) {
    test::HeardShowings heard;
    auto rows = std::make_shared<ManyRows>();
    CollectionView* list = manyRows(rows, window_);
    // A 60-point top inset stands for the spinner's room. Scrolling to y -20 brings that room into
    // view and pushes the last tiles out of sight, and their hides are collected as `gone`.
    list->setContentInset(EdgeInsets{60, 0, 0, 0});
    list->setContentOffset(QPointF(0, 40));
    list->layoutIfNeeded();
    heard.forget();
    list->setContentOffset(QPointF(0, -20));
    list->layoutIfNeeded();
    std::set<QAccessible::Id> gone;
    for (const test::HeardShowing& one : heard.heard())
        if (!one.shown && one.objectName == QStringLiteral("cell")) gone.insert(one.id);
    ASSERT_FALSE(gone.empty());
    heard.forget();

    // With `first` at 1, every item now names the next member. Reloading rebinds the tiles, so
    // tiles coming back near the top show other members.
    rows->first = 1;
    list->reloadData();
    list->layoutIfNeeded();
    list->setContentOffset(QPointF(0, 40));
    list->layoutIfNeeded();
    int cameBack = 0;
    for (const test::HeardShowing& one : heard.heard()) {
        if (!one.shown || one.objectName != QStringLiteral("cell")) continue;
        ++cameBack;
        // No id heard as gone may be heard showing again: a tile that returns for another member
        // must be a new object.
        EXPECT_FALSE(gone.contains(one.id)) << "told showing again as " << one.name.toStdString();
    }
    EXPECT_GT(cameBack, 0);
}

// A member listed above the first tile changes what that tile shows (a chat's row beside a message
// that lands), so the update reloads it as it moves it a place on: it is shown again by its own
// view, the object a screen reader holds for that member. Its view was taken for the new member at
// its old place, the same object reading another member, and the member it showed came back as
// another object.
TEST_F(Accessibility, ATileReloadedByTheUpdateThatMovesItStaysItsMembersObject) {
    test::HeardShowings heard;
    auto rows = std::make_shared<ManyRows>();
    CollectionView* list = manyRows(rows, window_);
    // The id of the accessible interface is what a screen reader holds for a tile.
    const auto objectOf = [](QObject* tile) {
        return QAccessible::uniqueId(QAccessible::queryAccessibleInterface(tile));
    };
    CollectionViewCell* tile = list->cellForItemAtIndexPath(IndexPath{0, 0});
    ASSERT_TRUE(tile);
    const QAccessible::Id object = objectOf(tile);
    heard.forget();

    // One item is added at index 0 and `first` drops to -1. Item 0 then reads "Member -1" and item
    // 1 reads "Member 0", the member the first tile showed.
    rows->count += 1;
    rows->first -= 1;
    // Without animation, the insert and the reload of index 0 happen in one batch and are laid out
    // together at the next layout.
    ViewAnimation::performWithoutAnimation([&] {
        list->performBatchUpdates([&] {
            list->insertItems({IndexPath{0, 0}});
            list->reloadItems({IndexPath{0, 0}});
        });
    });
    list->layoutIfNeeded();
    // The tile that showed member 0 moves to item 1, keeps its label "Member 0" and keeps the same
    // accessible id.
    EXPECT_EQ(list->cellForItemAtIndexPath(IndexPath{0, 1}), tile);
    EXPECT_EQ(tile->accessibilityLabel(), QStringLiteral("Member 0"));
    EXPECT_EQ(objectOf(tile), object);
    CollectionViewCell* added = list->cellForItemAtIndexPath(IndexPath{0, 0});
    ASSERT_TRUE(added);
    // The cell now at index 0 shows the new member and must have a different object.
    EXPECT_NE(objectOf(added), object);
    // The moved tile must be heard neither hidden nor shown, since nothing changed for the member
    // it shows.
    for (const test::HeardShowing& one : heard.of(QStringLiteral("cell")))
        EXPECT_NE(one.id, object) << "told " << (one.shown ? "showing: " : "hidden: ")
                                  << one.name.toStdString();
}

// A page of older members lands above the tiles on screen, and the list keeps those tiles where they
// stood (a chat's archive page): the update lays the list out once before the offset follows it, and
// the tiles it found out of sight then were taken for the new rows, every one heard hidden and shown
// anew as another object though nothing moved on screen.
TEST_F(Accessibility, TilesThatStayWhereTheyStoodAsAPageLandsAboveThemAreNotHeardAgain) {
    test::HeardShowings heard;
    auto rows = std::make_shared<ManyRows>();
    CollectionView* list = manyRows(rows, window_);
    // Scrolling to y 450 leaves rows above the screen, so a page inserted at the top lands out of
    // sight.
    list->setContentOffset(QPointF(0, 450));
    list->layoutIfNeeded();
    const std::set<QAccessible::Id> before = showingWithin(list);
    ASSERT_FALSE(before.empty());
    const std::vector<IndexPath> visible = list->indexPathsForVisibleItems();
    // The anchor is the smallest visible index path. Its layout top is kept so the offset can
    // follow it after the insert.
    const IndexPath anchor = *std::min_element(visible.begin(), visible.end());
    const double anchorTop = list->collectionViewLayout().layoutAttributesForItem(anchor)->frame.top();
    heard.forget();

    constexpr int page = 30;
    // Thirty items are added at the top and `first` drops by 30, so every existing member keeps
    // its label at an index 30 higher.
    rows->count += page;
    rows->first -= page;
    std::vector<IndexPath> inserted;
    for (int item = 0; item < page; ++item) inserted.push_back(IndexPath{0, item});
    ViewAnimation::performWithoutAnimation([&] {
        list->insertItems(inserted);
        // The anchor now sits at index `anchor.item + 30`. Moving the offset by the distance it
        // moved down keeps it, and the tiles around it, where they stood on screen.
        const double top = list->collectionViewLayout()
                               .layoutAttributesForItem(IndexPath{0, anchor.item + page})
                               ->frame.top();
        list->setContentOffset(QPointF(0, list->contentOffset().y() + top - anchorTop));
    });
    list->layoutIfNeeded();
    // Exactly the same objects must be showing as before the page landed.
    EXPECT_EQ(showingWithin(list), before);
    // Any show or hide of a cell fails the test, since nothing changed on screen.
    for (const test::HeardShowing& one : heard.heard())
        if (one.objectName == QStringLiteral("cell"))
            ADD_FAILURE() << "told " << (one.shown ? "showing" : "hidden") << ": " << one.name.toStdString();
}

// Every queued call goes through the filter that lets the bus hear the turn's changes before its
// questions; one for an object of a library without type information (the web engine's), while a
// turn's end is waiting, goes on untouched: the filter asked the object itself, which the
// sanitizers' check of dynamic types stopped as a fault.
TEST_F(Accessibility, AQueuedCallForAnObjectWithoutTypeInformationGoesOnWhileATurnsEndWaits) {
    test::HeardShowings heard;
    // Hiding and showing the view queues announcements for the end of the turn, so the queued call
    // below is delivered while that end is waiting.
    auto* shown = place(new View(), QRectF(0, 0, 100, 40));
    shown->hide();
    shown->show();
    // Deleted by Qt's compiled code, as its holder goes.
    QObject holder;
    QObject* foreign = test::makeObjectWithoutTypeInformation(&holder);
    bool ran = false;
    // The call is queued on the foreign object and then delivered directly by posting its MetaCall
    // events. It must reach the lambda, setting `ran`.
    QMetaObject::invokeMethod(
        foreign, [&ran] { ran = true; }, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(foreign, QEvent::MetaCall);
    EXPECT_TRUE(ran);
}

// A table source with 30 rows whose text labels read "Row 0" to "Row 29".
class NumberedRows : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView&, int) override { return 30; }
    TableViewCell* cellForRowAtIndexPath(TableView& view, const IndexPath& path) override {
        TableViewCell* cell = view.dequeueReusableCell(QStringLiteral("row"), path);
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row()));
        return cell;
    }
};

// A list's loading footer, added as its last row comes into sight, stands after the rows from the
// start: it stood at the list's top until the next layout, was heard showing there and hidden as it
// went to its place, then heard again as it scrolled into sight.
TEST_F(Accessibility, ATablesFooterAddedBelowWhatShowsIsHeardOnlyAsItComesIntoSight) {
    test::HeardShowings heard;
    auto rows = std::make_shared<NumberedRows>();
    auto* table = place(new TableView(), QRectF(0, 0, 320, 300));
    table->registerCell(QStringLiteral("row"), [] { return new TableViewCell(); });
    table->setDataSource(rows);
    // Rows are laid out and their first showings dropped before the footer is added.
    table->layoutIfNeeded();
    heard.forget();

    auto* footer = new View();
    footer->setObjectName(QStringLiteral("footer"));
    footer->setFrame(QRectF(0, 0, 320, 74));
    footer->addSubview(new Label(QStringLiteral("Loading")));
    table->setTableFooterView(footer);
    // The footer is expected to stand directly below the last row, index 29, as soon as it is set.
    // It never stands at the top.
    EXPECT_EQ(footer->frame().top(), table->rectForRowAtIndexPath({0, 29}).bottom());
    // Standing below the visible rows, the footer is not heard at all when added.
    EXPECT_TRUE(heard.of(QStringLiteral("footer")).empty());

    // The offset for the bottom is the content height minus the table's 300-point height, which
    // brings the footer into view.
    table->setContentOffset(QPointF(0, table->contentSize().height() - 300));
    table->layoutIfNeeded();
    const auto told = heard.of(QStringLiteral("footer"));
    // Exactly one event for the footer is expected, a show.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told.front().shown);
}

// Rows the keys come over, or that scroll under them or out from under them, are heard going and
// coming at the time it happens: what a screen reader believes showing is what shows.
TEST_F(Accessibility, RowsGoingUnderTheKeysOrOutFromUnderThemAreHeardAsTheyGo) {
    test::HeardShowings heard;
    const QRectF area = window_.bounds();
    // The list starts 60 below the window's top and is twice the window's height in content. Its
    // 20 rows, each 60 high, fill 1200 points.
    auto* list = place(new ScrollView(), QRectF(0, 60, area.width(), area.height() - 60));
    list->setContentSize(QSizeF(area.width(), 2 * area.height()));
    for (int index = 0; index < 20; ++index) {
        auto* row = new Label(QStringLiteral("Row %1").arg(index));
        row->setObjectName(QStringLiteral("row"));
        row->setFrame(QRectF(0, 60 * index, area.width(), 60));
        list->addSubview(row);
    }
    auto* field = place(new TextField(), QRectF(10, 10, area.width() - 20, 40));
    field->setAccessibilityLabel(QStringLiteral("Message"));
    heard.forget();
    // Beliefs start from a direct reading of the rows that show.
    std::set<QAccessible::Id> believed = showingWithin(list);
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"the keys come up over the rows", [&] { ASSERT_TRUE(test::showKeyboard(field)); }},
        {"rows scrolled under the keys", [&] { list->setContentOffset(QPointF(0, 150)); }},
        {"rows scrolled out from under them", [&] { list->setContentOffset(QPointF(0, 0)); }},
        {"the keys go down", [&] { ASSERT_TRUE(test::hideKeyboard(&window_)); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step must change which rows show. The replayed events must move `believed` to
        // exactly the new visible set.
        const std::set<QAccessible::Id> before = showingWithin(list);
        step.change();
        hearRows(believed, heard.heard(), QStringLiteral("row"));
        heard.forget();
        EXPECT_EQ(believed, showingWithin(list));
        EXPECT_NE(before, showingWithin(list)) << "the step changed nothing that shows";
    }
}

// The keys made anew for each field the keyboard serves are one change of the keyboard, not each a
// key appearing: the keyboard is heard as it comes and goes, and no key at all.
TEST_F(Accessibility, TheKeysMadeAnewForAFieldAreHeardWithTheKeyboardAndNeverOneByOne) {
    test::HeardShowings heard;
    auto* name = place(new TextField(), QRectF(10, 40, 300, 40));
    auto* email = place(new TextField(), QRectF(10, 100, 300, 40));
    // Three fields with three keyboard types make the keyboard build new keys for each one.
    email->setKeyboardType(KeyboardType::EmailAddress);
    auto* code = place(new TextField(), QRectF(10, 160, 300, 40));
    code->setKeyboardType(KeyboardType::NumberPad);
    // Events are counted by object-name prefix and direction. "Keyboard" matches the keyboard.
    // "Key." matches keys and not the keyboard, because of the dot.
    const auto heardOf = [&](const QString& prefix, bool shown) {
        int count = 0;
        for (const test::HeardShowing& one : heard.heard())
            if (one.objectName.startsWith(prefix) && one.shown == shown) ++count;
        return count;
    };
    const struct {
        const char* name;
        std::function<bool()> change;
        int keyboardShown, keyboardHidden;
    } steps[] = {
        {"the keyboard comes for a name", [&] { return test::showKeyboard(name); }, 1, 0},
        {"the keys for an address", [&] { return test::showKeyboard(email); }, 0, 0},
        {"the keys for a number", [&] { return test::showKeyboard(code); }, 0, 0},
        {"the keyboard goes", [&] { return test::hideKeyboard(&window_); }, 0, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        heard.forget();
        ASSERT_TRUE(step.change());
        EXPECT_EQ(heardOf(QStringLiteral("Keyboard"), true), step.keyboardShown);
        EXPECT_EQ(heardOf(QStringLiteral("Keyboard"), false), step.keyboardHidden);
        // No key is ever heard showing or hiding, whichever field the keys were made for.
        EXPECT_EQ(heardOf(QStringLiteral("Key."), true), 0);
        EXPECT_EQ(heardOf(QStringLiteral("Key."), false), 0);
    }
}

// A view whose text a member may copy, for the contextual menu.
class Copyable : public View {
public:
    // Allowing "copy" lets the contextual menu show its Copy item for this view.
    bool canPerformAction(const QString& action, const QObject* sender) const override {
        return action == QStringLiteral("copy") || View::canPerformAction(action, sender);
    }
};

// What a screen reader presents as it appears (an alert, the location prompt, an action sheet, the
// contextual menu) is heard showing once as it comes, at the size it shows, and hidden once as it
// goes, whatever the steps of its animations (added, made transparent and faded in; faded out, made
// opaque again and taken out): what holds it alike.
TEST_F(Accessibility, WhatIsPresentedIsHeardOncePerAppearanceWhateverItsAnimations) {
    test::HeardShowings heard;
    auto root = std::make_shared<ViewController>();
    window_.setRootViewController(root);
    window_.layoutIfNeeded();
    auto* target = new Copyable();
    target->setFrame(QRectF(20, 200, 200, 60));
    root->view()->addSubview(target);
    // Every alert or sheet gets a Cancel and a Default action, so both button styles appear in
    // what is heard.
    const auto alert = [&](AlertController::Style style, const QString& title) {
        auto shown = std::make_shared<AlertController>(title, QStringLiteral("Said at once."), style);
        shown->addAction(std::make_shared<AlertAction>(QStringLiteral("OK"), AlertAction::Style::Cancel));
        shown->addAction(std::make_shared<AlertAction>(QStringLiteral("More"), AlertAction::Style::Default));
        return shown;
    };
    // Escape reaches the presented alert controller through its accessibility escape, as a screen
    // reader dismisses it. It does nothing when something else is presented.
    const auto escape = [&] {
        if (auto shown = std::dynamic_pointer_cast<AlertController>(root->presentedViewController()))
            shown->accessibilityPerformEscape();
    };
    MenuController& menu = MenuController::sharedMenuController();
    const struct {
        const char* name;
        QAccessible::Role role;
        std::function<void()> present;
        std::function<void()> dismiss;
        std::function<bool()> shows;
    } cases[] = {
        {"an alert", QAccessible::AlertMessage,
         [&] {
             root->presentViewController(alert(AlertController::Style::Alert, QStringLiteral("Notice")),
                                         true);
         },
         escape, [&] { return root->presentedViewController() != nullptr; }},
        {"the location prompt", QAccessible::AlertMessage,
         [&] {
             // The location prompt presents from the controller this provider returns. The answer
             // callback ignores its result.
             LocationAuthorizationAlert([root] { return root; }).askForWhenInUseAuthorization([](auto) {});
         },
         escape, [&] { return root->presentedViewController() != nullptr; }},
        {"an action sheet", QAccessible::Dialog,
         [&] { root->presentViewController(alert(AlertController::Style::ActionSheet, QString()), true); },
         escape, [&] { return root->presentedViewController() != nullptr; }},
        {"the contextual menu", QAccessible::PopupMenu,
         [&] {
             menu.setMenuItems({MenuItem(QStringLiteral("Copy"), QStringLiteral("copy"))});
             menu.setTargetRect(QRectF(0, 0, 200, 60), target);
             menu.setMenuVisible(true, true);
         },
         [&] { menu.setMenuVisible(false, true); }, [&] { return menu.isMenuVisible(); }},
    };
    // A step has settled when no animation is running and the condition holds. `runUntil` returns
    // false if that never happens.
    const auto settled = [](const std::function<bool()>& condition) {
        return test::runUntil([&] { return ViewAnimation::runningCount() == 0 && condition(); });
    };
    for (const auto& shown : cases) {
        SCOPED_TRACE(shown.name);
        heard.forget();
        shown.present();
        ASSERT_TRUE(settled(shown.shows));
        std::vector<test::HeardShowing> comings;
        // Only events with the presented role count. Exactly one, a show with a non-empty rect,
        // must come while presenting.
        for (const test::HeardShowing& one : heard.heard())
            if (one.role == shown.role) comings.push_back(one);
        ASSERT_EQ(comings.size(), 1u);
        EXPECT_TRUE(comings[0].shown);
        EXPECT_FALSE(comings[0].rect.isEmpty());
        shown.dismiss();
        ASSERT_TRUE(settled([&] { return !shown.shows(); }));
        // Draining after the dismissal lets hides queued for the end of the turn arrive before the
        // sequences are checked.
        test::drainMainQueue();
        // Each object heard, the presented one and what holds it: shown once, then hidden once.
        std::map<QAccessible::Id, QString> sequences;
        for (const test::HeardShowing& one : heard.heard()) {
            sequences[one.id] += one.shown ? QStringLiteral("shown ") : QStringLiteral("hidden ");
            if (one.shown) {
                EXPECT_FALSE(one.rect.isEmpty()) << one.name.toStdString();
            }
        }
        EXPECT_EQ(sequences[comings[0].id], QStringLiteral("shown hidden "));
        for (const auto& [id, sequence] : sequences)
            EXPECT_EQ(sequence, QStringLiteral("shown hidden ")) << id;
    }
    // The shared menu keeps its items between tests, so they are cleared here.
    menu.setMenuItems({});
}

// What the member sees of a list's row decides whether it shows, clipped by the window and the list:
// nothing wholly behind the shown keys, nor behind the bar a screen draws over the band of an
// accessory that lets touches through (the chat's input bar), nor what shows only beyond the window.
// The rows heard are those seen, one run in order.
TEST_F(Accessibility, ARowWhollyBehindTheKeyboardOrTheBarOverItsBandIsNotShowing) {
    const QRectF area = window_.bounds();
    auto* screen = place(new View(), area);
    auto* list = new ScrollView();
    list->setObjectName(QStringLiteral("list"));
    list->setFrame(QRectF(QPointF(0, 0), area.size()));
    list->setContentSize(QSizeF(area.width(), 2 * area.height()));
    screen->addSubview(list);
    auto* bar = new View();
    bar->setBackgroundColor(Qt::darkGray);
    screen->addSubview(bar);
    auto* field = new TextField();
    field->setAccessibilityLabel(QStringLiteral("Message"));
    bar->addSubview(field);
    // The band is 84 high, and the keys start at the window's height minus the keys' height. The
    // band starts 84 above the keys.
    constexpr double BandHeight = 84;
    const double keysTop = area.height() - Keyboard::KeysHeight;
    const double bandTop = keysTop - BandHeight;
    bar->setFrame(QRectF(0, bandTop, area.width(), BandHeight));
    field->setFrame(QRectF(10, 10, area.width() - 20, 40));
    auto* band = new View();
    band->setFrame(QRectF(0, 0, area.width(), BandHeight));
    // The band does not take touches, so it hides nothing by itself. Only the bar drawn over it
    // does.
    band->setUserInteractionEnabled(false);
    field->setInputAccessoryView(sharedWidget<View>(band));
    ASSERT_TRUE(test::showKeyboard(field));
    // The keyboard's frame begins at the band, while its opaque part begins at the keys. This
    // difference is what the row table relies on.
    ASSERT_EQ(window_.keyboard().frame().top(), bandTop);
    ASSERT_EQ(window_.keyboard().opaqueFrame().top(), keysTop);
    const struct {
        const char* name;
        double top;
        bool showsOverTheBar;
        bool showsWithoutTheBar;
    } rows[] = {
        {"above the band", bandTop - 60, true, true},
        {"partly above the band", bandTop - 20, true, true},
        {"wholly behind the bar", bandTop + 10, false, true},
        {"behind the bar and the keys", keysTop - 30, false, true},
        {"behind the keys", keysTop + 10, false, false},
        {"behind the keys and beyond the window", area.height() - 20, false, false},
    };
    std::vector<Label*> labels;
    for (const auto& row : rows) {
        auto* label = new Label();
        label->setText(QString::fromLatin1(row.name));
        label->setFrame(QRectF(0, row.top, area.width(), 60));
        list->addSubview(label);
        labels.push_back(label);
    }
    const auto showing = [](QObject* object) {
        return !QAccessible::queryAccessibleInterface(object)->state().invisible;
    };
    for (const bool barShown : {true, false}) {
        SCOPED_TRACE(barShown ? "the bar over the band" : "nothing over the band");
        // With the bar hidden, the band lets rows show through. With it shown, only rows reaching
        // above the band show.
        bar->setHidden(!barShown);
        QStringList heardRows;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        for (int index = 0; index < face->childCount(); ++index)
            if (!face->child(index)->state().invisible)
                heardRows << face->child(index)->text(QAccessible::Name);
        QStringList seenRows;
        for (std::size_t index = 0; index < std::size(rows); ++index) {
            SCOPED_TRACE(rows[index].name);
            const bool shows = barShown ? rows[index].showsOverTheBar : rows[index].showsWithoutTheBar;
            EXPECT_EQ(showing(labels[index]), shows);
            if (shows) seenRows << QString::fromLatin1(rows[index].name);
        }
        // The children heard as showing must be the seen rows, in the table's order.
        EXPECT_EQ(heardRows, seenRows);
        if (barShown) {
            EXPECT_TRUE(showing(bar));
            EXPECT_TRUE(showing(field));
        }
    }
    EXPECT_TRUE(test::hideKeyboard(&window_));
    // Once the keys go, a row shows exactly when its top is inside the window. The last row starts
    // 20 above the window's bottom and shows.
    for (Label* label : labels) EXPECT_EQ(showing(label), label->frame().top() < area.height());
}

// A show reaches the bus once, as the object comes to show by the tree's rule, and never again before
// it went: not while it shows nothing (clipped away, at alpha 0, under the keys), not inside an
// element or a part kept out of the tree, and not twice. A hide goes with it.
TEST_F(Accessibility, AnObjectIsAnnouncedShowingOnceAsItComesToShowAndOnlyThen) {
    const ThroughTheToolkit throughTheToolkit;
    const QString shown = QStringLiteral("ObjectShow");
    const QString hidden = QStringLiteral("ObjectHide");
    auto* holder = place(new View(), QRectF(0, 100, 300, 300));
    // Each made view is labelled, given a role and added hidden, so every step starts from a known
    // hidden state.
    const auto make = [](const char* name, QAccessible::Role role, const QRectF& frame, View* in) {
        auto* view = new View();
        view->setObjectName(QString::fromLatin1(name));
        view->setAccessibilityRole(role);
        view->setAccessibilityLabel(QString::fromLatin1(name));
        view->setFrame(frame);
        view->setHidden(true);
        in->addSubview(view);
        return view;
    };
    // The holder is 300 high. The sheet at y 300 is wholly below it, and the pane at y 400 is
    // further out.
    auto* sheet = make("sheet", QAccessible::Dialog, QRectF(0, 300, 300, 200), holder);
    auto* pane = make("pane", QAccessible::NoRole, QRectF(0, 400, 300, 100), holder);
    auto* element = make("element", QAccessible::ListItem, QRectF(0, 0, 300, 50), holder);
    // The element hides its subviews from the tree, so its part is never announced.
    element->setIsAccessibilityElement(true);
    auto* part = make("part", QAccessible::NoRole, QRectF(0, 0, 50, 50), element);
    auto* faded = make("faded", QAccessible::NoRole, QRectF(0, 60, 300, 50), holder);
    faded->setAlpha(0);
    auto* dimming = make("dimming", QAccessible::NoRole, QRectF(0, 0, 300, 300), holder);
    // The dimming starts at alpha 0 while its alert is shown inside it, so the alert shows nothing
    // until the dimming fades in.
    dimming->setAlpha(0);
    auto* alert = make("alert", QAccessible::AlertMessage, QRectF(20, 100, 260, 100), dimming);
    alert->setHidden(false);
    const struct {
        const char* name;
        std::function<void()> change;
        const char* object;
        std::vector<QString> heard;
    } steps[] = {
        {"a sheet shown below what holds it", [&] { sheet->setHidden(false); }, "sheet", {}},
        {"the sheet sliding in", [&] { sheet->setFrame(QRectF(0, 100, 300, 200)); }, "sheet", {shown}},
        {"the sheet moving within sight", [&] { sheet->setFrame(QRectF(0, 90, 300, 200)); }, "sheet", {}},
        // Hidden and shown again within a turn, it stayed where it stood: nothing is heard.
        {"the sheet's holder hidden and shown again at once",
         [&] { holder->setHidden(true), holder->setHidden(false); },
         "sheet",
         {}},
        {"the sheet's holder hidden", [&] { holder->setHidden(true); }, "sheet", {hidden}},
        {"the sheet shown again by its holder", [&] { holder->setHidden(false); }, "sheet", {shown}},
        {"the sheet sliding out", [&] { sheet->setFrame(QRectF(0, 300, 300, 200)); }, "sheet", {hidden}},
        {"the sheet hidden out of sight", [&] { sheet->setHidden(true); }, "sheet", {}},
        {"a pane shown out of sight", [&] { pane->setHidden(false); }, "pane", {}},
        {"the pane hidden out of sight", [&] { pane->setHidden(true); }, "pane", {}},
        {"the hidden pane moved into sight", [&] { pane->setFrame(QRectF(0, 150, 300, 100)); }, "pane", {}},
        {"the hidden pane moved out of sight", [&] { pane->setFrame(QRectF(0, 400, 300, 100)); }, "pane", {}},
        {"a part of an element shown",
         [&] { element->setHidden(false), part->setHidden(false); },
         "part",
         {}},
        {"the part hidden", [&] { part->setHidden(true); }, "part", {}},
        {"a view at alpha 0 shown", [&] { faded->setHidden(false); }, "faded", {}},
        {"the view at alpha 0 hidden", [&] { faded->setHidden(true); }, "faded", {}},
        {"an alert shown in a dimming at alpha 0", [&] { dimming->setHidden(false); }, "alert", {}},
        {"the dimming fading in", [&] { dimming->setAlpha(1); }, "alert", {shown}},
        {"the dimming fading out", [&] { dimming->setAlpha(0); }, "alert", {hidden}},
        // A list's new row fades in as it is placed, and may be put away before its fade ends.
        {"a hidden view fading in", [&] { faded->setAlpha(1); }, "faded", {}},
        {"the hidden view fading out", [&] { faded->setAlpha(0); }, "faded", {}},
        {"a view in sight fading in", [&] { faded->setHidden(false), faded->setAlpha(1); }, "faded", {shown}},
        {"the view fading out", [&] { faded->setAlpha(0); }, "faded", {hidden}},
        {"the view at alpha 0 hidden again", [&] { faded->setHidden(true); }, "faded", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        forgetHeard();
        step.change();
        std::vector<QString> showsAndHides = eventsOf(QString::fromLatin1(step.object));
        // A change of the invisible state reaches the bus as a showing too.
        std::erase_if(showsAndHides, [&](const QString& event) {
            return event != shown && event != hidden && event != QStringLiteral("StateChanged:invisible");
        });
        EXPECT_EQ(showsAndHides, step.heard);
    }
}

// A name is said on one line, whatever made it: a title set on two lines for the eye, a banner's two
// lines, a text someone wrote over several, a field's name.
TEST_F(Accessibility, ANameIsHeardOnOneLineItsLineBreaksReadAsSpaces) {
    struct Case {
        const char* name;
        QString written;
        QString heard;
    };
    // Each written form is expected to be heard as one line. Line breaks, CR LF pairs and the
    // Unicode line and paragraph separators become single spaces, and the spaces around them and a
    // trailing break are dropped.
    const Case cases[] = {
        {"a title on two lines", QStringLiteral("Relationship\nStatus"),
         QStringLiteral("Relationship Status")},
        {"a banner's two lines, spaced", QStringLiteral("DENIED \n Tap the button"),
         QStringLiteral("DENIED Tap the button")},
        {"paragraphs", QStringLiteral("Cyclist.\r\n\r\nBaker.\n"), QStringLiteral("Cyclist. Baker.")},
        {"the separators of lines and paragraphs", QStringLiteral("One\u2028two\u2029three"),
         QStringLiteral("One two three")},
        {"one line already", QStringLiteral("Relationship Status"), QStringLiteral("Relationship Status")},
    };
    auto* button = place(new Button());
    auto* label = place(new Label(), QRectF(10, 100, 200, 60));
    label->setNumberOfLines(0);
    auto* field = place(new TextField(), QRectF(10, 200, 200, 40));
    // The field's editor is found as its QLineEdit child, since the name is expected on the editor
    // and not the field.
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(field->findChild<QLineEdit*>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->setTitle(c.written);
        label->setText(c.written);
        field->setAccessibilityLabel(c.written);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), c.heard);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), c.heard);
        EXPECT_EQ(editor->text(QAccessible::Name), c.heard);
    }
}

// The application lists the windows a person can go to: not one never shown (Qt Quick's offscreen
// window, which the web engine's view draws through), nor a picture taking neither input nor focus.
TEST_F(Accessibility, TheApplicationHoldsOnlyTheWindowsShownToAPerson) {
    // Three windows that must not be listed: a QWindow never shown, a shown tool-tip widget that
    // takes neither input nor focus, and a widget given a native window by `winId` but never
    // shown.
    QWindow offscreen;
    offscreen.setTitle(QStringLiteral("Offscreen"));
    QWidget picture;
    picture.setWindowFlags(Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    picture.show();
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("Hidden"));
    hidden.winId();  // a window made, never shown
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(application);
    QObjectList held;
    for (int index = 0; index < application->childCount(); ++index) {
        QAccessibleInterface* window = application->child(index);
        ASSERT_TRUE(window);
        // `indexOfChild` must agree with the index each window was fetched by.
        EXPECT_EQ(application->indexOfChild(window), index);
        held << window->object();
    }
    // Only the fixture's window must be a child of the application.
    EXPECT_EQ(held, QObjectList{&window_});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window_)->parent(), application);
    // The window is heard by the application's name, as a desktop names a program's window.
    const QString named = QGuiApplication::applicationDisplayName();
    // The display name is changed and then restored, so other tests see the original.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tovrin"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window_)->text(QAccessible::Name), "Tovrin");
    QGuiApplication::setApplicationDisplayName(named);
}

// A named way to cover the screen. `show` covers it and returns the function that uncovers it.
struct Cover {
    const char* name;
    // Shows what covers the screen; answers what takes it away again.
    std::function<std::function<void()>(Window&, const std::shared_ptr<ViewController>&)> show;
};

// A row whose contextual menu offers Delete.
class RowOfferingDelete : public View {
public:
    // Allowing "delete" makes the contextual menu offer Delete for this row.
    bool canPerformAction(const QString& action, const QObject* sender) const override {
        return action == QStringLiteral("delete") || View::canPerformAction(action, sender);
    }
};

// Every cover's own pressable button is named "front" so the test can find and press it, whatever
// cover made it.
Button* frontButton(const QString& title, const QRectF& frame, View* in) {
    auto* made = new Button();
    made->setObjectName(QStringLiteral("front"));
    made->setTitle(title);
    made->setFrame(frame);
    in->addSubview(made);
    return made;
}

// What a covering view covers is out of a screen reader's reach until it goes: neither showing nor
// pressed, a field beneath not edited through the bus; what the cover holds, and what stands in
// front of it, is read and pressed as ever. No cover says it is one: each is known by where it
// stands and what it takes.
TEST_F(Accessibility, WhatACoveringViewCoversIsNeitherShowingNorActedOnUntilItGoes) {
    // Animations complete at once, so each cover is in place as soon as `show` returns.
    ImmediateAnimations immediate;
    const Cover covers[] = {
        {"a screen presented full screen",
         [](Window&, const std::shared_ptr<ViewController>& root) -> std::function<void()> {
             auto screen = std::make_shared<ViewController>();
             auto* done = new Button();
             done->setObjectName(QStringLiteral("front"));
             done->setTitle(QStringLiteral("Done"));
             done->setFrame(QRectF(10, 40, 100, 44));
             screen->view()->addSubview(done);
             root->presentViewController(screen, false);
             // The closer dismisses without animation, so the screen beneath is reached again
             // after draining.
             return [root] { root->dismissViewController(false); };
         }},
        {"a sheet over the screen, which stays drawn",
         [](Window&, const std::shared_ptr<ViewController>& root) -> std::function<void()> {
             auto sheet =
                 std::make_shared<AlertController>(QString(), QString(), AlertController::Style::ActionSheet);
             sheet->addAction(
                 std::make_shared<AlertAction>(QStringLiteral("Block"), AlertAction::Style::Default));
             sheet->addAction(
                 std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::Cancel));
             root->presentViewController(sheet, true);
             // The sheet's buttons exist only after its presentation settles. Its Cancel button is
             // then renamed "front".
             test::drainAnimations();
             sheet->view()
                 ->findChild<Button*>(QStringLiteral("Cancel"))
                 ->setObjectName(QStringLiteral("front"));
             return [root] { root->dismissViewController(false); };
         }},
        {"a sheet a screen adds over its own view as a child screen",
         [](Window&, const std::shared_ptr<ViewController>& root) -> std::function<void()> {
             auto sheet = std::make_shared<ViewController>();
             sheet->view()->setFrame(root->view()->bounds());
             sheet->view()->setBackgroundColor(QColor(0, 0, 0, 150));
             auto* close = new Button();
             close->setObjectName(QStringLiteral("front"));
             close->setTitle(QStringLiteral("Close"));
             close->setFrame(QRectF(10, 500, 100, 44));
             sheet->view()->addSubview(close);
             // The child controller is added, its view placed over the root's, and then told it
             // moved. This is the containment order for a child screen.
             root->addChildViewController(sheet);
             root->view()->addSubview(sheet->view());
             sheet->didMoveToParentViewController(root.get());
             return [sheet] {
                 sheet->removeFromParentViewController();
                 sheet->view()->removeFromSuperview();
             };
         }},
        {"a page over the whole window",
         [](Window& window, const std::shared_ptr<ViewController>&) -> std::function<void()> {
             // A child widget created inside an already shown parent stays hidden until shown,
             // hence the explicit `show`.
             auto* page = new View(&window);
             page->setFrame(window.bounds());
             page->setBackgroundColor(Qt::white);
             auto* done = new Button();
             done->setObjectName(QStringLiteral("front"));
             done->setTitle(QStringLiteral("Done"));
             done->setFrame(QRectF(10, 40, 100, 44));
             page->addSubview(done);
             page->show();
             return [page] { delete page; };
         }},
        {"an overlay a screen adds over its own view",
         [](Window&, const std::shared_ptr<ViewController>& root) -> std::function<void()> {
             auto* overlay = new View();
             overlay->setFrame(root->view()->bounds());
             overlay->setBackgroundColor(QColor(0, 0, 0, 150));
             frontButton(QStringLiteral("Close"), QRectF(10, 500, 100, 44), overlay);
             root->view()->addSubview(overlay);
             return [overlay] { delete overlay; };
         }},
        {"a dimming faded in over a screen's content, a bar in front of it",
         [](Window&, const std::shared_ptr<ViewController>& root) -> std::function<void()> {
             auto* dimming = new View();
             dimming->setFrame(root->view()->bounds());
             dimming->setBackgroundColor(Qt::black);
             dimming->setAlpha(0);
             // The tap recognizer makes the dimming take touches. The animation, completed at
             // once, fades it to alpha 0.5.
             dimming->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {}));
             root->view()->addSubview(dimming);
             // The bar is added after the dimming, so it stands in front of it and must stay
             // reachable.
             auto* bar = frontButton(QStringLiteral("Online Now"), QRectF(0, 600, 375, 44), root->view());
             ViewAnimation::animate(0.3, [dimming] { dimming->setAlpha(0.5); });
             return [dimming, bar] {
                 delete bar;
                 delete dimming;
             };
         }},
        {"the contextual menu over the screen",
         [](Window&, const std::shared_ptr<ViewController>& root) -> std::function<void()> {
             auto* row = new RowOfferingDelete();
             row->setFrame(QRectF(0, 420, 375, 60));
             root->view()->addSubview(row);
             MenuController& menu = MenuController::sharedMenuController();
             menu.setMenuItems({MenuItem(QStringLiteral("Delete"), QStringLiteral("delete"))});
             menu.setTargetRect(row->bounds(), row);
             menu.setMenuVisible(true, true);
             // The menu view may not exist, and then no button is renamed.
             if (View* callout = menu.menuView())
                 callout->findChild<Button*>(QStringLiteral("delete"))
                     ->setObjectName(QStringLiteral("front"));
             // The shared menu is hidden and emptied and its target cleared before the row is
             // deleted, so nothing keeps pointing at it.
             return [row] {
                 MenuController& shown = MenuController::sharedMenuController();
                 shown.setMenuVisible(false);
                 shown.setMenuItems({});
                 shown.setTargetRect(QRectF(), nullptr);
                 delete row;
             };
         }},
    };
    auto root = std::make_shared<ViewController>();
    window_.setRootViewController(root);
    auto* refresh = new Button();
    refresh->setObjectName(QStringLiteral("beneath"));
    refresh->setTitle(QStringLiteral("Refresh"));
    refresh->setFrame(QRectF(10, 300, 100, 44));
    int taps = 0;
    // Taps on the refresh button are counted, to check that a covered button ignores a press.
    refresh->addTarget(Control::TouchUpInside, [&taps](Control&) { ++taps; });
    root->view()->addSubview(refresh);
    auto* field = new TextField();
    field->setAccessibilityLabel(QStringLiteral("Message"));
    field->setFrame(QRectF(10, 360, 200, 40));
    root->view()->addSubview(field);
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(field->findChild<QLineEdit*>());
    ASSERT_TRUE(editor && editor->editableTextInterface());
    // Reachable means the refresh button shows and can be pressed, and the field's editor shows.
    const auto reached = [&] {
        return !QAccessible::queryAccessibleInterface(refresh)->state().invisible &&
               test::pressable(QAccessible::queryAccessibleInterface(refresh)) && !editor->state().invisible;
    };
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.name);
        // The tap count and the field are reset for each cover, so each cover's checks start
        // clean.
        taps = 0;
        field->setText(QString());
        ASSERT_TRUE(reached());
        const std::function<void()> close = cover.show(window_, root);
        auto* front = test::find<Button>(&window_, QStringLiteral("front"));
        ASSERT_TRUE(front);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(front)->state().invisible);
        EXPECT_TRUE(test::pressable(QAccessible::queryAccessibleInterface(front)));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(refresh)->state().invisible);
        EXPECT_FALSE(test::pressable(QAccessible::queryAccessibleInterface(refresh)));
        // A press on the covered button through the bus must not tap it, and text inserted into
        // the covered editor must not reach the field.
        QAccessible::queryAccessibleInterface(refresh)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        EXPECT_EQ(taps, 0);
        EXPECT_TRUE(editor->state().invisible);
        editor->editableTextInterface()->insertText(0, QStringLiteral("hello"));
        EXPECT_EQ(field->text(), QString());
        // The covered button must also drop out of keyboard focus order.
        const std::vector<View*> focusable = window_.keyboardFocusOrder();
        EXPECT_EQ(std::count(focusable.begin(), focusable.end(), refresh), 0);

        close();
        // Animations are drained, then the main queue, so announcements at the end of the closing
        // turn have landed before reachability is checked again.
        test::drainAnimations();
        test::drainMainQueue();
        EXPECT_TRUE(reached());
        // After the cover goes, the same press is expected to tap once.
        press(refresh);
        EXPECT_EQ(taps, 1);
    }
    window_.setRootViewController(nullptr);
}

// Only what shows itself and takes the touches over the whole of what holds it covers: a bar over
// part of a screen (what scrolls beneath it stays heard, as under a phone's bars), a shade that lets
// touches through, one faded out (a dimming before it comes, or as it goes) and a clear layer of a
// screen's own controls (laid over a profile's photo) cover nothing.
TEST_F(Accessibility, WhatLetsTouchesThroughOrLiesOverPartOfAScreenCoversNothing) {
    ImmediateAnimations immediate;
    auto root = std::make_shared<ViewController>();
    window_.setRootViewController(root);
    auto* refresh = new Button();
    refresh->setTitle(QStringLiteral("Refresh"));
    refresh->setFrame(QRectF(10, 300, 100, 44));
    root->view()->addSubview(refresh);
    struct Layer {
        const char* name;
        QRectF frame;
        bool touches;
        double alpha;
        QColor background;
    };
    // A half-transparent black, so the shade and dimming draw something but let what is beneath
    // show through.
    const QColor dim(0, 0, 0, 128);
    const Layer layers[] = {
        {"a bar over part of the screen", QRectF(0, 280, 375, 100), true, 1, Qt::white},
        {"a shade that lets touches through", QRectF(0, 0, 375, 667), false, 0.6, dim},
        {"a dimming not yet faded in", QRectF(0, 0, 375, 667), true, 0, dim},
        {"a clear layer of the screen's own controls", QRectF(0, 0, 375, 667), true, 1, QColor()},
    };
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        auto* over = new View();
        over->setFrame(layer.frame);
        // Each layer is set from one table row: touches, alpha and background.
        over->setUserInteractionEnabled(layer.touches);
        over->setAlpha(layer.alpha);
        over->setBackgroundColor(layer.background);
        auto* own = new Button();
        own->setTitle(QStringLiteral("Own"));
        own->setFrame(QRectF(10, 10, 60, 30));
        // Each layer holds its own button, as a screen's controls laid over its content.
        over->addSubview(own);
        root->view()->addSubview(over);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(refresh)->state().invisible);
        EXPECT_TRUE(test::pressable(QAccessible::queryAccessibleInterface(refresh)));
        const std::vector<View*> focusable = window_.keyboardFocusOrder();
        // The refresh button must still appear exactly once in keyboard focus order.
        EXPECT_EQ(std::count(focusable.begin(), focusable.end(), refresh), 1);
        // Each layer is deleted before the next, so layers never stack.
        delete over;
    }
    window_.setRootViewController(nullptr);
}

}  // namespace
}  // namespace tovrin::ui
