// The chat screen over a real conversation and the member's real store, fed by a scripted inbox, with
// the application's container for everything else (the loopback web service behind it).

#include "Chat/Screens/ChatViewController.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "Analytics/AnalyticsEvents.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/Screens/ChatScreenTestWorld.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/FixedLocationViewController.h"
#include "Chat/Screens/LoadingMessagesCell.h"
#include "Chat/Screens/ReceivedMessageCell.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "UserInterface/SwipeableImageViewController.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/MenuController.h"
#include "support/FakeClock.h"
#include "support/ManualDeferredBlockExecutor.h"

namespace tovrin {
namespace {

using test::ChatMember;
using test::ChatMessages;
using test::ChatPeer;
using test::mine;
using test::photo;
using test::place;
using test::theirs;

// Local noon of a day, so that no run crosses midnight whatever the zone.
Date localDate(int day, int hour, int minute = 0, int second = 0) {
    return Date::fromQDateTime(QDateTime(QDate(2023, 11, day), QTime(hour, minute, second)));
}

ChatMessages history(int count, Date newest, double spacing = 120) {
    ChatMessages messages;
    for (int index = 0; index < count; ++index) {
        const Date sent = newest.addingTimeInterval(-spacing * (count - 1 - index));
        const QString id = QStringLiteral("old-%1").arg(index);
        messages.push_back(index % 3 == 0 ? theirs(id, sent, QStringLiteral("Message %1").arg(index))
                                          : mine(id, sent, QStringLiteral("Message %1").arg(index)));
    }
    return messages;
}

class ChatScreenTest : public testing::Test {
protected:
    ChatScreenTest() {
        w.world.injector.bindInstance<DeferredBlockExecutor>(deferred);
        w.world.injector.bindInstance<DeviceCurrentDateProvider>(clock);
    }

