#pragma once

#include <QJsonObject>
#include <QString>
#include <vector>

#include <sqlite3.h>

namespace tovrin::bench {

// A baseline's store of chat messages: the store's table of them in a file of its own, the same pragmas,
// filled with raw sqlite3 calls, a batch of rows one transaction. Use it on one thread at a time.
class RawChatStore {
public:
    // `member`: whose messages are sent, the others received.
    RawChatStore(const QString& path, QString member) : member_(std::move(member)) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        exec(
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "CREATE TABLE ChatMessages (messageID TEXT UNIQUE NOT NULL, exchangedWithProfileID TEXT NOT "
            "NULL, senderProfileID TEXT NOT NULL, targetProfileID TEXT NOT NULL, sentTimestamp INTEGER NOT "
            "NULL, status INTEGER NOT NULL, text TEXT, imageHash TEXT, locationString TEXT, "
            "didReceiveFromXMPP INTEGER NOT NULL DEFAULT 0);"
            "CREATE INDEX Index_ChatMessages_exchangedWithProfileID_sentTimestamp ON "
            "ChatMessages(exchangedWithProfileID, sentTimestamp);");
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO ChatMessages VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                           -1, &insert_, nullptr);
    }
    ~RawChatStore() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    RawChatStore(const RawChatStore&) = delete;
    RawChatStore& operator=(const RawChatStore&) = delete;

    // One transaction: a row for each text message's body, read as the chat client reads it.
    bool saveBodies(const std::vector<QJsonObject>& bodies) {
        if (!exec("BEGIN")) return false;
        for (const QJsonObject& body : bodies) {
            const QString sender = body.value("sourceProfileId").toString();
            const QString target = body.value("targetProfileId").toString();
            const QByteArray fields[] = {body.value("messageId").toString().toUtf8(),
                                         (sender == member_ ? target : sender).toUtf8(), sender.toUtf8(),
                                         target.toUtf8()};
            for (int index = 0; index < 4; ++index)
                sqlite3_bind_text(insert_, index + 1, fields[index].constData(), int(fields[index].size()),
                                  SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert_, 5, body.value("timestamp").toInteger());
            sqlite3_bind_int64(insert_, 6, sender == member_ ? 0 : 2);
            const QByteArray text = body.value("body").toString().toUtf8();
            sqlite3_bind_text(insert_, 7, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_null(insert_, 8);
            sqlite3_bind_null(insert_, 9);
            sqlite3_bind_int64(insert_, 10, 1);
            const bool inserted = sqlite3_step(insert_) == SQLITE_DONE;
            sqlite3_reset(insert_);
            if (!inserted) return false;
        }
        return exec("COMMIT");
    }

    int count() {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM ChatMessages;", -1, &statement, nullptr);
        const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }

private:
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    QString member_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

}  // namespace tovrin::bench
