#pragma once

#include <QHash>
#include <QJsonValue>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "Chat/ArchiveMessageResultIDs.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Helpers/ThreadTrampoline.h"
#include "InjectorKeys.h"
#include "Persistence/DatabaseFileRegistry.h"
#include "Persistence/databasewrapper/Binding.h"
#include "platform/di/Inject.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class CascadeFilter;
class CascadeFilterJSONMapper;
class ChatMessage;
class ConfigurationRules;
class ConversationSummary;
class Cursor;
class Database;
class DirectedMessage;
class Filter;
class FilterJSONMapper;
class LastSeenMessageInfo;
class LastSeenMessageInfoJSONMapper;
class NearbyUser;
class NearbyUserJSONMapper;
class PreparedStatement;
class Row;
class RulesJSONMapper;

// Names under which the JSON objects are stored.
inline const QString kImageHashObjectType = QStringLiteral("ImageHash");
inline const QString kSavedPhrasesObjectType = QStringLiteral("SavedPhrases");
inline const QString kFilterObjectType = QStringLiteral("Filter");
inline const QString kCascadeFilterObjectType = QStringLiteral("CascadeFilter");
inline const QString kRulesObjectType = QStringLiteral("Rules");
inline const QString kLastSeenMessageInfoObjectType = QStringLiteral("LastSeenMessageInfo");

// The signed-in member's local store: one SQLite file at schema version 21, any other version
// replaced by an empty file. Every operation runs on the store's own serial queue, in call order,
// and settles its promise on the main queue in the same order; promises never reject. A write
// resolves true when its statement ran, a read with its value or with nothing. No SQL runs on the
// calling thread, construction included: the store's queue sets the file up before its first block
// (after waiting for an earlier store's pending deletion of the file), so a store never used never
// touches its file. The file is kept in write-ahead-log mode with `synchronous=NORMAL`: a resolved
// write survives the process being killed.
//
// A file that cannot be opened leaves the store degraded: writes resolve false and reads nothing.
// So does a store after `deleteDatabase`.
class TovrinPersistence : public std::enable_shared_from_this<TovrinPersistence> {
public:
    static constexpr int schemaVersion = 21;

    // The statements the store prepares, each once, and reuses.
    enum class Statement : int {
        insertConversationPS,
        saveChatMessagePS,
        saveChatMessageFromConversationPS,
        saveDeletionMessagePS,
        saveAcknowledgementPS,
        getAcknowledgementPS,
        removeOldDirectedMessagesPS,
        removeFailedChatMessagePS,
        getChatMessagePlacePS,
        getChatMessageByIDPS,
        getMostRecentChatMessagePS,
        getChatMessagesPS,
        getConversationSummariesPS,
        removeAllConversationSummariesPS,
        removeConversationSummaryPS,
        updateConversationPS,
        updateXMPPResultIDContainerPS,
        getXMPPResultIDContainerPS,
        saveBroadcastMessagePS,
        broadcastMessageIDExistsPS,
        removeExpiredBroadcastMessagesPS,
        saveJSONObjectPS,
        getJSONObjectPS,
        saveNearbyUserPS,
        getNearbyUserPS,
        count,
    };
    struct StatementSQL {
        Statement statement;
        const char* sql;
    };
    // Each statement with its SQL, one row apiece.
    static std::span<const StatementSQL> statementTable();

    TovrinPersistence(std::shared_ptr<Database> database,
                      std::shared_ptr<NearbyUserJSONMapper> nearbyUserJSONMapper,
                      std::shared_ptr<FilterJSONMapper> filterJSONMapper,
                      std::shared_ptr<CascadeFilterJSONMapper> cascadeFilterJSONMapper,
                      std::shared_ptr<RulesJSONMapper> rulesJSONMapper,
                      std::shared_ptr<LastSeenMessageInfoJSONMapper> lastSeenMessageInfoJSONMapper,
                      std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                      std::shared_ptr<ThreadTrampoline> threadTrampoline);
    ~TovrinPersistence();

    TovrinPersistence(const TovrinPersistence&) = delete;
    TovrinPersistence& operator=(const TovrinPersistence&) = delete;

