/*
 * Buffers event and session records in memory, each tagged with a rising serial, and uploads all
 * of them as one JSON POST. startSession adds a session record whose end is null and remembers its
 * serial, endSession fills in that record's end, and addEvent stamps each event with the newest
 * open session. An upload remembers the highest serial it carried. After a 2xx answer it drops
 * records up to that serial except the starts of open sessions, so later records and unfinished
 * sessions stay for the next batch.
 */
#include "platform/outside/EventCollector.h"

#include <QJsonDocument>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UUID.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLSession.h"
#include "platform/outside/OutsideLog.h"
#include "platform/system/Device.h"

namespace tovrin::outside {

namespace {

Error collectorError(int code) {
    return Error(EventCollectorErrorDomain, code);
}

double nowInMilliseconds() {
    return Date::now().millisecondsSince1970();
}

}  // namespace

// A capacity of zero or less becomes 1, so the buffer always keeps at least the newest record.
HTTPEventCollector::HTTPEventCollector(std::shared_ptr<net::URLSession> session, QUrl collectorURL,
                                       QString deviceModel, qsizetype capacity)
    : session_(std::move(session)),
      collectorURL_(std::move(collectorURL)),
      deviceModel_(std::move(deviceModel)),
      capacity_(std::max<qsizetype>(capacity, 1)) {}

std::shared_ptr<HTTPEventCollector> HTTPEventCollector::fromMainBundle() {
    const auto bundle = Bundle::main();
    net::URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = 30;
    // The session is given an extra CA file to trust, read from the main bundle's information
    // dictionary.
    configuration.additionalTrustedCAFile =
        bundle->objectForInfoDictionaryKey(QStringLiteral("TovrinExtraTrustedCAFile")).toString();
    auto session = std::make_shared<net::URLSession>(configuration,
                                                     net::Reachability::reachabilityForInternetConnection());
    return std::make_shared<HTTPEventCollector>(
        session, QUrl(bundle->objectForInfoDictionaryKey(QStringLiteral("TovrinCollectorURL")).toString()),
        Device::current()->model());
}

void HTTPEventCollector::initializeWithWriteKey(const QString& writeKey) {
    writeKey_ = writeKey;
    qCDebug(outsideLog) << "collector: initialised";
}

void HTTPEventCollector::setDefaultDatabase(const QString& database) {
    database_ = database;
}

void HTTPEventCollector::append(QJsonObject body) {
    // Serials only grow, so later records always compare greater. With capacity 2, a third append
    // drops the record with serial 1.
    records_.push_back({nextSerial_++, std::move(body)});
    while (records_.size() > size_t(capacity_)) records_.pop_front();
}

void HTTPEventCollector::startSession(const QString& name) {
    // Starting a session that is already open adds nothing and keeps its first start.
    if (openSessions_.contains(name)) return;
    // nextSerial_ is read before append increments it, so this is the serial the start record
    // receives.
    openSessions_[name] = nextSerial_;
    append({{"kind", "session"}, {"name", name}, {"start", nowInMilliseconds()}, {"end", QJsonValue()}});
    qCDebug(outsideLog) << "collector: session started" << name;
}

void HTTPEventCollector::endSession(const QString& name) {
    const auto open = openSessions_.find(name);
    if (open == openSessions_.end()) return;
    // If capacity has already pushed the start record out, no record matches; the session still
    // closes but no end is written.
    const quint64 serial = open->second;
    openSessions_.erase(open);
    for (auto& record : records_) {
        if (record.serial == serial) record.body.insert("end", nowInMilliseconds());
    }
    qCDebug(outsideLog) << "collector: session ended" << name;
}

void HTTPEventCollector::addEvent(const QJsonObject& event, const QString& table) {
    // The one open session the event belongs to; the latest when several are.
    QJsonValue session;
    quint64 latest = 0;
    // The highest serial wins: with "a" opened at serial 3 and "b" at serial 7, the event goes to
    // "b". With no open session, the session value stays null.
    for (const auto& [name, serial] : openSessions_) {
        if (serial >= latest) {
            latest = serial;
            session = name;
        }
    }
    QJsonObject body{{"kind", "event"},    {"database", database_},
                     {"table", table},     {"time", nowInMilliseconds()},
                     {"session", session}, {"event", event}};
    // Each event gets its own fresh identifier.
    if (appendsUniqueID_) body.insert("uniqueId", makeUUIDString());
    if (appendsDeviceModel_) body.insert("deviceModel", deviceModel_);
    append(std::move(body));
    qCDebug(outsideLog) << "collector: event added to" << table;
}

QJsonArray HTTPEventCollector::pendingRecords() const {
    QJsonArray records;
    for (const auto& record : records_) records.append(record.body);
    return records;
}

void HTTPEventCollector::uploadPendingEvents(Success success, Failure failure) {
    // Failures found before sending still reach the caller later, on the main queue, as the
    // interface promises.
    const auto fail = [failure](int code) {
        MainQueue::async([failure, code] {
            if (failure) failure(collectorError(code));
        });
    };
    // Any key set by initializeWithWriteKey counts, even an empty one.
    if (!writeKey_) return fail(EventCollectorErrorNotInitialized);
    if (!collectorURL_.isValid() || collectorURL_.host().isEmpty())
        return fail(EventCollectorErrorNoCollector);
    // This is the highest serial in the batch, or 0 when the buffer is empty; records appended
    // after this point get larger serials. An empty buffer still sends a POST with an empty
    // records array.
    const quint64 lastSent = records_.empty() ? 0 : records_.back().serial;
    net::URLRequest request(collectorURL_);
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    request.setHTTPBody(QJsonDocument(QJsonObject{{"writeKey", *writeKey_}, {"records", pendingRecords()}})
                            .toJson(QJsonDocument::Compact));
    qCDebug(outsideLog) << "collector: uploading" << records_.size() << "records";
    // The collector is held weakly so a request in flight does not keep it alive. If the collector
    // is gone when the answer arrives, the callbacks still run but nothing is pruned.
    const std::weak_ptr<HTTPEventCollector> weakSelf = weak_from_this();
    session_->dataTaskPromise(request)
        .then([weakSelf, lastSent, success, failure](const net::DataTaskResponse& answer) {
            const int status = answer.response.statusCode();
            // Any status outside 200 to 299 keeps every record for the next upload.
            if (status < 200 || status > 299) {
                if (failure) failure(collectorError(EventCollectorErrorUpload));
                return;
            }
            if (const auto self = weakSelf.lock()) {
                // Records added while the batch travelled stay, and so does an open session's
                // start, whose end a later batch must carry.
                std::erase_if(self->records_, [&](const Record& record) {
                    if (record.serial > lastSent) return false;
                    if (record.body.value("kind") == "session" && record.body.value("end").isNull())
                        return false;
                    return true;
                });
            }
            if (success) success();
        })
        .catchError([failure](const Error&) {
            if (failure) failure(collectorError(EventCollectorErrorUpload));
        });
}

}  // namespace tovrin::outside
