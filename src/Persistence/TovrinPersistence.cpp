#include "Persistence/TovrinPersistence.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "API/NearbyUser.h"
#include "Cascade/Filter/CascadeFilterJSONMapper.h"
#include "Cascade/Filter/FilterJSONMapper.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Chat/BlockMessage.h"
#include "Chat/ChatConversationDeletionMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/ConversationSummary.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LastSeenMessageInfoJSONMapper.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "Persistence/DatabaseFileRegistry.h"
#include "Persistence/databasewrapper/Cursor.h"
#include "Persistence/databasewrapper/Database.h"
#include "Persistence/databasewrapper/PreparedStatement.h"
#include "Rules/RulesJSONMapper.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/MainQueue.h"

namespace tovrin {

namespace {

// Each statement on one line: SQLite keeps the text as written.
const char* const schema = R"sql(
CREATE TABLE Profiles (profileID TEXT UNIQUE NOT NULL, displayName TEXT, isFavorite INTEGER NOT NULL, JSONRepresentation BLOB NOT NULL);
CREATE TABLE JSONObjects (objectName TEXT UNIQUE NOT NULL, JSONRepresentation BLOB NOT NULL);
CREATE TABLE BroadcastMessages (broadcastMessageID TEXT UNIQUE NOT NULL, expirationTimeStamp INTEGER NOT NULL);
CREATE TABLE ChatMessages (messageID TEXT UNIQUE NOT NULL, exchangedWithProfileID TEXT NOT NULL, senderProfileID TEXT NOT NULL, targetProfileID TEXT NOT NULL, sentTimestamp INTEGER NOT NULL, status INTEGER NOT NULL, text TEXT, imageHash TEXT, locationString TEXT, didReceiveFromXMPP INTEGER NOT NULL DEFAULT 0);
CREATE INDEX Index_ChatMessages_status ON ChatMessages(status);
CREATE INDEX Index_ChatMessages_exchangedWithProfileID_sentTimestamp ON ChatMessages(exchangedWithProfileID, sentTimestamp);
CREATE INDEX Index_ChatMessages_sentTimestamp ON ChatMessages(sentTimestamp DESC);
CREATE TABLE ChatMessageDeletions (exchangedWithProfileID TEXT NOT NULL, messageID TEXT UNIQUE NOT NULL REFERENCES ChatMessages(messageID) ON DELETE CASCADE);
CREATE TABLE ChatMessageAcknowledgements (acknowledgedMessageID TEXT NOT NULL REFERENCES ChatMessages(messageID) ON DELETE CASCADE, exchangedWithProfileID TEXT NOT NULL, originalRecipientProfileID TEXT NOT NULL, type INTEGER NOT NULL);
CREATE TABLE Conversations (profileID TEXT UNIQUE NOT NULL, unreadMessages INTEGER NOT NULL DEFAULT 0, unreadPhoto INTEGER NOT NULL DEFAULT 0);
CREATE TABLE InboxHistory (profileID TEXT UNIQUE NOT NULL, oldestXMPPResultID TEXT, newestXMPPResultID TEXT);
)sql";

using Statement = TovrinPersistence::Statement;

// clang-format off
#define CHAT_MESSAGE_COLUMNS \
    "messageID, senderProfileID, targetProfileID, sentTimestamp, status, text, imageHash, locationString, didReceiveFromXMPP"

constexpr TovrinPersistence::StatementSQL statements[] = {
    {Statement::insertConversationPS, "INSERT INTO Conversations (profileID, unreadMessages, unreadPhoto) VALUES (?, 0, 0);"},
    // A message is its id: the chat's copy of a message it stored changes its state alone
    // (`knownMessageWithStateOf`): text, photo, position, place and sender stay as first stored, the
    // member's own takes the copy's state. The row goes among messages of its moment in the order of
    // the chat's latest report (an archive page's, the server's): it takes the next row number. One
    // the inbox list or a held report placed for now gives way to the chat's copy whole. A new id, the
    // usual case, is a plain insert: no read of the table before it.
    {Statement::saveChatMessagePS,
     "INSERT INTO ChatMessages VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT (messageID) DO UPDATE "
     "SET rowid = (SELECT max(rowid) FROM ChatMessages) + 1, "
     "exchangedWithProfileID = iif(didReceiveFromXMPP, exchangedWithProfileID, excluded.exchangedWithProfileID), "
     "senderProfileID = iif(didReceiveFromXMPP, senderProfileID, excluded.senderProfileID), "
     "targetProfileID = iif(didReceiveFromXMPP, targetProfileID, excluded.targetProfileID), "
     "sentTimestamp = iif(didReceiveFromXMPP, sentTimestamp, excluded.sentTimestamp), "
     "status = iif(didReceiveFromXMPP AND (status = 2 OR excluded.status = 2 OR senderProfileID != "
     "excluded.senderProfileID), status, excluded.status), "
     "text = iif(didReceiveFromXMPP, text, excluded.text), imageHash = iif(didReceiveFromXMPP, imageHash, excluded.imageHash), "
     "locationString = iif(didReceiveFromXMPP, locationString, excluded.locationString), "
     "didReceiveFromXMPP = excluded.didReceiveFromXMPP;"},
    {Statement::saveChatMessageFromConversationPS, "INSERT OR IGNORE INTO ChatMessages VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {Statement::saveDeletionMessagePS, "INSERT OR REPLACE INTO ChatMessageDeletions VALUES (?, ?);"},
    // The other member's marker (its recipient is the conversation's partner) is kept only for a stored
    // message of that conversation sent to them: anyone can send one with any id, and a stranger's
    // would fill the table. The member's own markers are kept as they come.
    {Statement::saveAcknowledgementPS,
     "INSERT OR REPLACE INTO ChatMessageAcknowledgements SELECT ?1, ?2, ?3, ?4 WHERE ?3 != ?2 OR EXISTS "
     "(SELECT 1 FROM ChatMessages WHERE messageID = ?1 AND exchangedWithProfileID = ?2 AND targetProfileID = ?3);"},
    // Only the recipient's marker says the message was received: anyone can send one with any id.
    {Statement::getAcknowledgementPS,
     "SELECT acknowledgedMessageID FROM ChatMessageAcknowledgements "
     "WHERE acknowledgedMessageID = ? AND type = 1 AND originalRecipientProfileID = ?;"},
    {Statement::removeOldDirectedMessagesPS, "DELETE FROM ChatMessages WHERE sentTimestamp < ?;"},
    {Statement::removeFailedChatMessagePS, "DELETE FROM ChatMessages WHERE messageID = ? AND status = 1;"},
    {Statement::getChatMessagePlacePS, "SELECT sentTimestamp, didReceiveFromXMPP FROM ChatMessages WHERE messageID = ?;"},
    // A member's deletion is part of the id's state.
    {Statement::getChatMessageByIDPS,
     "SELECT " CHAT_MESSAGE_COLUMNS ", messageID IN (SELECT messageID FROM ChatMessageDeletions) FROM ChatMessages "
     "WHERE messageID = ? AND didReceiveFromXMPP = 1;"},
    {Statement::getMostRecentChatMessagePS,
     "SELECT " CHAT_MESSAGE_COLUMNS " FROM ChatMessages WHERE status != 1 ORDER BY sentTimestamp DESC LIMIT 1;"},
    // A message the member deleted stays deleted after a restart: the deletion rows are read with
    // the messages, since a conversation learns of deletions only from the chat connection. Messages
    // sent in the same moment come newest saved first, as they arrived. A page goes on within its
    // edge's moment by the ids read there (a JSON array; none: what is older than the moment), not by
    // a row number: a save again gives a row the next number, and a row deleted has none, so a bound
    // by number skipped or repeated rows of that moment.
    {Statement::getChatMessagesPS,
     "SELECT " CHAT_MESSAGE_COLUMNS " FROM ChatMessages "
     "WHERE exchangedWithProfileID = ?1 AND didReceiveFromXMPP = 1 AND sentTimestamp <= ?2 AND (sentTimestamp < ?2 "
     "OR (?3 != '[]' AND messageID NOT IN (SELECT value FROM json_each(?3)))) "
     "AND messageID NOT IN (SELECT messageID FROM ChatMessageDeletions) "
     "ORDER BY sentTimestamp DESC, rowid DESC LIMIT ?4;"},
    // The newest message of each peer that was not deleted, picked explicitly (ties by insertion
    // order); the index on (exchangedWithProfileID, sentTimestamp) finds it in one step per
    // conversation. Pages are keyed by (time, row) of that message, as the chat messages' pages.
    // The peer's record comes along, so a row has what it shows in one reading.
    {Statement::getConversationSummariesPS,
     "SELECT c.messageID, c.senderProfileID, c.targetProfileID, c.sentTimestamp, c.status, c.text, c.imageHash, "
     "c.locationString, c.didReceiveFromXMPP, Conversations.unreadMessages, Conversations.unreadPhoto, "
     "Profiles.JSONRepresentation "
     "FROM Conversations JOIN ChatMessages c ON c.rowid = (SELECT newest.rowid FROM ChatMessages newest "
     "WHERE newest.exchangedWithProfileID = Conversations.profileID "
     "AND newest.messageID NOT IN (SELECT messageID FROM ChatMessageDeletions) "
     "ORDER BY newest.sentTimestamp DESC, newest.rowid DESC LIMIT 1) "
     "LEFT JOIN Profiles ON Profiles.profileID = Conversations.profileID "
     "WHERE (c.sentTimestamp, c.rowid) < (?, COALESCE((SELECT rowid FROM ChatMessages WHERE messageID = ?), "
     "-1)) ORDER BY c.sentTimestamp DESC, c.rowid DESC LIMIT ?;"},
    {Statement::removeAllConversationSummariesPS, "DELETE FROM Conversations;"},
    {Statement::removeConversationSummaryPS, "DELETE FROM Conversations WHERE profileID = ?;"},
    {Statement::updateConversationPS, "INSERT OR REPLACE INTO Conversations VALUES (?, ?, ?);"},
    {Statement::updateXMPPResultIDContainerPS, "INSERT OR REPLACE INTO InboxHistory VALUES (?, ?, ?);"},
    {Statement::getXMPPResultIDContainerPS,
     "SELECT oldestXMPPResultID, newestXMPPResultID FROM InboxHistory WHERE profileID = ?;"},
    {Statement::saveBroadcastMessagePS, "INSERT OR REPLACE INTO BroadcastMessages VALUES (?, ?);"},
    {Statement::broadcastMessageIDExistsPS, "SELECT COUNT(*) FROM BroadcastMessages WHERE broadcastMessageID = ?;"},
    {Statement::removeExpiredBroadcastMessagesPS, "DELETE FROM BroadcastMessages WHERE expirationTimeStamp < ?;"},
    {Statement::saveJSONObjectPS, "INSERT OR REPLACE INTO JSONObjects VALUES (?, ?);"},
    {Statement::getJSONObjectPS, "SELECT JSONRepresentation FROM JSONObjects WHERE objectName = ?;"},
    {Statement::saveNearbyUserPS, "INSERT OR REPLACE INTO Profiles VALUES (?, ?, ?, ?);"},
    {Statement::getNearbyUserPS, "SELECT JSONRepresentation FROM Profiles WHERE profileID = ?;"},
};
// clang-format on

#undef CHAT_MESSAGE_COLUMNS

const char* sqlFor(Statement statement) {
    for (const auto& row : statements) {
        if (row.statement == statement) return row.sql;
    }
    TVR_FATAL(QStringLiteral("No SQL for statement %1").arg(int(statement)));
}

// Six decimals, a point whatever the locale; empty for a message without a position, which must
// not come back as a pin at 0,0.
QString locationString(const std::optional<Coordinate>& location) {
    if (!location) return QStringLiteral("");
    return QString::number(location->latitude, 'f', 6) + QLatin1Char(',') +
           QString::number(location->longitude, 'f', 6);
}

std::optional<Coordinate> locationFromString(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) return std::nullopt;
    bool latitudeRead = false;
    bool longitudeRead = false;
    const Coordinate coordinate{parts[0].toDouble(&latitudeRead), parts[1].toDouble(&longitudeRead)};
    if (!latitudeRead || !longitudeRead || !std::isfinite(coordinate.latitude) ||
        !std::isfinite(coordinate.longitude) || !coordinate.isValid()) {
        return std::nullopt;
    }
    return coordinate;
}

std::optional<QJsonValue> parseStoredJSON(const QByteArray& data) {
    return JSON::parse(data);
}

bool isContainer(const QJsonValue& value) {
    return value.isArray() || value.isObject();
}

std::optional<QStringList> stringList(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QStringList strings;
    for (const QJsonValue& element : value.toArray()) strings.append(element.toString());
    return strings;
}

}  // namespace

