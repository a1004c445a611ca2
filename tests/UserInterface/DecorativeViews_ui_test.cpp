/*
 * Exercises the decorative views in a live window: rows that collapse when hidden, the separator
 * hairline, the swipe-dismissed banner, the gradient, the moderated photo with its
 * pending-approval overlay, and the nibs that build them. RowStack stacks rows top to bottom and
 * uses a row's own intrinsic height when it reports one, so a hidden row that reports zero closes
 * its gap. Most tests hold a ui::ImmediateAnimations for their whole run and call layoutIfNeeded
 * before they read frames. The last test builds everything on a 320 by 568 screen, saves a
 * screenshot and samples it at point coordinates scaled to the image's pixels.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <map>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/Image+Tovrin.h"
#include "UserInterface/BannerView.h"
#include "UserInterface/CollapseWhenHiddenView.h"
#include "UserInterface/GradientView.h"
#include "UserInterface/HairlineView.h"
#include "UserInterface/KeyboardAccessoryView.h"
#include "UserInterface/ModeratedImageView.h"
#include "UserInterface/MultiSelectViewController.h"
#include "UserInterface/Nibs.h"
#include "UserInterface/VisuallySeparableView.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// Rows top to bottom, as a profile lays out its attribute rows: a row's own height unless it
// reports one of its own (a collapsed row reports zero).
class RowStack : public ui::View {
public:
    // Fallback height for each row, keyed by the row. A subview added without addRow reads as 0
    // here, because the map's operator[] inserts a zero for a missing key.
    std::map<const ui::View*, double> rowHeights;

    // Records the height before adding the subview, so the fallback already exists for the first
    // layout pass.
    void addRow(ui::View* row, double height) {
        rowHeights[row] = height;
        addSubview(row);
    }

protected:
    // Each row gets the full width and starts where the previous one ended. A row that reports a
    // negative intrinsic height (a shown CollapseWhenHiddenView reports -1) falls back to its
    // registered height. A row that reports 0 takes no height, so the rows below it move up. With
    // rows of 50 and 30, the second starts at 50, or at 0 once the first is hidden.
    void layoutSubviews() override {
        double top = 0;
        for (ui::View* row : subviews()) {
            const double intrinsic = row->intrinsicContentSize().height();
            const double height = intrinsic >= 0 ? intrinsic : rowHeights[row];
            row->setFrame(QRectF(0, top, bounds().width(), height));
            top += height;
        }
    }
};

// Builds one attribute row: a 120-wide title label at x 10 and a 170-wide value label at x 130,
// both 44 high. This is why callers register 44 as each row's height.
VisuallySeparableView* attributeRow(const QString& name, const QString& value) {
    auto* row = new VisuallySeparableView();
    auto* title = new ui::Label(row);
    title->setText(name);
    title->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 14));
    title->setTextColor(tovrinGray3Color());
    title->setFrame(QRectF(10, 0, 120, 44));
    auto* shown = new ui::Label(row);
    shown->setText(value);
    shown->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    shown->setTextColor(tovrinOffWhiteColor());
    shown->setFrame(QRectF(130, 0, 170, 44));
    return row;
}

// A stand-in for a member's photo: warm light from the top left over a cool background.
ui::Image drawnPhoto(double edge) {
    // Truncates the edge to whole pixels for a square image. The painter draws in the same
    // coordinates, so an edge of 180 gives a 180 by 180 picture.
    const int pixels = int(edge);
    QImage image{pixels, pixels, QImage::Format_ARGB32_Premultiplied};
    QPainter painter(&image);
    QRadialGradient light(QPointF(edge * 0.3, edge * 0.3), edge);
    light.setColorAt(0, QColor(240, 190, 150));
    light.setColorAt(1, QColor(40, 70, 110));
    painter.fillRect(image.rect(), light);
    // The shapes drawn after this use this fill and no outline.
    painter.setBrush(QColor(90, 60, 50));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(edge / 2, edge * 0.42), edge * 0.18, edge * 0.22);
    painter.drawRoundedRect(QRectF(edge * 0.22, edge * 0.7, edge * 0.56, edge * 0.4), edge * 0.2, edge * 0.2);
    return ui::Image(image);
}

using test::painted;

// Hides the row twice to show that setHidden(true) is idempotent: the second call keeps the same
// height constraint, at constant 0, and adds no other. Showing the row once removes the
// constraint, and the row reports -1 again, so RowStack falls back to its 50.
TEST(CollapseWhenHiddenView, HidingTwiceKeepsOneZeroHeightConstraintAndShowingOnceRestoresTheHeight) {
    ui::ImmediateAnimations immediate;
    RowStack stack;
    auto* first = new CollapseWhenHiddenView();
    auto* below = new CollapseWhenHiddenView();
    stack.addRow(first, 50);
    stack.addRow(below, 30);
    stack.setFrame(QRectF(0, 0, 320, 200));
    stack.show();
    stack.layoutIfNeeded();
    // Before any hiding there is no special constraint, and the second row sits right under the
    // 50-high first row.
    EXPECT_EQ(first->specialHeightConstraint(), nullptr);
    EXPECT_EQ(below->frame().top(), 50);

    first->setHidden(true);
    const auto constraint = first->specialHeightConstraint();
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->constant(), 0);
    first->setHidden(true);
    EXPECT_EQ(first->specialHeightConstraint(), constraint);
    EXPECT_EQ(first->intrinsicContentSize(), QSizeF(0, 0));
    // Layout is forced before frames are read, because RowStack places rows only in
    // layoutSubviews.
    stack.layoutIfNeeded();
    EXPECT_EQ(first->frame().height(), 0);
    EXPECT_EQ(below->frame().top(), 0);

    first->setHidden(false);
    EXPECT_EQ(first->specialHeightConstraint(), nullptr);
    EXPECT_EQ(first->intrinsicContentSize(), QSizeF(-1, -1));
    stack.layoutIfNeeded();
    EXPECT_EQ(first->frame().height(), 50);
    EXPECT_EQ(below->frame().top(), 50);
}

// Three 44-high rows sit in a window. The middle row is hidden and shown again while the test
// watches the last row's top, and then the last row's separator is switched off and on.
TEST(VisuallySeparableView, AHiddenRowTakesNoHeightAndItsSeparatorGoesWithIt) {
    ui::ImmediateAnimations immediate;
    ui::Window window(nullptr);
    auto* stack = new RowStack();
    auto* age = attributeRow(QStringLiteral("Age"), QStringLiteral("29"));
    auto* height = attributeRow(QStringLiteral("Height"), QStringLiteral("180 cm"));
    auto* weight = attributeRow(QStringLiteral("Weight"), QStringLiteral("75 kg"));
    for (auto* row : {age, height, weight}) stack->addRow(row, 44);
    stack->setFrame(QRectF(0, 100, 375, 200));
    window.addSubview(stack);
    window.makeKeyAndVisible();
    stack->layoutIfNeeded();
    // Each row is laid out too, so its hairline has a frame before the test reads it.
    for (auto* row : {age, height, weight}) row->layoutIfNeeded();

    EXPECT_TRUE(height->showSeparator());
    // One device pixel in points: 0.5 at scale 2, which makes the expected hairline frame (-10,
    // 43.5, 395, 0.5).
    const double pixel = 1.0 / tovrin::Screen::main()->scale();
    // The hairline overhangs the 375-wide row by 10 on each side (x -10 plus width 395 ends at
    // 385). It sits at the row's bottom, at 44 minus one pixel.
    EXPECT_EQ(height->hairlineView()->frame(), QRectF(-10, 44 - pixel, 395, pixel));
    EXPECT_EQ(height->hairlineView()->tintColor(), QColor::fromRgbF(1, 1, 1, 0.5));
    // The third row starts after two 44-high rows.
    EXPECT_EQ(weight->frame().top(), 88);

    // Hiding the row closes its 44-point slot and takes its hairline out of view with it.
    height->setHidden(true);
    stack->layoutIfNeeded();
    EXPECT_EQ(weight->frame().top(), 44);
    EXPECT_FALSE(height->hairlineView()->isVisible());

    height->setHidden(false);
    stack->layoutIfNeeded();
    EXPECT_EQ(weight->frame().top(), 88);
    EXPECT_TRUE(height->hairlineView()->isVisible());

    // Switching the separator off hides the hairline itself, which hiding the row does not.
    weight->setShowSeparator(false);
    EXPECT_FALSE(weight->showSeparator());
    EXPECT_TRUE(weight->hairlineView()->isHidden());
    weight->setShowSeparator(true);
    EXPECT_TRUE(weight->showSeparator());
}

// The hairline's intrinsic height is 1 divided by the screen scale, so at scales 1, 2 and 3 it is
// 1, 0.5 and a third of a point. When it is painted 20 by 2 points at that scale, only the top
// pixel row is red, across the full width, and the row below stays transparent.
TEST(HairlineView, IsOneDevicePixelHighAndStrokesOnePixelRowAtTheTop) {
    struct Case {
        double scale;
        double height;
    };
    for (const Case& each : {Case{1, 1}, Case{2, 0.5}, Case{3, 1.0 / 3}}) {
        // Each case builds its own screen, so the hairline reads that case's scale and not the
        // main screen's.
        HairlineView line(std::make_shared<tovrin::Screen>(QRectF(0, 0, 320, 568), each.scale));
        line.setTintColor(Qt::red);
        EXPECT_EQ(line.intrinsicContentSize(), QSizeF(0, each.height)) << each.scale;
        line.setFrame(QRectF(0, 0, 20, 2));
        const QImage image = painted(&line, each.scale);
        EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::red)) << each.scale;
        EXPECT_EQ(image.pixelColor(5, 1).alpha(), 0) << each.scale << ": the line is one pixel thick";
        EXPECT_EQ(image.pixelColor(image.width() - 1, 0), QColor(Qt::red)) << "it runs the whole width";
    }
}

// Records, in order, each banner the delegate is told about, so the test can check both the count
// and which banner it was.
struct SwipeListener : BannerViewDelegate {
    std::vector<BannerView*> swiped;
    void didSwipeToDismissBannerView(BannerView& banner) override { swiped.push_back(&banner); }
};

// Only an upward swipe reaches the delegate. Downward and sideways drags and a tap do not, and the
// swipe does not run the banner's action block.
TEST(BannerView, AnUpwardSwipeTellsItsDelegateAndOtherMovesDoNot) {
    ui::ImmediateAnimations immediate;
    ui::Window window(nullptr);
    auto* banner = new BannerView();
    banner->setBackgroundColor(tovrinGoldenRodColor());
    banner->setFrame(QRectF(0, 20, 375, 64));
    window.addSubview(banner);
    window.makeKeyAndVisible();
    auto listener = std::make_shared<SwipeListener>();
    banner->setDelegate(listener);
    int actions = 0;
    banner->setActionBlock([&actions] { ++actions; });
    // The recognizer accepts upward swipes only, and the drags below rely on that.
    EXPECT_EQ(banner->swipeGestureRecognizer()->direction(), ui::SwipeGestureRecognizer::Up);

    test::drag(banner, QPointF(180, 20), QPointF(180, 60), 6);  // downward
    test::drag(banner, QPointF(100, 32), QPointF(300, 32), 6);  // sideways
    test::tap(banner);
    EXPECT_TRUE(listener->swiped.empty());

    // Drags from y 60 to y -15 in 6 steps, which is 75 points up and past the banner's top edge.
    test::drag(banner, QPointF(180, 60), QPointF(180, -15), 6);
    ASSERT_EQ(listener->swiped.size(), 1u);
    EXPECT_EQ(listener->swiped[0], banner);
    EXPECT_EQ(actions, 0) << "the action is the root container's to run";
    // Calling the block directly shows that it was stored and that it still increments the
    // counter.
    banner->actionBlock()();
    EXPECT_EQ(actions, 1);

    // Held weakly: a delegate that went is not told.
    listener.reset();
    // With the listener gone, the banner's delegate reads as null, so this swipe has no one to
    // notify.
    test::drag(banner, QPointF(180, 60), QPointF(180, -15), 6);
    EXPECT_EQ(banner->delegate(), nullptr);
}

// Three stops (black, transparent black and white) over 101 pixel rows at scale 1. Row 0 is the
// first colour, row 50 is the middle stop with alpha under 10, and row 100 is the last colour.
TEST(GradientView, TakesItsColoursInOrderAndPaintsFromTheFirstAtTheTopToTheLastAtTheBottom) {
    GradientView gradient;
    const std::vector<QColor> colors{QColor(Qt::black), QColor(0, 0, 0, 0), QColor(Qt::white)};
    gradient.setColors(colors);
    EXPECT_EQ(gradient.colors(), colors);
    // The view passes the same list to its layer, in the same order.
    EXPECT_EQ(gradient.gradientLayer().colors(), colors);
    gradient.setFrame(QRectF(0, 0, 40, 101));
    const QImage image = painted(&gradient, 1);
    EXPECT_EQ(image.pixelColor(20, 0).rgb(), QColor(Qt::black).rgb());
    EXPECT_LT(image.pixelColor(20, 50).alpha(), 10);
    EXPECT_EQ(image.pixelColor(20, 100).rgb(), QColor(Qt::white).rgb());

    // An empty list is accepted and reads back as empty.
    gradient.setColors({});
    EXPECT_TRUE(gradient.colors().empty());
}

// A view controller with a plain view. ModeratedImageView uses it as the width source for sizing
// its mark.
class WidthScreen : public ui::ViewController {
protected:
    void loadView() override { setView(new ui::View()); }
};

// Runs for both sizes. Small selects the Small overlay nib, and the overlay built from it lands
// inside the image view, hidden until the image is pending approval.
TEST(ModeratedImageView, LoadsTheOverlayNibItsSizeNamesAndShowsItOnlyWhilePending) {
    for (const bool small : {false, true}) {
        ui::View superview;
        superview.setFrame(QRectF(0, 0, 375, 400));
        auto* image = new ModeratedImageView();
        image->setFrame(QRectF(0, 0, 100, 100));
        image->setSmall(small);
        superview.addSubview(image);
        // The overlay is looked for right after this call. setSmall comes before it because the
        // nib name read below follows that flag.
        image->awakeFromNib();
        const QString expected = small ? QStringLiteral("ModeratedImageViewOverlaySmall")
                                       : QStringLiteral("ModeratedImageViewOverlay");
        EXPECT_EQ(image->nibName(), expected);
        ASSERT_NE(image->overlayView(), nullptr);
        EXPECT_EQ(image->overlayView()->accessibilityIdentifier(), expected);
        EXPECT_EQ(image->overlayView()->superview(), image);
        ASSERT_NE(image->centeredView(), nullptr);
        EXPECT_TRUE(image->centeredView()->isDescendantOf(image->overlayView()));
        EXPECT_FALSE(image->isPendingApproval());
        EXPECT_TRUE(image->overlayView()->isHidden()) << qPrintable(expected);

        image->setIsPendingApproval(true);
        EXPECT_FALSE(image->overlayView()->isHidden()) << qPrintable(expected);
        image->setIsPendingApproval(false);
        EXPECT_TRUE(image->overlayView()->isHidden()) << qPrintable(expected);
    }
}

// The photo is read as one element, its overlay unheard: the mark is said with the photo.
TEST(ModeratedImageView, APhotoPendingApprovalIsHeardSoWithItsName) {
    ui::View superview;
    superview.setFrame(QRectF(0, 0, 375, 400));
    auto* image = new ModeratedImageView();
    image->setFrame(QRectF(0, 0, 100, 100));
    superview.addSubview(image);
    image->awakeFromNib();
    image->setIsAccessibilityElement(true);
    image->setAccessibilityLabel(QStringLiteral("Profile photo"));
    // The interface is fetched once and read after each change, so what it reports must follow the
    // pending state.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(image);
    EXPECT_EQ(heard->text(QAccessible::Description), QString());
    image->setIsPendingApproval(true);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Profile photo"));
    // The label stays the name, and the pending mark is given as the description.
    EXPECT_EQ(heard->text(QAccessible::Description), QStringLiteral("Pending Approval"));
    image->setIsPendingApproval(false);
    EXPECT_EQ(heard->text(QAccessible::Description), QString());
}

// The image sits at (30, 50), so the overlay's rect is compared in the image's coordinates and in
// the window's to show that it covers the image exactly. The mark's width is 0.285 of the screen
// view's width (106.875 at 375), and it is centred on the image: x 100 for a 200-wide image, and
// 60 after the resize to 120.
TEST(ModeratedImageView, TheOverlayCoversAnOffsetImageAndFollowsItsSizeWithTheMarkSizedByTheScreen) {
    ui::ImmediateAnimations immediate;
    ui::Window window(nullptr);
    auto screen = std::make_shared<WidthScreen>();
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    auto* image = new ModeratedImageView();
    image->setFrame(QRectF(30, 50, 200, 150));
    image->setEmbeddedInViewControllerForWidthConstraint(screen);
    screen->view()->addSubview(image);
    image->awakeFromNib();
    image->setIsPendingApproval(true);
    window.layoutIfNeeded();

    auto covered = [&] { return image->overlayView()->convertRect(image->overlayView()->bounds(), image); };
    EXPECT_EQ(covered(), QRectF(0, 0, 200, 150));
    EXPECT_EQ(image->overlayView()->convertRect(image->overlayView()->bounds(), nullptr),
              image->convertRect(image->bounds(), nullptr));
    EXPECT_DOUBLE_EQ(image->centeredView()->frame().width(), 0.285 * 375);
    EXPECT_DOUBLE_EQ(image->centeredView()->frame().center().x(), 100);

    image->setFrame(QRectF(40, 60, 120, 240));
    window.layoutIfNeeded();
    EXPECT_EQ(covered(), QRectF(0, 0, 120, 240));
    EXPECT_DOUBLE_EQ(image->centeredView()->frame().center().x(), 60);

    // The mark follows the screen's width, not the image's.
    screen->view()->setFrame(QRectF(0, 0, 320, 667));
    window.layoutIfNeeded();
    // The overlay is laid out again after the window so its mark picks up the new width: 0.285 of
    // 320 is 91.2.
    image->overlayView()->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(image->centeredView()->frame().width(), 0.285 * 320);
}

// Each nib call returns its top-level views, and the caller deletes them. The cell nib has exactly
// one, an ItemCell with its bottom separator on.
TEST(KitNibs, EachNibBuildsItsViewAndItsPrototypeCellShowsAHairline) {
    // The unique_ptr deletes the bar when the test ends.
    const std::unique_ptr<ui::View> bar(loadNibNamed(QStringLiteral("KeyboardAccessoryView")).front());
    EXPECT_NE(qobject_cast<KeyboardAccessoryView*>(bar.get()), nullptr);
    auto cells = loadNibNamed(QStringLiteral("ItemCell"));
    ASSERT_EQ(cells.size(), 1u);
    auto* cell = qobject_cast<ItemCell*>(cells.front());
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->showsBottomSeparator());
    EXPECT_NE(cell->separatorView(), nullptr);
    for (auto* view : cells) delete view;
    // An overlay built without an owner is simply the overlay.
    for (const QString& name :
         {QStringLiteral("ModeratedImageViewOverlay"), QStringLiteral("ModeratedImageViewOverlaySmall")}) {
        auto overlays = loadNibNamed(name);
        ASSERT_EQ(overlays.size(), 1u);
        EXPECT_EQ(overlays.front()->accessibilityIdentifier(), name);
        delete overlays.front();
    }
}

// The main screen of the narrowest phone while it lives; windows made meanwhile take its size.
class NarrowestPhone {
public:
    // Saves the main screen's bounds before narrowing them. Declared before the window, so the
    // window takes 320 by 568 and is destroyed before the bounds come back.
    NarrowestPhone() : saved_(tovrin::Screen::main()->bounds()) {
        tovrin::Screen::main()->setBounds(QRectF(0, 0, 320, 568));
    }
    ~NarrowestPhone() { tovrin::Screen::main()->setBounds(saved_); }

private:
    QRectF saved_;
};

// Builds a banner, a gradient holding a pending photo, a small pending tile, the attribute rows
// with one row hidden, and a hairline, all on the narrow screen. It then checks the window size,
// the banner colour at the top left of the screenshot, and that the rows close up.
TEST(DecorativeViews, RenderTogetherOnTheNarrowestPhone) {
    ui::ImmediateAnimations immediate;
    NarrowestPhone phone;
    ui::Window window(nullptr);
    auto screen = std::make_shared<WidthScreen>();
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    window.layoutIfNeeded();
    ui::View* root = screen->view();
    root->setBackgroundColor(tovrinGrayBlack1Color());

    auto* banner = new BannerView();
    banner->setBackgroundColor(tovrinGoldenRodColor());
    auto* message = new ui::Label(banner);
    message->setText(QStringLiteral("You are offline"));
    message->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 15));
    message->setTextColor(tovrinOffBlackColor());
    message->setTextAlignment(Qt::AlignCenter);
    message->setFrame(QRectF(0, 20, 320, 30));
    banner->setFrame(QRectF(0, 0, 320, 60));
    root->addSubview(banner);

    auto* gradient = new GradientView();
    gradient->setColors({tovrinGrayBlack1Color(), QColor(0, 0, 0, 0), tovrinGrayBlack2Color()});
    gradient->setFrame(QRectF(0, 60, 210, 220));
    root->addSubview(gradient);
    auto* photo = new ModeratedImageView();
    photo->setImage(drawnPhoto(180));
    photo->setFrame(QRectF(20, 20, 180, 180));
    photo->setEmbeddedInViewControllerForWidthConstraint(screen);
    // The photo is a subview of the gradient, so its frame (20, 20) is in the gradient's
    // coordinates.
    gradient->addSubview(photo);
    photo->awakeFromNib();
    photo->setIsPendingApproval(true);
    auto* tile = new ModeratedImageView();
    tile->setImage(drawnPhoto(80));
    tile->setFrame(QRectF(220, 80, 80, 80));
    tile->setSmall(true);
    root->addSubview(tile);
    tile->awakeFromNib();
    tile->setIsPendingApproval(true);
    // Placed over the tile's full 80 by 80 and tinted with the root's background colour.
    auto* corners = new ui::ImageView(tvr_cascadeMaskImage());
    corners->setTintColor(tovrinGrayBlack1Color());
    corners->setFrame(QRectF(0, 0, 80, 80));
    tile->addSubview(corners);

    auto* stack = new RowStack();
    stack->setFrame(QRectF(10, 300, 300, 180));
    stack->addRow(attributeRow(QStringLiteral("Age"), QStringLiteral("29")), 44);
    auto* hiddenRow = attributeRow(QStringLiteral("Height"), QStringLiteral("180 cm"));
    stack->addRow(hiddenRow, 44);
    auto* weightRow = attributeRow(QStringLiteral("Weight"), QStringLiteral("75 kg"));
    stack->addRow(weightRow, 44);
    auto* last = attributeRow(QStringLiteral("Ethnicity"), QStringLiteral("Mixed"));
    // The last row draws no separator under it.
    last->setShowSeparator(false);
    stack->addRow(last, 44);
    // Hidden before the stack joins the window, so the first layout already gives its slot zero
    // height.
    hiddenRow->setHidden(true);
    root->addSubview(stack);

    auto* line = new HairlineView();
    line->setTintColor(tovrinGoldenRodColor());
    // The height is one device pixel, taken from the hairline's intrinsic size.
    line->setFrame(QRectF(10, 500, 300, line->intrinsicContentSize().height()));
    root->addSubview(line);
    window.layoutIfNeeded();
    // Work queued on the main queue runs between two layout passes, so the screenshot is taken
    // after anything that work changed has been laid out.
    test::drainMainQueue();
    window.layoutIfNeeded();

    EXPECT_EQ(window.frame().size(), QSizeF(320, 568));
    const QImage picture(test::saveScreenshot(&window, QStringLiteral("decorative-views")));
    ASSERT_FALSE(picture.isNull());
    // Screenshot pixels per point (2 for a 640-wide image). at() maps point coordinates through
    // this factor.
    const double scale = picture.width() / 320.0;
    auto at = [&](double x, double y) { return picture.pixelColor(int(x * scale), int(y * scale)); };
    // The point (2, 2) falls inside the banner, which spans (0, 0, 320, 60).
    EXPECT_EQ(at(2, 2).rgb(), tovrinGoldenRodColor().rgb());
    // Age starts at 0 and the hidden Height row has zero height, so Weight starts at 44.
    EXPECT_EQ(weightRow->frame().top(), 44) << "no gap where the hidden row was";
}

}  // namespace
}  // namespace tovrin
