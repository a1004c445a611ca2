/*
 * Drives the sign-up screen through a real window as a member would, with taps, typed text, key
 * presses and a picked birthday, then checks the errors shown and heard, the focus, the form's
 * scrolling and the body of any POST to /v3/users. SignUpScreenTest builds one session world per
 * test, binds its notification center, message queue and clock into the injector, and pushes the
 * screen over a root controller before laying it out. Its helpers fill the fields and end editing
 * before any lower control is tapped. Parameterised suites reuse that fixture for birthday limits,
 * address shapes and failure codes, each case named by its name field.
 */
#include "Authentication/Screens/CreateAccountViewController.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>

#include "Authentication/SessionTestWorld.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Navigation/Router.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "fixtures/navigation/NavigationTestDoubles.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

class SignUpScreenTest : public testing::Test {
protected:
    SignUpScreenTest() {
        // These bindings and the router doubles go into the injector before launch and before the
        // screen is taken from it.
        world.injector.bindInstance(world.notificationCenter);
        world.injector.bindInstance(queue);
        // The world's clock is bound as the date provider, and today() reads that same clock.
        world.injector.bindInstance<DeviceCurrentDateProvider>(world.clock);
        doubles.bind(world.injector);
        world.launch();
        navigation =
            tvr_darkModalNavigationControllerWithRootViewController(std::make_shared<ui::ViewController>());
        // The router gets the navigation controller before the screen is pushed onto it.
        world.injector.get<Router>()->setupWithNavigationController(navigation);
        window.setRootViewController(navigation);
        window.show();
        screen = world.injector.get<CreateAccountViewController>();
        // The push is not animated and the animations are drained, so layout is settled before any
        // test measures positions.
        navigation->pushViewController(screen, false);
        test::drainAnimations();
        screen->view()->layoutIfNeeded();
    }
    // Settles the world while every member still exists; the members are then destroyed in reverse
    // order, screen and navigation before the window and the world.
    ~SignUpScreenTest() override { world.settle(); }

    // Today in the device's time zone, moved by whole years and days.
    Date today(int years = 0, int days = 0) const {
        // The time is turned to local time before it is shifted, so today(-18) falls on the same
        // calendar day eighteen years back as the device sees it, and today(-18, 1) falls one day
        // after that.
        return Date::fromQDateTime(
            world.clock->now().toQDateTime().toLocalTime().addYears(years).addDays(days));
    }
    void pickBirthday(Date date) {
        screen->datePicker()->setDate(date);
        screen->datePickerDidPickDate();
    }
    void fill(const QString& email, const QString& password, const QString& confirmation) {
        // Each field is tapped even when its text is empty, so it still takes the keys and then
        // gives them up to the next field.
        for (auto [field, text] : {std::pair{screen->emailTextField(), email},
                                   {screen->passwordTextField(), password},
                                   {screen->confirmPasswordTextField(), confirmation}}) {
            test::tap(field);
            if (!text.isEmpty()) test::typeText(text);
        }
    }
    // The keyboard covers the lower form, so a member ends editing first.
    void tapBelowTheFields(ui::View* view) {
        // Done is found by object name anywhere in the window and is tapped only while it shows;
        // with no keyboard up, the tap is skipped.
        if (auto* done = window.findChild<ui::View*>("Done"); done && done->isVisible()) test::tap(done);
        test::drainAnimations();
        // A null view only ends editing, which is how tapCheckBox uses it.
        if (view) test::tap(view);
    }
    // A check box takes touches only around its box, at its leading side.
    void tapCheckBox(CheckmarkButton* box) {
        tapBelowTheFields(nullptr);
        // The tap lands 33 points in from the leading edge, at half the box's height: a box 44
        // high is tapped at (33, 22).
        test::tap(box, QPointF(33, box->bounds().height() / 2));
    }
    void tapCreate() {
        tapBelowTheFields(screen->createAccountButton());
        test::drainMainQueue();
    }
    static QString errorOf(TextFieldWithError* field) {
        // Returns empty whenever no error shows, because the same meta label also captions a
        // filled field, as with the date field's "Date of Birth".
        return field->showsError() ? field->metaLabel()->text() : QString();
    }
    bool looksReady() const {
        // Readiness is judged by the golden-rod background alone; the tests tap the button in
        // either look.
        return screen->createAccountButton()->backgroundColor() == tovrinGoldenRodColor();
    }
    QJsonObject sentBody() const {
        const auto sent = world.requestsTo("POST /v3/users");
        // Only the last request counts, and an empty object stands for none sent.
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }

