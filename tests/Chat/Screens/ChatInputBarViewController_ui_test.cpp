// The chat input bar as the chat screen embeds it, over the chat screen's test world (a real
// conversation fed by a scripted inbox), in a window with its emulated keyboard.

#include "Chat/Screens/ChatInputBarViewController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTextEdit>

#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/ChatScreenTestWorld.h"
#include "Chat/Screens/KeyboardTrackingInputAccessoryView.h"
#include "Chat/Screens/MyImagesViewController.h"
#include "Chat/Screens/SavedPhraseCell.h"
#include "Chat/Screens/SavedPhrasesViewController.h"
#include "Chat/Screens/SendLocationViewController.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "UserInterface/ToggleButton.h"
#include "UserInterface/ViewWithInputAccessoryView.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Label.h"
#include "support/AccessibilityTestSupport.h"
#include "support/ManualDeferredBlockExecutor.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// A character as an emoji picker enters it: one input-method commit (QTest would type a surrogate
// pair as two keys).
void commitCharacter(const QString& character) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QInputMethodEvent commit;
    commit.setCommitString(character);
    QApplication::sendEvent(focus, &commit);
}

// A phone of that size for the windows made while it lives.
using test::PhoneOfSize;

class ChatInputBarTest : public testing::Test {
protected:
    ChatInputBarTest() { w.world.injector.bindInstance<DeferredBlockExecutor>(deferred); }
    // The chat screen with the bar, in the active window (typed keys go to its focused editor).
    void open() {
        w.open();
        w.window.activateWindow();
        EXPECT_TRUE(test::runUntil([&] { return w.window.isActiveWindow(); }));
    }
    ~ChatInputBarTest() override {
        while (deferred->runNext()) {
        }
    }

    ChatInputBarViewController& bar() const { return *w.chat->chatInputBarViewController(); }
    ui::Window& window() { return w.window; }
    // Where the expanded area starts, in window coordinates: the text row's bottom.
    double textRowBottom() const {
        return bar().expandedContentView()->convertRect(bar().expandedContentView()->bounds(), nullptr).top();
    }
    double keysTop() { return window().keyboard().frame().top() + bar().textRowHeight(); }
    std::shared_ptr<ui::View> accessory() const {
        return bar().viewWithInputAccessoryView()->inputAccessoryView();
    }
    template <class Pane>
    std::shared_ptr<Pane> pane() const {
        return std::dynamic_pointer_cast<Pane>(bar().currentExpandedViewController());
    }
    // A pane is installed exactly while it is the bar's child with its view in the expanded area.
    bool installed(const std::shared_ptr<ui::ViewController>& pane) const {
        return pane && pane->parentViewController().get() == &bar() && pane->isViewLoaded() &&
               pane->view()->superview() == bar().expandedContentView();
    }
    void tapButton(ui::View* button) {
        test::tap(button);
        w.settle();
    }
    // A drag over the message list from above the bar to the points given in the bar's coordinates.
    void dragList(std::initializer_list<double> barYs) {
        ui::View* barView = bar().view();
        std::vector<QPointF> points{QPointF(200, 120)};
        for (const double y : barYs)
            points.push_back(
                w.list()->convertPointFrom(barView->convertPoint(QPointF(200, y), nullptr), nullptr) -
                w.list()->bounds().topLeft());
        test::dragAlong(w.list(), points, 8);
        w.settle();
    }

    test::ChatScreenTestWorld w;
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
};

// ----- Text

TEST_F(ChatInputBarTest, TheTextTakesFourHundredUnitsAnEmojiCountingTwoAndAPasteThatWouldPassItNothing) {
    open();
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    ASSERT_EQ(emoji.size(), 2);
    struct Case {
        const char* name;
        int before;
        std::function<void()> edit;
        int after;
    };
    const std::vector<Case> cases = {
        {"the 400th unit", 399, [] { test::typeText("b"); }, 400},
        {"a 401st unit", 400, [] { test::typeText("c"); }, 400},
        {"an emoji to 400", 398, [&] { commitCharacter(emoji); }, 400},
        {"an emoji to 401", 399, [&] { commitCharacter(emoji); }, 399},
        {"a paste to 400", 390, [] { test::pressKey(Qt::Key_V, Qt::ControlModifier); }, 400},
        {"a paste to 401", 391, [] { test::pressKey(Qt::Key_V, Qt::ControlModifier); }, 391},
    };
    QApplication::clipboard()->setText(QStringLiteral("0123456789"));
    for (const auto& c : cases) {
        bar().setText(QString(c.before, QLatin1Char('a')));
        c.edit();
        EXPECT_EQ(bar().text().size(), c.after) << c.name;
    }
    // Text set in code is not limited.
    bar().setText(QString(450, QLatin1Char('a')));
    EXPECT_EQ(bar().text().size(), 450);
}

