/*
 * Audits accessibility across the input bar's three panes and the phrases editor, each shown at
 * the bottom of a screen in the window. A shared audit lambda settles the world, walks the
 * window's accessibility tree through the screen-control filter and prefixes each finding with the
 * screen's label. Findings pile up so that one expectation at the end reports every problem
 * together.
 */
#include <gtest/gtest.h>

#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/ChatPaneTestWorld.h"
#include "Chat/Screens/EditSavedPhrasesViewController.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/Screens/SavedPhrasesViewController.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "fixtures/location/LocationTestDoubles.h"
#include "support/AccessibilityTestSupport.h"

namespace tovrin {
namespace {

// Every control of the three panes and of the phrases editor has a role and the name a person
// would hear, also in the states that add controls (the send button in sight, a fix on the map).
TEST(ChatPanesAccessibilityTest, EachPaneNamesEveryControlAPersonCanActOn) {
    test::ChatPaneTestWorld w;
    // The audit reads the window's accessibility tree, so the test stops here if accessibility
    // cannot be switched on.
    ASSERT_TRUE(test::activateAccessibility());
    QStringList findings;
    auto audit = [&](const QString& screen) {
        // Pending main-queue work and animations land first, so the tree shows the settled screen.
        w.settle();
        QStringList found;
        test::auditAccessibility(QAccessible::queryAccessibleInterface(&w.window), QString(),
                                 &test::isScreenControl, found);
        for (const QString& finding : found) findings << screen + QStringLiteral(": ") + finding;
    };

    w.servePhoto("a", QSize(60, 60));
    auto photos = w.pane<MyImagesViewController>();
    photos->setImageHashes({"a", "b"});
    w.show(photos);
    audit(QStringLiteral("my photos"));
    // Row 1 of section 0 is photo "b"; the tap adds the controls of a selection.
    test::tap(photos->imagesCollectionView()->cellForItemAtIndexPath(ui::IndexPath{0, 1}));
    audit(QStringLiteral("my photos, one selected"));

    const auto manager = std::make_shared<test::PlayedLocationManager>();
    // Bound before the pane is taken from the container, so the pane is built over this manager.
    w.world.injector.bindInstance<LocationManager>(manager);
    auto location = w.pane<SendLocationViewController>();
    w.show(location);
    // Delivered after the pane appears, so the audit covers the controls a fix adds.
    manager->deliverAt(Coordinate{59.91, 10.75});
    audit(QStringLiteral("send location"));

    w.world.injector.get<SavedPhrasesManager>()->addSavedPhrase(QStringLiteral("On my way"));
    auto phrases = w.pane<SavedPhrasesViewController>();
    phrases->setSavedPhrases({"On my way", "Call me"});
    w.show(phrases);
    test::scrollTo(phrases->savedPhrasesCollectionView(), QPointF(0, 0));
    audit(QStringLiteral("saved phrases"));
    test::tap(test::findView(&w.window, "Edit Saved Phrases Button"));
    w.settle();
    // Stops before the last audit if the editor was not presented, which would audit the phrases
    // pane twice.
    ASSERT_TRUE(w.navigation->presentedViewController());
    audit(QStringLiteral("edit saved phrases"));

    EXPECT_EQ(findings, QStringList()) << findings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace tovrin
