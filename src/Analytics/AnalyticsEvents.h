/*
 * Names the events screens post and the attribute keys looked up for them. The handler's table
 * pairs each event with its keys, and the same strings are the keys providers answer. Keys no
 * provider answers are still sent, as null. Most events carry the signed-in profile and geohash;
 * the ones about another member add the target profile, and the sending events add the message.
 */
#pragma once

#include <QString>

namespace tovrin {

// The names of the usage events screens report; each constant's value is its own name.

inline const QString EVENT_app_opened = QStringLiteral("app_opened");
// The only event with the target's online state, distance, position and cascade size, plus the
// referring screen.
inline const QString EVENT_profile_viewed = QStringLiteral("profile_viewed");
inline const QString EVENT_profile_extended_viewed = QStringLiteral("profile_extended_viewed");
inline const QString EVENT_profile_own_viewed = QStringLiteral("profile_own_viewed");
// Adds the two filter switches to the profile and geohash keys.
inline const QString EVENT_cascade_page_loaded = QStringLiteral("cascade_page_loaded");
inline const QString EVENT_cascade_filter_options_viewed = QStringLiteral("cascade_filter_options_viewed");
inline const QString EVENT_favorites_filter_options_viewed =
    QStringLiteral("favorites_filter_options_viewed");
inline const QString EVENT_favorites_filtered_online_only = QStringLiteral("favorites_filtered_online_only");
inline const QString EVENT_cascade_filtered_online_only = QStringLiteral("cascade_filtered_online_only");
inline const QString EVENT_cascade_filtered_my_type = QStringLiteral("cascade_filtered_my_type");
inline const QString EVENT_favorites_screen_viewed = QStringLiteral("favorites_screen_viewed");
inline const QString EVENT_cascade_screen_viewed = QStringLiteral("cascade_screen_viewed");
inline const QString EVENT_inbox_screen_viewed = QStringLiteral("inbox_screen_viewed");
inline const QString EVENT_my_type_filters_viewed = QStringLiteral("my_type_filters_viewed");
inline const QString EVENT_my_type_filters_updated = QStringLiteral("my_type_filters_updated");
inline const QString EVENT_profile_favorited = QStringLiteral("profile_favorited");
inline const QString EVENT_profile_unfavorited = QStringLiteral("profile_unfavorited");
inline const QString EVENT_profile_blocked = QStringLiteral("profile_blocked");
// Adds the report reason to the target keys.
inline const QString EVENT_profile_reported = QStringLiteral("profile_reported");
inline const QString EVENT_chat_screen_viewed = QStringLiteral("chat_screen_viewed");
// `chat_sent`, `photo_sent` and `location_sent` each carry the message key on top of the target
// keys.
inline const QString EVENT_chat_sent = QStringLiteral("chat_sent");
inline const QString EVENT_photo_sent = QStringLiteral("photo_sent");
inline const QString EVENT_location_sent = QStringLiteral("location_sent");
inline const QString EVENT_edit_profile_viewed = QStringLiteral("edit_profile_viewed");
inline const QString EVENT_edit_profile_updated = QStringLiteral("edit_profile_updated");
inline const QString EVENT_edit_profile_photo_uploaded = QStringLiteral("edit_profile_photo_uploaded");
inline const QString EVENT_settings_viewed = QStringLiteral("settings_viewed");
inline const QString EVENT_settings_logged_out = QStringLiteral("settings_logged_out");
// Adds broadcast, viewing-time and action keys. It is one of the three events the marketer gets as
// a tagged event.
inline const QString EVENT_broadcast_displayed = QStringLiteral("broadcast_displayed");
// The registration events carry only the advertising key, which the handler answers with null.
inline const QString EVENT_reg_started = QStringLiteral("reg_started");
inline const QString EVENT_reg_completed = QStringLiteral("reg_completed");

// The attribute keys whose values the analytics providers supply.

inline const QString ATTRIBUTE_profile_id = QStringLiteral("profile_id");
// Answered by the handler from a debug pin, the last fix, or a new fix. It is personal, so the
// insights kit never gets it.
inline const QString ATTRIBUTE_geohash = QStringLiteral("geohash");
inline const QString ATTRIBUTE_advertising_id = QStringLiteral("advertising_id");
// `app_version` through `distance_setting_enabled` are answered by the handler; its yes/no answers
// go out as text unless they come through a promise.
inline const QString ATTRIBUTE_app_version = QStringLiteral("app_version");
inline const QString ATTRIBUTE_push_enabled = QStringLiteral("push_enabled");
inline const QString ATTRIBUTE_launch_from_push = QStringLiteral("launch_from_push");
inline const QString ATTRIBUTE_launch_type = QStringLiteral("launch_type");
inline const QString ATTRIBUTE_system_language = QStringLiteral("system_language");
inline const QString ATTRIBUTE_location_permission = QStringLiteral("location_permission");
inline const QString ATTRIBUTE_distance_setting_enabled = QStringLiteral("distance_setting_enabled");
// The event handler answers none of the target keys; screens or call-site values supply them, or
// they go out as null.
inline const QString ATTRIBUTE_target_profile_id = QStringLiteral("target_profile_id");
inline const QString ATTRIBUTE_target_is_online = QStringLiteral("target_is_online");
// `target_distance`, `position_in_cascade` and `current_cascade_size` are personal keys, so the
// insights kit never gets them.
inline const QString ATTRIBUTE_target_distance = QStringLiteral("target_distance");
inline const QString ATTRIBUTE_position_in_cascade = QStringLiteral("position_in_cascade");
inline const QString ATTRIBUTE_current_cascade_size = QStringLiteral("current_cascade_size");
inline const QString ATTRIBUTE_referring_screen = QStringLiteral("referring_screen");
inline const QString ATTRIBUTE_my_type_filters_enabled = QStringLiteral("my_type_filters_enabled");
inline const QString ATTRIBUTE_online_only_enabled = QStringLiteral("online_only_enabled");
inline const QString ATTRIBUTE_report_reason = QStringLiteral("report_reason");
// A personal key, so the insights kit never gets it.
inline const QString ATTRIBUTE_message_id = QStringLiteral("message_id");
inline const QString ATTRIBUTE_broadcast_id = QStringLiteral("broadcast_id");
inline const QString ATTRIBUTE_time_viewed_millis = QStringLiteral("time_viewed_millis");
inline const QString ATTRIBUTE_action_taken = QStringLiteral("action_taken");

// The name of every event notification.
inline const QString TovrinEventNotification = QStringLiteral("TovrinEventNotification");

}  // namespace tovrin