    using Dependencies =
        Inject<Named<Database, InjectorKeyTovrinDatabase>, NearbyUserJSONMapper, FilterJSONMapper,
               CascadeFilterJSONMapper, RulesJSONMapper, LastSeenMessageInfoJSONMapper,
               DeviceCurrentDateProvider, Named<ThreadTrampoline, InjectorKeyPersistenceThreadTrampoline>>;

    // The block runs on the store's queue; its result settles the promise on the main queue. A
    // queued block keeps the store alive until it has run.
    template <class T>
    Promise<T> executeOnSqlQueue(std::function<T()> block);
    // Settles true once the work queued before it has run (saves still gathering included). Sets
    // nothing up: a store never used builds no file for it.
    Promise<bool> waitForQueuedWork();
    // BEGIN, the block, then COMMIT when it returns true, else ROLLBACK. True only after a
    // successful COMMIT; when BEGIN fails the block does not run.
    Promise<bool> executeTransactionOnSqlQueue(std::function<bool()> block);

    // Closes the database and removes its file (with the journal siblings) on the store's queue;
    // resolves true once that was attempted. A store made meanwhile on the same file waits for it
    // on its own queue.
    Promise<bool> deleteDatabase();

    // Chat messages, deletions and acknowledgements. All of one call or none is written; the calls
    // of a turn of the main loop share one commit, as profile saves do.
    Promise<bool> saveDirectedMessages(std::vector<std::shared_ptr<DirectedMessage>> messages);
    Promise<bool> removeDirectedMessagesSentBeforeDate(Date date);
    // The message of that id, only while it is marked failed (its content went again as a new one).
    Promise<bool> removeFailedChatMessageWithID(QString messageID);
    // Whether the message's recipient's received marker for it is stored.
    Promise<bool> hasChatMessageBeenAcknowledgedWithMessageID(QString messageID, QString recipientProfileID);
    Promise<std::shared_ptr<ChatMessage>> getMostRecentChatMessage();
    // Where the stored messages of those ids are placed, by id, and whether the chat placed each
    // (the inbox list placed the others); the ids not stored are absent.
    struct StoredPlace {
        Date place;
        bool placedByTheChat = false;
    };
    Promise<QHash<QString, StoredPlace>> getPlacesOfChatMessagesWithIDs(QStringList messageIDs);
    // The messages the chat stored under those ids (not those the inbox list placed for now), by id,
    // each with whether the member deleted it.
    struct StoredChatMessage {
        std::shared_ptr<ChatMessage> message;
        bool deleted = false;
    };
    Promise<QHash<QString, StoredChatMessage>> getChatMessagesWithIDs(QStringList messageIDs);
    // Newest first, from the page's edge on: the stored messages sent before `edge`, and, once pages
    // read some of those sent at `edge` itself (`readAtEdge`), the others of that moment.
    Promise<std::vector<std::shared_ptr<ChatMessage>>> getChatMessagesExchangedWithProfileID(
        QString profileID, Date edge, quint64 limit, QStringList readAtEdge = {});

    // Conversations and archive positions. The edge as for the chat messages: the most recent
    // message of the page's last row; without a date, the first page. Each row comes with its
    // peer's stored record, when there is one.
    Promise<std::vector<std::shared_ptr<ConversationSummary>>> getConversationSummariesOlderThan(
        std::optional<Date> olderThan, quint64 limit,
        std::optional<QString> olderThanMessageID = std::nullopt);
    Promise<bool> removeAllConversationSummaries();
    Promise<bool> removeConversationForProfileID(QString profileID);
    Promise<bool> updateConversationForProfileID(QString profileID, quint64 unreadCount, bool unreadPhoto);
    Promise<bool> updateInboxHistoryForProfileID(QString profileID,
                                                 ArchiveMessageResultIDs archiveMessageResultIDs);
    Promise<ArchiveMessageResultIDs> getArchiveMessageResultIDsForTargetProfileID(QString profileID);

