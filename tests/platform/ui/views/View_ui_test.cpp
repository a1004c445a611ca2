#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QWindow>
#include <functional>

#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Lays its one child out at the height its constraint gives.
class Sheet : public View {
public:
    Sheet() : child(new View(this)), height(std::make_shared<LayoutConstraint>(0)) { addConstraint(height); }
    View* child;
    std::shared_ptr<LayoutConstraint> height;
    int layouts = 0;

protected:
    void layoutSubviews() override {
        ++layouts;
        child->setFrame(
            QRectF(0, bounds().height() - height->constant(), bounds().width(), height->constant()));
    }
};

// Counts its paints.
class CountedView : public View {
public:
    int paints = 0;

protected:
    void drawRect(QPainter&, const QRectF&) override { ++paints; }
};

class ViewTest : public testing::Test {
protected:
    Window window{nullptr};
    void SetUp() override { window.show(); }
};

TEST_F(ViewTest, InsideAnAnimationTheModelChangesAtOnceAndTheScreenFollows) {
    auto* view = new View();
    view->setFrame(QRectF(0, 0, 100, 100));
    window.addSubview(view);
    bool finished = false;
    ViewAnimation::animate(
        1.0,
        [&] {
            view->setFrame(QRectF(200, 0, 100, 100));
            view->setAlpha(0.5);
        },
        [&](bool done) { finished = done; });
    EXPECT_EQ(view->frame(), QRectF(200, 0, 100, 100));
    EXPECT_DOUBLE_EQ(view->alpha(), 0.5);
    EXPECT_EQ(view->presentationFrame(), QRectF(0, 0, 100, 100));
    ASSERT_TRUE(test::runUntil([&] { return view->presentationFrame().x() > 0; }));
    test::drainAnimations();
    EXPECT_TRUE(finished);
    EXPECT_EQ(view->presentationFrame(), QRectF(200, 0, 100, 100));
}

TEST_F(ViewTest, ANewChangeInterruptsAnAnimationWhichCompletesUnfinished) {
    auto* view = new View();
    window.addSubview(view);
    std::optional<bool> first;
    ViewAnimation::animate(
        1.0, [&] { view->setFrame(QRectF(0, 0, 50, 50)); }, [&](bool done) { first = done; });
    view->setFrame(QRectF(10, 10, 20, 20));
    test::drainMainQueue();
    EXPECT_EQ(first, std::optional<bool>(false));
    EXPECT_EQ(view->presentationFrame(), QRectF(10, 10, 20, 20));
}

// A change made without animation while a block is still being made (a layout it sets off, run at
// once by another's change: the chat's input bar laid out again as the banner goes) is where the
// view rests; the block no longer takes the view where it first meant to.
TEST_F(ViewTest, AChangeWithoutAnimationInsideABlockBeingMadeIsWhereTheViewRests) {
    auto* view = new View();
    view->setFrame(QRectF(0, 0, 50, 50));
    window.addSubview(view);
    ViewAnimation::animate(1.0, [&] {
        view->setFrame(QRectF(0, 100, 50, 50));
        view->setAlpha(0.5);
        ViewAnimation::performWithoutAnimation([&] { view->setFrame(QRectF(0, 150, 50, 50)); });
    });
    EXPECT_EQ(view->presentationFrame(), QRectF(0, 150, 50, 50));
    test::drainAnimations();
    EXPECT_EQ(view->frame(), QRectF(0, 150, 50, 50));
    EXPECT_EQ(view->presentationFrame(), QRectF(0, 150, 50, 50));
    EXPECT_DOUBLE_EQ(view->alpha(), 0.5);
}

