/*
 * Checks the order of view controller life-cycle calls as a window shows and hides its root, as a
 * navigation controller pushes and pops, as a controller presents and dismisses, and as children
 * are added and removed, along with how long a popped controller lives. Each Recorder appends
 * "name.event" entries to one journal shared by the fixture. Tests call take() after every step,
 * which returns and clears the journal, so each expectation sees only the calls made by that step.
 * show() sets the window's root, shows the window and drains animations, so appearance calls have
 * finished when it returns.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <utility>

#include "platform/promise/Promise.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin::ui {
namespace {

// Writes every life-cycle call, named after the controller, to a shared journal.
class Recorder : public ViewController {
public:
    // Every recorder given the same journal writes into one list, so entries from several
    // controllers keep their relative order.
    Recorder(QString name, std::shared_ptr<QStringList> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}
    // Logging on destruction lets a test see when the last shared owner let go of the controller.
    ~Recorder() override { log(QStringLiteral("destroyed")); }

    void log(const QString& event) { journal_->append(name_ + QLatin1Char('.') + event); }

protected:
    void viewDidLoad() override { log(QStringLiteral("viewDidLoad")); }
    void viewWillAppear(bool) override { log(QStringLiteral("viewWillAppear")); }
    void viewDidAppear(bool) override { log(QStringLiteral("viewDidAppear")); }
    void viewWillDisappear(bool) override { log(QStringLiteral("viewWillDisappear")); }
    void viewDidDisappear(bool) override { log(QStringLiteral("viewDidDisappear")); }

public:
    // The base is called first, and a null parent is logged as removal.
    void willMoveToParentViewController(ViewController* parent) override {
        ViewController::willMoveToParentViewController(parent);
        log(parent ? QStringLiteral("willMoveToParent") : QStringLiteral("willMoveToNoParent"));
    }
    void didMoveToParentViewController(ViewController* parent) override {
        ViewController::didMoveToParentViewController(parent);
        log(parent ? QStringLiteral("didMoveToParent") : QStringLiteral("didMoveToNoParent"));
    }

private:
    QString name_;
    std::shared_ptr<QStringList> journal_;
};

class ViewControllerTest : public testing::Test {
protected:
    // Each recorder co-owns the journal, so a recorder destroyed after the fixture's member still
    // has a list for its "destroyed" entry.
    std::shared_ptr<QStringList> journal = std::make_shared<QStringList>();
    std::unique_ptr<Window> window = std::make_unique<Window>(nullptr);

    std::shared_ptr<Recorder> make(const QString& name) { return std::make_shared<Recorder>(name, journal); }
    // The copy is taken before clearing, so the caller gets the calls made since the previous
    // take().
    QStringList take() {
        QStringList taken = *journal;
        journal->clear();
        return taken;
    }
    void show(const std::shared_ptr<ViewController>& root) {
        window->setRootViewController(root);
        window->show();
        test::drainAnimations();
    }
};

// The view loads as soon as the controller becomes the root, before the window shows, while the
// appearance calls wait for show() and hide().
TEST_F(ViewControllerTest, TheRootLoadsItsViewOnceAndAppearsWhenTheWindowShows) {
    auto root = make(QStringLiteral("root"));
    window->setRootViewController(root);
    EXPECT_EQ(take(), QStringList{QStringLiteral("root.viewDidLoad")});
    window->show();
    EXPECT_EQ(take(),
              (QStringList{QStringLiteral("root.viewWillAppear"), QStringLiteral("root.viewDidAppear")}));
    window->hide();
    EXPECT_EQ(take(), (QStringList{QStringLiteral("root.viewWillDisappear"),
                                   QStringLiteral("root.viewDidDisappear")}));
}

// Both passes expect the same order. Each pass clears the root and the journal at its end, so the
// next pass starts from nothing.
TEST_F(ViewControllerTest, PushAndPopCallTheAppearanceMethodsInOrderAnimatedOrNot) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        auto navigation = std::make_shared<NavigationController>(make(QStringLiteral("A")));
        show(navigation);
        // Discards A's load and appearance entries from show().
        take();
        auto b = make(QStringLiteral("B"));
        navigation->pushViewController(b, animated);
        test::drainAnimations();
        EXPECT_EQ(take(),
                  (QStringList{QStringLiteral("B.willMoveToParent"), QStringLiteral("B.viewDidLoad"),
                               QStringLiteral("A.viewWillDisappear"), QStringLiteral("B.viewWillAppear"),
                               QStringLiteral("A.viewDidDisappear"), QStringLiteral("B.viewDidAppear"),
                               QStringLiteral("B.didMoveToParent")}));
        EXPECT_EQ(b->navigationController(), navigation);
        // The pop returns the controller it removed.
        EXPECT_EQ(navigation->popViewControllerAnimated(animated), b);
        test::drainAnimations();
        EXPECT_EQ(take(),
                  (QStringList{QStringLiteral("B.willMoveToNoParent"), QStringLiteral("B.viewWillDisappear"),
                               QStringLiteral("A.viewWillAppear"), QStringLiteral("B.viewDidDisappear"),
                               QStringLiteral("A.viewDidAppear"), QStringLiteral("B.didMoveToNoParent")}));
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        // B.destroyed follows at once, so after the pop the navigation controller held no
        // reference to B and the test's was the last one.
        b.reset();
        EXPECT_EQ(take(), QStringList{QStringLiteral("B.destroyed")});
        // Releases the navigation controller and A before the next pass, and take() drops whatever
        // they logged.
        window->setRootViewController(nullptr);
        take();
    }
}

// Unlike a push, A's viewDidDisappear comes after M's viewDidAppear, and the completion has run
// once the animations are drained.
TEST_F(ViewControllerTest, PresentAndDismissCoverThePresenterAndUncoverIt) {
    auto root = make(QStringLiteral("A"));
    show(root);
    take();
    auto modal = make(QStringLiteral("M"));
    bool presented = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    test::drainAnimations();
    EXPECT_TRUE(presented);
    EXPECT_EQ(take(), (QStringList{QStringLiteral("M.viewDidLoad"), QStringLiteral("A.viewWillDisappear"),
                                   QStringLiteral("M.viewWillAppear"), QStringLiteral("M.viewDidAppear"),
                                   QStringLiteral("A.viewDidDisappear")}));
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(window->topViewController(), modal);

    bool dismissed = false;
    modal->dismissViewController(true, [&] { dismissed = true; });
    test::drainAnimations();
    EXPECT_TRUE(dismissed);
    // Dismissal mirrors this: M's did-disappear falls between A's will-appear and did-appear, and
    // both presentation links are cleared afterwards.
    EXPECT_EQ(take(), (QStringList{QStringLiteral("M.viewWillDisappear"), QStringLiteral("A.viewWillAppear"),
                                   QStringLiteral("M.viewDidDisappear"), QStringLiteral("A.viewDidAppear")}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
}

// As the nearby grid shows its next announcement when a page it presented was closed.
TEST_F(ViewControllerTest, APresenterThatAppearsAfterADismissalPresentsNothingAndMayPresentAgain) {
    // Records what is presented at the moment it appears, and then presents the controller queued
    // in next, if any.
    class PresentsOnAppearance : public Recorder {
    public:
        using Recorder::Recorder;
        std::shared_ptr<ViewController> next;
        std::shared_ptr<ViewController> presentedWhenAppearing;

    protected:
        void viewDidAppear(bool animated) override {
            Recorder::viewDidAppear(animated);
            presentedWhenAppearing = presentedViewController();
            // std::exchange empties next before presenting, so a later appearance presents nothing
            // again.
            if (next) presentViewController(std::exchange(next, nullptr), false);
        }
    };
    auto root = std::make_shared<PresentsOnAppearance>(QStringLiteral("A"), journal);
    show(root);
    auto page = make(QStringLiteral("P"));
    root->presentViewController(page, false);
    test::drainAnimations();
    auto alert = make(QStringLiteral("N"));
    root->next = alert;
    // The presenter dismisses the page it presented. The expectations show that at viewDidAppear
    // the page is no longer presented, and that the alert presented from inside that call stays
    // presented.
    root->dismissViewController(true);
    test::drainAnimations();
    EXPECT_EQ(root->presentedWhenAppearing, nullptr);
    EXPECT_EQ(root->presentedViewController(), alert);
    EXPECT_EQ(page->presentingViewController(), nullptr);
}

// With OverFullScreen the journal holds only S's entries: A gets no disappearance calls, because
// it stays on screen under the sheet.
TEST_F(ViewControllerTest, AnOverFullScreenPresentationLeavesThePresenterOnScreen) {
    auto root = make(QStringLiteral("A"));
    show(root);
    take();
    auto sheet = make(QStringLiteral("S"));
    sheet->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    root->presentViewController(sheet, false);
    test::drainAnimations();
    EXPECT_EQ(take(), (QStringList{QStringLiteral("S.viewDidLoad"), QStringLiteral("S.viewWillAppear"),
                                   QStringLiteral("S.viewDidAppear")}));
}

// The caller must call didMoveToParentViewController itself after adding the child, while
// addChildViewController has already logged willMoveToParent. Adding the child's view to a shown
// parent loads it and makes it appear.
TEST_F(ViewControllerTest, AChildFollowsItsViewIntoAndOutOfTheShownHierarchy) {
    auto parent = make(QStringLiteral("P"));
    show(parent);
    take();
    auto child = make(QStringLiteral("C"));
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    EXPECT_EQ(take(), (QStringList{QStringLiteral("C.willMoveToParent"), QStringLiteral("C.viewDidLoad"),
                                   QStringLiteral("C.viewWillAppear"), QStringLiteral("C.viewDidAppear"),
                                   QStringLiteral("C.didMoveToParent")}));
    EXPECT_EQ(child->parentViewController(), parent);

    // Removal runs in the reverse order. willMove(nullptr) is called by the caller, removing the
    // view produces the disappearance pair, and removeFromParentViewController logs
    // didMoveToNoParent.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(take(),
              (QStringList{QStringLiteral("C.willMoveToNoParent"), QStringLiteral("C.viewWillDisappear"),
                           QStringLiteral("C.viewDidDisappear"), QStringLiteral("C.didMoveToNoParent")}));
    EXPECT_TRUE(parent->childViewControllers().empty());
}

// A child added before its parent is shown gets no appearance calls until show(). Its calls then
// interleave with the parent's, each will before either did.
TEST_F(ViewControllerTest, AChildOfAShownParentAppearsWithItAndNotBefore) {
    auto parent = make(QStringLiteral("P"));
    auto child = make(QStringLiteral("C"));
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    // Discards the entries logged while the child was added off screen.
    take();
    show(parent);
    EXPECT_EQ(take(), (QStringList{QStringLiteral("P.viewWillAppear"), QStringLiteral("C.viewWillAppear"),
                                   QStringLiteral("P.viewDidAppear"), QStringLiteral("C.viewDidAppear")}));
}

// A pending promise's continuation captures the pushed screen by value. The weak_ptr watches the
// screen without keeping it alive, so its expiry shows when the last strong owner is gone.
TEST_F(ViewControllerTest, APoppedControllerHeldByAContinuationLivesUntilTheContinuationHasRun) {
    auto navigation = std::make_shared<NavigationController>(make(QStringLiteral("A")));
    show(navigation);
    // pending() yields the promise and the resolver that fulfills it.
    auto [promise, resolver] = Promise<void>::pending();
    std::weak_ptr<Recorder> watched;
    bool continued = false;
    {
        // Inside this scope the test's own reference ends at the closing brace, leaving the
        // navigation stack and the continuation's capture.
        auto screen = make(QStringLiteral("B"));
        watched = screen;
        navigation->pushViewController(screen, true);
        test::drainAnimations();
        // The continuation keeps the screen, as a block capturing it strongly would.
        promise.then([screen, &continued] {
            screen->log(QStringLiteral("continued"));
            screen->view()->setBackgroundColor(Qt::red);
            continued = true;
        });
    }
    navigation->popViewControllerAnimated(true);
    test::drainAnimations();
    // After the pop only the continuation's capture keeps the screen alive.
    EXPECT_FALSE(watched.expired());
    // Drops the pop's life-cycle entries, so the final journal holds only what follows
    // fulfillment.
    take();
    resolver.fulfill();
    // Waits until the continuation has run and the captured screen has been released. The journal
    // then shows the continuation's entry before the destruction.
    ASSERT_TRUE(test::runUntil([&] { return continued && watched.expired(); }));
    EXPECT_EQ(take(), (QStringList{QStringLiteral("B.continued"), QStringLiteral("B.destroyed")}));
}

}  // namespace
}  // namespace tovrin::ui