    // Member order matters: messages is built before the queue that wraps it, and world before the
    // window that takes its application and notification center.
    test::NarrowestPhone narrowest;
    ui::ImmediateAnimations immediate;
    test::PostedEvents events;
    test::RouterTestDoubles doubles;
    SessionTestWorld world;
    std::shared_ptr<test::RecordingStatusMessages> messages =
        std::make_shared<test::RecordingStatusMessages>();
    std::shared_ptr<StatusMessageQueue> queue = std::make_shared<StatusMessageQueue>(messages);
    ui::Window window{world.application, world.notificationCenter};
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<CreateAccountViewController> screen;
};

// An empty date is a date missing, said as an empty e-mail is, not an age of none.
TEST_F(SignUpScreenTest, EmptyFormShowsItsFourErrorsAtOnce) {
    test::saveScreenshot(&window, "signup-empty");
    tapCreate();
    EXPECT_EQ(errorOf(screen->emailTextField()), "Field cannot be blank");
    EXPECT_EQ(errorOf(screen->dateOfBirthTextField()), "Field cannot be blank");
    EXPECT_EQ(errorOf(screen->passwordTextField()), "Oops, your password is too short");
    // Both passwords are empty and so equal, and the confirmation shows no error; only the short
    // password is blamed.
    EXPECT_EQ(errorOf(screen->confirmPasswordTextField()), "");
    // The box shows its error by the destructive colour rather than by text.
    EXPECT_EQ(screen->termsOfServiceCheckmarkButton()->backgroundColor(), tovrinDestructiveActionColor());
    EXPECT_TRUE(world.requestsTo("POST /v3/users").isEmpty());
    test::saveScreenshot(&window, "signup-field-errors");
}

// What the eye sees in red a screen reader hears: each control in error is described by its error
// and marked invalid, and the first in the form's order takes the keys, so that it is said at once
// and can be mended; ticking the box ends its error.
TEST_F(SignUpScreenTest, ErrorsAreHeardAndTheFirstControlInErrorTakesTheKeys) {
    // Only the email is valid here: the passwords differ, no date is picked and the box stays
    // unticked.
    fill(QStringLiteral("someone@tovrin.test"), QStringLiteral("secret1"), QStringLiteral("secret2"));
    tapCreate();
    // A field is heard through its editor, which speaks for it.
    const auto heard = [](ui::View* view) {
        // A view without a speaker is queried as itself, as the check box is.
        QWidget* speaker = view->accessibilitySpeaker();
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(speaker ? speaker : view);
        return std::pair(control->text(QAccessible::Description), bool(control->state().invalid));
    };
    EXPECT_EQ(heard(screen->emailTextField()), std::pair(QString(), false));
    EXPECT_EQ(heard(screen->confirmPasswordTextField()),
              std::pair(QStringLiteral("Oops, your passwords don't match"), true));
    EXPECT_EQ(heard(screen->dateOfBirthTextField()),
              std::pair(QStringLiteral("Field cannot be blank"), true));
    EXPECT_EQ(heard(screen->termsOfServiceCheckmarkButton()),
              std::pair(QStringLiteral("You must accept the Terms of Service to join Tovrin"), true));
    // Of the controls in error, the confirmation comes first in the form's order, ahead of the
    // date and the box, so it must take the keys. runUntil waits because the focus moves on a
    // later turn of the loop.
    ASSERT_TRUE(test::runUntil([&] { return screen->confirmPasswordTextField()->isFirstResponder(); }));
    EXPECT_EQ(window.keyboardFocusedView(), screen->confirmPasswordTextField());

    // Only the box in error: it takes the keys; ticked, it is no longer in error.
    screen->confirmPasswordTextField()->setText(QStringLiteral("secret1"));
    // A birthday thirty years back passes, which leaves the box as the only control in error.
    pickBirthday(today(-30));
    tapCreate();
    ASSERT_TRUE(test::runUntil(
        [&] { return window.keyboardFocusedView() == screen->termsOfServiceCheckmarkButton(); }));
    EXPECT_TRUE(screen->termsOfServiceCheckmarkButton()->hasFocus());
    tapCheckBox(screen->termsOfServiceCheckmarkButton());
    EXPECT_EQ(heard(screen->termsOfServiceCheckmarkButton()), std::pair(QString(), false));
}