    // Profiles. Saves made one after another, with no other work queued between them, are queued
    // together when the main thread next runs its event loop and written in one transaction that
    // they share the outcome of; a save is never written after work queued later.
    Promise<bool> saveNearbyUser(const std::shared_ptr<NearbyUser>& user);
    // A page of records (none without a profile id), mapped to their rows at the call and written in
    // one transaction behind the work queued before it: one trip to the queue and one back.
    Promise<bool> saveNearbyUsers(const std::vector<std::shared_ptr<const NearbyUser>>& users);
    Promise<std::shared_ptr<NearbyUser>> getNearbyUserForProfileID(QString profileID);

    // Named JSON objects: one per type, a new save replacing the old. Only arrays and objects.
    Promise<bool> saveJSONObjectOfType(QString type, QJsonValue JSONRepresentation);
    Promise<std::optional<QJsonValue>> getObjectOfType(QString type);
    // A stored value that does not parse reads as nothing; the conversion runs on the store's queue.
    template <class T>
    Promise<T> getObjectOfType(QString type, std::function<T(const QJsonValue&)> conversionBlock);

    Promise<bool> saveImageHashes(const QStringList& imageHashes);
    Promise<std::optional<QStringList>> getImageHashes();
    Promise<bool> saveSavedPhrases(const QStringList& savedPhrases);
    Promise<std::optional<QStringList>> getSavedPhrases();
    Promise<bool> saveFilter(const Filter& filter);
    Promise<std::shared_ptr<Filter>> getFilter();
    Promise<bool> saveCascadeFilter(const CascadeFilter& cascadeFilter);
    Promise<std::shared_ptr<CascadeFilter>> getCascadeFilter();
    Promise<bool> saveConfigurationRules(const ConfigurationRules& rules);
    Promise<std::shared_ptr<ConfigurationRules>> getConfigurationRules();
    Promise<bool> saveLastSeenMessageInfo(const LastSeenMessageInfo& info);
    Promise<std::shared_ptr<LastSeenMessageInfo>> getLastSeenMessageInfo();

    // Broadcast messages already shown.
    Promise<bool> saveBroadcastMessageID(QString broadcastMessageID, Date expirationDate);
    Promise<bool> broadcastMessageIDExists(QString broadcastMessageID);
    Promise<bool> removeExpiredBroadcastMessages();

    // Only on the store's queue (or in tests, before any operation): nothing once deleted or degraded.
    const std::shared_ptr<Database>& database() const { return database_; }
    const QString& path() const { return path_; }
    const std::shared_ptr<ThreadTrampoline>& threadTrampoline() const { return threadTrampoline_; }

private:
    // A member as its row stores it, mapped when handed over: the record may change on the main
    // thread while the queue writes.
    struct ProfileRow {
        QString profileID;
        QString displayName;
        bool isFavorite = false;
        QByteArray json;
    };
    // The saves asked in one turn of the main loop, written in one transaction. Profile saves share
    // one promise (each row stands on its own); each call's messages are written whole or not at all.
    struct WriteBatch {
        struct Messages {
            std::vector<std::shared_ptr<DirectedMessage>> messages;
            Resolver<bool> resolver;
            bool written = false;  // on the queue, then read by the completion
        };
        std::vector<ProfileRow> profiles;
        std::optional<std::pair<Promise<bool>, Resolver<bool>>> profilesSaved;
        bool profilesWritten = false;
        std::vector<Messages> messageSaves;
    };

    // The block on the queue, after the file was set up unless `buildsFile` is false.
    template <class T>
    void enqueueOnSqlQueue(Resolver<T> resolver, bool buildsFile, std::function<T()> block);
    // The batch later saves of this turn join, opened (and queued at the turn's end) if none is.
    // Holds `batchMutex_`.
    WriteBatch& openBatch();
    // Queues the open batch, if any: later saves start a batch of their own.
    void flushOpenBatch();
    // On the queue: the batch in one transaction; each call's messages under a savepoint of their own.
    void writeBatch(WriteBatch& batch);
    ProfileRow profileRow(const NearbyUser& user) const;
    bool writeProfileRows(const std::vector<ProfileRow>& rows);
    bool writeProfileRowStatements(const std::vector<ProfileRow>& rows);