std::span<const TovrinPersistence::StatementSQL> TovrinPersistence::statementTable() {
    return statements;
}

TovrinPersistence::TovrinPersistence(
    std::shared_ptr<Database> database, std::shared_ptr<NearbyUserJSONMapper> nearbyUserJSONMapper,
    std::shared_ptr<FilterJSONMapper> filterJSONMapper,
    std::shared_ptr<CascadeFilterJSONMapper> cascadeFilterJSONMapper,
    std::shared_ptr<RulesJSONMapper> rulesJSONMapper,
    std::shared_ptr<LastSeenMessageInfoJSONMapper> lastSeenMessageInfoJSONMapper,
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
    std::shared_ptr<ThreadTrampoline> threadTrampoline)
    : database_(std::move(database)),
      nearbyUserJSONMapper_(std::move(nearbyUserJSONMapper)),
      filterJSONMapper_(std::move(filterJSONMapper)),
      cascadeFilterJSONMapper_(std::move(cascadeFilterJSONMapper)),
      rulesJSONMapper_(std::move(rulesJSONMapper)),
      lastSeenMessageInfoJSONMapper_(std::move(lastSeenMessageInfoJSONMapper)),
      currentDateProvider_(std::move(currentDateProvider)),
      threadTrampoline_(std::move(threadTrampoline)),
      path_(database_->path()),
      statements_(size_t(Statement::count)),
      awaitedDeletion_(DatabaseFileRegistry::shared().newestPendingDeletion(path_)) {
    // No SQL here: the store's queue sets the file up before its first block, so a store that is
    // made but never used (signed out) costs the main thread nothing.
    if (!awaitedDeletion_ && database_->isClosed()) {
        runDegraded(QStringLiteral("it cannot be opened: %1").arg(database_->openError()->description()));
    }
    if (database_) database_->setMainThreadForbidden(true);
}