TEST_F(ChatInputBarTest, TheSendButtonShowsForAnyTextEvenSpacesWhichGoUnchangedAndSendingEmptiesTheBar) {
    open();
    ui::Button* send = bar().sendButton();
    EXPECT_TRUE(send->isHidden());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(bar().placeholderLabel()->isHidden());
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    test::typeText("   ");
    w.settle();
    EXPECT_FALSE(send->isHidden());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(bar().placeholderLabel()->isHidden());
    // The send button lies under the keyboard's band, which lets the tap through.
    test::tap(send);
    w.settle();
    EXPECT_EQ(w.inbox->requests.filter("text"), QStringList{"text    "});
    EXPECT_EQ(bar().text(), "");
    EXPECT_FALSE(bar().placeholderLabel()->isHidden());
    EXPECT_TRUE(send->isHidden());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    // Deleting the last character hides it again.
    test::typeText("x");
    w.settle();
    EXPECT_FALSE(send->isHidden());
    test::pressKey(Qt::Key_Backspace);
    w.settle();
    EXPECT_TRUE(send->isHidden());
}

TEST_F(ChatInputBarTest, TheTextGrowsToAHundredPointsThenScrollsAndTheBandAndTheListFollowTheRow) {
    open();
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    w.settle();
    std::vector<double> heights{bar().textView()->frame().height()};
    for (int line = 0; line < 8; ++line) {
        test::typeText(QStringLiteral("Line %1").arg(line));
        test::pressKey(Qt::Key_Return);
        w.settle();
        heights.push_back(bar().textView()->frame().height());
        // The keyboard's band is as tall as the text row, whose bottom sits on the keys.
        ASSERT_TRUE(accessory());
        EXPECT_DOUBLE_EQ(accessory()->frame().height(), bar().textRowHeight()) << line;
        EXPECT_NEAR(textRowBottom(), keysTop(), 0.5) << line;
        EXPECT_DOUBLE_EQ(w.chat->inputBarHeightConstraint().constant(), bar().fittingHeight()) << line;
        EXPECT_DOUBLE_EQ(w.list()->contentInset().bottom, bar().fittingHeight() + 10) << line;
    }
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    EXPECT_GT(heights[1], heights[0]);
    EXPECT_DOUBLE_EQ(heights.back(), ChatInputBarViewController::MaximumTextHeight);
    EXPECT_GT(bar().textView()->contentSize().height(), ChatInputBarViewController::MaximumTextHeight);
}

// ----- The keyboard

TEST_F(ChatInputBarTest, TheBarRisesWithTheKeyboardLessTheBannersDeltaAndFallsWithIt) {
    open();
    auto& log = w.doubles.adController->log;
    log.clear();
    EXPECT_FALSE(bar().isRaised());
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), 0);
    // What the bar made of the will-show (its observer runs first).
    std::vector<double> atWillShow;
    NotificationToken token = w.world.notificationCenter->addObserver(
        ui::Keyboard::WillShowNotification, nullptr, [&](const Notification&) {
            atWillShow.push_back(bar().expandedHeight());
            EXPECT_TRUE(bar().isRaised());
        });
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    w.settle();
    const double keys = ui::Keyboard::KeysHeight;
    const double delta = w.chat->verticalDeltaForRaisedChatInputBarViewController(bar());
    // Rising, the bar leaves out the room the banner gives back as it hides.
    EXPECT_EQ(atWillShow, std::vector<double>{keys - delta});
    EXPECT_DOUBLE_EQ(bar().desiredHeightForExpandedContainer(), keys - delta);
    EXPECT_EQ(log, QStringList{"allowBannerAd false"});
    EXPECT_TRUE(bar().isRaised());
    EXPECT_TRUE(bar().isInTextMode());
    EXPECT_TRUE(bar().shouldLiveTrackKeyboard());
    // Then it follows where the keyboard's frame stands (the test's banner moves nothing): the text
    // row sits on the keys.
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), keys);
    EXPECT_NEAR(textRowBottom(), keysTop(), 0.5);

    log.clear();
    ASSERT_TRUE(test::hideKeyboard(&w.window));
    w.settle();
    EXPECT_FALSE(bar().isRaised());
    EXPECT_FALSE(bar().shouldLiveTrackKeyboard());
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), 0);
    EXPECT_EQ(log, QStringList{"allowBannerAd true"});
    // The text button stays selected: the bar is lowered, in text mode.
    EXPECT_EQ(bar().selectedButton(), bar().textButton());
}

