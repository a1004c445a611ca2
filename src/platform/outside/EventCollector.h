#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"

namespace tovrin::net {
class URLSession;
}

namespace tovrin::outside {

// The event-collection client, as the application calls it: events go to a table of a database,
// inside named sessions, and are uploaded on request.
class EventCollector {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const Error&)>;

    virtual ~EventCollector() = default;

    virtual void initializeWithWriteKey(const QString& writeKey) = 0;
    virtual void setDefaultDatabase(const QString& database) = 0;
    virtual void startSession(const QString& name) = 0;
    virtual void endSession(const QString& name) = 0;
    virtual void setAppendsUniqueID(bool appends) = 0;
    virtual void setAppendsDeviceModel(bool appends) = 0;
    // One record in the default database's table; null values stay.
    virtual void addEvent(const QJsonObject& event, const QString& table) = 0;
    // Sends what is pending as one batch; exactly one of the callbacks runs, later, on the main
    // queue.
    virtual void uploadPendingEvents(Success success, Failure failure) = 0;
};

inline const QString EventCollectorErrorDomain = QStringLiteral("TovrinEventCollectorErrorDomain");
enum EventCollectorErrorCode {
    EventCollectorErrorNoCollector = 1,  // no "TovrinCollectorURL" is configured
    EventCollectorErrorNotInitialized = 2,
    EventCollectorErrorUpload = 3,  // the collector did not take the batch
};

// Keeps the records in memory (at most `capacity`, the oldest going first) and uploads them as one
// JSON batch, POSTed to the collector's address:
// {"writeKey", "records": [{"kind": "event", "database", "table", "time", "session", "event",
// "uniqueId"?, "deviceModel"?} or {"kind": "session", "name", "start", "end"}]}
// ("time", "start" and "end" in milliseconds since 1970). Records that a batch carried are dropped
// once the collector answered 2xx; a failed batch keeps them for the next upload. Main thread.
class HTTPEventCollector : public EventCollector, public std::enable_shared_from_this<HTTPEventCollector> {
public:
    static constexpr qsizetype defaultCapacity = 1000;

    HTTPEventCollector(std::shared_ptr<net::URLSession> session, QUrl collectorURL, QString deviceModel,
                       qsizetype capacity = defaultCapacity);
    // The collector of the main bundle's "TovrinCollectorURL" over a session of its own.
    static std::shared_ptr<HTTPEventCollector> fromMainBundle();

    void initializeWithWriteKey(const QString& writeKey) override;
    void setDefaultDatabase(const QString& database) override;
    void startSession(const QString& name) override;
    void endSession(const QString& name) override;
    void setAppendsUniqueID(bool appends) override { appendsUniqueID_ = appends; }
    void setAppendsDeviceModel(bool appends) override { appendsDeviceModel_ = appends; }
    void addEvent(const QJsonObject& event, const QString& table) override;
    void uploadPendingEvents(Success success, Failure failure) override;

    // What the next batch would carry.
    QJsonArray pendingRecords() const;
    const QUrl& collectorURL() const { return collectorURL_; }

private:
    struct Record {
        quint64 serial;
        QJsonObject body;
    };
    void append(QJsonObject body);

    std::shared_ptr<net::URLSession> session_;
    QUrl collectorURL_;
    QString deviceModel_;
    qsizetype capacity_;
    std::optional<QString> writeKey_;
    QString database_;
    bool appendsUniqueID_ = false;
    bool appendsDeviceModel_ = false;
    // The open sessions by name, with their start records' serials.
    std::map<QString, quint64> openSessions_;
    std::deque<Record> records_;
    quint64 nextSerial_ = 1;
};

}  // namespace tovrin::outside