TovrinPersistence::~TovrinPersistence() = default;

// Construction

void TovrinPersistence::setUpOnQueue(bool buildsFile) {
    if (isSetUp_) return;
    isSetUp_ = true;
    const bool reopen = awaitedDeletion_.has_value();
    if (awaitedDeletion_) {
        DatabaseFileRegistry::shared().waitForDeletionsUpTo(path_, *awaitedDeletion_);
        awaitedDeletion_.reset();
    }
    if (buildsFile && database_) bootstrapDatabase(reopen);
}

void TovrinPersistence::bootstrapDatabase(bool reopen) {
    DatabaseFileRegistry& registry = DatabaseFileRegistry::shared();
    // The container's connection is opened here, on the queue (a test's may be open already).
    if (!reopen) database_->open();
    // A deletion that finished after the connection was opened leaves it on a removed file.
    if (reopen || database_->hasMoved()) {
        database_->close();
        database_ = std::make_shared<Database>(path_);
        database_->setMainThreadForbidden(true);
    }
    if (database_->isClosed()) {
        runDegraded(QStringLiteral("it cannot be opened: %1").arg(database_->openError()->description()));
        return;
    }
    const std::optional<qint64> version = database_->integerForSQL(QStringLiteral("PRAGMA user_version;"));
    // A file another connection holds says nothing of its version: replacing it would lose its data.
    if (!version && database_->isBusy()) {
        runDegraded(QStringLiteral("another connection holds it"));
        return;
    }
    const bool reusable = version == schemaVersion && !registry.isUncleared(path_);
    // The first attempt may meet a file that a failed deletion left behind; the second is the last.
    if (!reusable && !buildSchemaInEmptyFile() && !buildSchemaInEmptyFile()) {
        runDegraded(QStringLiteral("its schema could not be built"));
        return;
    }
    registry.setCleared(path_, true);
    enableWriteAheadLog();
}