TEST_F(ChatInputBarTest, AListPanFollowsTheKeyboardOnlyWhereItDragsItFrameByFrame) {
    open();
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    w.settle();
    const double raised = bar().expandedHeight();
    // A pan above the keys moves nothing by itself.
    test::drag(w.list(), QPointF(200, 150), QPointF(200, 250), 10);
    w.settle();
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), raised);
    EXPECT_TRUE(bar().textView()->isFirstResponder());

    // Dragged down into the keyboard, the bar follows each move of it.
    std::vector<std::pair<double, double>> followed;  // keyboard top, expanded height
    NotificationToken token = w.world.notificationCenter->addObserver(
        KeyboardFrameDidChangeNotification, nullptr, [&](const Notification& notification) {
            followed.emplace_back(
                notification.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF().top(),
                bar().expandedHeight());
        });
    const QRectF list = w.list()->convertRect(w.list()->bounds(), nullptr);
    test::drag(w.list(), QPointF(200, 150), QPointF(200, list.height() - 4), 40);
    w.settle();
    const auto between = std::count_if(followed.begin(), followed.end(), [&](const auto& step) {
        return step.second > 0 && step.second < raised;
    });
    EXPECT_GE(between, 3);
    for (const auto& [top, expanded] : followed) {
        if (expanded > 0 && expanded < raised) {
            // Each frame: the keys' height that reaches into the bar.
            EXPECT_NEAR(expanded, window().bounds().height() - top - bar().textRowHeight(), 0.5);
        }
    }
    EXPECT_FALSE(bar().textView()->isFirstResponder());
    EXPECT_FALSE(bar().isRaised());
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), 0);
}

TEST_F(ChatInputBarTest, AClickOnThePlaceholderStartsTyping) {
    open();
    test::tap(bar().placeholderLabel());
    w.settle();
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    EXPECT_TRUE(w.window.keyboard().isVisible());
}

// With the keyboard up its band lies over the text row; a click in the text still places the caret,
// and typing goes there.
TEST_F(ChatInputBarTest, AClickInTheTextWhileTypingMovesTheCaretThere) {
    open();
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    w.settle();
    test::typeText("Meet me by the river");
    auto* editor = bar().textView()->findChild<QTextEdit*>();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->textCursor().position(), 20);
    const auto pointAt = [&](int position) {
        QTextCursor cursor(editor->document());
        cursor.setPosition(position);
        return QPointF(editor->viewport()->mapTo(bar().textView(), editor->cursorRect(cursor).center()));
    };
    ASSERT_TRUE(window().keyboard().hostView()->geometry().contains(
        bar().textView()->mapTo(&window(), pointAt(5).toPoint())));
    test::tap(bar().textView(), pointAt(5));
    w.settle();
    EXPECT_EQ(editor->textCursor().position(), 5);
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    EXPECT_TRUE(window().keyboard().isVisible());
    test::typeText("up with ");
    EXPECT_EQ(bar().text(), "Meet up with me by the river");
}

TEST_F(ChatInputBarTest, TheSelectedTextButtonOnlyBringsTheKeyboardUp) {
    open();
    EXPECT_EQ(bar().selectedButton(), bar().textButton());
    EXPECT_TRUE(bar().textButton()->isSelected());
    ui::View* overlay = bar().grayOverlayForExpandedContent();
    ASSERT_TRUE(overlay);
    test::tap(bar().textButton());
    w.settle();
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    EXPECT_TRUE(bar().isRaised());
    EXPECT_EQ(bar().grayOverlayForExpandedContent(), overlay);
    EXPECT_FALSE(bar().currentExpandedViewController());
    EXPECT_TRUE(deferred->isEmpty());
}

