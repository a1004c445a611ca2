/*
 * Drives the swipeable photo pager as the app shows it, with the app's injector, its account
 * navigation controller and a shown window, and checks which page, title and spoken label follow
 * from swipes, drags, keys, wheel notches, double taps and pinches. Every test goes through open,
 * which builds the photos, sets the pager up at a starting index, pushes it and lets the push
 * settle before anything is asserted. ImmediateAnimations and drainAnimations make each gesture
 * finish before the next check. expectShowing checks the shown page's index and image together
 * with the title on both the navigation item and the visible bar. Other tests cover the data
 * source's neighbours, zoom limits, translation, death on bad input and release on pop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPainter>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>

#include "AppModule.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "UserInterface/ImageViewController.h"
#include "UserInterface/SwipeableImageViewController.h"
#include "platform/di/Injector.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// A landscape photo of one hue with a lighter disc, so that each page shows which one it is.
ui::Image photo(int hue) {
    // A 400 by 300 landscape canvas filled with the hue at saturation 160 and value 150; the disc
    // drawn later uses saturation 60 and value 240, so it stands out lighter.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv(hue, 160, 150));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(hue, 60, 240));
    // A disc of radius 90 centred on the image's middle point (200, 150).
    painter.drawEllipse(QPointF(200, 150), 90, 90);
    return ui::Image(image);
}

std::vector<ui::Image> photos(int count) {
    std::vector<ui::Image> list;
    // Hues are spread evenly in integer steps: with a count of 5 they are 0, 72, 144, 216 and 288,
    // and with 3 they are 0, 120 and 240, so each page differs in colour.
    for (int index = 0; index < count; ++index) list.push_back(photo(index * 360 / count));
    return list;
}

// The unzoomed content point at the middle of what the scroll view shows.
QPointF visibleCentre(const ui::ScrollView& scrollView) {
    const QSizeF size = scrollView.bounds().size();
    // Offset plus half the bounds is the middle in zoomed points, and dividing by the zoom brings
    // it back to image points: offset (300, 700) and bounds 200 by 200 at zoom 5 give (400, 800) /
    // 5 = (80, 160).
    return (scrollView.contentOffset() + QPointF(size.width() / 2, size.height() / 2)) /
           scrollView.zoomScale();
}

class ImagePagerTest : public testing::Test {
protected:
    test::TemporaryHome home;
    Injector injector;
    ui::ImmediateAnimations immediate;
    ui::Window window{nullptr};
    // Built by the app's styling helper, so the bar and back button look as they do on the account
    // screens.
    std::shared_ptr<ui::NavigationController> navigation = tvr_accountNavigationController();
    // Set by open, and reset by the pop test so that only the navigation stack holds it.
    std::shared_ptr<SwipeableImageViewController> pager;
    std::vector<ui::Image> images;

    void SetUp() override {
        // Binds the app's module, so injector.get builds controllers with the same dependencies
        // the app gives them.
        AppModule().configure(injector);
        // As the application's window and root navigation are.
        window.setTintColor(tovrinGoldenRodColor());
        // A plain root controller under the pager gives the pushed pager a Back button and a
        // screen to pop back to.
        navigation->setViewControllers({std::make_shared<ui::ViewController>()});
        window.setRootViewController(navigation);
        window.show();
    }
    // As the router opens it.
    void open(int count, std::size_t startingIndex) {
        images = photos(count);
        pager = injector.get<SwipeableImageViewController>();
        // Must come before the push; an empty list or a start past the end stops the process, as
        // the death test shows.
        pager->setupWithImages(images, startingIndex);
        navigation->pushViewController(pager, true);
        // Lets the animated push finish, then lays out so that page frames are final before any
        // assertion.
        test::drainAnimations();
        pager->view()->layoutIfNeeded();
    }
    ui::View* pages() { return pager->pageViewController()->view(); }
    // The first controller the page view controller shows, or null when it shows none or the first
    // is not an ImageViewController.
    std::shared_ptr<ImageViewController> shownPage() {
        const auto shown = pager->pageViewController()->viewControllers();
        return shown.empty() ? nullptr : std::dynamic_pointer_cast<ImageViewController>(shown.front());
    }
    QString title() { return pager->navigationItem().title(); }
    void expectShowing(std::size_t index, const QString& expectedTitle) {
        auto page = shownPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->itemIndex(), index);
        EXPECT_TRUE(page->imageView()->image() == images[index]) << index;
        EXPECT_EQ(title(), expectedTitle);
        // Checking the bar's label as well proves that the new title reached the visible bar, not
        // only the item.
        EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), expectedTitle);
    }
    void swipe(test::Direction direction) {
        test::swipe(pages(), direction);
        test::drainAnimations();
    }
    // An unhurried drag a fifth of the way towards the next page, which springs back.
    void dragTowardsNextAndLetGo() {
        // A leftward drag of 75 points spread over 40 steps at a fixed height of 300, so it stays
        // horizontal.
        test::drag(pages(), QPointF(250, 300), QPointF(175, 300), 40);
        test::drainAnimations();
    }
};

TEST_F(ImagePagerTest, OneImageShowsOnePageTitledOneOfOneWithNoNeighbours) {
    open(1, 0);
    expectShowing(0, QStringLiteral("1 of 1"));
    auto page = shownPage();
    // With one photo the data source has no neighbour on either side, so neither swipe below can
    // change the page.
    EXPECT_EQ(pager->viewControllerBefore(*pager->pageViewController(), *page), nullptr);
    EXPECT_EQ(pager->viewControllerAfter(*pager->pageViewController(), *page), nullptr);
    for (auto direction : {test::Direction::Left, test::Direction::Right}) {
        swipe(direction);
        EXPECT_EQ(shownPage(), page);
        // A frame equal to the page area's bounds shows that the page settled back with no offset
        // left over from the swipe.
        EXPECT_EQ(page->view()->frame(), pages()->bounds());
        EXPECT_EQ(title(), QStringLiteral("1 of 1"));
    }
}

TEST_F(ImagePagerTest, ACompletedSwipeMovesTheTitleAndOneThatSpringsBackLeavesIt) {
    open(5, 2);
    expectShowing(2, QStringLiteral("3 of 5"));
    test::saveScreenshot(&window, QStringLiteral("SwipeableImageViewController"));

    // The drag moves too little to complete the turn, so the page, its title and its frame stay as
    // they were.
    dragTowardsNextAndLetGo();
    expectShowing(2, QStringLiteral("3 of 5"));
    EXPECT_EQ(shownPage()->view()->frame(), pages()->bounds());

    // A left swipe goes to the next photo (index 2 to 3); the two right swipes that follow go back
    // through 2 to 1.
    swipe(test::Direction::Left);
    expectShowing(3, QStringLiteral("4 of 5"));
    EXPECT_EQ(shownPage()->view()->frame(), pages()->bounds());

    swipe(test::Direction::Right);
    swipe(test::Direction::Right);
    expectShowing(1, QStringLiteral("2 of 5"));
}

// The desktop's keys and wheel turn the photos as a swipe does, each photo heard by its place; a
// zoomed photo keeps them to move itself, as it keeps a swipe.
TEST_F(ImagePagerTest, TheKeysAndTheWheelTurnThePhotosAsASwipeDoes) {
    open(3, 2);
    // Builds the place from the zero-based index plus one, so index 2 reads "3 of 3" and is spoken
    // as "Photo 3 of 3".
    const auto expectAt = [&](std::size_t index) {
        const QString place = QStringLiteral("%1 of 3").arg(index + 1);
        expectShowing(index, place);
        EXPECT_EQ(shownPage()->imageView()->accessibilityLabel(), QStringLiteral("Photo ") + place);
    };
    expectAt(2);
    // Each key with the index expected after it, traced from 2: Left 1, PageUp 0, Up stays 0 at
    // the first, PageDown 1, Right 2, Down stays 2 at the last, Home 0, End 2, PageUp 1.
    const struct {
        Qt::Key key;
        std::size_t index;
    } steps[] = {
        {Qt::Key_Left, 1}, {Qt::Key_PageUp, 0}, {Qt::Key_Up, 0},  {Qt::Key_PageDown, 1}, {Qt::Key_Right, 2},
        {Qt::Key_Down, 2}, {Qt::Key_Home, 0},   {Qt::Key_End, 2}, {Qt::Key_PageUp, 1},
    };
    for (const auto& step : steps) {
        // Names the key in any failure raised inside this step.
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        // The key goes to the window, not to a page, so the pager has to take it from there.
        QTest::keyClick(&window, step.key);
        test::drainAnimations();
        expectAt(step.index);
    }
    // What the photo's unzoomed scroll view leaves to the pages (an event sent here is not passed on).
    const auto notch = [&](int delta) {
        ui::View* area = pages();
        // A vertical wheel turn of the given angle delta at the page area's centre, with no pixel
        // delta, no scroll phase and no inversion.
        QWheelEvent wheel(QPointF(area->rect().center()), QPointF(area->mapToGlobal(area->rect().center())),
                          QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);
        test::drainAnimations();
    };
    // Starting at index 1, a downward notch (-120) moves forward to 2 and an upward one (120)
    // moves back to 1.
    notch(-120);
    expectAt(2);
    notch(120);
    expectAt(1);
    // Half notches of a fine wheel add up.
    notch(60);
    // One half notch of 60 alone does not turn the page; the second one does, moving back to 0.
    expectAt(1);
    notch(60);
    expectAt(0);

    ui::ScrollView* zoomed = shownPage()->scrollView();
    test::doubleTap(zoomed, QPointF(187, 300));
    test::drainAnimations();
    // A double tap zooms straight to the maximum scale of 5.
    ASSERT_DOUBLE_EQ(zoomed->zoomScale(), 5);
    const QPointF before = zoomed->contentOffset();
    QTest::keyClick(&window, Qt::Key_Right);
    test::drainAnimations();
    expectAt(0);
    // While zoomed, Right pans the photo further right in its scroll view and the index stays at
    // 0.
    EXPECT_GT(zoomed->contentOffset().x(), before.x());
}

TEST_F(ImagePagerTest, NoPageComesBeforeTheFirstOrAfterTheLast) {
    struct Case {
        std::size_t start;
        test::Direction past;
        QString title;
    };
    // In a four-photo list, a right swipe from the first photo and a left swipe from the last each
    // try to go past an end.
    for (const auto& each : {Case{0, test::Direction::Right, QStringLiteral("1 of 4")},
                             Case{3, test::Direction::Left, QStringLiteral("4 of 4")}}) {
        SCOPED_TRACE(each.start);
        open(4, each.start);
        auto page = shownPage();
        swipe(each.past);
        EXPECT_EQ(shownPage(), page);
        expectShowing(each.start, each.title);
        auto& pageView = *pager->pageViewController();
        // Only the side past the end is asked: before the first page, or after the last.
        EXPECT_EQ(each.start == 0 ? pager->viewControllerBefore(pageView, *page)
                                  : pager->viewControllerAfter(pageView, *page),
                  nullptr);
        // Pops the pager without animation so that the next case's open pushes onto a bare root.
        navigation->popToRootViewControllerAnimated(false);
        test::drainAnimations();
    }
}

TEST_F(ImagePagerTest, NeighboursAreNewPagesAtEachRequest) {
    open(3, 1);
    auto page = shownPage();
    auto& pageView = *pager->pageViewController();
    auto after = std::dynamic_pointer_cast<ImageViewController>(pager->viewControllerAfter(pageView, *page));
    auto before =
        std::dynamic_pointer_cast<ImageViewController>(pager->viewControllerBefore(pageView, *page));
    ASSERT_NE(after, nullptr);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(after->itemIndex(), 2u);
    EXPECT_TRUE(after->image() == images[2]);
    EXPECT_EQ(before->itemIndex(), 0u);
    EXPECT_TRUE(before->image() == images[0]);
    // A second request gives a different controller, so neighbours are built fresh each time
    // rather than cached.
    EXPECT_NE(pager->viewControllerAfter(pageView, *page), after);
}

TEST_F(ImagePagerTest, ADoubleTapZoomsAllTheWayInAroundTheTapAndTheNextAllTheWayOut) {
    open(1, 0);
    ui::ScrollView* scroll = shownPage()->scrollView();
    test::doubleTap(scroll, QPointF(100, 200));
    test::drainAnimations();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 5);
    // Tapped at zoom 1 with no offset, the view point (100, 200) is also the image point that ends
    // up in the middle.
    EXPECT_EQ(visibleCentre(*scroll), QPointF(100, 200));
    // The image view's frame grows with the zoom to fill the whole content size.
    EXPECT_EQ(shownPage()->imageView()->frame().size(), scroll->contentSize());

    test::doubleTap(scroll, QPointF(100, 200));
    test::drainAnimations();
    // The second double tap returns to scale 1 with no offset, and the image view fills the scroll
    // view's bounds again.
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(shownPage()->imageView()->frame(), QRectF(QPointF(0, 0), scroll->bounds().size()));
}

TEST_F(ImagePagerTest, ADoubleTapAfterAPinchZoomsToTheMaximumAtTheTappedSpot) {
    open(2, 0);
    ui::ScrollView* scroll = shownPage()->scrollView();
    // The middle of the scroll view's bounds, rounded to whole points by toPoint.
    const QPointF middle = QRectF(QPointF(0, 0), scroll->bounds().size()).center().toPoint();
    // Spreading the fingers from 40 to 100 points apart gives the asserted scale, 100 / 40 = 2.5.
    test::pinch(scroll, middle, 40, 100);
    test::drainAnimations();
    ASSERT_DOUBLE_EQ(scroll->zoomScale(), 2.5);
    EXPECT_EQ(title(), QStringLiteral("1 of 2"));  // pinching is not swiping

    const QPointF tapped(120, 150);
    // The tapped view point in image coordinates: add the current offset, then divide by the
    // pinch's scale of 2.5.
    const QPointF inContent = (tapped + scroll->contentOffset()) / 2.5;
    test::doubleTap(scroll, tapped);
    test::drainAnimations();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 5);
    // From 2.5 the double tap goes to the maximum and centres on the tapped image point rather
    // than zooming out.
    EXPECT_EQ(visibleCentre(*scroll), inContent);
}

TEST_F(ImagePagerTest, ASwipeOnAZoomedPhotoMovesThePhotoNotThePages) {
    open(3, 1);
    auto page = shownPage();
    ui::ScrollView* scroll = page->scrollView();
    test::doubleTap(scroll, QPointF(187, 300));
    test::drainAnimations();
    ASSERT_DOUBLE_EQ(scroll->zoomScale(), 5);
    const QPointF zoomedAt = scroll->contentOffset();
    swipe(test::Direction::Left);
    EXPECT_EQ(shownPage(), page);
    EXPECT_EQ(title(), QStringLiteral("2 of 3"));
    // The swipe pans the zoomed photo rightwards, while the page, its title and its frame stay
    // put.
    EXPECT_GT(scroll->contentOffset().x(), zoomedAt.x());
    EXPECT_EQ(page->view()->frame(), pages()->bounds());
}

TEST_F(ImagePagerTest, APageShowsTheImageItHadWhenItsViewLoaded) {
    const auto pictures = photos(2);
    auto page = injector.get<ImageViewController>();
    page->setImage(pictures[0]);
    // Asking for the view loads it, fixing the image the page shows.
    ui::View* view = page->view();
    // Setting a second image after the view has loaded leaves the shown image as it was.
    page->setImage(pictures[1]);
    // Found by its accessibility identifier, it must be the same view that imageView returns.
    auto* shown = test::find<ui::ImageView>(view, QStringLiteral("ImageIdentifier"));
    ASSERT_EQ(shown, page->imageView());
    EXPECT_TRUE(shown->image() == pictures[0]);
    // A page built outside the pager carries the plain label "Image" and the zoom range 1 to 5.
    EXPECT_EQ(shown->accessibilityLabel(), QStringLiteral("Image"));
    EXPECT_DOUBLE_EQ(page->scrollView()->minimumZoomScale(), 1);
    EXPECT_DOUBLE_EQ(page->scrollView()->maximumZoomScale(), 5);
}

TEST_F(ImagePagerTest, UnderAnotherLanguageTheTitleStaysEnglishAndThePhotoIsNamedInIt) {
    // Brackets every text it is asked to translate.
    class PseudoTranslator : public QTranslator {
    public:
        // Reporting itself as not empty keeps it from being passed over when texts are looked up.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override {
            // Wraps each source text as "[context:source]" and ignores the disambiguation and
            // plural count.
            return QStringLiteral("[%1:%2]").arg(QLatin1String(context), QString::fromUtf8(source));
        }
    } translator;
    QCoreApplication::installTranslator(&translator);
    open(5, 2);
    // Installed only while open runs, so a bracketed text must have been translated while the
    // pager was being set up.
    QCoreApplication::removeTranslator(&translator);
    // The title keeps its plain English form, with no brackets.
    EXPECT_EQ(title(), QStringLiteral("3 of 5"));
    // What a screen reader says of the photo is the member's language, its place filled in.
    EXPECT_EQ(shownPage()->imageView()->accessibilityLabel(), QStringLiteral("[Localizable:Photo 3 of 5]"));
    // The Back button's spoken label also goes through the Localizable context.
    EXPECT_EQ(pager->navigationItem().leftBarButtonItem()->accessibilityLabel(),
              QStringLiteral("[Localizable:Back]"));
}

TEST_F(ImagePagerTest, AnEmptyListOrAStartOutsideItStopsTheProcess) {
    pager = injector.get<SwipeableImageViewController>();
    // EXPECT_DEATH matches each pattern against what the dying process writes to standard error.
    EXPECT_DEATH(pager->setupWithImages({}, 0), "at least one image");
    // With two photos the valid starts are 0 and 1, so a start of 2 is rejected.
    EXPECT_DEATH(pager->setupWithImages(photos(2), 2), "starting index");
}

TEST_F(ImagePagerTest, TheBackButtonPopsThePagerWhichGoesWithItsPages) {
    open(3, 1);
    std::weak_ptr<SwipeableImageViewController> weakPager = pager;
    std::weak_ptr<ImageViewController> weakPage = shownPage();
    const auto buttons = navigation->navigationBar()->buttons();
    // The bar carries one button, the pager's Back button.
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons.front()->accessibilityIdentifier(), QStringLiteral("Back"));
    // Drops the fixture's own reference, so only the navigation stack keeps the pager alive.
    pager.reset();
    test::tap(buttons.front());
    test::drainAnimations();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Waits until both the pager and its shown page are freed; if either stays alive past
    // runUntil's limit, the test fails.
    ASSERT_TRUE(test::runUntil([&] { return weakPager.expired() && weakPage.expired(); }));
}

}  // namespace
}  // namespace tovrin