// A commit then only appends to the log, which the system holds once written: a killed process
// loses no resolved write, and only a power loss may take back the last commits.
void TovrinPersistence::enableWriteAheadLog() {
    auto mode = database_->executeSQL(QStringLiteral("PRAGMA journal_mode = WAL;"));
    const auto row = mode ? mode->nextObject() : std::nullopt;
    const auto journalMode = row ? row->stringForColumn(0) : std::nullopt;
    mode.reset();
    Error error;
    if (journalMode != QStringLiteral("wal") ||
        !database_->executeSQLBatch(QStringLiteral("PRAGMA synchronous = NORMAL;"), &error)) {
        qWarning().noquote() << QStringLiteral("The local store %1 keeps journal mode %2: %3")
                                    .arg(path_, journalMode.value_or(QStringLiteral("unknown")),
                                         error.description());
    }
}

bool TovrinPersistence::buildSchemaInEmptyFile() {
    replaceWithEmptyDatabase();
    database_ = std::make_shared<Database>(path_);
    database_->setMainThreadForbidden(true);
    if (database_->isClosed()) return false;
    if (database_->integerForSQL(QStringLiteral("SELECT count(*) FROM sqlite_master;")) != 0) {
        qWarning().noquote() << QStringLiteral("%1 still holds data after its removal").arg(path_);
        return false;
    }
    // An empty file has nothing to lose, so it is made without waiting for the disk: a schema lost
    // with the power leaves version 0 or an unreadable file, which the next launch builds again.
    // The log then keeps its usual syncing.
    database_->executeSQLBatch(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = WAL;"));
    const QString batch = QStringLiteral("BEGIN TRANSACTION;%1PRAGMA user_version = %2;COMMIT;")
                              .arg(QString::fromUtf8(schema), QString::number(schemaVersion));
    Error error;
    if (database_->executeSQLBatch(batch, &error)) return true;
    qWarning().noquote() << QStringLiteral(
                                "TovrinPersistence::bootstrapDatabase: Could not execute DDL. Error: %1")
                                .arg(error.description());
    database_->executeSQLBatch(QStringLiteral("ROLLBACK;"));
    return false;
}

void TovrinPersistence::replaceWithEmptyDatabase() {
    if (database_) database_->close();
    database_.reset();
    std::fill(statements_.begin(), statements_.end(), nullptr);
    DatabaseFileRegistry::shared().setCleared(path_,
                                              DatabaseFileRegistry::shared().removeDatabaseFiles(path_));
}

void TovrinPersistence::runDegraded(const QString& reason) {
    qWarning().noquote()
        << QStringLiteral("The local store %1 works without its file: %2").arg(path_, reason);
    if (database_) database_->close();
    database_.reset();
}

// Queue and transactions

Promise<bool> TovrinPersistence::executeTransactionOnSqlQueue(std::function<bool()> block) {
    return executeWithDatabase<bool>([this, block = std::move(block)] { return runTransaction(block); },
                                     false);
}

bool TovrinPersistence::runTransaction(const std::function<bool()>& block) {
    if (!database_->executeSQLBatch(QStringLiteral("BEGIN TRANSACTION;"))) return false;
    if (block() && database_->executeSQLBatch(QStringLiteral("COMMIT;"))) return true;
    database_->executeSQLBatch(QStringLiteral("ROLLBACK;"));
    return false;
}

Promise<bool> TovrinPersistence::waitForQueuedWork() {
    flushOpenBatch();
    auto [promise, resolver] = Promise<bool>::pending();
    // Holds the store, as a queued block does, until the queue reaches it.
    threadTrampoline_->executeBackgroundThreadBlock(
        [self = shared_from_this()] {}, [resolver = std::move(resolver)] { resolver.fulfill(true); });
    return promise;
}

Promise<bool> TovrinPersistence::deleteDatabase() {
    const auto ticket = DatabaseFileRegistry::shared().beginDeletion(path_);
    flushOpenBatch();
    auto [promise, resolver] = Promise<bool>::pending();
    // A file about to be removed is not set up first.
    enqueueOnSqlQueue<bool>(resolver, false, [this, ticket] {
        replaceWithEmptyDatabase();
        DatabaseFileRegistry::shared().finishDeletion(path_, ticket,
                                                      !DatabaseFileRegistry::shared().isUncleared(path_));
        return true;
    });
    return promise;
}

// Compiled at first use, not at setup: a file kept at the current version is taken as it stands.
const std::shared_ptr<PreparedStatement>& TovrinPersistence::preparedStatement(Statement statement) {
    auto& cached = statements_[size_t(statement)];
    if (!cached) cached = database_->preparedStatementWithSQL(QString::fromUtf8(sqlFor(statement)));
    return cached;
}

std::shared_ptr<Cursor> TovrinPersistence::execute(Statement statement,
                                                   const std::vector<Binding>& bindings) {
    return preparedStatement(statement)->executeWithBindings(bindings);
}

bool TovrinPersistence::executeWrite(Statement statement, const std::vector<Binding>& bindings) {
    return execute(statement, bindings) != nullptr;
}

// Chat messages

// A burst of texts saves each as it goes on: one commit for those of a turn, not one each.
Promise<bool> TovrinPersistence::saveDirectedMessages(
    std::vector<std::shared_ptr<DirectedMessage>> messages) {
    auto [promise, resolver] = Promise<bool>::pending();
    const std::lock_guard lock(batchMutex_);
    openBatch().messageSaves.push_back({std::move(messages), std::move(resolver)});
    return promise;
}

bool TovrinPersistence::saveDirectedMessage(const DirectedMessage& message) {
    if (DirectedMessageCategorizer::isChatMessage(&message)) {
        return saveChatMessage(static_cast<const ChatMessage&>(message));
    }
    if (DirectedMessageCategorizer::isChatMessageDeletion(&message)) return saveDeletionMessage(message);
    if (DirectedMessageCategorizer::isChatMessageAcknowledgement(&message))
        return saveAcknowledgement(message);
    return DirectedMessageCategorizer::isBlockMessage(&message) ||
           DirectedMessageCategorizer::isChatConversationDeletion(&message);
}

bool TovrinPersistence::saveChatMessage(const ChatMessage& message) {
    const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(&message);
    const QString peer = message.exchangedInConversationWithProfileID();
    if (!archivable || message.messageID().isEmpty() || peer.isEmpty() ||
        message.senderProfileID().isEmpty() || message.targetProfileID().isEmpty()) {
        return false;
    }
    Binding text, imageHash, location;
    if (const auto* textMessage = dynamic_cast<const TextMessage*>(&message)) {
        if (!textMessage->text()) return false;
        text = *textMessage->text();
    } else if (const auto* imageMessage = dynamic_cast<const ImageMediaHashMessage*>(&message)) {
        if (imageMessage->imageMediaHash().isEmpty()) return false;
        imageHash = imageMessage->imageMediaHash();
    } else if (const auto* locationMessage = dynamic_cast<const LocationMessage*>(&message)) {
        location = locationString(locationMessage->location());
    }
    // Fails on the unique profile id when the peer has a row, which keeps its counters.
    execute(Statement::insertConversationPS, {peer});
    const Statement insert = archivable->didReceiveFromXMPP() ? Statement::saveChatMessagePS
                                                              : Statement::saveChatMessageFromConversationPS;
    return executeWrite(insert, {message.messageID(), peer, message.senderProfileID(),
                                 message.targetProfileID(), message.sentDate(), message.status(), text,
                                 imageHash, location, archivable->didReceiveFromXMPP()});
}

bool TovrinPersistence::saveDeletionMessage(const DirectedMessage& message) {
    const auto& deletion = static_cast<const ChatMessageDeletion&>(message);
    bool allSaved = true;
    for (const QString& messageID : deletion.deletedMessageIDs()) {
        allSaved = executeWrite(Statement::saveDeletionMessagePS,
                                {deletion.exchangedInConversationWithProfileID(), messageID}) &&
                   allSaved;
    }
    return allSaved;
}

bool TovrinPersistence::saveAcknowledgement(const DirectedMessage& message) {
    const auto& acknowledgement = static_cast<const ChatMessageAcknowledgement&>(message);
    return executeWrite(
        Statement::saveAcknowledgementPS,
        {acknowledgement.acknowledgedMessageID(), acknowledgement.exchangedInConversationWithProfileID(),
         acknowledgement.originalMessageRecipientProfileID(), acknowledgement.type()});
}

std::shared_ptr<ChatMessage> TovrinPersistence::chatMessageFromRow(const Row& row) const {
    const QString messageID = row.stringForColumn(0).value_or(QString());
    const QString sender = row.stringForColumn(1).value_or(QString());
    const QString target = row.stringForColumn(2).value_or(QString());
    const Date sentDate = row.dateForColumn(3).value_or(Date());
    const auto status = quint32(row.unsignedIntegerForColumn(4));
    const bool didReceiveFromXMPP = row.boolForColumn(8);
    if (auto text = row.stringForColumn(5)) {
        return std::make_shared<TextMessage>(messageID, sender, target, text, sentDate, status,
                                             didReceiveFromXMPP);
    }
    if (auto imageHash = row.stringForColumn(6)) {
        return std::make_shared<ImageMediaHashMessage>(messageID, sender, target, sentDate, status,
                                                       *imageHash, didReceiveFromXMPP);
    }
    if (auto location = row.stringForColumn(7)) {
        return std::make_shared<LocationMessage>(messageID, sender, target, sentDate, status,
                                                 locationFromString(*location), didReceiveFromXMPP);
    }
    return nullptr;
}

Promise<bool> TovrinPersistence::removeDirectedMessagesSentBeforeDate(Date date) {
    return executeWithDatabase<bool>([this, date] {
        database_->executeSQLBatch(QStringLiteral("PRAGMA foreign_keys = ON;"));
        const bool removed = executeWrite(Statement::removeOldDirectedMessagesPS, {date});
        database_->executeSQLBatch(QStringLiteral("PRAGMA foreign_keys = OFF;"));
        return removed;
    });
}

Promise<bool> TovrinPersistence::hasChatMessageBeenAcknowledgedWithMessageID(QString messageID,
                                                                             QString recipientProfileID) {
    return executeWithDatabase<bool>(
        [this, messageID = std::move(messageID), recipientProfileID = std::move(recipientProfileID)] {
            auto cursor = execute(Statement::getAcknowledgementPS, {messageID, recipientProfileID});
            return cursor && cursor->nextObject().has_value();
        });
}

Promise<std::shared_ptr<ChatMessage>> TovrinPersistence::getMostRecentChatMessage() {
    return executeWithDatabase<std::shared_ptr<ChatMessage>>([this]() -> std::shared_ptr<ChatMessage> {
        auto cursor = execute(Statement::getMostRecentChatMessagePS);
        const auto row = cursor ? cursor->nextObject() : std::nullopt;
        return row ? chatMessageFromRow(*row) : nullptr;
    });
}

Promise<QHash<QString, TovrinPersistence::StoredPlace>> TovrinPersistence::getPlacesOfChatMessagesWithIDs(
    QStringList messageIDs) {
    using Places = QHash<QString, StoredPlace>;
    return executeWithDatabase<Places>([this, messageIDs = std::move(messageIDs)] {
        Places places;
        for (const QString& messageID : messageIDs) {
            auto cursor = execute(Statement::getChatMessagePlacePS, {messageID});
            const auto row = cursor ? cursor->nextObject() : std::nullopt;
            if (!row) continue;
            if (const auto place = row->dateForColumn(0))
                places.insert(messageID, {*place, row->boolForColumn(1)});
        }
        return places;
    });
}

Promise<QHash<QString, TovrinPersistence::StoredChatMessage>> TovrinPersistence::getChatMessagesWithIDs(
    QStringList messageIDs) {
    using Messages = QHash<QString, StoredChatMessage>;
    return executeWithDatabase<Messages>([this, messageIDs = std::move(messageIDs)] {
        Messages messages;
        for (const QString& messageID : messageIDs) {
            auto cursor = execute(Statement::getChatMessageByIDPS, {messageID});
            const auto row = cursor ? cursor->nextObject() : std::nullopt;
            if (auto message = row ? chatMessageFromRow(*row) : nullptr)
                messages.insert(messageID, {std::move(message), row->boolForColumn(9)});
        }
        return messages;
    });
}

Promise<std::vector<std::shared_ptr<ChatMessage>>> TovrinPersistence::getChatMessagesExchangedWithProfileID(
    QString profileID, Date edge, quint64 limit, QStringList readAtEdge) {
    using Messages = std::vector<std::shared_ptr<ChatMessage>>;
    const QString read = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(readAtEdge)).toJson(QJsonDocument::Compact));
    return executeWithDatabase<Messages>([this, profileID = std::move(profileID), edge, limit, read] {
        Messages messages;
        auto cursor = execute(Statement::getChatMessagesPS, {profileID, edge, read, limit});
        if (!cursor) return messages;
        while (const auto row = cursor->nextObject()) {
            if (auto message = chatMessageFromRow(*row)) messages.push_back(std::move(message));
        }
        return messages;
    });
}