// ----- Panes

TEST_F(ChatInputBarTest, PanesReplaceEachOtherAtOnceAndGoASecondAfterTheTextUnderTheOverlay) {
    open();
    tapButton(bar().imageButton());
    const auto photos = pane<MyImagesViewController>();
    ASSERT_TRUE(installed(photos));
    EXPECT_EQ(bar().selectedButton(), bar().imageButton());
    EXPECT_FALSE(bar().grayOverlayForExpandedContent());
    EXPECT_TRUE(bar().isRaised());
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), bar().desiredHeightForExpandedContainer());
    EXPECT_EQ(photos->view()->frame(), QRectF(QPointF(0, 0), bar().expandedContentView()->frame().size()));
    // The selected pane's button again: nothing new.
    tapButton(bar().imageButton());
    EXPECT_EQ(pane<MyImagesViewController>(), photos);

    tapButton(bar().locationButton());
    const auto location = pane<SendLocationViewController>();
    ASSERT_TRUE(installed(location));
    EXPECT_FALSE(installed(photos));
    EXPECT_TRUE(deferred->isEmpty());

    // Back to the text: the overlay covers the area at once, the pane goes a second later.
    tapButton(bar().textButton());
    EXPECT_FALSE(bar().currentExpandedViewController());
    ui::View* overlay = bar().grayOverlayForExpandedContent();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview(), bar().expandedContentView());
    EXPECT_EQ(bar().expandedContentView()->subviews().back(), overlay);
    EXPECT_EQ(overlay->frame(), QRectF(QPointF(0, 0), bar().expandedContentView()->frame().size()));
    EXPECT_EQ(overlay->backgroundColor(), QColor(44, 44, 46));
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    EXPECT_TRUE(installed(location));
    ASSERT_EQ(deferred->pendingDelays(), std::vector<double>{1.0});
    deferred->runNext();
    EXPECT_FALSE(installed(location));
    // The next pane takes the overlay away.
    tapButton(bar().savedPhrasesButton());
    EXPECT_TRUE(installed(pane<SavedPhrasesViewController>()));
    EXPECT_FALSE(bar().grayOverlayForExpandedContent());
}

TEST_F(ChatInputBarTest, AfterTheKeyboardPanesOpenAtTheHeightItCovered) {
    open();
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    w.settle();
    const double covered = bar().desiredHeightForExpandedContainer();
    EXPECT_DOUBLE_EQ(
        covered, ui::Keyboard::KeysHeight - w.chat->verticalDeltaForRaisedChatInputBarViewController(bar()));
    tapButton(bar().locationButton());
    EXPECT_FALSE(bar().textView()->isFirstResponder());
    EXPECT_FALSE(w.window.keyboard().isVisible());
    EXPECT_TRUE(installed(pane<SendLocationViewController>()));
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), covered);
    EXPECT_TRUE(bar().isRaised());
}

TEST_F(ChatInputBarTest, ADragOfAPaneClosesItEndingDownReopensItEndingUpAndLeavesItAboveTheBar) {
    open();
    tapButton(bar().imageButton());
    const double desired = bar().desiredHeightForExpandedContainer();
    auto& log = w.doubles.adController->log;

    // Down into the bar, then up again: it opens fully once more.
    dragList({60, 20, -30});
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), desired);
    EXPECT_TRUE(bar().isRaised());
    EXPECT_EQ(bar().selectedButton(), bar().imageButton());
    // Down without reaching the bar: nothing changes.
    log.clear();
    dragList({-10});
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), desired);
    EXPECT_TRUE(log.isEmpty());
    // A few points into the bar, still moving down: it closes, almost fully open as it was.
    dragList({bar().textRowHeight() / 2 + 3});
    EXPECT_DOUBLE_EQ(bar().expandedHeight(), 0);
    EXPECT_FALSE(bar().isRaised());
    EXPECT_EQ(log, QStringList{"allowBannerAd true"});
    EXPECT_EQ(bar().selectedButton(), bar().textButton());
    EXPECT_FALSE(bar().textView()->isFirstResponder());
    ASSERT_EQ(deferred->pendingDelays(), std::vector<double>{1.0});
}