    // The alert or sheet the screen presents, once it shows.
    std::shared_ptr<ui::AlertController> presented() const {
        return std::dynamic_pointer_cast<ui::AlertController>(w.chat->presentedViewController());
    }
    void choose(const QString& title) {
        const auto sheet = presented();
        ASSERT_TRUE(sheet);
        ui::View* button = test::findViewByLabel(sheet->view(), title);
        ASSERT_TRUE(button) << title.toStdString();
        test::tap(button);
        w.settle();
    }
    QStringList menuTitles() const {
        QStringList titles;
        if (ui::View* callout = ui::MenuController::sharedMenuController().menuView()) {
            for (ui::View* item : callout->subviews()) titles << item->accessibilityLabel();
        }
        return titles;
    }
    // The bottom of what a row's cell shows, in the cell.
    static double contentBottom(ui::CollectionViewCell* cell) {
        double bottom = 0;
        for (ui::View* view : cell->contentView()->subviews()) {
            if (!view->isHidden() && view->frame().height() > 0)
                bottom = std::max(bottom, view->frame().bottom());
        }
        return bottom;
    }
    bool scrolledToEnd() const {
        ui::CollectionView* list = w.list();
        return std::abs(list->contentOffset().y() - list->maximumContentOffset().y()) < 1;
    }
    ui::ViewController bar;
    test::ChatScreenTestWorld w;
    std::shared_ptr<test::ManualDeferredBlockExecutor> deferred =
        std::make_shared<test::ManualDeferredBlockExecutor>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(localDate(14, 12));
    test::RecordingAnalytics analytics{{ATTRIBUTE_message_id, ATTRIBUTE_target_profile_id}};
};

// ----- Rows

TEST(ChatSentTimeRule, ARowHidesItsTimeOnlyForANextRowOfItsStatusLessThanAMinuteLater) {
    struct Case {
        const char* name;
        double gap;
        quint32 nextStatus;
        bool within;
    };
    const Date first = localDate(14, 10);
    for (const Case& c :
         {Case{"59 s", 59, ChatMessageStatusSent, true}, Case{"60 s", 60, ChatMessageStatusSent, false},
          Case{"sent then failed", 5, ChatMessageStatusFailed, false},
          Case{"negative gap", -30, ChatMessageStatusSent, true}}) {
        const auto next = mine("b", first.addingTimeInterval(c.gap), "b", c.nextStatus);
        EXPECT_EQ(ChatViewController::isCurrentMessageWithinAMinuteOf(*mine("a", first), *next), c.within)
            << c.name;
    }
}

TEST_F(ChatScreenTest, RowsShowTheirTimesByTheMinuteRuleAndDayLabelsOnTheOldestRowOfEachDay) {
    w.open();
    w.conversation->addMessages({theirs("a", localDate(12, 10, 0, 0)), theirs("b", localDate(12, 10, 0, 59)),
                                 theirs("c", localDate(12, 10, 1, 59)), mine("d", localDate(13, 9)),
                                 mine("e", localDate(13, 9, 0, 10), "Not gone", ChatMessageStatusFailed),
                                 mine("f", localDate(14, 8))},
                                true);
    w.settle();
    ASSERT_EQ(w.rows(), 6);
    const QString weekday = QLocale().dayName(QDate(2023, 11, 12).dayOfWeek());
    struct Row {
        std::optional<QString> day;
        bool time;
    };
    const Row expected[] = {{weekday, false},    {std::nullopt, true},  {std::nullopt, true},
                            {"Yesterday", true}, {std::nullopt, false}, {"Today", true}};
    for (int row = 0; row < 6; ++row) {
        w.list()->scrollToItem({0, row}, ui::CollectionView::ScrollPosition::CenteredVertically, false);
        w.settle();
        auto* cell = static_cast<MessageCellWithMarkers*>(w.list()->cellForItemAtIndexPath({0, row}));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->groupedDateString(), expected[row].day) << row;
        // The failed row shows its failure in the time's place.
        const bool timeShown = cell->sentDateString().has_value() && !cell->sentDateLabel()->isHidden();
        EXPECT_EQ(timeShown, expected[row].time) << row;
        // Every row's cell fills the height the sizer gave it.
        EXPECT_DOUBLE_EQ(contentBottom(cell), cell->frame().height()) << row;
    }
    EXPECT_FALSE(w.cellAt<SentMessageCell>(4)->failureButton()->isHidden());
    EXPECT_TRUE(w.cellAt<ReceivedMessageCell>(2) != nullptr);
}

// ----- Paging

struct StorePageCase {
    const char* name;
    int stored;
    bool connected;
    bool archiveAsked;
};

class ChatStorePageTest : public ChatScreenTest, public testing::WithParamInterface<StorePageCase> {};

TEST_P(ChatStorePageTest, AStorePageUnderTwentyAsksTheArchiveOnlyWhileConnected) {
    const StorePageCase& c = GetParam();
    w.storeMessages(history(c.stored, localDate(14, 11)));
    w.inbox->connected = c.connected;
    w.open();
    w.settle();
    EXPECT_EQ(w.rows(), c.stored);
    EXPECT_EQ(w.inbox->count("stored"), 1);
    EXPECT_EQ(w.inbox->count("older"), c.archiveAsked ? 1 : 0);
    EXPECT_EQ(w.chat->isCurrentlyLoadingPreviousMessages(), c.archiveAsked);
    // Catching up with newer messages goes with the connection.
    EXPECT_EQ(w.inbox->count("newer"), c.connected ? 1 : 0);
    auto* header = w.list()->supplementaryView(ui::CollectionView::ElementKindSectionHeader, {0, 0});
    if (header) {
        EXPECT_EQ(header->isHidden(), !c.connected);
    }
    EXPECT_EQ(w.chat->chatTitleView()->loadingOverlay()->isHidden(), c.connected);
    if (c.stored > 0) {
        EXPECT_TRUE(scrolledToEnd());
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ChatStorePageTest,
                         testing::Values(StorePageCase{"NineteenConnected", 19, true, true},
                                         StorePageCase{"TwentyConnected", 20, true, false},
                                         StorePageCase{"NineteenDisconnected", 19, false, false},
                                         StorePageCase{"NothingDisconnected", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