// Conversations and archive positions

Promise<std::vector<std::shared_ptr<ConversationSummary>>>
TovrinPersistence::getConversationSummariesOlderThan(std::optional<Date> olderThan, quint64 limit,
                                                     std::optional<QString> olderThanMessageID) {
    using Summaries = std::vector<std::shared_ptr<ConversationSummary>>;
    // The first page ends at no date: a conversation whose newest message is dated ahead of this
    // device's clock is still listed.
    const Date date = olderThan.value_or(Date::distantFuture());
    return executeWithDatabase<Summaries>([this, date, limit, edge = std::move(olderThanMessageID)] {
        Summaries summaries;
        auto cursor = execute(Statement::getConversationSummariesPS, {date, edge, limit});
        if (!cursor) return summaries;
        while (const auto row = cursor->nextObject()) {
            auto message = chatMessageFromRow(*row);
            if (!message) continue;
            const QString peer = message->exchangedInConversationWithProfileID();
            // A message stored from the inbox list is placed for now, until its chat places it.
            const bool placedForNow = !row->boolForColumn(8);
            summaries.push_back(std::make_shared<ConversationSummary>(
                peer, quint32(row->unsignedIntegerForColumn(9)), row->boolForColumn(10), std::move(message),
                std::nullopt, placedForNow, storedNearbyUser(*row, 11)));
        }
        return summaries;
    });
}

