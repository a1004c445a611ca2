/*
 * Turns each posted event notification into one attribute record for three sinks. The table gives
 * each event name its keys. For every key the handler asks the event, which searches the provider
 * stack; the handler sits at the bottom and answers the session, app, device and location keys.
 * Booleans answered at once become text, and missing or failed values become null. Once every
 * promised value has settled, the record goes to the insights kit, the collector and the marketer,
 * in that order.
 */
#include "Analytics/AnalyticsEventHandler.h"

#include <QLocale>

#include "API/HTTPHeaderFurnisher.h"
#include "Analytics/AnalyticsContext.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/TovrinEvent.h"
#include "Authentication/UserSession.h"
#include "Cascade/UserLocator.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/FullProfile.h"
#include "Profile/ProfileService.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/outside/CrashReporter.h"
#include "platform/outside/EventCollector.h"
#include "platform/outside/MarketingAnalytics.h"
#include "platform/system/Application.h"
#include "platform/system/GeohashEncoder.h"

namespace tovrin {

namespace {

// Each list's order is the order its keys are looked up and the order of the promises in
// `resolveKeys`; `located`, `targeted` and `sent` each add one or two keys to the list before
// them.
std::map<QString, QStringList> eventTable() {
    const QStringList located = {ATTRIBUTE_geohash, ATTRIBUTE_profile_id};
    const QStringList targeted = located + QStringList{ATTRIBUTE_target_profile_id};
    const QStringList sent = targeted + QStringList{ATTRIBUTE_message_id};
    return {
        {EVENT_app_opened,
         {ATTRIBUTE_profile_id, ATTRIBUTE_advertising_id, ATTRIBUTE_app_version, ATTRIBUTE_push_enabled,
          ATTRIBUTE_launch_from_push, ATTRIBUTE_launch_type, ATTRIBUTE_system_language,
          ATTRIBUTE_location_permission, ATTRIBUTE_distance_setting_enabled}},
        {EVENT_profile_viewed,
         {ATTRIBUTE_geohash, ATTRIBUTE_profile_id, ATTRIBUTE_target_profile_id, ATTRIBUTE_target_is_online,
          ATTRIBUTE_target_distance, ATTRIBUTE_position_in_cascade, ATTRIBUTE_current_cascade_size,
          ATTRIBUTE_referring_screen}},
        {EVENT_profile_extended_viewed, located},
        {EVENT_profile_own_viewed, located},
        {EVENT_cascade_page_loaded,
         located + QStringList{ATTRIBUTE_my_type_filters_enabled, ATTRIBUTE_online_only_enabled}},
        {EVENT_cascade_filter_options_viewed, located},
        {EVENT_favorites_filter_options_viewed, located},
        {EVENT_favorites_filtered_online_only, located},
        {EVENT_cascade_filtered_online_only, located},
        {EVENT_cascade_filtered_my_type, located},
        {EVENT_favorites_screen_viewed, located},
        {EVENT_cascade_screen_viewed, located},
        {EVENT_inbox_screen_viewed, located},
        {EVENT_my_type_filters_viewed, located},
        {EVENT_my_type_filters_updated, located},
        {EVENT_profile_favorited, targeted},
        {EVENT_profile_unfavorited, targeted},
        {EVENT_profile_blocked, targeted},
        {EVENT_profile_reported, targeted + QStringList{ATTRIBUTE_report_reason}},
        {EVENT_chat_screen_viewed, targeted},
        {EVENT_chat_sent, sent},
        {EVENT_photo_sent, sent},
        {EVENT_location_sent, sent},
        {EVENT_edit_profile_viewed, located},
        {EVENT_edit_profile_updated, located},
        {EVENT_edit_profile_photo_uploaded, located},
        {EVENT_settings_viewed, located},
        {EVENT_settings_logged_out, located},
        {EVENT_broadcast_displayed,
         located + QStringList{ATTRIBUTE_broadcast_id, ATTRIBUTE_time_viewed_millis, ATTRIBUTE_action_taken}},
        {EVENT_reg_started, {ATTRIBUTE_advertising_id}},
        {EVENT_reg_completed, {ATTRIBUTE_advertising_id}},
    };
}

// No value when there is no session or it is inactive, so the handler gives no answer for
// `profile_id` and it is sent as null.
std::optional<QString> signedInProfileID() {
    const auto session = UserSession::sharedSession();
    if (!session || !session->isSessionActive()) return std::nullopt;
    return session->profileID();
}

}  // namespace

AnalyticsEventHandler::AnalyticsEventHandler(std::shared_ptr<AnalyticsContext> analyticsContext,
                                             std::shared_ptr<outside::MarketingAnalytics> marketer,
                                             std::shared_ptr<outside::EventCollector> collector,
                                             std::shared_ptr<outside::AnalyticsKit> analyticsKit,
                                             std::shared_ptr<Application> application,
                                             std::shared_ptr<Bundle> bundle)
    : analyticsContext_(std::move(analyticsContext)),
      marketer_(std::move(marketer)),
      collector_(std::move(collector)),
      analyticsKit_(std::move(analyticsKit)),
      application_(std::move(application)),
      bundle_(std::move(bundle)),
      eventDictionary_(eventTable()),
      PIIAttributeSet_({ATTRIBUTE_message_id, ATTRIBUTE_profile_id, ATTRIBUTE_advertising_id,
                        ATTRIBUTE_geohash, ATTRIBUTE_target_profile_id, ATTRIBUTE_target_distance,
                        ATTRIBUTE_position_in_cascade, ATTRIBUTE_current_cascade_size}),
      marketerEventSet_({EVENT_broadcast_displayed, EVENT_reg_started, EVENT_reg_completed}) {
    // The handler pushes itself as it is made, and it is the bottom provider only if nothing was
    // pushed earlier; the observer calls back through a raw `this`.
    analyticsContext_->pushProvider(*this);
    observation_ = NotificationCenter::defaultCenter()->addObserver(
        TovrinEventNotification, nullptr,
        [this](const Notification& notification) { tovrinEventNotification(notification); });
}

AnalyticsEventHandler::~AnalyticsEventHandler() {
    // `removeProvider` rather than `popProvider`, since other providers may sit above the handler
    // at this point.
    analyticsContext_->removeProvider(*this);
}

void AnalyticsEventHandler::setupCollector() {
    // The flag makes every call after the first a no-op.
    if (collectorStarted_) return;
    collectorStarted_ = true;
    collector_->initializeWithWriteKey(kCollectorWriteKey);
    collector_->setDefaultDatabase(kCollectorDatabaseName);
    collector_->startSession(kCollectorSessionName);
    collector_->setAppendsUniqueID(true);
    collector_->setAppendsDeviceModel(true);
}

AnalyticsValue AnalyticsEventHandler::contextObjectForKey(const QString& key, AnalyticsLookup&) {
    if (key == ATTRIBUTE_profile_id) {
        if (const auto profileID = signedInProfileID()) return *profileID;
        // No answer rather than null; as the bottom provider this ends the search, and
        // `resolveKeys` then sends null.
        return {};
    }
    // There is no advertising identifier here: the key is known, with no value.
    if (key == ATTRIBUTE_advertising_id) return AnalyticsValue::null();
    if (key == ATTRIBUTE_app_version)
        return bundle_->objectForInfoDictionaryKey(bundleShortVersionStringInfoDictKey).toString();
    // Any non-zero notification-type mask counts as enabled, which is sent as "true".
    if (key == ATTRIBUTE_push_enabled) return application_->userNotificationTypes() != 0;
    if (key == ATTRIBUTE_launch_from_push) return applicationLaunchedFromPush_;
    // Only type 1 gives "launch"; both 0 and 2 give "resume".
    if (key == ATTRIBUTE_launch_type) return applicationLaunchType_ == 1 ? "launch" : "resume";
    if (key == ATTRIBUTE_system_language) {
        const QStringList languages = QLocale::system().uiLanguages();
        // An empty language list gives no answer, and the key is then sent as null.
        if (languages.isEmpty()) return {};
        return languages.first();
    }
    if (key == ATTRIBUTE_location_permission) return locationUseAuthorized();
    if (key == ATTRIBUTE_distance_setting_enabled) return distanceSettingEnabled();
    if (key == ATTRIBUTE_geohash) return geohash();
    return {};
}

bool AnalyticsEventHandler::locationUseAuthorized() {
    // Without an injector, a locator or a location manager, permission is reported as "false".
    const auto locator = injector_ ? injector_->get<UserLocator>() : nullptr;
    if (!locator || !locator->locationManager()) return false;
    const LocationAuthorizationStatus status = locator->locationManager()->authorizationStatus();
    // Always (3) or when in use (4).
    return static_cast<int>(status) == 3 || status == LocationAuthorizationStatus::AuthorizedWhenInUse;
}

AnalyticsValue AnalyticsEventHandler::distanceSettingEnabled() {
    const auto profileID = signedInProfileID();
    // The answer is a promise. A missing session, injector or service gives no answer, which is
    // sent as null.
    if (!profileID || !injector_) return {};
    const auto profiles = injector_->get<ProfileService>();
    if (!profiles) return {};
    return profiles->fullProfileForID(*profileID)
        .then([](const std::shared_ptr<FullProfile>& profile) {
            const auto attributes = profile ? profile->extendedProfileAttributes() : nullptr;
            // A profile without extended attributes, or with the show-distance setting unset,
            // settles as undefined and is sent as null.
            if (!attributes || !attributes->showDistance()) return QJsonValue(QJsonValue::Undefined);
            // This boolean comes through a promise, so `resolveKey` passes it on as a JSON
            // boolean, not as the text "true" or "false".
            return QJsonValue(*attributes->showDistance());
        })
        .catchError([](const Error&) { return QJsonValue(QJsonValue::Undefined); });
}

AnalyticsValue AnalyticsEventHandler::geohash() {
    const auto locator = injector_ ? injector_->get<UserLocator>() : nullptr;
    if (!locator) return {};
    // The debug mode's pin stands in for the phone's position here too, even after a real fix.
    if (const auto pinned = locator->debugUserLocation()) return GeohashEncoder::encode(pinned->coordinate);
    // A recent fix is used as it is; only when there is none does the handler wait for a new one.
    // A failure there becomes null in `resolveKeys`.
    if (const auto location = locator->mostRecentLocation())
        return GeohashEncoder::encode(location->coordinate);
    return locator->getUserLocation().then(
        [](const Location& location) { return QJsonValue(GeohashEncoder::encode(location.coordinate)); });
}

void AnalyticsEventHandler::tovrinEventNotification(const Notification& notification) {
    const auto event = TovrinEvent::fromNotification(notification);
    // Notifications that carry no event, and event types missing from the table, are dropped, so
    // an event left out of the table reaches no sink.
    if (!event) return;
    const auto entry = eventDictionary_.find(event->type());
    if (entry == eventDictionary_.end()) return;
    const QString name = event->type();
    // Every key is looked up before this call returns, while the posting screen's providers are
    // still on the stack; only promised values settle afterwards.
    resolveKeys(entry->second, *event)
        .then(weak_from_this(), [name](AnalyticsEventHandler& handler, const QJsonObject& attributes) {
            handler.sendToInsights(name, attributes);
            handler.sendToCollector(name, attributes);
            handler.sendToMarketer(name, attributes);
        });
}

Promise<QJsonValue> AnalyticsEventHandler::resolveKey(const QString& key, AnalyticsLookup& event) {
    const AnalyticsValue value = event.contextObjectForKey(key);
    // A promised value is passed on unchanged, including booleans and undefined.
    if (value.isPromise()) return value.promise();
    if (isBooleanValue(value.value()))
        return Promise<QJsonValue>::resolved(QJsonValue(stringForBooleanValue(value.value())));
    // An undefined value (no provider answered) stays undefined here; `resolveKeys` turns it into
    // null.
    return Promise<QJsonValue>::resolved(value.value());
}

Promise<QJsonObject> AnalyticsEventHandler::resolveKeys(const QStringList& keys, AnalyticsLookup& event) {
    std::vector<Promise<QJsonValue>> values;
    for (const QString& key : keys) {
        values.push_back(resolveKey(key, event)
                             .then([](const QJsonValue& value) {
                                 // Undefined becomes null, so each key in the list appears in the
                                 // record.
                                 return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
                             })
                             .catchError([](const Error&) { return QJsonValue(QJsonValue::Null); }));
    }
    // `settled` lines up with `keys` by index, which pairs each value with its key.
    return when(values).then([keys](const std::vector<QJsonValue>& settled) {
        QJsonObject attributes;
        for (qsizetype index = 0; index < keys.size(); ++index)
            attributes.insert(keys[index], settled[size_t(index)]);
        return attributes;
    });
}

QString AnalyticsEventHandler::stringForBooleanValue(const QJsonValue& value) {
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

void AnalyticsEventHandler::sendToInsights(const QString& event, const QJsonObject& attributes) {
    QJsonObject kept;
    for (auto attribute = attributes.begin(); attribute != attributes.end(); ++attribute) {
        // Personal keys and null values are left out. For `chat_sent`, all four keys (geohash,
        // profile_id, target_profile_id, message_id) are personal, so the insights kit gets the
        // event name with no attributes.
        if (PIIAttributeSet_.contains(attribute.key()) || attribute.value().isNull()) continue;
        kept.insert(attribute.key(), attribute.value());
    }
    analyticsKit_->logCustomEvent(event, kept);
}

void AnalyticsEventHandler::sendToCollector(const QString& event, const QJsonObject& attributes) {
    // The collector gets the full record, nulls and personal keys included.
    collector_->addEvent(attributes, event);
}

void AnalyticsEventHandler::sendToMarketer(const QString& event, const QJsonObject& attributes) {
    // Only `broadcast_displayed`, `reg_started` and `reg_completed` are tagged; every other event
    // triggers an in-app message with the same attributes.
    if (marketerEventSet_.contains(event))
        marketer_->tagEvent(event, attributes);
    else
        marketer_->triggerInAppMessage(event, attributes);
}

}  // namespace tovrin
