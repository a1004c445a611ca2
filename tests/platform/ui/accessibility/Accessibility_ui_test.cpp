#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaEnum>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <functional>

#include "platform/ui/accessibility/AccessibilityFactory.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/scrolling/CollectionViewCell.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"

namespace tovrin::ui {
namespace {

// One line of what a screen reader gets from an object: role, name, description, value, the
// states that matter here and the action names.
QString heard(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    if (!face) return QStringLiteral("(none)");
    const QAccessible::State state = face->state();
    QStringList states;
    const std::pair<bool, const char*> flags[] = {
        {bool(state.invisible), "invisible"},   {bool(state.disabled), "disabled"},
        {bool(state.checkable), "checkable"},   {bool(state.checked), "checked"},
        {bool(state.selected), "selected"},     {bool(state.busy), "busy"},
        {bool(state.editable), "editable"},     {bool(state.passwordEdit), "password"},
        {bool(state.multiLine), "multiline"},
    };
    for (const auto& [on, name] : flags)
        if (on) states << QString::fromLatin1(name);
    QStringList actions;
    if (auto* actionFace = face->actionInterface()) actions = actionFace->actionNames();
    actions.removeAll(QAccessibleActionInterface::setFocusAction());
    return QStringLiteral("%1 \"%2\" hint \"%3\" value \"%4\" {%5} [%6]")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(face->role())),
             face->text(QAccessible::Name), face->text(QAccessible::Description),
             face->text(QAccessible::Value), states.join(QLatin1Char(' ')), actions.join(QLatin1Char(' ')));
}

// Qt reports accessibility changes only while an assistive technology listens; on the desktop the
// bus says so, here the platform is told directly, as Qt's own tests do.
bool activateAccessibility() {
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform) return false;
    platform->setActive(true);
    return QAccessible::isActive();
}

// The events assistive technology is told of, as "Event objectName" (with the changed states).
std::vector<QString>& heardEvents() {
    static std::vector<QString> events;
    return events;
}

void recordEvent(QAccessibleEvent* event) {
    QString line = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type()));
    if (event->type() == QAccessible::StateChanged) {
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        if (changed.checked) line += QStringLiteral(":checked");
        if (changed.selected) line += QStringLiteral(":selected");
        if (changed.disabled) line += QStringLiteral(":disabled");
        if (changed.busy) line += QStringLiteral(":busy");
        if (changed.invisible) line += QStringLiteral(":invisible");
    }
    heardEvents().push_back(line + QLatin1Char(' ') + (event->object() ? event->object()->objectName() : QString()));
}

std::vector<QString> eventsOf(const QString& objectName) {
    std::vector<QString> mine;
    for (const QString& event : heardEvents())
        if (event.endsWith(QLatin1Char(' ') + objectName)) mine.push_back(event.section(QLatin1Char(' '), 0, 0));
    return mine;
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QAccessible::installUpdateHandler(&recordEvent);
        ASSERT_TRUE(activateAccessibility());
        window_.show();
        heardEvents().clear();
    }
    void TearDown() override {
        window_.hide();
        heardEvents().clear();
        QAccessible::installUpdateHandler(previous_);
    }
    template <class T>
    T* place(T* view, const QRectF& frame = QRectF(10, 40, 200, 44)) {
        view->setFrame(frame);
        window_.addSubview(view);
        return view;
    }
    static void press(QObject* object) {
        QAccessible::queryAccessibleInterface(object)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    }

    Window window_{nullptr};
    QAccessible::UpdateHandler previous_ = nullptr;
};

struct Change {
    const char* name;
    std::function<View*(QWidget* host)> make;
    std::function<void(View*)> change;
    QString before;
    QString after;
    std::vector<QString> events;
};