Promise<bool> TovrinPersistence::removeAllConversationSummaries() {
    return executeWithDatabase<bool>(
        [this] { return executeWrite(Statement::removeAllConversationSummariesPS); });
}

Promise<bool> TovrinPersistence::removeFailedChatMessageWithID(QString messageID) {
    return executeWithDatabase<bool>([this, messageID = std::move(messageID)] {
        // What hangs on the message (its deletions and acknowledgements) goes with it.
        database_->executeSQLBatch(QStringLiteral("PRAGMA foreign_keys = ON;"));
        const bool removed = executeWrite(Statement::removeFailedChatMessagePS, {messageID});
        database_->executeSQLBatch(QStringLiteral("PRAGMA foreign_keys = OFF;"));
        return removed;
    });
}

Promise<bool> TovrinPersistence::removeConversationForProfileID(QString profileID) {
    return executeWithDatabase<bool>([this, profileID = std::move(profileID)] {
        return executeWrite(Statement::removeConversationSummaryPS, {profileID});
    });
}

Promise<bool> TovrinPersistence::updateConversationForProfileID(QString profileID, quint64 unreadCount,
                                                                bool unreadPhoto) {
    return executeWithDatabase<bool>([this, profileID = std::move(profileID), unreadCount, unreadPhoto] {
        return executeWrite(Statement::updateConversationPS, {profileID, unreadCount, unreadPhoto});
    });
}

Promise<bool> TovrinPersistence::updateInboxHistoryForProfileID(QString profileID,
                                                                ArchiveMessageResultIDs ids) {
    return executeWithDatabase<bool>([this, profileID = std::move(profileID), ids = std::move(ids)] {
        return executeWrite(Statement::updateXMPPResultIDContainerPS,
                            {profileID, ids.oldestArchiveResultID(), ids.newestArchiveResultID()});
    });
}

Promise<ArchiveMessageResultIDs> TovrinPersistence::getArchiveMessageResultIDsForTargetProfileID(
    QString profileID) {
    return executeWithDatabase<ArchiveMessageResultIDs>([this, profileID = std::move(profileID)] {
        auto cursor = execute(Statement::getXMPPResultIDContainerPS, {profileID});
        const auto row = cursor ? cursor->nextObject() : std::nullopt;
        if (!row) return ArchiveMessageResultIDs();
        return ArchiveMessageResultIDs(row->stringForColumn(0), row->stringForColumn(1));
    });
}