TEST_F(ViewTest, ImmediateModeCompletesAtOnceButStillLater) {
    ImmediateAnimations immediate;
    auto* view = new View();
    window.addSubview(view);
    bool finished = false;
    ViewAnimation::animate(
        5.0, [&] { view->setTransform(Transform::translation(0, 300)); },
        [&](bool done) { finished = done; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(ViewAnimation::runningCount(), 0);
    test::drainMainQueue();
    EXPECT_TRUE(finished);
    EXPECT_EQ(view->presentationFrame(), QRectF(0, 300, 0, 0));
}

TEST_F(ViewTest, AConstraintChangeLaysTheOwnerOutAgainAndAnimatesInABlock) {
    ImmediateAnimations immediate;
    auto* sheet = new Sheet();
    sheet->setFrame(QRectF(0, 0, 375, 667));
    window.addSubview(sheet);
    sheet->layoutIfNeeded();
    const int before = sheet->layouts;
    ViewAnimation::animate(0.3, [&] {
        sheet->height->setConstant(360);
        sheet->layoutIfNeeded();
    });
    EXPECT_EQ(sheet->layouts, before + 1);
    EXPECT_EQ(sheet->child->frame(), QRectF(0, 307, 375, 360));
}

TEST(LayoutConstraint, TheActiveOneOfHigherPriorityWins) {
    LayoutConstraint high(1, 999);
    LayoutConstraint low(2, 250);
    EXPECT_EQ(LayoutConstraint::winner(&high, &low), &high);
    high.setPriority(1);
    EXPECT_EQ(LayoutConstraint::winner(&high, &low), &low);
    low.setActive(false);
    EXPECT_EQ(LayoutConstraint::winner(&high, &low), &high);
}

TEST_F(ViewTest, ARemovedConstraintNoLongerAsksItsViewToLayOut) {
    auto* sheet = new Sheet();
    window.addSubview(sheet);
    auto ratio = std::make_shared<LayoutConstraint>(0);
    sheet->addConstraint(ratio);
    sheet->layoutIfNeeded();
    ratio->setMultiplier(1.5);
    EXPECT_EQ(ratio->multiplier(), 1.5);
    EXPECT_TRUE(sheet->needsLayout());
    sheet->layoutIfNeeded();

    sheet->removeConstraint(ratio);
    sheet->removeConstraint(ratio);  // no longer installed: nothing happens
    sheet->layoutIfNeeded();
    ratio->setMultiplier(2);
    EXPECT_EQ(ratio->owner(), nullptr);
    EXPECT_FALSE(sheet->needsLayout());
    EXPECT_EQ(sheet->constraints().size(), 1u);
}

TEST_F(ViewTest, PointsConvertThroughAScrollViewsOffset) {
    auto* scroll = new ScrollView();
    scroll->setFrame(QRectF(0, 100, 375, 300));
    scroll->setContentSize(QSizeF(375, 1000));
    window.addSubview(scroll);
    auto* row = new View();
    row->setFrame(QRectF(0, 500, 375, 44));
    scroll->addSubview(row);
    scroll->setContentOffset(QPointF(0, 450));
    EXPECT_EQ(row->convertPoint(QPointF(0, 0), nullptr), QPointF(0, 150));
    EXPECT_EQ(scroll->convertPoint(QPointF(0, 500), nullptr), QPointF(0, 150));
    EXPECT_EQ(scroll->convertPointFrom(QPointF(0, 150), nullptr), QPointF(0, 500));
    EXPECT_EQ(window.hitTest(QPointF(10, 160)), row);
}

TEST_F(ViewTest, TheTintComesFromTheNearestViewThatHasOne) {
    auto* outer = new View();
    auto* inner = new View();
    outer->addSubview(inner);
    window.addSubview(outer);
    window.setTintColor(Qt::yellow);
    EXPECT_EQ(inner->tintColor(), QColor(Qt::yellow));
    outer->setTintColor(Qt::red);
    EXPECT_EQ(inner->tintColor(), QColor(Qt::red));
}

// Counts the times it heard that its tint changed.
class TintedView : public View {
public:
    int tintChanges = 0;

protected:
    void tintColorDidChange() override {
        ++tintChanges;
        View::tintColorDidChange();
    }
};

// A view taken from one superview to another hears of its tint, and so do its subviews, only when
// the tint it shows is not the one it showed: a screen moved back under a bar of the same tint
// repaints nothing for it.
TEST_F(ViewTest, AMovedViewHearsOfItsTintOnlyWhenTheTintItShowsChanged) {
    const struct {
        const char* move;
        bool fromASuperview;
        QColor from, to;  // invalid: no tint of its own
        bool heard;
    } cases[] = {
        {"between superviews of the same tint", true, Qt::red, Qt::red, false},
        {"between superviews without a tint of their own", true, QColor(), QColor(), false},
        {"to a superview of another tint", true, Qt::red, Qt::blue, true},
        {"first added, under a tint that is not the system's", false, QColor(), Qt::red, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.move);
        auto* from = new View();
        auto* to = new View();
        if (each.from.isValid()) from->setTintColor(each.from);
        if (each.to.isValid()) to->setTintColor(each.to);
        window.addSubview(from);
        window.addSubview(to);
        auto* moved = new TintedView();
        auto* inside = new TintedView();
        moved->addSubview(inside);
        if (each.fromASuperview) from->addSubview(moved);
        moved->tintChanges = inside->tintChanges = 0;
        to->addSubview(moved);
        EXPECT_EQ(moved->tintChanges > 0, each.heard);
        EXPECT_EQ(inside->tintChanges > 0, each.heard);
        EXPECT_EQ(inside->tintColor(), to->tintColor());
        delete from;
        delete to;
    }
}

// Counts its layouts.
class LaidOutView : public View {
public:
    using View::View;
    int layouts = 0;
    std::function<void()> duringLayout;

protected:
    void layoutSubviews() override {
        ++layouts;
        if (duringLayout) duringLayout();
    }
};

// A pass from any view above lays out every view below that waits for its layout, however it came
// to wait (the pass walks only the branches that lead to one); a view that waits for nothing is not
// laid out again.
TEST_F(ViewTest, APassFromAboveLaysOutEveryViewBelowThatWaitsHoweverItCameToWait) {
    struct Tree {
        LaidOutView* top;
        LaidOutView* middle;
        LaidOutView* leaf;
        LaidOutView* sibling;
        LaidOutView* later;  // the sibling after it
    };
    const struct {
        const char* how;
        std::function<void(Tree&, Window&)> makeWait;
    } cases[] = {
        {"asked for a layout deep down", [](Tree& tree, Window&) { tree.leaf->setNeedsLayout(); }},
        {"made inside a view off the window, then added",
         [](Tree& tree, Window& window) {
             tree.top->removeFromSuperview();
             tree.leaf = new LaidOutView(tree.middle);
             window.addSubview(tree.top);
         }},
        {"added with its layout pending",
         [](Tree& tree, Window&) {
             auto* fresh = new LaidOutView();
             tree.middle->addSubview(fresh);
             tree.leaf = fresh;
         }},
        {"asked for a layout while off the window, then added back",
         [](Tree& tree, Window& window) {
             tree.top->removeFromSuperview();
             tree.leaf->setNeedsLayout();
             window.addSubview(tree.top);
         }},
        {"moved under another view with its layout pending",
         [](Tree& tree, Window&) {
             tree.leaf->setNeedsLayout();
             tree.sibling->addSubview(tree.leaf);
         }},
        {"asked for by a sibling's layout during the pass",
         [](Tree& tree, Window&) {
             tree.sibling->setNeedsLayout();
             auto* leaf = new LaidOutView(tree.later);
             leaf->layoutIfNeeded();
             tree.leaf = leaf;
             tree.sibling->duringLayout = [leaf] { leaf->setNeedsLayout(); };
         }},
        {"resized from outside the toolkit", [](Tree& tree, Window&) { tree.leaf->QWidget::resize(40, 40); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.how);
        Tree tree{};
        tree.top = new LaidOutView();
        tree.top->setFrame(QRectF(0, 0, 200, 200));
        tree.middle = new LaidOutView(tree.top);
        tree.leaf = new LaidOutView(tree.middle);
        tree.sibling = new LaidOutView(tree.top);
        tree.later = new LaidOutView(tree.top);
        window.addSubview(tree.top);
        window.layoutIfNeeded();
        for (LaidOutView* view : {tree.top, tree.middle, tree.leaf, tree.sibling, tree.later})
            view->layouts = 0;
        each.makeWait(tree, window);
        // The pass, before the posted layout could run (a view shown again may have laid out already).
        window.layoutIfNeeded();
        EXPECT_FALSE(tree.leaf->needsLayout());
        EXPECT_GE(tree.leaf->layouts, 1);
        EXPECT_EQ(tree.top->layouts, 0);
        const int leafLayouts = tree.leaf->layouts;
        window.layoutIfNeeded();
        EXPECT_EQ(tree.leaf->layouts, leafLayouts);
        delete tree.top;
    }
}

TEST_F(ViewTest, HiddenOrTransparentViewsTakeNoTouches) {
    auto* view = new View();
    view->setFrame(QRectF(0, 0, 100, 100));
    window.addSubview(view);
    EXPECT_EQ(window.hitTest(QPointF(50, 50)), view);
    view->setAlpha(0);
    EXPECT_NE(window.hitTest(QPointF(50, 50)), view);
    view->setAlpha(1);
    view->setUserInteractionEnabled(false);
    EXPECT_NE(window.hitTest(QPointF(50, 50)), view);
}

TEST_F(ViewTest, OnlyAViewWhollyUnderAnOpaqueOneGoesUnpainted) {
    const QRectF whole(0, 0, 200, 200);
    const struct {
        const char* cover;
        std::function<void(View*)> dress;
        bool paintedBelow;
    } cases[] = {
        {"opaque", [](View*) {}, false},
        {"partly over it", [](View* cover) { cover->setFrame(QRectF(60, 60, 200, 200)); }, true},
        {"translucent", [](View* cover) { cover->setBackgroundColor(QColor(255, 255, 255, 128)); }, true},
        {"rounded", [](View* cover) { cover->setCornerRadius(8); }, true},
        {"faded", [](View* cover) { cover->setAlpha(0.5); }, true},
        {"in a faded superview",
         [&](View* cover) {
             auto* holder = new View();
             holder->setFrame(whole);
             window.addSubview(holder);
             holder->addSubview(cover);
             holder->setAlpha(0.5);
         },
         true},
        {"without a background", [](View* cover) { cover->setBackgroundColor(QColor()); }, true},
        {"scaled down", [](View* cover) { cover->setTransform(Transform::scale(0.3, 0.3)); }, true},
        {"sliding in",
         [&](View* cover) {
             cover->setFrame(whole.translated(300, 0));
             ViewAnimation::animate(60.0, [&] { cover->setFrame(whole); });
         },
         true},
        {"fading in",
         [](View* cover) {
             cover->setAlpha(0);
             ViewAnimation::animate(60.0, [&] { cover->setAlpha(1); });
         },
         true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.cover);
        auto* below = new CountedView();
        below->setFrame(QRectF(20, 20, 100, 100));
        window.addSubview(below);
        auto* cover = new View();
        cover->setFrame(whole);
        cover->setBackgroundColor(Qt::white);
        window.addSubview(cover);
        each.dress(cover);
        window.repaint();
        EXPECT_EQ(below->paints > 0, each.paintedBelow);
        test::drainAnimations();
        // Once the cover lets it show through, it is painted.
        const int paints = below->paints;
        cover->setBackgroundColor(QColor(0, 0, 0, 0));
        window.repaint();
        EXPECT_GT(below->paints, paints);
        delete cover;
        delete below;
    }
}

TEST(WindowState, MinimisedOrHiddenIsBackgroundUnfocusedIsInactive) {
    const struct {
        bool visible, minimized, active;
        ApplicationState state;
    } cases[] = {
        {true, false, true, ApplicationState::Active},
        {true, false, false, ApplicationState::Inactive},
        {true, true, false, ApplicationState::Background},
        {false, false, false, ApplicationState::Background},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Window::applicationStateFor(each.visible, each.minimized, each.active), each.state);
    }
}

TEST(WindowState, TheKeyWindowDrivesTheApplication) {
    auto center = std::make_shared<NotificationCenter>();
    auto application = std::make_shared<Application>(center);
    Window window(application);
    EXPECT_EQ(window.frame().size(), QSizeF(375, 667));
    window.makeKeyAndVisible();
    ASSERT_TRUE(test::runUntil([&] { return application->applicationState() == ApplicationState::Active; }));
    window.hide();
    EXPECT_EQ(application->applicationState(), ApplicationState::Background);
}

// Counts the pointer's coming in: Qt sends one to a widget shown under the pointer once it has asked
// the window system where the pointer is.
class EnteredView : public View {
public:
    int entered = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Enter) ++entered;
        return View::event(event);
    }
};