TEST_F(ChatInputBarTest, APhraseReplacesTheTextSendsNothingAndBringsTheKeyboardUp) {
    const auto phrases = w.world.injector.get<SavedPhrasesManager>();
    phrases->addSavedPhrase(QStringLiteral("On my way!"));
    open();
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    test::typeText("I was just about to");
    tapButton(bar().savedPhrasesButton());
    const auto pane = this->pane<SavedPhrasesViewController>();
    ASSERT_TRUE(installed(pane));
    auto* cell = qobject_cast<SavedPhraseCell*>(
        pane->savedPhrasesCollectionView()->cellForItemAtIndexPath(ui::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    tapButton(cell);
    EXPECT_EQ(bar().text(), "On my way!");
    EXPECT_TRUE(w.inbox->requests.filter("text").isEmpty());
    EXPECT_EQ(bar().selectedButton(), bar().textButton());
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    EXPECT_TRUE(w.window.keyboard().isVisible());
    EXPECT_FALSE(bar().sendButton()->isHidden());
}

TEST_F(ChatInputBarTest, APhraseSavedFromAMessageShowsInTheOpenPhrasesPane) {
    w.storeMessages(
        {test::mine("m1", Date::now().addingTimeInterval(-60), QStringLiteral("See you at eight"))});
    open();
    tapButton(bar().savedPhrasesButton());
    const auto pane = this->pane<SavedPhrasesViewController>();
    ASSERT_TRUE(installed(pane));
    EXPECT_TRUE(pane->savedPhrases().isEmpty());
    auto* cell = w.cellAt<SentMessageCell>(0);
    ASSERT_TRUE(cell);
    w.chat->messageCellDidTapSavePhrase(*cell);
    w.settle();
    EXPECT_EQ(pane->savedPhrases(), QStringList{"See you at eight"});
    // Saved again, nothing is added and the pane is left alone.
    w.chat->messageCellDidTapSavePhrase(*cell);
    EXPECT_EQ(pane->savedPhrases(), QStringList{"See you at eight"});
}

TEST_F(ChatInputBarTest, PhotosAndAPositionFromThePanesGoToTheChatAndTheKeyboardComesUp) {
    open();
    tapButton(bar().imageButton());
    bar().myImagesViewControllerDidSelectImageHashes(*pane<MyImagesViewController>(), {"h1", "h2"});
    w.settle();
    EXPECT_EQ(w.inbox->requests.filter("photo"), (QStringList{"photo h1", "photo h2"}));
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    EXPECT_EQ(bar().selectedButton(), bar().textButton());
    tapButton(bar().locationButton());
    bar().sendLocationViewControllerDidSelectLocation(*pane<SendLocationViewController>(),
                                                      Coordinate{59.91, 10.75});
    w.settle();
    EXPECT_EQ(w.inbox->requests.filter("location"), QStringList{"location 59.91,10.75"});
    EXPECT_TRUE(bar().textView()->isFirstResponder());
}

// From a pane the keys rise under it, the bar never lower than the pane: a photo sent from there
// scrolls the rows above out of sight once, and no frame of the rise brings them back to be heard.
TEST_F(ChatInputBarTest, ThePaneHoldsItsHeightAsTheKeysRiseUnderItAndTheRowsItCoversStayUnheard) {
    test::ChatMessages messages;
    for (int index = 0; index < 12; ++index)
        messages.push_back(test::theirs(QStringLiteral("old-%1").arg(index),
                                        Date::now().addingTimeInterval(index - 60),
                                        QStringLiteral("Message %1").arg(index)));
    w.storeMessages(messages);
    open();
    ASSERT_TRUE(test::showKeyboard(bar().textView()));
    tapButton(bar().imageButton());
    const double paneHeight = bar().expandedHeight();
    ASSERT_GT(paneHeight, 0);
    ASSERT_FALSE(w.window.keyboard().isVisible());

    test::HeardShowings heard;
    test::SteppedAnimations frames;
    bar().myImagesViewControllerDidSelectImageHashes(*pane<MyImagesViewController>(), {"h1"});
    double lowest = bar().expandedHeight();
    for (int frame = 0; frame < 120 && (frame < 2 || ui::ViewAnimation::runningCount() > 0); ++frame) {
        frames.step();
        lowest = std::min(lowest, bar().expandedHeight());
    }
    ASSERT_TRUE(w.window.keyboard().isVisible());
    EXPECT_GE(lowest, paneHeight);
    EXPECT_NEAR(textRowBottom(), keysTop(), 0.5);
    std::map<QAccessible::Id, bool> hidden;
    int rowsLeft = 0;
    for (const test::HeardShowing& one : heard.heard()) {
        if (one.shown) {
            EXPECT_FALSE(hidden[one.id])
                << "heard again: " << one.objectName.toStdString() << " " << one.name.toStdString();
        } else if (one.objectName == QStringLiteral("ReceivedMessageCell")) {
            ++rowsLeft;
        }
        hidden[one.id] = !one.shown;
    }
    EXPECT_GT(rowsLeft, 0);
}

TEST(ChatInputBarFirstAppearance, BeforeAnyKeyboardPanesOpenAtAThirdOfTheWindowAndNoLessThan225) {
    // Each window size in a world of its own.
    for (const auto& [size, expected] :
         {std::pair{QSizeF(320, 568), 225.0}, std::pair{QSizeF(414, 736), 736 / 3.0}}) {
        PhoneOfSize phone(size);
        test::ChatScreenTestWorld world;
        world.world.injector.bindInstance<DeferredBlockExecutor>(
            std::make_shared<test::ManualDeferredBlockExecutor>());
        world.open();
        const auto& bar = world.chat->chatInputBarViewController();
        EXPECT_DOUBLE_EQ(bar->desiredHeightForExpandedContainer(), expected) << size.height();
        EXPECT_DOUBLE_EQ(bar->expandedHeight(), 0);
        EXPECT_DOUBLE_EQ(world.chat->inputBarHeightConstraint().constant(), bar->textRowHeight());
        test::tap(bar->imageButton());
        world.settle();
        EXPECT_DOUBLE_EQ(bar->expandedHeight(), expected) << size.height();
        EXPECT_DOUBLE_EQ(world.chat->inputBarHeightConstraint().constant(), bar->textRowHeight() + expected);
    }
}

// The bar's main states over a short conversation, at the usual width, the narrowest phone's and a
// large phone's, to look at.
class ChatInputBarScreenshotsTest : public testing::TestWithParam<int> {
protected:
    std::unique_ptr<test::NarrowestPhone> narrow =
        GetParam() == 320 ? std::make_unique<test::NarrowestPhone>() : nullptr;
    std::unique_ptr<PhoneOfSize> large =
        GetParam() == 414 ? std::make_unique<PhoneOfSize>(QSizeF(414, 736)) : nullptr;
    std::unique_ptr<test::ChatScreenTestWorld> w = std::make_unique<test::ChatScreenTestWorld>();

    void shoot(const QString& state) {
        w->settle();
        test::saveScreenshot(&w->window, QStringLiteral("chat-bar-%1-%2").arg(state).arg(GetParam()));
    }
};

TEST_P(ChatInputBarScreenshotsTest, LoweredWithTheKeyboardAndWithAHundredPointsOfText) {
    w->world.injector.bindInstance<DeferredBlockExecutor>(
        std::make_shared<test::ManualDeferredBlockExecutor>());
    const Date now = Date::now();
    w->storeMessages(
        {test::theirs("a", now.addingTimeInterval(-600), "Are you coming to the market tomorrow?"),
         test::mine("b", now.addingTimeInterval(-300), "Yes! Around ten, by the fountain."),
         test::theirs("c", now.addingTimeInterval(-120), "Perfect, see you there")});
    w->open();
    w->window.activateWindow();
    ASSERT_TRUE(test::runUntil([&] { return w->window.isActiveWindow(); }));
    ChatInputBarViewController& bar = *w->chat->chatInputBarViewController();
    shoot("lowered");
    ASSERT_TRUE(test::showKeyboard(bar.textView()));
    test::typeText("On my way");
    shoot("keyboard");
    for (int line = 0; line < 6; ++line) {
        test::pressKey(Qt::Key_Return);
        test::typeText(QStringLiteral("and another line, number %1").arg(line + 2));
    }
    w->settle();
    EXPECT_DOUBLE_EQ(bar.textView()->frame().height(), ChatInputBarViewController::MaximumTextHeight);
    shoot("tall-text");
    // The photos pane in the keys' place, its header out of sight above the first row.
    test::tap(bar.imageButton());
    w->settle();
    const auto photos =
        std::dynamic_pointer_cast<MyImagesViewController>(bar.currentExpandedViewController());
    ASSERT_TRUE(photos);
    ui::CollectionView* grid = photos->imagesCollectionView();
    ASSERT_TRUE(grid->cellForItemAtIndexPath({0, 0}));
    EXPECT_DOUBLE_EQ(grid->contentOffset().y(), grid->cellForItemAtIndexPath({0, 0})->frame().top());
    shoot("photos");
}

INSTANTIATE_TEST_SUITE_P(Widths, ChatInputBarScreenshotsTest, testing::Values(375, 320, 414));

}  // namespace
}  // namespace tovrin