// Profiles

Promise<bool> TovrinPersistence::saveNearbyUser(const std::shared_ptr<NearbyUser>& user) {
    if (!user || user->profileID().isEmpty()) return executeOnSqlQueue<bool>([] { return false; });
    ProfileRow row = profileRow(*user);
    // A grid page saves each of its users at once: one commit for all of them, not one each.
    const std::lock_guard lock(batchMutex_);
    WriteBatch& batch = openBatch();
    batch.profiles.push_back(std::move(row));
    if (!batch.profilesSaved) batch.profilesSaved = Promise<bool>::pending();
    return batch.profilesSaved->first;
}

Promise<bool> TovrinPersistence::saveNearbyUsers(
    const std::vector<std::shared_ptr<const NearbyUser>>& users) {
    std::vector<ProfileRow> rows;
    rows.reserve(users.size());
    for (const auto& user : users) rows.push_back(profileRow(*user));
    return executeWithDatabase<bool>([this, rows = std::move(rows)] { return writeProfileRows(rows); });
}

// The batch goes to the queue complete, once the main thread is back in its event loop (or before
// any later work), so the queue never takes half a page and keeps the order things were asked in.
TovrinPersistence::WriteBatch& TovrinPersistence::openBatch() {
    if (!openBatch_) {
        openBatch_ = std::make_shared<WriteBatch>();
        // The store stays until its batch is queued, as it would for any queued block.
        MainQueue::async([self = shared_from_this()] { self->flushOpenBatch(); });
    }
    return *openBatch_;
}

void TovrinPersistence::flushOpenBatch() {
    const std::lock_guard lock(batchMutex_);
    if (!openBatch_) return;
    const std::shared_ptr<WriteBatch> batch = std::move(openBatch_);
    openBatch_.reset();
    // Settled in the queue's order, as any queued block's promise.
    threadTrampoline_->executeBackgroundThreadBlock(
        [self = shared_from_this(), batch] {
            self->setUpOnQueue(true);
            self->writeBatch(*batch);
        },
        [batch] {
            if (batch->profilesSaved) batch->profilesSaved->second.fulfill(batch->profilesWritten);
            for (const auto& save : batch->messageSaves) save.resolver.fulfill(save.written);
        });
}

void TovrinPersistence::writeBatch(WriteBatch& batch) {
    if (!database_) return;
    const bool began = database_->executeSQLBatch(QStringLiteral("BEGIN TRANSACTION;"));
    batch.profilesWritten = writeProfileRowStatements(batch.profiles);
    if (!began) return;
    for (auto& save : batch.messageSaves) {
        if (!database_->executeSQLBatch(QStringLiteral("SAVEPOINT messages;"))) continue;
        save.written = std::all_of(save.messages.begin(), save.messages.end(), [this](const auto& message) {
            return message && saveDirectedMessage(*message);
        });
        if (!save.written) database_->executeSQLBatch(QStringLiteral("ROLLBACK TO messages;"));
        database_->executeSQLBatch(QStringLiteral("RELEASE messages;"));
    }
    if (!database_->executeSQLBatch(QStringLiteral("COMMIT;"))) {
        database_->executeSQLBatch(QStringLiteral("ROLLBACK;"));
        batch.profilesWritten = false;
        for (auto& save : batch.messageSaves) save.written = false;
    }
}

// Written straight to text, the mapping costs the caller's thread less than the copy it replaces.
TovrinPersistence::ProfileRow TovrinPersistence::profileRow(const NearbyUser& user) const {
    return {user.profileID(), user.displayName(), user.isFavorite(),
            nearbyUserJSONMapper_->JSONDataWithNearbyUser(user)};
}

bool TovrinPersistence::writeProfileRows(const std::vector<ProfileRow>& rows) {
    const bool began = database_->executeSQLBatch(QStringLiteral("BEGIN TRANSACTION;"));
    const bool allSaved = writeProfileRowStatements(rows);
    if (began && !database_->executeSQLBatch(QStringLiteral("COMMIT;"))) {
        database_->executeSQLBatch(QStringLiteral("ROLLBACK;"));
        return false;
    }
    return allSaved;
}

// Each row stands on its own: one that fails does not take the others back.
bool TovrinPersistence::writeProfileRowStatements(const std::vector<ProfileRow>& rows) {
    bool allSaved = true;
    for (const auto& row : rows) {
        allSaved = executeWrite(Statement::saveNearbyUserPS,
                                {row.profileID, row.displayName, row.isFavorite, row.json}) &&
                   allSaved;
    }
    return allSaved;
}

Promise<std::shared_ptr<NearbyUser>> TovrinPersistence::getNearbyUserForProfileID(QString profileID) {
    return executeWithDatabase<std::shared_ptr<NearbyUser>>(
        [this, profileID = std::move(profileID)]() -> std::shared_ptr<NearbyUser> {
            auto cursor = execute(Statement::getNearbyUserPS, {profileID});
            const auto row = cursor ? cursor->nextObject() : std::nullopt;
            return row ? storedNearbyUser(*row, 0) : nullptr;
        });
}

// Its online flag computed afresh from its last-seen date.
std::shared_ptr<NearbyUser> TovrinPersistence::storedNearbyUser(const Row& row, int column) const {
    const auto json = parseStoredJSON(row.dataForColumn(column));
    if (!json || !json->isObject()) return nullptr;
    return nearbyUserJSONMapper_->nearbyUserWithJSONDictionary(json->toObject());
}

