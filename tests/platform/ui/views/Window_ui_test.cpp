#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include "platform/foundation/FirstFrame.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/FakeClock.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// A plain Qt widget inside a view, as the web engine's page is: it handles its own clicks.
class ClickRecorder : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

class TouchCounter : public View {
public:
    int began = 0;
    void touchesBegan(const Touches& touches) override { ++began; }
};

// Counts its paints.
class PaintCounter : public View {
public:
    int paints = 0;

protected:
    void drawRect(QPainter&, const QRectF&) override { ++paints; }
};

TEST(WindowTest, ItsFirstPaintLetsWorkWaitingForTheFirstFrameRun) {
    // Whatever happens, the next test of the suite awaits no frame.
    struct Ended {
        ~Ended() { FirstFrame::painted(); }
    } ended;
    // Under an opaque root view the window itself is never painted.
    for (const QColor background : {QColor(), QColor(Qt::white)}) {
        SCOPED_TRACE(background.isValid() ? "opaque root" : "clear root");
        FirstFrame::expect();
        bool ran = false;
        FirstFrame::performAfter([&] { ran = true; });
        Window window{nullptr};
        auto root = std::make_shared<ViewController>();
        auto* view = new PaintCounter();
        view->setBackgroundColor(background);
        root->setView(view);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        ASSERT_TRUE(test::runUntil([&] { return view->paints > 0; }));
        // Not by the gate's patience, which lasts far longer than a paint.
        EXPECT_FALSE(FirstFrame::isAwaited());
        EXPECT_TRUE(test::runUntil([&] { return ran; }));
    }
}

TEST(WindowTest, PlainWidgetsOfTheRootGetClicksWhileNothingIsPresentedAbove) {
    ImmediateAnimations immediate;
    Window window{nullptr};
    auto root = std::make_shared<ViewController>();
    auto* holder = new View();
    holder->setFrame(QRectF(0, 100, 375, 300));
    root->view()->addSubview(holder);
    auto* leaf = new ClickRecorder(holder);
    leaf->setGeometry(0, 0, 375, 300);
    window.setRootViewController(root);
    window.show();

    test::tap(holder);
    EXPECT_EQ(leaf->presses, 1);

    auto presented = std::make_shared<ViewController>();
    auto* cover = new TouchCounter();
    presented->setView(cover);
    root->presentViewController(presented, false);
    test::drainMainQueue();
    test::tap(holder);
    EXPECT_EQ(leaf->presses, 1);
    EXPECT_EQ(cover->began, 1);

    presented->dismissViewController(false);
    test::drainMainQueue();
    test::tap(holder);
    EXPECT_EQ(leaf->presses, 2);
}

// Answers the escape gesture as told and counts the offers.
class EscapingView : public View {
public:
    explicit EscapingView(bool handles) : handles(handles) {}
    bool accessibilityPerformEscape() override {
        ++offers;
        return handles;
    }
    bool handles;
    int offers = 0;
};

TEST(WindowEscape, EscapeIsOfferedUpTheResponderChainUntilAViewHandlesIt) {
    Window window(nullptr);
    auto* outer = new EscapingView(true);
    auto* middle = new EscapingView(false);
    auto* inner = new View();
    window.addSubview(outer);
    outer->addSubview(middle);
    middle->addSubview(inner);
    window.show();
    window.activateWindow();
    QTest::keyClick(inner, Qt::Key_Escape);
    EXPECT_EQ(middle->offers, 1);
    EXPECT_EQ(outer->offers, 1);
    // Other keys are no escape.
    QTest::keyClick(inner, Qt::Key_Return);
    EXPECT_EQ(outer->offers, 1);
    outer->handles = false;
    QTest::keyClick(inner, Qt::Key_Escape);
    EXPECT_EQ(outer->offers, 2);
}

struct ClockCase {
    const char* name;
    double secondsIntoMinute;
    double toNextTick;
};

// The status bar's clock follows the device clock: its one timer is set for the next change of
// minute, and at that change the bar shows the new minute.
TEST(WindowClock, TheStatusBarClockChangesAtTheMinute) {
    const Date minute(1'700'000'040);  // a whole minute
    test::FakeClock clock(minute);
    Window window{nullptr};
    window.setClock([&] { return clock.now(); });
    const ClockCase cases[] = {{"at the minute", 0, 60}, {"half way", 30, 30}, {"just before", 59.9, 0.1}};
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        clock.setNow(minute.addingTimeInterval(c.secondsIntoMinute));
        EXPECT_NEAR(window.secondsToNextClockTick(), c.toNextTick, 1e-6);
    }
    const auto shown = [&](double at) {
        return minute.addingTimeInterval(at).toQDateTime().toLocalTime().toString("HH:mm");
    };
    // Set the timer just before the minute, then let the clock pass it: the bar repaints with it.
    clock.setNow(minute.addingTimeInterval(59.95));
    window.setClock([&] { return clock.now(); });
    window.show();
    ASSERT_TRUE(test::runUntil([&] { return window.statusBarClockText() == shown(59.95); }));
    clock.setNow(minute.addingTimeInterval(60.5));
    // Nothing else repaints the bar: its timer does, at the minute.
    ASSERT_TRUE(test::runUntil([&] { return window.statusBarClockText() == shown(60.5); }));
    EXPECT_NE(shown(59.95), shown(60.5));
}

// No position of its own: the window manager places it, or Qt centres it on the screen.
TEST(WindowPlacement, TheWindowDoesNotAskToOpenAtTheScreensCorner) {
    Window window{nullptr};
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    window.show();
    const QRect screen = window.screen()->availableGeometry();
    if (screen.width() > window.width() && screen.height() > window.height()) {
        EXPECT_NE(window.geometry().topLeft(), screen.topLeft());
    }
}

// A face added once text has been laid out empties every font cache of the process, and the screen
// that first shows an icon would find all its fonts again: the icon face is found with the window.
TEST(WindowFonts, NoFaceIsAddedWhenAScreenFirstShowsAnIcon) {
    Window window(nullptr);
    int changes = 0;
    const QObject listening;
    QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, &listening, [&] { ++changes; });
    Label name(QStringLiteral("Nearby"));
    EXPECT_GT(name.sizeThatFits(QSizeF(320, 100)).width(), 0);
    const QString check = IconFont::stringForIconName(QStringLiteral("fa-check"));
    EXPECT_EQ(check, QString(QChar(0xf00c)));
    EXPECT_GT(QFontMetricsF(IconFont::fontOfSize(14)).horizontalAdvance(check), 0);
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace tovrin::ui