// ----- The tracking accessory

namespace tovrin {
namespace {

class KeyboardTrackingTest : public testing::Test {
protected:
    ~KeyboardTrackingTest() override {
        if (tracking && !tracking->parent()) delete tracking.data();
    }
    KeyboardTrackingTest() {
        window.makeKeyAndVisible();
        for (ui::View* host : {first, second, other}) {
            host->setFrame(QRectF(0, 300, 375, 100));
            window.addSubview(host);
        }
    }
    ui::ImmediateAnimations immediate;
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    ui::Window window{nullptr, center};
    ui::View* first = new ui::View();
    ui::View* second = new ui::View();
    ui::View* other = new ui::View();
    QPointer<KeyboardTrackingInputAccessoryView> tracking = new KeyboardTrackingInputAccessoryView(center);
    std::vector<QRectF> posted;
    NotificationToken token =
        center->addObserver(KeyboardFrameDidChangeNotification, nullptr, [this](const Notification& n) {
            posted.push_back(n.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF());
        });
};

TEST_F(KeyboardTrackingTest, ItReportsTheMovesOfTheOneHostItIsInWithItsFrameInTheWindow) {
    first->addSubview(tracking);
    EXPECT_EQ(tracking->observedSuperview(), first);
    first->setFrame(QRectF(0, 250, 375, 120));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.back(), QRectF(0, 250, 375, 120));
    // Another view's move posts nothing.
    other->setFrame(QRectF(0, 200, 375, 100));
    EXPECT_EQ(posted.size(), 1u);