// Qt asks the window system where the pointer is for each widget shown by itself in the window the
// mouse last acted on, a round trip each that a busy machine's window system answers late: a reload
// of tiles asked a dozen times in one turn. A phone's view has no hover to be told of; shown by
// itself, or with its superview, it asks nothing (and is announced as before, see Accessibility).
TEST_F(ViewTest, AViewShownByItselfAsksNotWhereThePointerIs) {
    window.resize(200, 200);
    auto* cell = new View();
    cell->setFrame(QRectF(0, 0, 200, 200));
    window.addSubview(cell);
    auto* mark = new EnteredView();
    mark->setFrame(QRectF(0, 0, 100, 100));
    mark->setHidden(true);
    cell->addSubview(mark);
    auto* added = new EnteredView();
    added->setFrame(QRectF(0, 100, 100, 100));
    ASSERT_TRUE(test::runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // The pointer over the window, where the mouse last acted.
    QCursor::setPos(window.mapToGlobal(QPoint(50, 50)));
    QTest::mouseMove(window.windowHandle(), QPoint(50, 50));

    mark->setHidden(false);
    QCursor::setPos(window.mapToGlobal(QPoint(50, 150)));
    cell->addSubview(added);
    EXPECT_EQ(mark->entered, 0);
    EXPECT_EQ(added->entered, 0);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(added->isVisible());
}

// A phone's view outside any window is drawn nowhere: unhidden there (a bar item's spinner started
// before its bar holds it), it is no window of its own, and shows once a view holds it. Hidden there,
// it stays hidden when added.
TEST_F(ViewTest, AViewOutsideAnyWindowIsNoWindowOfItsOwnAndShowsOnceAdded) {
    auto* spinner = new View();
    spinner->setFrame(QRectF(0, 0, 20, 20));
    spinner->setHidden(true);
    spinner->setHidden(false);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(spinner->windowHandle()) << "a window of its own";
    window.addSubview(spinner);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->window(), &window);

    auto* kept = new View();
    kept->setHidden(true);
    window.addSubview(kept);
    EXPECT_FALSE(kept->isVisible());
}

}  // namespace
}  // namespace tovrin::ui