// One birthday, given in years and days from today, and whether the age check is expected to pass.
struct BirthdayCase {
    const char* name;
    int years, days;
    bool passes;
};

class SignUpBirthdayTest : public SignUpScreenTest, public testing::WithParamInterface<BirthdayCase> {};

TEST_P(SignUpBirthdayTest, EighteenWholeYearsAreNeeded) {
    // ExactlyEighteen picks today(-18, 0) and passes; OneDayShort picks today(-18, 1), one day
    // short of eighteen whole years, and must show an error.
    pickBirthday(today(GetParam().years, GetParam().days));
    tapCreate();
    // Only emptiness is compared, so the wording of the age error does not matter.
    EXPECT_EQ(errorOf(screen->dateOfBirthTextField()).isEmpty(), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Boundary, SignUpBirthdayTest,
                         testing::Values(BirthdayCase{"ExactlyEighteen", -18, 0, true},
                                         BirthdayCase{"OneDayShort", -18, 1, false},
                                         BirthdayCase{"Older", -30, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An address to type and the error expected under the email field; an empty error means the
// address is accepted.
struct SignUpEmailCase {
    const char* name;
    const char* email;
    const char* error;
};

class SignUpEmailTest : public SignUpScreenTest, public testing::WithParamInterface<SignUpEmailCase> {};

// The same rule as the change of e-mail: the text as typed, no dot needed.
TEST_P(SignUpEmailTest, TheAddressNeedsOneAtWithTextOnBothSidesAndNoSpace) {
    // Every other input is valid, so the email is the only thing that can fail.
    fill(GetParam().email, "secret1", "secret1");
    tapCheckBox(screen->termsOfServiceCheckmarkButton());
    pickBirthday(today(-25));
    tapCreate();
    EXPECT_EQ(errorOf(screen->emailTextField()), GetParam().error);
    // Only a rejected address must stop the request; an accepted one may be sent, with no route
    // set for its answer.
    if (*GetParam().error) {
        EXPECT_TRUE(world.requestsTo("POST /v3/users").isEmpty());
    }
}

// The cases cover a space inside or before the address, two at signs, nothing on either side of
// the at sign, and an address without a dot, which passes.
INSTANTIATE_TEST_SUITE_P(Addresses, SignUpEmailTest,
                         testing::Values(SignUpEmailCase{"Space", "a b@example.com", "invalid email"},
                                         SignUpEmailCase{"LeadingSpace", " a@example.com", "invalid email"},
                                         SignUpEmailCase{"TwoAts", "a@b@example.com", "invalid email"},
                                         SignUpEmailCase{"NothingBefore", "@example.com", "invalid email"},
                                         SignUpEmailCase{"NothingAfter", "a@", "invalid email"},
                                         SignUpEmailCase{"NoDotNeeded", "a@b", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignUpScreenTest, PasswordsHideTheirTextAndTheKeyboardInsetIsTheBeginFrameHeightPlusTen) {
    EXPECT_FALSE(screen->emailTextField()->isSecureTextEntry());
    EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
    EXPECT_TRUE(screen->confirmPasswordTextField()->isSecureTextEntry());
    QRectF begin;
    // Records the begin frame as the keyboard is announced, so the expected inset comes from the
    // same notification.
    auto token = world.notificationCenter->addObserver(
        ui::Keyboard::WillShowNotification, nullptr, [&](const Notification& n) {
            begin = n.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).toRectF();
        });
    test::tap(screen->emailTextField());
    // Ensures the notification arrived carrying a frame before the insets are compared.
    ASSERT_GT(begin.height(), 0);
    // Both insets are the begin frame's height plus ten, so a frame 260 high gives 270.
    EXPECT_EQ(screen->textFieldsScrollView()->contentInset().bottom, begin.height() + 10);
    EXPECT_EQ(screen->textFieldsScrollView()->scrollIndicatorInsets().bottom, begin.height() + 10);
    test::tap(window.findChild<ui::View*>("Done"));
    test::drainAnimations();
    // Once Done hides the keyboard, the inset goes back to zero.
    EXPECT_EQ(screen->textFieldsScrollView()->contentInset().bottom, 0);
}

TEST_F(SignUpScreenTest, NotReadyUntilADateIsPickedAndTheTermsAccepted) {
    // The passwords differ on purpose: the button's look ignores whether they match, but tapping
    // it still catches the mismatch.
    fill("new@example.com", "secret1", "secret2");
    test::saveScreenshot(&window, "signup-keyboard-up");
    tapCheckBox(screen->termsOfServiceCheckmarkButton());
    // The box is ticked but no date is picked, so the button still looks not ready.
    EXPECT_FALSE(looksReady());
    test::tap(screen->dateOfBirthTextField());
    // Scrolled clear of the picker and its Done bar, which would cover half of it.
    TextFieldWithError* date = screen->dateOfBirthTextField();
    // The field's bottom edge, in window coordinates, must be at or above the top of the Done bar.
    EXPECT_LE(date->convertPoint(QPointF(0, date->bounds().height()), nullptr).y(),
              screen->inputAccessoryView()->convertPoint(QPointF(0, 0), nullptr).y());
    pickBirthday(today(-20));
    // The picked date is captioned as typed text is.
    EXPECT_FALSE(screen->dateOfBirthTextField()->metaLabel()->isHidden());
    EXPECT_EQ(screen->dateOfBirthTextField()->metaLabel()->text(), "Date of Birth");
    // Picking the date alone leaves the look unchanged; the next edit, typing into the email
    // field, updates it.
    EXPECT_FALSE(looksReady());
    test::saveScreenshot(&window, "signup-date-picker");
    test::tap(screen->emailTextField());
    test::typeText("m");
    // On failure, prints the box's state, the date text and the email, to show which input was
    // missing.
    EXPECT_TRUE(looksReady()) << screen->termsOfServiceCheckmarkButton()->isSelected() << " "
                              << screen->dateOfBirthTextField()->text().toStdString() << " "
                              << screen->emailTextField()->text().toStdString();
    tapCreate();
    // The button looked ready, yet the mismatch is shown under the confirmation and nothing is
    // sent.
    EXPECT_EQ(errorOf(screen->confirmPasswordTextField()), "Oops, your passwords don't match");
    EXPECT_TRUE(world.requestsTo("POST /v3/users").isEmpty());
}

// The date wheels come and go as a keyboard does. Turned and closed with Done, they leave the form
// as it stood before they came: every field clear of the title bar, nothing scrolled past its end.
TEST_F(SignUpScreenTest, TheFormStandsAsBeforeOnceTheDateWheelsGo) {
    ui::ScrollView* form = screen->textFieldsScrollView();
    // Remembered before the wheels appear, to compare with after they have gone.
    const QPointF before = form->contentOffset();
    test::tap(screen->dateOfBirthTextField());
    test::drainAnimations();
    // PickerComponent2 is taken as the year wheel, as the keys test below also expects.
    auto* year = test::find<ui::ScrollView>(screen->datePicker(), QStringLiteral("PickerComponent2"));
    ASSERT_NE(year, nullptr);
    // The wheel's centre in its own coordinates, since drag takes points local to the view.
    const QPointF middle = year->bounds().center() - year->bounds().topLeft();
    // Drags 130 points downward, starting 40 above the centre; the date field must then hold a
    // date.
    test::drag(year, middle - QPointF(0, 40), middle + QPointF(0, 90));
    test::drainAnimations();
    ASSERT_FALSE(screen->dateOfBirthTextField()->text().isEmpty());
    test::saveScreenshot(&window, "signup-year-turned");
    test::tap(window.findChild<ui::View*>("Done"));
    test::drainAnimations();
    EXPECT_EQ(form->contentOffset(), before);
    // Also checks that the offset stays within the scrollable range and does not run past its end.
    EXPECT_LE(form->contentOffset().y(), form->maximumContentOffset().y());
    ui::NavigationBar* bar = navigation->navigationBar();
    const double barBottom = bar->convertPoint(QPointF(0, bar->bounds().height()), nullptr).y();
    for (TextFieldWithError* field : {screen->emailTextField(), screen->passwordTextField(),
                                      screen->confirmPasswordTextField(), screen->dateOfBirthTextField()}) {
        SCOPED_TRACE(field->placeholder().toStdString());
        // Each field's top, in window coordinates, must lie at or below the bar's bottom edge.
        EXPECT_GE(field->convertPoint(QPointF(0, 0), nullptr).y(), barBottom);
    }
    test::saveScreenshot(&window, "signup-after-date-wheels");
}

// What the date wheel lies over is out of sight for a screen reader as for the eye, until it goes.
TEST_F(SignUpScreenTest, WhatTheDateWheelLiesOverIsNotHeardAsShowing) {
    const std::vector<ui::View*> lower = {screen->offersCheckmarkButton(),
                                          screen->termsOfServiceCheckmarkButton(),
                                          screen->createAccountButton()};
    const auto showing = [](ui::View* view) {
        // A view counts as showing when its accessible state lacks the invisible flag.
        return !QAccessible::queryAccessibleInterface(view)->state().invisible;
    };
    for (ui::View* view : lower) EXPECT_TRUE(showing(view)) << view->accessibilityLabel().toStdString();
    test::tap(screen->dateOfBirthTextField());
    test::drainAnimations();
    ASSERT_TRUE(window.keyboard().isVisible());
    const QRectF wheel = window.keyboard().opaqueFrame();
    int covered = 0;
    for (ui::View* view : lower) {
        // Moves the view's frame into window coordinates, to compare it with the wheel's opaque
        // frame.
        const QRectF place(view->convertPoint(QPointF(0, 0), nullptr), view->frame().size());
        // Only a view wholly inside the opaque frame counts as covered; a view that is only partly
        // covered is expected to show.
        const bool under = wheel.contains(place);
        covered += under;
        EXPECT_EQ(showing(view), !under) << view->accessibilityLabel().toStdString();
    }
    // At least one lower control must be covered, or the loop would prove nothing.
    EXPECT_GT(covered, 0);
    // The date field itself is expected to stay showing.
    EXPECT_TRUE(showing(screen->dateOfBirthTextField()));
    tapBelowTheFields(nullptr);
    ASSERT_FALSE(window.keyboard().isVisible());
    for (ui::View* view : lower) EXPECT_TRUE(showing(view)) << view->accessibilityLabel().toStdString();
}

// A screen reader says what the boxes' titles say, not the keys their labels are looked up by.
TEST_F(SignUpScreenTest, TheCheckBoxesAreNamedByTheirEnglishTexts) {
    EXPECT_EQ(screen->offersCheckmarkButton()->accessibilityLabel(),
              "Send me occasional emails regarding my account, subscription and special offers");
    EXPECT_EQ(screen->termsOfServiceCheckmarkButton()->accessibilityLabel(), "I accept the Terms of Service");
}

TEST_F(SignUpScreenTest, SendsTheOffersChoiceAndTheBirthdayInMilliseconds) {
    // Answers the sign-up with a session, so the flow runs through to the main screen.
    world.route("POST /v3/users", SessionTestWorld::sessionResponse("9", "token-1"));
    // The offers box starts ticked, so the tap below unticks it and optIn is sent as false.
    EXPECT_TRUE(screen->offersCheckmarkButton()->isSelected());
    fill("new@example.com", "secret1", "secret1");
    tapCheckBox(screen->offersCheckmarkButton());
    tapCheckBox(screen->termsOfServiceCheckmarkButton());
    const Date birthday = today(-25);
    pickBirthday(birthday);
    tapCreate();
    ASSERT_TRUE(world.waitForRequests(1));
    world.settle();
    const QJsonObject body = sentBody();
    EXPECT_EQ(body.value("email").toString(), "new@example.com");
    EXPECT_EQ(body.value("password").toString(), "secret1");
    EXPECT_EQ(body.value("optIn"), QJsonValue(false));
    // Sent in milliseconds since 1970, so a birthday 1,000,000,000 seconds after 1970 is sent as
    // 1,000,000,000,000.
    EXPECT_DOUBLE_EQ(body.value("birthday").toDouble(), birthday.timeIntervalSince1970() * 1000);
    EXPECT_TRUE(messages->texts.isEmpty());
    // The main screen replaces the whole stack.
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()));
    // The events are posted in order: one when sign-up starts and one when it completes.
    EXPECT_EQ(events.names, (QStringList{"reg_started", "reg_completed"}));
}

struct SignUpFailureCase {
    const char* name;
    int wireCode;
    const char* fieldError;
    const char* banner;
};

class SignUpFailureTest : public SignUpScreenTest, public testing::WithParamInterface<SignUpFailureCase> {};

TEST_P(SignUpFailureTest, InUseShowsInTheFieldOthersAsOneBanner) {
    world.route("POST /v3/users", SessionTestWorld::errorResponse(400, GetParam().wireCode));
    fill("new@example.com", "secret1", "secret1");
    tapCheckBox(screen->termsOfServiceCheckmarkButton());
    pickBirthday(today(-25));
    tapCreate();
    ASSERT_TRUE(world.waitForRequests(1));
    // Waits for the screen to leave its creating state, so the answer has been handled.
    ASSERT_TRUE(test::runUntil([&] { return !screen->isCreatingAccount(); }));
    EXPECT_EQ(errorOf(screen->emailTextField()), GetParam().fieldError);
    // An empty banner means that no banner is expected at all.
    EXPECT_EQ(messages->texts, *GetParam().banner ? QStringList{GetParam().banner} : QStringList{});
    // A failure posts the start event and no completion.
    EXPECT_EQ(events.names, QStringList{"reg_started"});
}

// Code 22 is expected in the email field with no banner; code 99 is expected as a banner with no
// field error.
INSTANTIATE_TEST_SUITE_P(Codes, SignUpFailureTest,
                         testing::Values(SignUpFailureCase{"InUse", 22,
                                                           "This email address is already in use", ""},
                                         SignUpFailureCase{"Other", 99, "", "Unable to create account"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignUpScreenTest, SecondTapWhileSigningUpSendsNothing) {
    // The server holds this answer until it is released, which keeps the screen in its creating
    // state for the second tap.
    world.route("POST /v3/users", ScriptedResponse::held(SessionTestWorld::sessionResponse("9", "token-1")));
    fill("new@example.com", "secret1", "secret1");
    tapCheckBox(screen->termsOfServiceCheckmarkButton());
    pickBirthday(today(-25));
    tapCreate();
    // Waits until the first request is held, so the second tap falls while the first is still
    // unanswered.
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    tapCreate();
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return !screen->isCreatingAccount(); }));
    world.settle();
    EXPECT_EQ(world.requestsTo("POST /v3/users").size(), 1);
}

// The member goes back to the sign-in screen while the account is being made: a made account still
// leads to the main screen, as its session runs; a refusal still shows, as a banner.
TEST_F(SignUpScreenTest, AnAnswerAfterBackStillLeadsToTheMainScreenOrItsBanner) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        const char* banner;  // none: the account was made
    };
    const Case cases[] = {
        {"in use", SessionTestWorld::errorResponse(400, 22), "This email address is already in use"},
        {"other", SessionTestWorld::errorResponse(400, 99), "Unable to create account"},
        {"made", SessionTestWorld::sessionResponse("9", "token-1"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no banners left over from the one before.
        messages->texts.clear();
        // After the first case the screen has been released, so a fresh one is taken from the
        // injector and pushed.
        if (!screen) {
            screen = world.injector.get<CreateAccountViewController>();
            navigation->pushViewController(screen, false);
            test::drainAnimations();
        }
        world.route("POST /v3/users", ScriptedResponse::held(c.answer));
        fill("new@example.com", "secret1", "secret1");
        tapCheckBox(screen->termsOfServiceCheckmarkButton());
        pickBirthday(today(-25));
        tapCreate();
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
        navigation->popViewControllerAnimated(false);
        test::drainAnimations();
        // The screen is let go and must be freed before the answer comes, so the outcome cannot
        // rest on it.
        const std::weak_ptr<CreateAccountViewController> left = screen;
        screen.reset();
        ASSERT_TRUE(test::runUntil([&] { return left.expired(); }));

        world.server.releaseHeldResponses();
        // A refusal leaves the stack at its root controller and shows only the banner.
        if (c.banner) {
            ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
            EXPECT_EQ(messages->texts, QStringList{c.banner});
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
        } else {
            ASSERT_TRUE(test::runUntil([&] {
                return std::dynamic_pointer_cast<RootTabBarViewController>(navigation->topViewController()) !=
                       nullptr;
            }));
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
            EXPECT_TRUE(messages->texts.isEmpty());
        }
    }
}

// Return goes from field to field; Tab and Shift+Tab go over every control of the form, the date's
// wheels right after its field, so that the whole form is filled and sent by the keys alone.
TEST_F(SignUpScreenTest, ReturnGoesFromFieldToFieldAndTabOverTheWholeFormWithTheDateWheels) {
    ui::View* email = screen->emailTextField();
    ui::View* password = screen->passwordTextField();
    ui::View* confirmation = screen->confirmPasswordTextField();
    ui::View* birthday = screen->dateOfBirthTextField();
    test::tap(email);
    std::vector<ui::View*> byReturn;
    for (int press = 0; press < 3; ++press) {
        test::pressKey(Qt::Key_Return);
        // Records which view holds the keys after each Return.
        byReturn.push_back(window.firstResponder());
    }
    EXPECT_EQ(byReturn, (std::vector<ui::View*>{password, confirmation, birthday}));
    // Puts the focus back on the email field, so the Tab walk starts from the form's first field.
    ASSERT_TRUE(email->becomeFirstResponder());
    // The wheels are found by object name, from PickerComponent0 to PickerComponent2.
    const auto wheel = [&](int component) {
        return test::find<ui::View>(screen->datePicker(), QStringLiteral("PickerComponent%1").arg(component));
    };
    ui::View* back = navigation->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    // Eleven stops: the three other fields, the three wheels, both boxes, the button, the bar's
    // back button, and then email again after wrapping round.
    const std::vector<ui::View*> forward{password,
                                         confirmation,
                                         birthday,
                                         wheel(0),
                                         wheel(1),
                                         wheel(2),
                                         screen->offersCheckmarkButton(),
                                         screen->termsOfServiceCheckmarkButton(),
                                         screen->createAccountButton(),
                                         back,
                                         email};
    EXPECT_EQ(test::tabThrough(&window, int(forward.size())), forward);
    // Three more Tabs from the email field repeat the fields, and the three after them reach the
    // wheels.
    EXPECT_EQ(test::tabThrough(&window, 3), (std::vector<ui::View*>{password, confirmation, birthday}));
    EXPECT_EQ(test::tabThrough(&window, 3), (std::vector<ui::View*>{wheel(0), wheel(1), wheel(2)}));
    // Shift+Tab from the year wheel walks back through the other two wheels, the date field and
    // the confirmation.
    EXPECT_EQ(test::tabThrough(&window, 4, true),
              (std::vector<ui::View*>{wheel(1), wheel(0), birthday, confirmation}));
}

// What the date field shows is the date the form judges: typed keys never enter it, the wheels turned
// by the keys give it the date the service is sent.
TEST_F(SignUpScreenTest, TheDateFieldShowsOnlyTheDateOfTheWheelsWhichTheKeysTurn) {
    fill(QStringLiteral("keys@tovrin.test"), QStringLiteral("secret1"), QStringLiteral("secret1"));
    test::pressKey(Qt::Key_Tab);
    ASSERT_EQ(window.firstResponder(), screen->dateOfBirthTextField());
    test::typeText(QStringLiteral("01/15/1990"));
    // Typed text never enters the date field, which stays empty.
    EXPECT_EQ(screen->dateOfBirthTextField()->text(), QString());
    test::pressKey(Qt::Key_Tab);
    test::pressKey(Qt::Key_Tab);
    // These three Tabs pass the first two wheels and land on the year wheel.
    test::pressKey(Qt::Key_Tab);
    ASSERT_EQ(window.keyboardFocusedView(),
              test::find<ui::View>(screen->datePicker(), QStringLiteral("PickerComponent2")));
    // The wheel's first year, then ten pages of five years on.
    test::pressKey(Qt::Key_Home);
    // Ten pages of five years make fifty, so the year wheel is expected to start fifty years
    // before 1950.
    for (int page = 0; page < 10; ++page) test::pressKey(Qt::Key_PageUp);
    const QDate picked = screen->dateOfBirth().toQDateTime().toLocalTime().date();
    EXPECT_EQ(picked.year(), 1950);
    // Formatted with the default locale as M/d/yyyy, to match what the field shows.
    EXPECT_EQ(screen->dateOfBirthTextField()->text(), QLocale().toString(picked, QStringLiteral("M/d/yyyy")));
    world.route("POST /v3/users", SessionTestWorld::sessionResponse("9", "token-1"));
    tapCheckBox(screen->termsOfServiceCheckmarkButton());
    tapCreate();
    // A date set by the keys passes the age check just as a picked one does.
    EXPECT_EQ(errorOf(screen->dateOfBirthTextField()), QString());
    ASSERT_TRUE(world.waitForRequests(1));
    world.settle();
    // The body carries the very date the wheels gave, in milliseconds.
    EXPECT_DOUBLE_EQ(sentBody().value("birthday").toDouble(),
                     screen->dateOfBirth().timeIntervalSince1970() * 1000);
}

}  // namespace
}  // namespace tovrin
