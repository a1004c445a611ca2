/*
 * Checks the analytics handler built directly over a fresh context, a bundle holding only a
 * version, and recording doubles for the collector, marketing service and crash-reporting kit.
 * Test screens act as providers: `ProviderScreen` answers from a map or from promises and records
 * each key it is asked, `GridScreen` derives a position from a target id it looks up through the
 * context, `TabScreen` is a tab container whose own answer is never used, and `ProviderNavigation`
 * answers only the referring screen. The tests cover the event and attribute table, the provider
 * stack during a post, which source wins, the walk through pushed, tabbed and presented screens,
 * nulls and personal keys across the three outputs, and promised values. Records are only checked
 * after `deliver` drains the main queue.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "Analytics/AnalyticsContext.h"
#include "Analytics/AnalyticsEventHandler.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Analytics/Screens/ViewControllerProviderChain.h"
#include "fixtures/outside/RecordingOutsideServices.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "support/TestSupport.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

// A screen that answers the keys it was given, and tells which keys it was asked.
class ProviderScreen : public ui::ViewController, public AnalyticsProvider {
public:
    explicit ProviderScreen(QVariantMap values = {}) : values(std::move(values)) {}
    // A promise is preferred over a plain value for the same key. An unknown key returns an empty
    // value, which lets the lookup go on to providers further down, as the presented-screen test
    // shows.
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup&) override {
        asked << key;
        if (promised.contains(key)) return promised.value(key);
        if (!values.contains(key)) return {};
        // A plain `bool` arrives as JSON true, yet the collector records it as the text "true".
        // Compare `target_is_online` and `online_only_enabled` with the promised flag, which keeps
        // its type.
        return QJsonValue::fromVariant(values.value(key));
    }
    QVariantMap values;
    QMap<QString, Promise<QJsonValue>> promised;
    QStringList asked;
};

// A grid: the position, among its loaded members, of the member the context names as the target.
class GridScreen : public ui::ViewController, public AnalyticsProvider {
public:
    explicit GridScreen(QStringList loaded) : loaded(std::move(loaded)) {}
    // For `loaded` {"11","42","57"} and a target id "42" supplied by the screen above, the
    // position is 1 and the size is 3. A target that is not loaded gives no answer.
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override {
        if (key == ATTRIBUTE_current_cascade_size) return int(loaded.size());
        if (key != ATTRIBUTE_position_in_cascade) return {};
        // The lookup goes through the whole context, so the target id can come from a provider
        // that is not this screen.
        const AnalyticsValue target = context.contextObjectForKey(ATTRIBUTE_target_profile_id);
        const qsizetype position = loaded.indexOf(target.value().toString());
        if (position < 0) return {};
        return int(position);
    }
    QStringList loaded;
};

// The main tab screen: its first child is the tab shown.
class TabScreen : public ui::ViewController, public AnalyticsTabContainer, public AnalyticsProvider {
public:
    // The shown tab is added as the first child, which the walk follows instead of asking the tab
    // screen.
    static std::shared_ptr<TabScreen> showing(const std::shared_ptr<ui::ViewController>& shownTab) {
        auto tabs = std::make_shared<TabScreen>();
        tabs->addChildViewController(shownTab);
        return tabs;
    }
    // Never asked: the walk passes over it.
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup&) override {
        return "from the tab screen itself: " + key;
    }
};

// Answers nothing but `referring_screen`, with "Navigation", so a record shows when the walk
// reached it.
class ProviderNavigation : public ui::NavigationController, public AnalyticsProvider {
public:
    using NavigationController::NavigationController;
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup&) override {
        if (key == ATTRIBUTE_referring_screen) return "Navigation";
        return {};
    }
};

class AnalyticsEventsTest : public testing::Test {
protected:
    AnalyticsEventsTest() {
        // Registered before the handler is built. In the app-opened cases, 7 gives a
        // `push_enabled` of "true" and 0 gives "false".
        application->registerUserNotificationSettings(7);
        // The bundle holds only the short version, so "3.2.1" is the handler's own `app_version`.
        handler = std::make_shared<AnalyticsEventHandler>(
            context, marketer, collector, kit, application,
            std::make_shared<Bundle>(QVariantMap{{"CFBundleShortVersionString", "3.2.1"}}));
    }

    // The collector's record of the last event of that name.
    QJsonObject collected(const QString& event) {
        // Scans newest first, so it returns the most recent record for that table. If none exists
        // it records a failure and returns an empty object.
        for (auto record = collector->events.rbegin(); record != collector->events.rend(); ++record)
            if (record->table == event) return record->event;
        ADD_FAILURE() << "no " << event.toStdString() << " was collected";
        return {};
    }
    // The same as `collected`, but over the crash-reporting kit, keyed by event name.
    QJsonObject logged(const QString& event) {
        for (auto record = kit->events.rbegin(); record != kit->events.rend(); ++record)
            if (record->name == event) return record->attributes;
        ADD_FAILURE() << "no " << event.toStdString() << " reached the crash reporter";
        return {};
    }
    void deliver() { test::drainMainQueueUntilIdle(); }

    std::shared_ptr<AnalyticsContext> context = AnalyticsContext::create();
    std::shared_ptr<test::RecordingMarketingAnalytics> marketer =
        std::make_shared<test::RecordingMarketingAnalytics>();
    std::shared_ptr<test::RecordingEventCollector> collector =
        std::make_shared<test::RecordingEventCollector>();
    std::shared_ptr<test::RecordingAnalyticsKit> kit = std::make_shared<test::RecordingAnalyticsKit>();
    std::shared_ptr<Application> application =
        std::make_shared<Application>(std::make_shared<NotificationCenter>());
    std::shared_ptr<AnalyticsEventHandler> handler;
};

// Token pasting pairs a constant with its spelled suffix: `NAMED(EVENT_, chat_sent)` becomes
// `{EVENT_chat_sent, "chat_sent"}`.
#define NAMED(prefix, name) \
    { prefix##name, #name }

TEST_F(AnalyticsEventsTest, EveryConstantIsItsOwnNameAndEveryEventHasItsKeys) {
    const std::pair<QString, const char*> events[] = {NAMED(EVENT_, app_opened),
                                                      NAMED(EVENT_, profile_viewed),
                                                      NAMED(EVENT_, profile_extended_viewed),
                                                      NAMED(EVENT_, profile_own_viewed),
                                                      NAMED(EVENT_, cascade_page_loaded),
                                                      NAMED(EVENT_, cascade_filter_options_viewed),
                                                      NAMED(EVENT_, favorites_filter_options_viewed),
                                                      NAMED(EVENT_, favorites_filtered_online_only),
                                                      NAMED(EVENT_, cascade_filtered_online_only),
                                                      NAMED(EVENT_, cascade_filtered_my_type),
                                                      NAMED(EVENT_, favorites_screen_viewed),
                                                      NAMED(EVENT_, cascade_screen_viewed),
                                                      NAMED(EVENT_, inbox_screen_viewed),
                                                      NAMED(EVENT_, my_type_filters_viewed),
                                                      NAMED(EVENT_, my_type_filters_updated),
                                                      NAMED(EVENT_, profile_favorited),
                                                      NAMED(EVENT_, profile_unfavorited),
                                                      NAMED(EVENT_, profile_blocked),
                                                      NAMED(EVENT_, profile_reported),
                                                      NAMED(EVENT_, chat_screen_viewed),
                                                      NAMED(EVENT_, chat_sent),
                                                      NAMED(EVENT_, photo_sent),
                                                      NAMED(EVENT_, location_sent),
                                                      NAMED(EVENT_, edit_profile_viewed),
                                                      NAMED(EVENT_, edit_profile_updated),
                                                      NAMED(EVENT_, edit_profile_photo_uploaded),
                                                      NAMED(EVENT_, settings_viewed),
                                                      NAMED(EVENT_, settings_logged_out),
                                                      NAMED(EVENT_, broadcast_displayed),
                                                      NAMED(EVENT_, reg_started),
                                                      NAMED(EVENT_, reg_completed)};
    const std::pair<QString, const char*> attributes[] = {NAMED(ATTRIBUTE_, profile_id),
                                                          NAMED(ATTRIBUTE_, geohash),
                                                          NAMED(ATTRIBUTE_, advertising_id),
                                                          NAMED(ATTRIBUTE_, app_version),
                                                          NAMED(ATTRIBUTE_, push_enabled),
                                                          NAMED(ATTRIBUTE_, launch_from_push),
                                                          NAMED(ATTRIBUTE_, launch_type),
                                                          NAMED(ATTRIBUTE_, system_language),
                                                          NAMED(ATTRIBUTE_, location_permission),
                                                          NAMED(ATTRIBUTE_, distance_setting_enabled),
                                                          NAMED(ATTRIBUTE_, target_profile_id),
                                                          NAMED(ATTRIBUTE_, target_is_online),
                                                          NAMED(ATTRIBUTE_, target_distance),
                                                          NAMED(ATTRIBUTE_, position_in_cascade),
                                                          NAMED(ATTRIBUTE_, current_cascade_size),
                                                          NAMED(ATTRIBUTE_, referring_screen),
                                                          NAMED(ATTRIBUTE_, my_type_filters_enabled),
                                                          NAMED(ATTRIBUTE_, online_only_enabled),
                                                          NAMED(ATTRIBUTE_, report_reason),
                                                          NAMED(ATTRIBUTE_, message_id),
                                                          NAMED(ATTRIBUTE_, broadcast_id),
                                                          NAMED(ATTRIBUTE_, time_viewed_millis),
                                                          NAMED(ATTRIBUTE_, action_taken)};
    // Each attribute constant must equal its own suffix and is gathered so that the table's keys
    // can be checked against the set.
    QSet<QString> attributeNames;
    for (const auto& [constant, name] : attributes) {
        EXPECT_EQ(constant, QString::fromLatin1(name));
        attributeNames << constant;
    }
    // Every key the handler's table lists must be a known attribute. The table's events must then
    // be exactly the listed events, with none missing and none extra.
    QSet<QString> tableEvents;
    for (const auto& [event, keys] : handler->eventDictionary()) {
        tableEvents << event;
        for (const QString& key : keys) EXPECT_TRUE(attributeNames.contains(key)) << key.toStdString();
    }
    QSet<QString> eventNames;
    for (const auto& [constant, name] : events) {
        EXPECT_EQ(constant, QString::fromLatin1(name));
        eventNames << constant;
    }
    EXPECT_EQ(tableEvents, eventNames);
    // The key list keeps its order as well as its contents.
    EXPECT_EQ(handler->eventDictionary().at(EVENT_chat_sent),
              (QStringList{"geohash", "profile_id", "target_profile_id", "message_id"}));
    EXPECT_EQ(handler->eventDictionary().at(EVENT_reg_started), QStringList{"advertising_id"});
}

// The stack during a post, seen by an observer after the handler's, and after it.
TEST_F(AnalyticsEventsTest, EachPostPushesItsProvidersAndLeavesOnlyTheHandler) {
    auto screen = std::make_shared<ProviderScreen>();
    std::vector<size_t> depths;
    // The observer records the stack depth while each post is in flight, which shows how many
    // providers the post pushed on top of the handler.
    const NotificationToken watching = NotificationCenter::defaultCenter()->addObserver(
        TovrinEventNotification, nullptr,
        [&](const Notification&) { depths.push_back(context->providerStack().size()); });
    const std::vector<AnalyticsProvider*> handlerOnly{handler.get()};
    EXPECT_EQ(context->providerStack(), handlerOnly);

    struct Case {
        const char* name;
        std::function<void()> post;
        size_t depth;
    };
    // The handler alone gives a depth of 1. User info and a screen each add one. An event outside
    // the table still pushes its providers, which is why it reaches 3.
    const Case cases[] = {
        {"no screen, no user info", [] { TOVRIN_EVENT(EVENT_settings_viewed); }, 1},
        {"no screen, user info",
         [] {
             TOVRIN_EVENT(EVENT_chat_sent, {{ATTRIBUTE_message_id, "m1"}});
         },
         2},
        {"the same through tvr_sendTovrinEvent",
         [] {
             tvr_sendTovrinEvent(EVENT_chat_sent, {{"message_id", "m2"}});
         },
         2},
        {"a screen, no user info", [&] { TOVRIN_EVENT(*screen, EVENT_settings_viewed); }, 2},
        {"a screen and user info",
         [&] {
             TOVRIN_EVENT(*screen, EVENT_chat_sent, {{"message_id", "m3"}});
         },
         3},
        {"an event outside the table",
         [&] {
             TOVRIN_EVENT(*screen, "app_closed", {{"message_id", "m4"}});
         },
         3},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        depths.clear();
        testCase.post();
        EXPECT_EQ(depths, std::vector<size_t>{testCase.depth});
        // After every post, only the handler is left on the stack.
        EXPECT_EQ(context->providerStack(), handlerOnly);
    }
    deliver();
    // "m1", "m2" and "m3" are all `chat_sent`, and "m4" belongs to an event outside the table that
    // sends nothing, so the newest collected `chat_sent` is "m3".
    EXPECT_EQ(collected(EVENT_chat_sent)["message_id"], "m3");
}

TEST_F(AnalyticsEventsTest, TheCallSiteWinsOverTheScreensWhichWinOverTheHandler) {
    struct Case {
        const char* name;
        QVariantMap screenValues;
        std::optional<QVariantMap> userInfo;
        QJsonValue expected;
    };
    // The handler's version is replaced by the screen's, which the call site replaces in turn. An
    // explicit null at the call site is kept and does not fall through to the screen.
    const Case cases[] = {
        {"only the handler knows it", {}, std::nullopt, "3.2.1"},
        {"the screen knows it", {{"app_version", "screen"}}, std::nullopt, "screen"},
        {"the call site knows it too",
         {{"app_version", "screen"}},
         QVariantMap{{"app_version", "call"}},
         "call"},
        {"a null at the call site stays null",
         {{"app_version", "screen"}},
         QVariantMap{{"app_version", QVariant()}},
         QJsonValue::Null},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto screen = std::make_shared<ProviderScreen>(testCase.screenValues);
        if (testCase.userInfo)
            TOVRIN_EVENT(*screen, EVENT_app_opened, *testCase.userInfo);
        else
            TOVRIN_EVENT(*screen, EVENT_app_opened);
        deliver();
        EXPECT_EQ(collected(EVENT_app_opened)["app_version"], testCase.expected);
    }
}

// A profile screen pushed above the main tab screen, whose shown tab is a grid.
TEST_F(AnalyticsEventsTest, AProfileFromTheGridTakesItsPositionFromTheShownTab) {
    // The grid is the tab screen's first child, the tab screen is the navigation's root, and the
    // profile is pushed on top.
    auto grid = std::make_shared<GridScreen>(QStringList{"11", "42", "57"});
    auto tabs = TabScreen::showing(grid);
    auto navigation = std::make_shared<ProviderNavigation>(tabs);
    auto profile = std::make_shared<ProviderScreen>(
        QVariantMap{{"target_profile_id", "42"}, {"target_is_online", true}, {"target_distance", 1200.5}});
    navigation->pushViewController(profile, false);
    // Lets the push finish so the profile's place in the hierarchy is set before the event walks
    // it.
    test::drainMainQueue();

    TOVRIN_EVENT(*profile, EVENT_profile_viewed, {{ATTRIBUTE_referring_screen, "Cascade"}});
    deliver();
    const QJsonObject record = collected(EVENT_profile_viewed);
    EXPECT_EQ(record["target_profile_id"], "42");
    // The profile supplies "42" and the grid finds it at index 1 of its three loaded members.
    EXPECT_EQ(record["position_in_cascade"], 1);
    EXPECT_EQ(record["current_cascade_size"], 3);
    EXPECT_EQ(record["referring_screen"], "Cascade");
    // The boolean is recorded as text while the distance stays a number.
    EXPECT_EQ(record["target_is_online"], "true");
    EXPECT_EQ(record["target_distance"], 1200.5);

    // From the tab itself the walk passes over the tab screen to its container.
    TOVRIN_EVENT(*grid, EVENT_profile_viewed);
    deliver();
    // The grid has no target id, so it gives no position, and `referring_screen` comes from the
    // navigation above the tab screen.
    EXPECT_EQ(collected(EVENT_profile_viewed)["referring_screen"], "Navigation");
    EXPECT_EQ(collected(EVENT_profile_viewed)["position_in_cascade"], QJsonValue::Null);
}

// The call site's "referring_screen" wins over one a screen below supplies.
TEST_F(AnalyticsEventsTest, TheReferringScreenGivenAtTheCallSiteWins) {
    auto inbox = std::make_shared<ProviderScreen>(QVariantMap{{"referring_screen", "Chat"}});
    // A plain navigation controller answers nothing, so the inbox's "Chat" is the only other
    // candidate for the call site's value to beat.
    auto navigation = std::make_shared<ui::NavigationController>(inbox);
    auto profile = std::make_shared<ProviderScreen>(QVariantMap{{"target_profile_id", "42"}});
    navigation->pushViewController(profile, false);
    test::drainMainQueue();
    TOVRIN_EVENT(*profile, EVENT_profile_viewed, {{ATTRIBUTE_referring_screen, "Inbox"}});
    deliver();
    EXPECT_EQ(collected(EVENT_profile_viewed)["referring_screen"], "Inbox");
}

TEST_F(AnalyticsEventsTest, APresentedScreenAsksItselfThenTheNavigationThatPresentedIt) {
    ui::Window window(nullptr);
    auto root = std::make_shared<ProviderScreen>(QVariantMap{{"referring_screen", "Root"}});
    auto navigation = std::make_shared<ProviderNavigation>(root);
    window.setRootViewController(navigation);
    window.show();
    auto modal = std::make_shared<ProviderScreen>(QVariantMap{{"target_profile_id", "9"}});
    navigation->presentViewController(modal, false);
    test::drainMainQueue();
    // The walk from the modal depends on this link to its presenter.
    ASSERT_EQ(modal->presentingViewController(), navigation);

    TOVRIN_EVENT(*modal, EVENT_profile_viewed);
    deliver();
    const QJsonObject record = collected(EVENT_profile_viewed);
    EXPECT_EQ(record["target_profile_id"], "9");
    EXPECT_EQ(record["referring_screen"], "Navigation");
    // The modal was asked and had no answer, so the navigation answered. The navigation's root
    // screen was never asked, so the walk goes from a presented screen to its presenter and not
    // into the presenter's own stack.
    EXPECT_TRUE(modal->asked.contains("referring_screen"));
    EXPECT_FALSE(root->asked.contains("referring_screen"));
}

// The profile was opened from the Inbox tab: no grid lies on the walk.
TEST_F(AnalyticsEventsTest, AKeyNobodyKnowsIsNullForTwoServicesAndLeftOutForTheCrashReporter) {
    auto inbox = std::make_shared<ProviderScreen>();
    auto tabs = TabScreen::showing(inbox);
    auto navigation = std::make_shared<ui::NavigationController>(tabs);
    auto profile = std::make_shared<ProviderScreen>(
        QVariantMap{{"target_profile_id", "42"}, {"target_is_online", false}});
    navigation->pushViewController(profile, false);
    test::drainMainQueue();
    TOVRIN_EVENT(*profile, EVENT_profile_viewed, {{ATTRIBUTE_referring_screen, "Inbox"}});
    deliver();

    const QJsonObject record = collected(EVENT_profile_viewed);
    // With no grid on the walk, both cascade keys are null in the collector's record, which still
    // holds exactly the table's keys.
    EXPECT_EQ(record["position_in_cascade"], QJsonValue::Null);
    EXPECT_EQ(record["current_cascade_size"], QJsonValue::Null);
    const QStringList keys = handler->eventDictionary().at(EVENT_profile_viewed);
    const QStringList recorded = record.keys();
    EXPECT_EQ(QSet<QString>(recorded.begin(), recorded.end()), QSet<QString>(keys.begin(), keys.end()));
    ASSERT_FALSE(marketer->calls.empty());
    EXPECT_EQ(marketer->calls.back().operation, "trigger");
    EXPECT_EQ(marketer->calls.back().name, "profile_viewed");
    // The marketing service gets the same attributes, nulls included, through a "trigger" call.
    EXPECT_EQ(marketer->calls.back().attributes, record);
    // The kit gets only the two non-null, non-personal keys: the nulls are left out, and so is the
    // target id even though it had a value.
    EXPECT_EQ(logged(EVENT_profile_viewed),
              (QJsonObject{{"target_is_online", "false"}, {"referring_screen", "Inbox"}}));
}

TEST_F(AnalyticsEventsTest, RegistrationSendsOnlyTheNullAdvertisingIdentifierAsATaggedEvent) {
    TOVRIN_EVENT(EVENT_reg_started);
    deliver();
    // The only key for this event is the advertising id, which is null here.
    const QJsonObject expected{{"advertising_id", QJsonValue::Null}};
    EXPECT_EQ(collected(EVENT_reg_started), expected);
    // The kit gets the event with no attributes at all, and the marketing service gets a single
    // "tag" call.
    EXPECT_EQ(logged(EVENT_reg_started), QJsonObject());
    ASSERT_EQ(marketer->calls.size(), 1u);
    EXPECT_EQ(marketer->calls[0].operation, "tag");
    EXPECT_EQ(marketer->calls[0].name, "reg_started");
    EXPECT_EQ(marketer->calls[0].attributes, expected);
}

TEST_F(AnalyticsEventsTest, AppOpenedSendsItsFlagsAsTextAndTheLaunchType) {
    struct Case {
        const char* name;
        unsigned launchType;
        bool fromPush;
        quint64 notificationTypes;
        QJsonObject expected;  // the keys compared
    };
    // Launch type 1 gives "launch", while 2 and 0 give "resume". The flags are compared as text,
    // and the third case does not check `launch_from_push`.
    const Case cases[] = {
        {"a launch, push allowed, none received",
         1,
         false,
         7,
         {{"push_enabled", "true"}, {"launch_from_push", "false"}, {"launch_type", "launch"}}},
        {"a return after a notification arrived",
         2,
         true,
         7,
         {{"push_enabled", "true"}, {"launch_from_push", "true"}, {"launch_type", "resume"}}},
        {"notifications not allowed", 0, false, 0, {{"push_enabled", "false"}, {"launch_type", "resume"}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The handler and the application keep these settings between events, so each case sets
        // all three before posting.
        handler->setApplicationLaunchType(testCase.launchType);
        handler->setApplicationLaunchedFromPush(testCase.fromPush);
        application->registerUserNotificationSettings(testCase.notificationTypes);
        TOVRIN_EVENT(EVENT_app_opened);
        deliver();
        const QJsonObject record = collected(EVENT_app_opened);
        for (auto key = testCase.expected.begin(); key != testCase.expected.end(); ++key)
            EXPECT_EQ(record[key.key()], key.value()) << key.key().toStdString();
        EXPECT_EQ(record["app_version"], "3.2.1");
        EXPECT_EQ(record["advertising_id"], QJsonValue::Null);
        // No location authorization is set up in this fixture, so the permission is "false".
        EXPECT_EQ(record["location_permission"], "false");
        EXPECT_FALSE(record["system_language"].toString().isEmpty());
        // Signed out: no member, no profile to read the distance setting from.
        EXPECT_EQ(record["profile_id"], QJsonValue::Null);
        EXPECT_EQ(record["distance_setting_enabled"], QJsonValue::Null);
        EXPECT_EQ(marketer->calls.back().operation, "trigger");
    }
}

TEST_F(AnalyticsEventsTest, TheCrashReporterNeverGetsAPersonalKey) {
    // The screen answers every key any event uses with "value of <key>", so no key is null and
    // nothing is dropped for that reason.
    QVariantMap everything;
    for (const auto& [event, keys] : handler->eventDictionary())
        for (const QString& key : keys) everything.insert(key, "value of " + key);
    auto screen = std::make_shared<ProviderScreen>(everything);
    for (const auto& [event, keys] : handler->eventDictionary()) TOVRIN_EVENT(*screen, event);
    deliver();
    // One post per table entry gives exactly one kit record per event.
    ASSERT_EQ(kit->events.size(), handler->eventDictionary().size());
    for (const auto& logged : kit->events) {
        SCOPED_TRACE(logged.name.toStdString());
        for (const QString& key : logged.attributes.keys())
            EXPECT_FALSE(handler->PIIAttributeSet().contains(key)) << key.toStdString();
        // With every value present, a key reaches the kit exactly when it is not in the personal
        // set.
        for (const QString& key : handler->eventDictionary().at(logged.name))
            EXPECT_EQ(logged.attributes.contains(key), !handler->PIIAttributeSet().contains(key))
                << key.toStdString();
    }
    // The collector keeps every key of the table for each event, personal ones included.
    for (const auto& record : collector->events)
        EXPECT_EQ(record.event.size(), handler->eventDictionary().at(record.table).size())
            << record.table.toStdString();
    // Exactly these three events use "tag" with the marketing service. Every other event uses
    // another operation, "trigger" in the tests above.
    const QSet<QString> tagged{"broadcast_displayed", "reg_started", "reg_completed"};
    for (const auto& call : marketer->calls)
        EXPECT_EQ(call.operation == "tag", tagged.contains(call.name)) << call.name.toStdString();
}

TEST_F(AnalyticsEventsTest, AnEventOutsideTheTableSendsNothing) {
    auto screen = std::make_shared<ProviderScreen>(QVariantMap{{"geohash", "u33dc0cpke7v"}});
    TOVRIN_EVENT(*screen, "profile_shared");
    // Names are matched exactly, so "APP_OPENED" does not count as `app_opened`.
    TOVRIN_EVENT("APP_OPENED");
    deliver();
    // The screen is never asked for any key, so an event outside the table is dropped before any
    // lookup happens.
    EXPECT_TRUE(screen->asked.isEmpty());
    EXPECT_TRUE(collector->events.empty());
    EXPECT_TRUE(kit->events.empty());
    EXPECT_TRUE(marketer->calls.empty());
}

// A promised value is delivered as it settles, with its type; one that never settles holds back only
// its own event.
TEST_F(AnalyticsEventsTest, PromisedValuesKeepTheirTypeAndAnUnsettledOneHoldsUpNothingElse) {
    auto screen = std::make_shared<ProviderScreen>();
    // `flag` settles later in the test, while `never` is never settled.
    auto [flag, settleFlag] = Promise<QJsonValue>::pending();
    auto [never, neverSettles] = Promise<QJsonValue>::pending();
    screen->promised.insert("my_type_filters_enabled", flag);
    screen->values.insert("online_only_enabled", true);
    TOVRIN_EVENT(*screen, EVENT_cascade_page_loaded);
    // Added after the first post, and cleared again before the third, so only
    // `cascade_screen_viewed` waits on the promise that never settles.
    screen->promised.insert("geohash", never);
    TOVRIN_EVENT(*screen, EVENT_cascade_screen_viewed);
    screen->promised.clear();
    TOVRIN_EVENT(*screen, EVENT_settings_viewed, {{"geohash", "u33dc0cpke7v"}});
    deliver();
    // Only the event with no pending value has gone out. The other two are held without blocking
    // it.
    ASSERT_EQ(collector->events.size(), 1u);
    EXPECT_EQ(collector->events[0].table, "settings_viewed");

    // Settling the flag releases `cascade_page_loaded` alone. `cascade_screen_viewed` stays held,
    // so each output ends with two records.
    settleFlag.fulfill(QJsonValue(true));
    deliver();
    ASSERT_EQ(collector->events.size(), 2u);
    const QJsonObject loaded = collected(EVENT_cascade_page_loaded);
    EXPECT_EQ(loaded["my_type_filters_enabled"], QJsonValue(true));
    // The promised flag keeps its JSON type while the plain `bool` becomes text.
    EXPECT_EQ(loaded["online_only_enabled"], "true");
    EXPECT_EQ(logged(EVENT_cascade_page_loaded)["my_type_filters_enabled"], QJsonValue(true));
    EXPECT_EQ(kit->events.size(), 2u);
    EXPECT_EQ(marketer->calls.size(), 2u);
}

TEST_F(AnalyticsEventsTest, AFailedPromiseIsNull) {
    auto screen = std::make_shared<ProviderScreen>();
    // A rejected promise counts as settled, and its key is delivered as null.
    screen->promised.insert("geohash", Promise<QJsonValue>::rejected(Error("LocationErrorDomain", 1)));
    TOVRIN_EVENT(*screen, EVENT_cascade_screen_viewed);
    deliver();
    EXPECT_EQ(collected(EVENT_cascade_screen_viewed)["geohash"], QJsonValue::Null);
}

TEST(AnalyticsContextTest, ThereIsOneContextAndAnEventBeforeItReachesNoOne) {
    // The shared context may have been made by an earlier test in this process.
    if (!AnalyticsContext::sharedAnalyticsContext()) {
        int posts = 0;
        const NotificationToken watching = NotificationCenter::defaultCenter()->addObserver(
            TovrinEventNotification, nullptr, [&](const Notification&) { ++posts; });
        TOVRIN_EVENT(EVENT_app_opened);
        EXPECT_EQ(posts, 0);
    }
    const auto context = AnalyticsContext::create();
    // `create` returns the one shared context on every call after the first.
    EXPECT_EQ(AnalyticsContext::create(), context);
    EXPECT_EQ(AnalyticsContext::sharedAnalyticsContext(), context);
    // No handler is built in this test, so the stack starts out empty.
    EXPECT_TRUE(context->providerStack().empty());
    auto [promise, resolver] = Promise<QJsonValue>::pending();
    DictionaryAnalyticsProvider bottom({{"a", "bottom"}, {"b", "bottom"}});
    DictionaryAnalyticsProvider top({{"a", "top"}});
    context->pushProvider(bottom);
    context->pushProvider(top);
    // The top provider shadows the one below it for the keys it knows and passes the rest down. A
    // key that nobody knows gives a value with nothing in it.
    EXPECT_EQ(context->contextObjectForKey("a").value(), "top");
    EXPECT_EQ(context->contextObjectForKey("b").value(), "bottom");
    EXPECT_FALSE(context->contextObjectForKey("c").hasValue());
    // `popProvider` takes off the top provider, while `removeProvider` takes off the one it names.
    context->popProvider();
    EXPECT_EQ(context->contextObjectForKey("a").value(), "bottom");
    context->removeProvider(bottom);
    EXPECT_TRUE(context->providerStack().empty());
}

}  // namespace
}  // namespace tovrin