    // Straight into another host: only the new one is observed.
    second->addSubview(tracking);
    EXPECT_EQ(tracking->observedSuperview(), second);
    posted.clear();
    first->setFrame(QRectF(0, 260, 375, 120));
    EXPECT_TRUE(posted.empty());
    second->setFrame(QRectF(0, 400, 375, 267));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.back(), QRectF(0, 400, 375, 267));

    // Out of any host it stops.
    tracking->removeFromSuperview();
    EXPECT_EQ(tracking->observedSuperview(), nullptr);
    posted.clear();
    second->setFrame(QRectF(0, 420, 375, 247));
    EXPECT_TRUE(posted.empty());
}

// The keyboard's own rise is one move, told as it starts; a finger's drag moves it step by step.
TEST_F(KeyboardTrackingTest, AnAnimatedMoveIsReportedOnceWithWhereItEndsAndAMoveWithoutAnimationAtOnce) {
    first->addSubview(tracking);
    test::SteppedAnimations frames;
    posted.clear();
    ui::ViewAnimation::animate(0.25, [&] { first->setFrame(QRectF(0, 367, 375, 300)); });
    while (ui::ViewAnimation::runningCount() > 0) frames.step();
    EXPECT_EQ(posted, std::vector<QRectF>{QRectF(0, 367, 375, 300)});
    first->setFrame(QRectF(0, 380, 375, 300));
    EXPECT_EQ(posted.back(), QRectF(0, 380, 375, 300));
}

}  // namespace
}  // namespace tovrin