TEST_F(Accessibility, EachToolkitClassIsHeardAsAPersonExpectsBeforeAndAfterItsPropertiesChange) {
    const Change cases[] = {
        {"a plain container is filler",
         [](QWidget*) { return new View(); },
         [](View* view) { view->setAccessibilityLabel(QStringLiteral("Your photo")); },
         QStringLiteral("Client \"\" hint \"\" value \"\" {} []"),
         QStringLiteral("StaticText \"Your photo\" hint \"\" value \"\" {} []"),
         {QStringLiteral("NameChanged")}},
        {"a view's value",
         [](QWidget*) {
             auto* view = new View();
             view->setAccessibilityLabel(QStringLiteral("Filters"));
             view->setIsAccessibilityElement(true);
             return view;
         },
         [](View* view) { view->setAccessibilityValue(QStringLiteral("Online Now")); },
         QStringLiteral("StaticText \"Filters\" hint \"\" value \"\" {} []"),
         QStringLiteral("StaticText \"Filters\" hint \"\" value \"Online Now\" {} []"),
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
             auto* button = new Button();
             button->setTitle(QStringLiteral("Retry"));
             return button;
         },
         [](View* view) { view->setAlpha(0); },
         QStringLiteral("Button \"Retry\" hint \"\" value \"\" {} [Press]"),
         QStringLiteral("Button \"Retry\" hint \"\" value \"\" {invisible} [Press]"),
         {QStringLiteral("StateChanged:invisible")}},
        {"a button selected, as a tab",
         [](QWidget*) {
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
        {"a spinner turning",
         [](QWidget*) {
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
        SCOPED_TRACE(c.name);
        View* view = place(c.make(&window_));
        view->setObjectName(QString::fromLatin1(c.name));
        EXPECT_EQ(heard(view), c.before);
        heardEvents().clear();
        c.change(view);
        EXPECT_EQ(heard(view), c.after);
        EXPECT_EQ(eventsOf(view->objectName()), c.events);
        delete view;
    }
}

TEST_F(Accessibility, PressTapsAControlExactlyOnceThroughItsTargets) {
    auto* button = place(new Button());
    button->setTitle(QStringLiteral("Log In"));
    std::vector<int> sent;
    button->addTarget(Control::AllTouchEvents | Control::PrimaryActionTriggered,
                      [&](Control&) { sent.push_back(0); });
    int touchDown = 0;
    int upInside = 0;
    int primary = 0;
    button->addTarget(Control::TouchDown, [&](Control&) { ++touchDown; });
    button->addTarget(Control::TouchUpInside, [&](Control&) { ++upInside; });
    button->addTarget(Control::PrimaryActionTriggered, [&](Control&) { ++primary; });
    press(button);
    EXPECT_EQ(touchDown, 1);
    EXPECT_EQ(upInside, 1);
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_FALSE(button->isHighlighted());

    button->setEnabled(false);
    press(button);
    EXPECT_EQ(upInside, 1) << "a disabled button does nothing";

    auto* toggle = place(new Switch());
    int valueChanges = 0;
    toggle->addTarget(Control::ValueChanged, [&](Control&) { ++valueChanges; });
    press(toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(valueChanges, 1);
    press(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(valueChanges, 2);
}

class Rows : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int numberOfItemsInSection(CollectionView&, int) override { return 3; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& path) override {
        auto* cell = view.dequeueReusableCell<CollectionViewCell>(QStringLiteral("cell"), path);
        cell->setAccessibilityLabel(QStringLiteral("Member %1").arg(path.item));
        cell->setIsAccessibilityElement(true);
        return cell;
    }
    void didSelectItem(CollectionView&, const IndexPath& path) override { selected.push_back(path.item); }
    std::vector<int> selected;
};

TEST_F(Accessibility, ACellIsAListItemThatPressSelectsOnce) {
    auto rows = std::make_shared<Rows>();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(QSizeF(90, 90));
    auto* collection = place(new CollectionView(layout), QRectF(0, 0, 300, 300));
    collection->registerCell(QStringLiteral("cell"), [] { return new CollectionViewCell(); });
    collection->setDataSource(rows);
    collection->setDelegate(rows);
    collection->reloadData();
    collection->layoutIfNeeded();
    CollectionViewCell* cell = collection->cellForItemAtIndexPath(IndexPath{0, 1});
    ASSERT_TRUE(cell);
    cell->setObjectName(QStringLiteral("cell"));
    EXPECT_EQ(heard(collection).section(QLatin1Char(' '), 0, 0), QStringLiteral("List"));
    EXPECT_EQ(heard(cell), QStringLiteral("ListItem \"Member 1\" hint \"\" value \"\" {} [Press]"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cell)->childCount(), 0);
    heardEvents().clear();
    press(cell);
    EXPECT_EQ(rows->selected, std::vector<int>{1});
    EXPECT_EQ(heard(cell), QStringLiteral("ListItem \"Member 1\" hint \"\" value \"\" {selected} [Press]"));
    EXPECT_EQ(eventsOf(QStringLiteral("cell")), std::vector<QString>{QStringLiteral("StateChanged:selected")});
}

TEST_F(Accessibility, TextFieldsSpeakThroughTheirEditorAndSecureOnesNeverShowTheirText) {
    auto* field = place(new TextField());
    field->setAccessibilityLabel(QStringLiteral("Email"));
    field->setPlaceholder(QStringLiteral("Your e-mail"));
    field->setText(QStringLiteral("demo@tovrin.test"));
    QAccessibleInterface* fieldFace = QAccessible::queryAccessibleInterface(field);
    EXPECT_EQ(heard(field), QStringLiteral("Client \"\" hint \"\" value \"\" {} []"));
    ASSERT_EQ(fieldFace->childCount(), 1);
    QAccessibleInterface* editor = fieldFace->child(0);
    EXPECT_EQ(heard(editor->object()),
              QStringLiteral("EditableText \"Email\" hint \"Your e-mail\" value \"demo@tovrin.test\" {editable} []"));
    ASSERT_TRUE(editor->textInterface());
    EXPECT_EQ(editor->textInterface()->text(0, 4), QStringLiteral("demo"));
    ASSERT_TRUE(editor->editableTextInterface());
    editor->editableTextInterface()->insertText(4, QStringLiteral("2"));
    EXPECT_EQ(field->text(), QStringLiteral("demo2@tovrin.test"));

    field->setSecureTextEntry(true);
    field->setAccessibilityLabel(QStringLiteral("Password"));
    field->setText(QStringLiteral("sandbox"));
    EXPECT_EQ(heard(editor->object()),
              QStringLiteral("EditableText \"Password\" hint \"Your e-mail\" value \"\" {editable password} []"));
    EXPECT_FALSE(editor->textInterface());
    EXPECT_FALSE(editor->editableTextInterface());
    for (auto t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        EXPECT_FALSE(editor->text(t).contains(QStringLiteral("sandbox")));

    field->setEnabled(false);
    EXPECT_TRUE(editor->state().disabled);
}

// The application object installs the widgets' own factory after its start; that one answers for
// line editors too, and must not win over the text field's.
QAccessibleInterface* widgetsOwnFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEdit")) return new QAccessibleWidget(static_cast<QWidget*>(object));
    return nullptr;
}

TEST_F(Accessibility, ATextFieldsEditorIsTheFieldsEvenWhenAnotherFactoryCameLater) {
    QAccessible::installFactory(&widgetsOwnFactory);
    auto* field = place(new TextField());
    field->setAccessibilityLabel(QStringLiteral("Email"));
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(field)->child(0);
    QAccessible::removeFactory(&widgetsOwnFactory);
    ASSERT_TRUE(editor);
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
    int start = 0;
    int end = 0;
    EXPECT_EQ(editor->textInterface()->textAtOffset(14, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Second line"));
    EXPECT_EQ(editor->textInterface()->textAtOffset(2, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("Hello"));
}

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
    auto* component = window_.findChild<View*>(QStringLiteral("PickerComponent0"));
    ASSERT_TRUE(component);
    const QString spin = QStringLiteral("SpinBox \"Minimum age\" hint \"Swipe up or down\" value \"%1\" {} [%2]")
                             .arg(QStringLiteral("%1"), QAccessibleActionInterface::increaseAction() +
                                                            QLatin1Char(' ') +
                                                            QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(heard(component), spin.arg(QStringLiteral("18 years")));
    heardEvents().clear();
    QAccessible::queryAccessibleInterface(component)->actionInterface()->doAction(
        QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(heard(component), spin.arg(QStringLiteral("19 years")));
    EXPECT_EQ(wheel->selected, std::vector<int>{1});
    EXPECT_EQ(eventsOf(QStringLiteral("PickerComponent0")), std::vector<QString>{QStringLiteral("ValueChanged")});
    QAccessible::queryAccessibleInterface(component)->actionInterface()->doAction(
        QAccessibleActionInterface::decreaseAction());
    QAccessible::queryAccessibleInterface(component)->actionInterface()->doAction(
        QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(heard(component), spin.arg(QStringLiteral("18 years")));
    EXPECT_EQ(wheel->selected, (std::vector<int>{1, 0})) << "no step past the first row";
}

TEST_F(Accessibility, AnAlertIsNamedByItsTitleAndHoldsItsButtons) {
    auto alert = std::make_shared<AlertController>(QStringLiteral("Location"), QStringLiteral("Allow it?"),
                                                   AlertController::Style::Alert);
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Allow"), AlertAction::Style::Default, nullptr));
    View* root = alert->view();
    auto* box = root->findChild<View*>(QStringLiteral("Alert"));
    ASSERT_TRUE(box);
    EXPECT_EQ(heard(box).section(QLatin1Char('{'), 0, 0),
              QStringLiteral("AlertMessage \"Location\" hint \"Allow it?\" value \"\" "));
    auto* allow = box->findChild<Button*>(QStringLiteral("Allow"));
    ASSERT_TRUE(allow);
    EXPECT_EQ(heard(allow).section(QLatin1Char('{'), 0, 0),
              QStringLiteral("Button \"Allow\" hint \"\" value \"\" "));
}

}  // namespace
}  // namespace tovrin::ui