    void bootstrapDatabase(bool reopen);
    // First thing on the queue: waits for the deletion pending at construction, then (unless the
    // block only removes the file) opens or builds the file.
    void setUpOnQueue(bool buildsFile);
    void enableWriteAheadLog();
    bool buildSchemaInEmptyFile();
    void replaceWithEmptyDatabase();
    void runDegraded(const QString& reason);

    template <class T>
    Promise<T> executeWithDatabase(std::function<T()> block, T whenDegraded = T{});
    bool runTransaction(const std::function<bool()>& block);
    // The statement, compiled on first use against the current database and then reused.
    const std::shared_ptr<PreparedStatement>& preparedStatement(Statement statement);
    std::shared_ptr<Cursor> execute(Statement statement, const std::vector<Binding>& bindings = {});
    bool executeWrite(Statement statement, const std::vector<Binding>& bindings = {});

    bool saveDirectedMessage(const DirectedMessage& message);
    bool saveChatMessage(const ChatMessage& message);
    bool saveDeletionMessage(const DirectedMessage& message);
    bool saveAcknowledgement(const DirectedMessage& message);
    std::shared_ptr<ChatMessage> chatMessageFromRow(const Row& row) const;
    // The member record stored as JSON in that column; null for none or one that does not read.
    std::shared_ptr<NearbyUser> storedNearbyUser(const Row& row, int column) const;
    std::optional<QJsonValue> readJSONObject(const QString& type);

    std::shared_ptr<Database> database_;
    std::shared_ptr<NearbyUserJSONMapper> nearbyUserJSONMapper_;
    std::shared_ptr<FilterJSONMapper> filterJSONMapper_;
    std::shared_ptr<CascadeFilterJSONMapper> cascadeFilterJSONMapper_;
    std::shared_ptr<RulesJSONMapper> rulesJSONMapper_;
    std::shared_ptr<LastSeenMessageInfoJSONMapper> lastSeenMessageInfoJSONMapper_;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<ThreadTrampoline> threadTrampoline_;
    const QString path_;
    std::vector<std::shared_ptr<PreparedStatement>> statements_;
    // The deletion pending at construction; set up to it, then touched only on the store's queue.
    std::optional<DatabaseFileRegistry::Ticket> awaitedDeletion_;
    bool isSetUp_ = false;  // on the store's queue only
    std::mutex batchMutex_;
    // The batch not yet on the queue that further saves may join.
    std::shared_ptr<WriteBatch> openBatch_;
};

template <class T>
Promise<T> TovrinPersistence::executeOnSqlQueue(std::function<T()> block) {
    flushOpenBatch();
    auto [promise, resolver] = Promise<T>::pending();
    enqueueOnSqlQueue<T>(resolver, true, std::move(block));
    return promise;
}

template <class T>
void TovrinPersistence::enqueueOnSqlQueue(Resolver<T> resolver, bool buildsFile, std::function<T()> block) {
    auto result = std::make_shared<std::optional<T>>();
    threadTrampoline_->executeBackgroundThreadBlock(
        [self = shared_from_this(), block = std::move(block), result, buildsFile] {
            self->setUpOnQueue(buildsFile);
            result->emplace(block());
        },
        [resolver = std::move(resolver), result] { resolver.fulfill(std::move(**result)); });
}

template <class T>
Promise<T> TovrinPersistence::executeWithDatabase(std::function<T()> block, T whenDegraded) {
    return executeOnSqlQueue<T>(
        [this, block = std::move(block), whenDegraded = std::move(whenDegraded)]() -> T {
            if (!database_) return whenDegraded;
            return block();
        });
}

template <class T>
Promise<T> TovrinPersistence::getObjectOfType(QString type,
                                              std::function<T(const QJsonValue&)> conversionBlock) {
    return executeWithDatabase<T>(
        [this, type = std::move(type), conversionBlock = std::move(conversionBlock)]() -> T {
            const auto value = readJSONObject(type);
            if (!value) return T{};
            return conversionBlock(*value);
        });
}

}  // namespace tovrin
