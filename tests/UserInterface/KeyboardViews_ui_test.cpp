/*
 * Tests the keyboard views against the window's simulated keyboard: a Done bar loaded from its nib
 * and hung above the keys, a view that shows a range picker as its input view, and a tracking
 * accessory that reports how much of the screen the keyboard covers. The fixture gives the window
 * its own notification center and records each will and did, show and hide notification with its
 * end frame in heard, so tests can assert both order and geometry. FormWithAccessory plays a
 * sign-in form that builds its bar on first request and counts nib loads and Done taps. Frames
 * assume a 375 by 667 window with 216-point keys.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/KeyboardAccessoryView.h"
#include "UserInterface/Nibs.h"
#include "UserInterface/RangePickerView.h"
#include "UserInterface/TrackingInputAccessoryView.h"
#include "UserInterface/ViewWithInputAccessoryView.h"
#include "UserInterface/ViewWithInputView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// An account form as the sign-in screen builds it: a field whose keyboard carries the Done bar,
// loaded from its nib at the first request and kept.
class FormWithAccessory : public ui::ViewController, public KeyboardAccessoryViewDelegate {
public:
    ui::TextField* email = nullptr;
    int doneCount = 0;
    // Mutable because the counting happens inside the const inputAccessoryView.
    mutable int nibLoads = 0;

    // On the first call it loads the nib, takes its first top-level object as the bar, makes this
    // form its delegate and caches it; every later call returns the cached bar.
    std::shared_ptr<ui::View> inputAccessoryView() const override {
        if (!accessory_) {
            ++nibLoads;
            auto* bar = qobject_cast<KeyboardAccessoryView*>(
                loadNibNamed(QStringLiteral("KeyboardAccessoryView")).front());
            // The form is shared to the bar without being kept alive by it: the bar's delegate
            // reads null once the form is gone.
            bar->setDelegate(
                std::const_pointer_cast<FormWithAccessory>(sharedSelf<const FormWithAccessory>()));
            accessory_ = ui::sharedWidget(bar);
        }
        return accessory_;
    }
    // Null until inputAccessoryView has run, or when the cached view is not a
    // KeyboardAccessoryView.
    KeyboardAccessoryView* accessory() const {
        return qobject_cast<KeyboardAccessoryView*>(accessory_.get());
    }

    void keyboardAccessoryViewDone(KeyboardAccessoryView&) override {
        ++doneCount;
        // Ending editing resigns the field, which is what hides the keyboard after Done.
        view()->endEditing(true);
    }

protected:
    // Builds a root with a caption and the e-mail field; the field's accessibility identifier lets
    // tests find it.
    void loadView() override {
        auto* root = new ui::View();
        root->setBackgroundColor(tovrinGrayBlack1Color());
        auto* caption = new ui::Label(root);
        caption->setText(QStringLiteral("Sign In"));
        caption->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 20));
        caption->setTextColor(tovrinOffWhiteColor());
        caption->setFrame(QRectF(20, 60, 200, 30));
        email = new ui::TextField(root);
        email->setBackgroundColor(tovrinGrayBlack2Color());
        email->setTextColor(tovrinOffWhiteColor());
        email->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
        email->setPlaceholder(QStringLiteral("E-mail"));
        email->setAccessibilityIdentifier(QStringLiteral("E-mail"));
        email->setFrame(QRectF(20, 110, 280, 44));
        setView(root);
    }

private:
    mutable std::shared_ptr<ui::View> accessory_;
};

// One recorded notification: its name and the keyboard's end frame, read from the user info as a
// rectangle.
struct Heard {
    QString name;
    QRectF end;
};

class KeyboardViewsTest : public testing::Test {
protected:
    ui::ImmediateAnimations immediate;
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    // The window posts its keyboard notifications to this center, which SetUp observes.
    ui::Window window{nullptr, center};
    std::vector<Heard> heard;
    std::vector<NotificationToken> tokens;

    void SetUp() override {
        for (const QString& name : {ui::Keyboard::WillShowNotification, ui::Keyboard::DidShowNotification,
                                    ui::Keyboard::WillHideNotification, ui::Keyboard::DidHideNotification}) {
            // A null object means notifications from any sender are heard.
            tokens.push_back(center->addObserver(name, nullptr, [this](const Notification& notification) {
                heard.push_back({notification.name,
                                 notification.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF()});
            }));
        }
    }
    QStringList names() const {
        QStringList list;
        for (const auto& each : heard) list << each.name;
        return list;
    }
};

TEST_F(KeyboardViewsTest, DoneOnTheBarAboveTheKeysReachesTheFormOnceAndTheBarIsKept) {
    auto form = std::make_shared<FormWithAccessory>();
    window.setRootViewController(form);
    window.makeKeyAndVisible();
    ASSERT_TRUE(test::showKeyboard(form->email));
    KeyboardAccessoryView* bar = form->accessory();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->superview(), window.keyboard().hostView());
    // Keys of 216 plus a bar of 44 make a keyboard 260 tall whose top sits at 667 - 260 = 407.
    EXPECT_EQ(window.keyboard().frame(), QRectF(0, 667 - 216 - 44, 375, 216 + 44));
    ASSERT_NE(bar->doneButton(), nullptr);
    // The Done button in window coordinates must lie within the last 80 points of the 375-point
    // width.
    const QRectF done = bar->doneButton()->convertRect(bar->doneButton()->bounds(), nullptr);
    EXPECT_GT(done.left(), 375 - 80);
    EXPECT_LE(done.right(), 375);
    test::typeText(QStringLiteral("someone@example.org"));
    form->view()->layoutIfNeeded();
    test::saveScreenshot(&window, QStringLiteral("keyboard-done-bar"));

    test::tap(bar->doneButton());
    test::drainAnimations();
    EXPECT_EQ(form->doneCount, 1);
    // Done resigned the field and the keyboard is gone.
    EXPECT_FALSE(form->email->isFirstResponder());
    EXPECT_FALSE(window.keyboard().isVisible());

    // The next editing brings the same bar back.
    ASSERT_TRUE(test::showKeyboard(form->email));
    EXPECT_EQ(form->accessory(), bar);
    // The second showing reuses the cached bar, so the nib was loaded only once.
    EXPECT_EQ(form->nibLoads, 1);
    test::tap(bar->doneButton());
    test::drainAnimations();
    EXPECT_EQ(form->doneCount, 2);
}

TEST_F(KeyboardViewsTest, ABarWhoseDelegateIsGoneDoesNothing) {
    auto* bar =
        qobject_cast<KeyboardAccessoryView*>(loadNibNamed(QStringLiteral("KeyboardAccessoryView")).front());
    ASSERT_NE(bar, nullptr);
    bar->setFrame(QRectF(0, 300, 375, KeyboardAccessoryView::Height));
    window.addSubview(bar);
    window.makeKeyAndVisible();
    {
        // The form is freed at the end of this block, leaving the bar with a dead delegate.
        auto form = std::make_shared<FormWithAccessory>();
        bar->setDelegate(form);
    }
    EXPECT_EQ(bar->delegate(), nullptr);
    test::tap(bar->doneButton());
    test::drainAnimations();
    // Tapping Done with no delegate calls nothing and leaves the bar shown.
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(KeyboardViewsTest, AViewWithItsInteractionSwitchedOffIsMadeFirstResponderByATapAndShowsItsInputView) {
    auto* filter = new ViewWithInputView();
    filter->setUserInteractionEnabled(false);  // as a nib may set it
    // Switching interaction off is ignored, so a tap still reaches the view.
    EXPECT_TRUE(filter->isUserInteractionEnabled());
    filter->setFrame(QRectF(0, 200, 375, 60));
    filter->setBackgroundColor(tovrinGrayBlack2Color());
    // The guarded pointer turns a tap that arrives after the view is deleted into a no-op.
    QPointer<ViewWithInputView> target(filter);
    filter->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([target](ui::GestureRecognizer&) {
        if (target) target->becomeFirstResponder();
    }));
    auto* label = new ui::Label(filter);
    label->setText(QStringLiteral("Age  18 – 40"));
    label->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    label->setTextColor(tovrinOffWhiteColor());
    label->setFrame(QRectF(15, 0, 300, 60));

    auto* picker = new RangePickerView();
    picker->setFrame(QRectF(0, 0, 375, 216));
    std::vector<RangePickerViewData> ages;
    // Twenty-three rows, one for each age from 18 to 40, each labelled with its number.
    for (int age = 18; age <= 40; ++age) ages.emplace_back(QString::number(age), age);
    picker->setPickerData(ages);
    picker->setMaximumItemMatchingValue(40);
    // The input view is set through the SettableInputView interface, and the getter then returns
    // the picker itself.
    SettableInputView& settable = *filter;
    settable.setInputView(ui::sharedWidget<ui::View>(picker));
    EXPECT_EQ(filter->inputView().get(), picker);

    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack1Color());
    root->addSubview(filter);
    root->setFrame(QRectF(0, 0, 375, 667));
    window.addSubview(root);
    window.makeKeyAndVisible();

    test::tap(filter);
    test::drainAnimations();
    EXPECT_TRUE(filter->isFirstResponder());
    ASSERT_EQ(names(), (QStringList{ui::Keyboard::WillShowNotification, ui::Keyboard::DidShowNotification}));
    // The picker alone is the keyboard, 216 tall at the bottom, so its top sits at 667 - 216 =
    // 451.
    EXPECT_EQ(heard[0].end, QRectF(0, 667 - 216, 375, 216));
    EXPECT_EQ(picker->superview(), window.keyboard().hostView());
    // The picker's place in the window matches the announced end frame exactly.
    EXPECT_EQ(picker->convertRect(picker->bounds(), nullptr), heard[0].end);
    test::saveScreenshot(&window, QStringLiteral("keyboard-input-view"));

    heard.clear();
    EXPECT_TRUE(test::hideKeyboard(&window));
    EXPECT_EQ(names(), (QStringList{ui::Keyboard::WillHideNotification, ui::Keyboard::DidHideNotification}));
}

// Records each covered height in order; the tests read the latest.
struct CoveredHeights : TrackingInputAccessoryViewDelegate {
    std::vector<double> heights;
    void trackingInputAccessoryView(TrackingInputAccessoryView&, double coveredHeight) override {
        heights.push_back(coveredHeight);
    }
};

TEST(TrackingInputAccessoryView, TheCoveredHeightIsTheScreenBelowTheTopOfItsHost) {
    struct Case {
        const char* what;
        std::optional<double> hostTop;
        double expected;
    };
    // Each case's covered height is the 568-point screen minus the host's top: 568 - 200 = 368,
    // 568 - 0 = 568, and 568 - 600 = -32, left negative rather than clamped.
    const std::vector<Case> cases{
        {"host at 200 on a 568-point screen", 200.0, 368},
        {"host at the top", 0.0, 568},
        {"host below the screen", 600.0, -32},
        {"no host: the whole screen", std::nullopt, 568},
    };
    // A 320 by 568 screen at scale 2, handed to the view in place of the default one.
    const auto screen = std::make_shared<tovrin::Screen>(QRectF(0, 0, 320, 568), 2);
    for (const Case& each : cases) {
        auto heights = std::make_shared<CoveredHeights>();
        ui::View host;
        auto* tracking = new TrackingInputAccessoryView(screen);
        tracking->setDelegate(heights);
        tracking->setFrame(QRectF(0, 0, 320, 0));
        if (each.hostTop) {
            host.setFrame(QRectF(0, *each.hostTop, 320, 260));
            // Once added, the host owns the tracking view and frees it when the host goes out of
            // scope each iteration.
            host.addSubview(tracking);
        }
        // Laying out makes the view work out and report its covered height.
        tracking->layoutIfNeeded();
        ASSERT_FALSE(heights->heights.empty()) << each.what;
        EXPECT_DOUBLE_EQ(heights->heights.back(), each.expected) << each.what;
        // Without a host nothing else owns the tracking view, so it is deleted here.
        if (!each.hostTop) delete tracking;
    }
}

TEST_F(KeyboardViewsTest, AnInputBarHearsHowMuchTheKeyboardCoversThroughItsTrackingAccessory) {
    auto heights = std::make_shared<CoveredHeights>();
    auto* bar = new ViewWithInputAccessoryView();
    // A 44-point bar resting on the bottom edge of the 667-point window.
    bar->setFrame(QRectF(0, 623, 375, 44));
    auto* tracking = new TrackingInputAccessoryView();
    tracking->setFrame(QRectF(0, 0, 375, 0));
    tracking->setDelegate(heights);
    bar->setInputAccessoryView(ui::sharedWidget<ui::View>(tracking));
    // The bar's text field finds the bar's accessory up the responder chain.
    auto* field = new ui::TextField();
    field->setFrame(QRectF(8, 4, 300, 36));
    bar->addSubview(field);
    window.addSubview(bar);
    window.makeKeyAndVisible();

    // Alone, the accessory stands at the bottom edge: nothing of the screen is covered.
    ASSERT_TRUE(test::showKeyboard(bar));
    EXPECT_TRUE(bar->isFirstResponder());
    ASSERT_EQ(names(), (QStringList{ui::Keyboard::WillShowNotification, ui::Keyboard::DidShowNotification}));
    EXPECT_EQ(heard[0].end, QRectF(0, 667, 375, 0));
    ASSERT_FALSE(heights->heights.empty());
    EXPECT_DOUBLE_EQ(heights->heights.back(), 0);

    // Typing in the bar brings the keys up under the same accessory.
    test::tap(field);
    test::drainAnimations();
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_EQ(tracking->superview(), window.keyboard().hostView());
    EXPECT_DOUBLE_EQ(heights->heights.back(), ui::Keyboard::KeysHeight);

    heard.clear();
    EXPECT_TRUE(test::hideKeyboard(&window));
    EXPECT_EQ(names(), (QStringList{ui::Keyboard::WillHideNotification, ui::Keyboard::DidHideNotification}));
    // Once the keyboard is hidden, the tracking accessory is taken off the keyboard's host view.
    EXPECT_EQ(tracking->superview(), nullptr);
}

}  // namespace
}  // namespace tovrin
