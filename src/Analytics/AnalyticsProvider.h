#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include "platform/promise/Promise.h"

namespace tovrin {

// What a provider answers for one attribute key: nothing (the next provider is asked), a value now
// (text, number, boolean; JSON null for a key known to have no value), or a promise of a value,
// which delivery waits for. A promise fulfilled with an undefined value, or rejected, sends null.
class AnalyticsValue {
public:
    AnalyticsValue() = default;
    AnalyticsValue(QJsonValue value) : value_(std::move(value)) {}
    AnalyticsValue(const QString& text) : value_(text) {}
    AnalyticsValue(const char* text) : value_(QString::fromUtf8(text)) {}
    AnalyticsValue(bool flag) : value_(flag) {}
    AnalyticsValue(int number) : value_(number) {}
    AnalyticsValue(qint64 number) : value_(number) {}
    AnalyticsValue(double number) : value_(number) {}
    AnalyticsValue(Promise<QJsonValue> promise) : promise_(std::move(promise)) {}

    static AnalyticsValue null() { return AnalyticsValue(QJsonValue(QJsonValue::Null)); }

    // False for "no answer": the lookup goes on to the next provider.
    bool hasValue() const { return isPromise() || !value_.isUndefined(); }
    bool isPromise() const { return !promise_.isNull(); }
    const QJsonValue& value() const { return value_; }
    const Promise<QJsonValue>& promise() const { return promise_; }

private:
    QJsonValue value_ = QJsonValue(QJsonValue::Undefined);
    Promise<QJsonValue> promise_;
};

// Anything that answers attribute keys for an event being delivered: the provider stack, and the
// event, which forwards to it.
class AnalyticsLookup {
public:
    virtual ~AnalyticsLookup() = default;
    virtual AnalyticsValue contextObjectForKey(const QString& key) = 0;
};

// Supplies attribute values. A provider answers the keys it knows and nothing for any other key;
// yes/no values are booleans. It may look another key up through `context`, which searches the
// whole stack again from the top (a grid finds the profile's position from the profile screen's
// "target_profile_id").
//
// Screens adopt it beside `ui::ViewController`; a screen posting an event, and the screens it was
// reached from, are asked before the process-wide values (see Screens/ViewController+TovrinEvent.h).
class AnalyticsProvider {
public:
    virtual ~AnalyticsProvider() = default;
    virtual AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) = 0;
    virtual QString providerName() const { return {}; }
};

// A post's call-site values as a provider. A value converts as JSON does (a bool stays a boolean);
// an invalid or null QVariant is the key known to have no value, sent as null.
class DictionaryAnalyticsProvider : public AnalyticsProvider {
public:
    explicit DictionaryAnalyticsProvider(QVariantMap dictionary) : dictionary_(std::move(dictionary)) {}
    AnalyticsValue contextObjectForKey(const QString& key, AnalyticsLookup& context) override;
    QString providerName() const override { return QStringLiteral("userInfo"); }

private:
    QVariantMap dictionary_;
};

}  // namespace tovrin