// Named JSON objects

Promise<bool> TovrinPersistence::saveJSONObjectOfType(QString type, QJsonValue JSONRepresentation) {
    const bool accepted = isContainer(JSONRepresentation);
    const QByteArray json = accepted ? JSON::serialize(JSONRepresentation) : QByteArray();
    return executeWithDatabase<bool>([this, type = std::move(type), json, accepted] {
        return accepted && executeWrite(Statement::saveJSONObjectPS, {type, json});
    });
}

std::optional<QJsonValue> TovrinPersistence::readJSONObject(const QString& type) {
    auto cursor = execute(Statement::getJSONObjectPS, {type});
    const auto row = cursor ? cursor->nextObject() : std::nullopt;
    if (!row) return std::nullopt;
    return parseStoredJSON(row->dataForColumn(0));
}

Promise<std::optional<QJsonValue>> TovrinPersistence::getObjectOfType(QString type) {
    return getObjectOfType<std::optional<QJsonValue>>(std::move(type),
                                                      [](const QJsonValue& value) { return value; });
}

Promise<bool> TovrinPersistence::saveImageHashes(const QStringList& imageHashes) {
    return saveJSONObjectOfType(kImageHashObjectType, QJsonArray::fromStringList(imageHashes));
}

Promise<std::optional<QStringList>> TovrinPersistence::getImageHashes() {
    return getObjectOfType<std::optional<QStringList>>(kImageHashObjectType, stringList);
}

Promise<bool> TovrinPersistence::saveSavedPhrases(const QStringList& savedPhrases) {
    return saveJSONObjectOfType(kSavedPhrasesObjectType, QJsonArray::fromStringList(savedPhrases));
}

Promise<std::optional<QStringList>> TovrinPersistence::getSavedPhrases() {
    return getObjectOfType<std::optional<QStringList>>(kSavedPhrasesObjectType, stringList);
}

Promise<bool> TovrinPersistence::saveFilter(const Filter& filter) {
    return saveJSONObjectOfType(kFilterObjectType, filterJSONMapper_->JSONDictionaryWithFilter(filter));
}

Promise<std::shared_ptr<Filter>> TovrinPersistence::getFilter() {
    return getObjectOfType<std::shared_ptr<Filter>>(
        kFilterObjectType, [mapper = filterJSONMapper_](const QJsonValue& value) {
            return mapper->filterWithJSONDictionary(value.toObject());
        });
}

Promise<bool> TovrinPersistence::saveCascadeFilter(const CascadeFilter& cascadeFilter) {
    return saveJSONObjectOfType(kCascadeFilterObjectType,
                                cascadeFilterJSONMapper_->JSONDictionaryWithCascadeFilter(cascadeFilter));
}

Promise<std::shared_ptr<CascadeFilter>> TovrinPersistence::getCascadeFilter() {
    return getObjectOfType<std::shared_ptr<CascadeFilter>>(
        kCascadeFilterObjectType, [mapper = cascadeFilterJSONMapper_](const QJsonValue& value) {
            return mapper->cascadeFilterWithJSONDictionary(value.toObject());
        });
}

Promise<bool> TovrinPersistence::saveConfigurationRules(const ConfigurationRules& rules) {
    return saveJSONObjectOfType(kRulesObjectType,
                                rulesJSONMapper_->JSONDictionaryWithConfigurationRules(rules));
}

Promise<std::shared_ptr<ConfigurationRules>> TovrinPersistence::getConfigurationRules() {
    return getObjectOfType<std::shared_ptr<ConfigurationRules>>(
        kRulesObjectType, [mapper = rulesJSONMapper_](const QJsonValue& value) {
            return mapper->configurationRulesWithJSONDictionary(value.toObject());
        });
}

Promise<bool> TovrinPersistence::saveLastSeenMessageInfo(const LastSeenMessageInfo& info) {
    return saveJSONObjectOfType(kLastSeenMessageInfoObjectType,
                                lastSeenMessageInfoJSONMapper_->JSONDictionaryWithLastSeenMessageInfo(info));
}

Promise<std::shared_ptr<LastSeenMessageInfo>> TovrinPersistence::getLastSeenMessageInfo() {
    return getObjectOfType<std::shared_ptr<LastSeenMessageInfo>>(
        kLastSeenMessageInfoObjectType, [mapper = lastSeenMessageInfoJSONMapper_](const QJsonValue& value) {
            return mapper->lastSeenMessageInfoWithJSONDictionary(value.toObject());
        });
}

// Broadcast messages

Promise<bool> TovrinPersistence::saveBroadcastMessageID(QString broadcastMessageID, Date expirationDate) {
    return executeWithDatabase<bool>(
        [this, broadcastMessageID = std::move(broadcastMessageID), expirationDate] {
            return executeWrite(Statement::saveBroadcastMessagePS, {broadcastMessageID, expirationDate});
        });
}

Promise<bool> TovrinPersistence::broadcastMessageIDExists(QString broadcastMessageID) {
    return executeWithDatabase<bool>([this, broadcastMessageID = std::move(broadcastMessageID)] {
        auto cursor = execute(Statement::broadcastMessageIDExistsPS, {broadcastMessageID});
        const auto row = cursor ? cursor->nextObject() : std::nullopt;
        return row && row->boolForColumn(0);
    });
}

Promise<bool> TovrinPersistence::removeExpiredBroadcastMessages() {
    return executeWithDatabase<bool>([this] {
        return executeWrite(Statement::removeExpiredBroadcastMessagesPS,
                            {currentDateProvider_->currentDate()});
    });
}

}  // namespace tovrin
