/*
 * Tests how TovrinPersistence sets up, guards and deletes its SQLite file. Setup runs on the
 * store's own queue before its first block. A missing file, or one at version 0, 20 or 22, is
 * rebuilt with the schema, while a file at 21 is kept as it is, and new, kept and rebuilt files
 * all end in write-ahead-log mode with NORMAL sync. SQL through the store's connection on the main
 * thread stops the process, and promises settle on the main queue in call order. TransactionTest
 * covers commit, rollback and failed BEGIN or COMMIT, and DeletionTest covers deleteDatabase
 * through the shared DatabaseFileRegistry, whose file remover tests swap and restore.
 */
#include "Persistence/TovrinPersistence.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

#include "Persistence/DatabaseFileRegistry.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/databasewrapper/Cursor.h"
#include "platform/foundation/MainQueue.h"

namespace tovrin {
namespace {

using test::await;

class TovrinPersistenceTest : public testing::Test {
protected:
    test::TemporaryStore files;

    // Runs SQL on a connection of the test's own and gives the first column of each row.
    QStringList query(const QString& sql) {
        QStringList values;
        auto database = files.open();
        auto cursor = database->executeSQL(sql);
        while (const auto row = cursor->nextObject()) values << row->stringForColumn(0).value_or("NULL");
        return values;
    }

    // Waits until the store's queue has set its file up, which it does before its first block.
    static void setUp(const std::shared_ptr<TovrinPersistence>& store) {
        // An empty block is enough, since its promise settles only after setup and the block have
        // both run.
        EXPECT_TRUE(await(store->executeOnSqlQueue<bool>([] { return true; })));
    }

    // Leaves a file with a table Old holding one row at the given user_version, so a later check
    // for Old tells whether the store kept the file or rebuilt it.
    void writeFileAtVersion(int version) {
        auto database = files.open();
        database->executeSQLBatch(
            QStringLiteral("CREATE TABLE Old (x); INSERT INTO Old VALUES (1); PRAGMA user_version = %1;")
                .arg(version));
    }
};

TEST_F(TovrinPersistenceTest, AMissingFileIsCreatedWithTheWholeSchema) {
    auto store = files.make();
    setUp(store);
    // The schema version a finished setup writes.
    EXPECT_EQ(query("PRAGMA user_version;"), QStringList{"21"});
    // sqlite_master lists tables, explicit indexes and the sqlite_autoindex entries SQLite makes
    // for UNIQUE or PRIMARY KEY columns, all sorted here by name.
    EXPECT_EQ(query("SELECT name FROM sqlite_master ORDER BY name;"),
              QStringList({"BroadcastMessages", "ChatMessageAcknowledgements", "ChatMessageDeletions",
                           "ChatMessages", "Conversations", "InboxHistory",
                           "Index_ChatMessages_exchangedWithProfileID_sentTimestamp",
                           "Index_ChatMessages_sentTimestamp", "Index_ChatMessages_status", "JSONObjects",
                           "Profiles", "sqlite_autoindex_BroadcastMessages_1",
                           "sqlite_autoindex_ChatMessageDeletions_1", "sqlite_autoindex_ChatMessages_1",
                           "sqlite_autoindex_Conversations_1", "sqlite_autoindex_InboxHistory_1",
                           "sqlite_autoindex_JSONObjects_1", "sqlite_autoindex_Profiles_1"}));
    EXPECT_EQ(
        query("SELECT sql FROM sqlite_master WHERE name = 'ChatMessages';"),
        QStringList{
            "CREATE TABLE ChatMessages (messageID TEXT UNIQUE NOT NULL, exchangedWithProfileID TEXT NOT "
            "NULL, senderProfileID TEXT NOT NULL, targetProfileID TEXT NOT NULL, sentTimestamp INTEGER "
            "NOT NULL, status INTEGER NOT NULL, text TEXT, imageHash TEXT, locationString TEXT, "
            "didReceiveFromXMPP INTEGER NOT NULL DEFAULT 0)"});
}

TEST_F(TovrinPersistenceTest, OnlyAFileAtVersion21IsKept) {
    // Versions below, at and above 21, where only 21 is kept, so a newer file is rebuilt as well.
    // Each round first removes the file the previous round left.
    for (const int version : {0, 20, 21, 22}) {
        QFile::remove(files.path());
        writeFileAtVersion(version);
        auto store = files.make();
        setUp(store);
        // Drops the test's reference once setup has been awaited, before the checks open their own
        // connection.
        store.reset();
        const bool kept = version == 21;
        EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'Old';"),
                  QStringList{kept ? "1" : "0"})
            << version;
        EXPECT_EQ(query("PRAGMA user_version;"), QStringList{"21"}) << version;
        // A kept file stays exactly as it was; a rebuilt one has the schema.
        EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'ChatMessages';"),
                  QStringList{kept ? "0" : "1"});
    }
}

// A store of the previous session may still hold the file while the next one sets it up: the
// member's data must survive that, whatever the timing.
TEST_F(TovrinPersistenceTest, AFileAnotherConnectionHoldsIsNeverReplaced) {
    auto first = files.make();
    // An expiry 10,000,000,000 seconds after the epoch, far ahead of any clock used here.
    ASSERT_TRUE(await(first->saveBroadcastMessageID("kept", Date(1e10))));
    first.reset();
    auto holder = files.open();
    // With locking_mode EXCLUSIVE and an open exclusive transaction that has read the file, this
    // connection keeps the file locked while the second store sets up.
    ASSERT_TRUE(holder->executeSQLBatch(QStringLiteral(
        "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master;")));

    auto second = files.make();
    setUp(second);
    second.reset();
    // The lock is released only after the second store is gone, so the check sees the file exactly
    // as the second store left it.
    holder->close();

    EXPECT_EQ(query("SELECT count(*) FROM BroadcastMessages;"), QStringList{"1"});
}

TEST_F(TovrinPersistenceTest, AFileThatIsNoDatabaseIsReplaced) {
    QFile file(files.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of x carry no SQLite header, so SQLite does not treat the file as a database, and
    // the store must replace it.
    file.write(QByteArray(4096, 'x'));
    file.close();
    auto store = files.make();
    // The save succeeds on the rebuilt file.
    EXPECT_TRUE(await(store->saveBroadcastMessageID("id", Date(1e10))));
    EXPECT_EQ(query("PRAGMA user_version;"), QStringList{"21"});
}

TEST_F(TovrinPersistenceTest, PromisesSettleOnTheMainQueueInCallOrder) {
    auto store = files.make();
    std::vector<int> order;
    std::vector<Promise<bool>> promises;
    // Odd indices save their own number, and even indices ask for the number one below, which the
    // call just before saved. Index 0 asks for -1, which is never saved, hence the index > 0 guard
    // below.
    for (int index = 0; index < 200; ++index) {
        auto promise = index % 2 ? store->saveBroadcastMessageID(QString::number(index), Date(1e10))
                                 : store->broadcastMessageIDExists(QString::number(index - 1));
        // The callback runs on the main queue, and appending index there records the order in
        // which promises settled.
        promises.push_back(promise.then([&order, index](bool value) {
            EXPECT_TRUE(MainQueue::isMainThread());
            // Every read sees the write asked for just before it.
            if (index > 0 && index % 2 == 0) {
                EXPECT_TRUE(value) << index;
            }
            order.push_back(index);
            return value;
        }));
    }
    ASSERT_TRUE(test::waitFor(when(promises)));
    ASSERT_EQ(order.size(), 200u);
    // Sorted order means the 200 promises settled in the order they were made.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// A signed-out launch makes the store and never uses it: the main thread must not pay for it.
TEST_F(TovrinPersistenceTest, MakingAStoreRunsNoSQLUntilItsQueueSetsTheFileUp) {
    // Two cases: no file at all, and a file at version 20 that setup will rebuild.
    for (const std::optional<int> versionBefore : {std::optional<int>(), std::optional<int>(20)}) {
        SCOPED_TRACE(versionBefore ? "a file at version 20" : "no file");
        // Removes the file and every sibling databaseFilePaths lists, so each case starts clean.
        for (const QString& file : DatabaseFileRegistry::databaseFilePaths(files.path())) QFile::remove(file);
        if (versionBefore) writeFileAtVersion(*versionBefore);
        auto store = files.make();
        // No commit yet, since making the store ran no work on the file.
        EXPECT_EQ(store->database()->commitCount(), 0u);
        // SQL through the store's connection on the main thread stops the process with this
        // message.
        EXPECT_DEATH(store->database()->executeSQL(QStringLiteral("SELECT 1;")), "SQL on the main thread");
        // The file is untouched so far: still at 20, or 0 where there was no file.
        EXPECT_EQ(query("PRAGMA user_version;"), QStringList{versionBefore ? "20" : "0"});
        // The first block runs off the main thread and already finds setup done at version 21.
        const auto firstLook = await(store->executeOnSqlQueue<std::pair<bool, int>>(
            [&] { return std::pair(MainQueue::isMainThread(), store->database()->userVersion()); }));
        EXPECT_FALSE(firstLook.first);
        EXPECT_EQ(firstLook.second, 21);
    }
}

// As the container makes it: signed out, a store is made and never used, and the launch's quit
// waits for its queue. Neither may leave a file, and the first work opens it off the main thread.
TEST_F(TovrinPersistenceTest, AStoreWhoseConnectionOpensLaterTouchesNoFileBeforeItsFirstWork) {
    // With Opening::Later, neither making the store nor waiting on its empty queue creates the
    // file.
    auto store = files.make(nullptr, Database::Opening::Later);
    EXPECT_FALSE(QFile::exists(files.path()));
    EXPECT_TRUE(await(store->waitForQueuedWork()));
    EXPECT_FALSE(QFile::exists(files.path()));

    // The first real block opens the file on the queue and sets it up.
    const auto firstLook = await(store->executeOnSqlQueue<std::pair<bool, int>>(
        [&] { return std::pair(MainQueue::isMainThread(), store->database()->userVersion()); }));
    EXPECT_FALSE(firstLook.first);
    EXPECT_EQ(firstLook.second, 21);
    EXPECT_EQ(query("PRAGMA user_version;"), QStringList{"21"});
}

TEST_F(TovrinPersistenceTest, WaitingForQueuedWorkSettlesAfterEverythingQueuedBefore) {
    auto store = files.make();
    std::vector<QString> settled;
    // The three entries are queued in this order without awaiting, and waitForQueuedWork must
    // settle only after both earlier ones.
    store->executeOnSqlQueue<bool>([] { return true; }).then([&](bool) { settled.push_back("block"); });
    store->executeTransactionOnSqlQueue([] { return true; }).then([&](bool) {
        settled.push_back("transaction");
    });
    store->waitForQueuedWork().then([&](bool) { settled.push_back("wait"); });
    // runUntil keeps the main loop running until all three have settled.
    EXPECT_TRUE(test::runUntil([&] { return settled.size() == 3; }));
    EXPECT_EQ(settled, (std::vector<QString>{"block", "transaction", "wait"}));
}

TEST_F(TovrinPersistenceTest, NoSQLRunsOnTheMainThreadAfterConstruction) {
    auto store = files.make();
    EXPECT_TRUE(await(store->executeOnSqlQueue<bool>([&] {
        return !MainQueue::isMainThread() &&
               store->database()->executeSQL(QStringLiteral("SELECT 1;")) != nullptr;
    })));
    // The same call that worked inside a queue block stops the process when made on the main
    // thread after construction.
    EXPECT_DEATH(store->database()->executeSQL(QStringLiteral("SELECT 1;")), "SQL on the main thread");
}

// Write-ahead log with NORMAL sync: a commit is in the log, which the system keeps, when the
// promise resolves.
TEST_F(TovrinPersistenceTest, EveryFileIsKeptInWriteAheadLogModeWithNormalSync) {
    struct Case {
        const char* name;
        std::optional<int> versionBefore;
    };
    // New, kept and rebuilt files must all report wal and synchronous 1, which SQLite uses for
    // NORMAL.
    const Case cases[] = {{"a new file", std::nullopt},
                          {"a kept file at version 21", 21},
                          {"a file rebuilt from version 20", 20}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (const QString& file : DatabaseFileRegistry::databaseFilePaths(files.path())) QFile::remove(file);
        if (testCase.versionBefore) writeFileAtVersion(*testCase.versionBefore);
        auto store = files.make();
        const auto pragmas = await(store->executeOnSqlQueue<QStringList>([&] {
            QStringList values;
            for (const char* pragma : {"PRAGMA journal_mode;", "PRAGMA synchronous;"}) {
                auto cursor = store->database()->executeSQL(QString::fromUtf8(pragma));
                values << cursor->nextObject()->stringForColumn(0).value_or("NULL");
            }
            return values;
        }));
        EXPECT_EQ(pragmas, QStringList({"wal", "1"}));
        // The mode belongs to the file: every later connection finds it.
        EXPECT_EQ(query("PRAGMA journal_mode;"), QStringList{"wal"});
    }
}

TEST_F(TovrinPersistenceTest, EveryStatementHasOneRowWhoseSQLPreparesAgainstAFreshFile) {
    using Statement = TovrinPersistence::Statement;
    // statementTable has one row per Statement value below Statement::count. The loop counts the
    // rows naming each value and expects exactly one.
    const auto table = TovrinPersistence::statementTable();
    EXPECT_EQ(table.size(), size_t(Statement::count));
    for (int value = 0; value < int(Statement::count); ++value) {
        const auto rows = std::count_if(table.begin(), table.end(),
                                        [&](const auto& row) { return row.statement == Statement(value); });
        EXPECT_EQ(rows, 1) << "statement " << value;
    }
    // Builds the schema first, so every statement is prepared through the test's own connection
    // against the tables setup makes.
    setUp(files.make());
    auto database = files.open();
    // SQL that does not compile stops the process, naming it.
    for (const auto& row : table) EXPECT_TRUE(database->preparedStatementWithSQL(QString::fromUtf8(row.sql)));
}

class TransactionTest : public TovrinPersistenceTest {
protected:
    // Made from the base fixture's files, which is constructed first.
    std::shared_ptr<TovrinPersistence> store = files.make();

    // Runs SQL through the target store's connection. It is only called inside queue blocks,
    // because main-thread SQL stops the process.
    bool insertIn(std::shared_ptr<TovrinPersistence> target, const QString& sql) {
        return target->database()->executeSQL(sql) != nullptr;
    }
    QStringList broadcastIDs() {
        return query("SELECT broadcastMessageID FROM BroadcastMessages ORDER BY 1;");
    }
};

TEST_F(TransactionTest, CommitsWhenTheBlockSaysYesAndRollsBackWhenItSaysNo) {
    // true commits the inserted ID and false rolls it back, and each promise resolves to the
    // block's own answer.
    for (const bool outcome : {true, false}) {
        const QString id = outcome ? "kept" : "dropped";
        EXPECT_EQ(await(store->executeTransactionOnSqlQueue([&] {
                      insertIn(store,
                               QStringLiteral("INSERT INTO BroadcastMessages VALUES ('%1', 1);").arg(id));
                      return outcome;
                  })),
                  outcome);
    }
    // Only the committed ID remains.
    EXPECT_EQ(broadcastIDs(), QStringList{"kept"});
}

TEST_F(TransactionTest, AFailedCommitRollsBackAndResolvesNo) {
    // A deferred foreign key is checked at COMMIT, which then fails and leaves the transaction open.
    ASSERT_TRUE(await(store->executeOnSqlQueue<bool>([&] {
        return store->database()->executeSQLBatch(QStringLiteral(
            "PRAGMA foreign_keys = ON; CREATE TABLE Parent (id INTEGER PRIMARY KEY);"
            "CREATE TABLE Child (parent REFERENCES Parent(id) DEFERRABLE INITIALLY DEFERRED);"));
    })));
    // Both inserts succeed inside the block because the foreign key is deferred, so the block
    // returns true. The promise still resolves false once COMMIT fails.
    EXPECT_FALSE(await(store->executeTransactionOnSqlQueue([&] {
        insertIn(store, QStringLiteral("INSERT INTO BroadcastMessages VALUES ('orphaned', 1);"));
        return insertIn(store, QStringLiteral("INSERT INTO Child VALUES (99);"));
    })));
    // The rollback also undid the insert that broke no rule.
    EXPECT_TRUE(broadcastIDs().isEmpty());
    EXPECT_EQ(query("SELECT count(*) FROM Child;"), QStringList{"0"});
    // Nothing was left open: the next transaction commits.
    EXPECT_TRUE(await(store->executeTransactionOnSqlQueue([] { return true; })));
}

TEST_F(TransactionTest, WhenBeginFailsTheBlockDoesNotRun) {
    // Leaves a transaction open on the connection, so the store's own BEGIN fails, as SQLite does
    // not nest BEGIN.
    await(store->executeOnSqlQueue<bool>([&] { return store->database()->executeSQLBatch("BEGIN;"); }));
    bool ran = false;
    // The promise resolves false without the block running.
    EXPECT_FALSE(await(store->executeTransactionOnSqlQueue([&] {
        ran = true;
        return true;
    })));
    EXPECT_FALSE(ran);
}

class DeletionTest : public TovrinPersistenceTest {
protected:
    // The registry outlives each test, so any remover a test installs is reset here.
    void TearDown() override {
        DatabaseFileRegistry::shared().setFileRemover(DatabaseFileRegistry::defaultFileRemover());
    }

    static void saveMarker(const std::shared_ptr<TovrinPersistence>& store, const QString& id) {
        EXPECT_TRUE(await(store->saveBroadcastMessageID(id, Date(1e10))));
    }
};

TEST_F(DeletionTest, DeletingRemovesTheFileAndItsSiblingsAndLeavesTheStoreEmptyHanded) {
    auto store = files.make();
    saveMarker(store, "member A");
    // Made where missing; the open connection maps "-shm", which must not be cut short under it.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile(files.path() + suffix).open(QIODevice::WriteOnly | QIODevice::Append);
    // Deletion resolves true, and every path databaseFilePaths lists is gone.
    EXPECT_TRUE(await(store->deleteDatabase()));
    for (const QString& file : DatabaseFileRegistry::databaseFilePaths(files.path())) {
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    }
    // Afterwards the store writes nothing and reads resolve false or null, yet a second
    // deleteDatabase still resolves true.
    EXPECT_FALSE(await(store->saveBroadcastMessageID("later", Date(1e10))));
    EXPECT_FALSE(await(store->broadcastMessageIDExists("member A")));
    EXPECT_EQ(await(store->getMostRecentChatMessage()), nullptr);
    EXPECT_TRUE(await(store->deleteDatabase()));
}

// The main thread ticks every 5 ms while an earlier store's deletion is held up and a new store on
// the same file is made and used; the longest gap between ticks is what the member would feel.
TEST_F(DeletionTest, ANewStoreWaitsForAPendingDeletionOnItsQueueNotOnTheMainThread) {
    struct Case {
        const char* name;
        // Held up while its files are being removed, or before it starts, behind a busy queue.
        bool holdTheRemoval;
    };
    const Case cases[] = {{"removal under way", true}, {"deletion still queued", false}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DatabaseFileRegistry& registry = DatabaseFileRegistry::shared();
        const QString path = files.path();
        auto old = files.make();
        saveMarker(old, "member A");
        // Released by the test once the main thread has ticked a while; the bound only turns a main
        // thread that waits for the release into a long gap instead of a hang.
        std::promise<void> release;
        // A shared future, so every copy of holdUntilReleased, in the remover or in the block,
        // waits on the one release.
        const auto gate = release.get_future().share();
        const auto holdUntilReleased = [gate] { gate.wait_for(std::chrono::seconds(10)); };
        // Set from a queue thread once the hold starts, hence atomic.
        std::atomic<bool> held = false;
        if (testCase.holdTheRemoval) {
            // First case: the old store's deletion blocks inside file removal.
            registry.setFileRemover([&held, holdUntilReleased](const QString& file, QString* error) {
                held = true;
                holdUntilReleased();
                return DatabaseFileRegistry::defaultFileRemover()(file, error);
            });
        } else {
            // Second case: a blocking block is queued on the old store before its deletion, so the
            // deletion has not yet started.
            old->executeOnSqlQueue<bool>([&held, holdUntilReleased] {
                held = true;
                holdUntilReleased();
                return true;
            });
        }
        auto deletion = old->deleteDatabase();
        // The old store is dropped while its deletion is still pending.
        old.reset();

        // The main thread keeps running its timers while the store's queue waits.
        int ticks = 0;
        const auto tick = [&] { ++ticks; };
        // A precise 5 ms timer on the main thread, counting ticks only while the main loop runs.
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, tick);
        heartbeat.start();

        // A new store on the same path, whose setup has to wait for the pending deletion on its
        // own queue.
        auto next = files.make();
        struct FirstLook {
            bool deletionPending;
            bool fileHoldsSchema;
            qint64 synchronous;
        };
        auto firstLook = next->executeOnSqlQueue<FirstLook>([&] {
            // Records, from the new queue, whether the deletion was still pending, whether the
            // file is at schema version 21, and the synchronous setting.
            return FirstLook{registry.hasPendingDeletion(path), next->database()->userVersion() == 21,
                             next->database()->integerForSQL("PRAGMA synchronous;").value_or(-1)};
        });
        auto oldMarker = next->broadcastMessageIDExists("member A");
        auto newMarker = next->saveBroadcastMessageID("member B", Date(1e10));
        // Runs until the hold has started, the registry marks the path as awaited, and 20 ticks of
        // 5 ms, about 100 ms, have passed, showing the main thread was not blocked meanwhile.
        ASSERT_TRUE(test::runUntil([&] { return held && registry.isAwaited(path) && ticks >= 20; }));
        // The new store's first block is still waiting behind the deletion.
        EXPECT_TRUE(firstLook.isPending());
        release.set_value();
        const FirstLook first = await(firstLook);
        // Once released, the deletion removes member A, and member B is written to the file set up
        // afresh.
        EXPECT_FALSE(await(oldMarker));
        EXPECT_TRUE(await(newMarker));
        heartbeat.stop();

        EXPECT_TRUE(await(deletion));
        // The first block ran only after the deletion finished, on a file set up again at version
        // 21 with NORMAL sync.
        EXPECT_FALSE(first.deletionPending);
        EXPECT_TRUE(first.fileHoldsSchema);
        EXPECT_EQ(first.synchronous, 1);  // NORMAL
        EXPECT_TRUE(await(next->broadcastMessageIDExists("member B")));
        next.reset();
        // Restores the default remover and removes the files, so the next case starts clean.
        registry.setFileRemover(DatabaseFileRegistry::defaultFileRemover());
        for (const QString& file : DatabaseFileRegistry::databaseFilePaths(path)) QFile::remove(file);
    }
}

TEST_F(DeletionTest, AStoreDeletedBeforeItSetUpItsFileDoesNotWaitForItself) {
    auto old = files.make();
    saveMarker(old, "member A");
    std::promise<void> release;
    // Blocks the old queue until release, so the first deletion is still queued when the next
    // store is made.
    old->executeOnSqlQueue<bool>([gate = release.get_future().share()] {
        gate.wait();
        return true;
    });
    auto firstDeletion = old->deleteDatabase();
    old.reset();
    auto next = files.make();
    // Asked for while the first deletion is pending. Both must resolve true after the release,
    // with no deletion left pending for the path and no file left.
    auto secondDeletion = next->deleteDatabase();
    release.set_value();
    EXPECT_TRUE(await(firstDeletion));
    EXPECT_TRUE(await(secondDeletion));
    EXPECT_FALSE(DatabaseFileRegistry::shared().hasPendingDeletion(files.path()));
    EXPECT_FALSE(QFile::exists(files.path()));
}

TEST_F(DeletionTest, AConnectionOpenedBeforeADeletionFinishedIsOpenedAgain) {
    auto old = files.make();
    saveMarker(old, "member A");
    // Opened on the file before the deletion and then given to a new store. The test expects that
    // store to reach a fresh file: marker A is gone, B saves, and the file exists again.
    auto connection = std::make_shared<Database>(files.path());
    EXPECT_TRUE(await(old->deleteDatabase()));
    auto clock = std::make_shared<test::FakeClock>();
    auto next = std::make_shared<TovrinPersistence>(
        connection, std::make_shared<NearbyUserJSONMapper>(clock), std::make_shared<FilterJSONMapper>(),
        std::make_shared<CascadeFilterJSONMapper>(), std::make_shared<RulesJSONMapper>(),
        std::make_shared<LastSeenMessageInfoJSONMapper>(), clock,
        std::make_shared<ThreadTrampoline>(
            std::make_shared<DispatchQueue>(QStringLiteral("TovrinPersistence"))));
    EXPECT_FALSE(await(next->broadcastMessageIDExists("member A")));
    saveMarker(next, "member B");
    EXPECT_TRUE(await(next->broadcastMessageIDExists("member B")));
    EXPECT_TRUE(QFile::exists(files.path()));
}

TEST_F(DeletionTest, AFileThatCouldNotBeRemovedIsEmptiedInstead) {
    auto store = files.make();
    saveMarker(store, "member A");
    // A remover that always refuses, reporting an error text.
    DatabaseFileRegistry::shared().setFileRemover([](const QString&, QString* error) {
        *error = "refused";
        return false;
    });
    // Deletion still resolves true, having emptied the file to 0 bytes instead.
    EXPECT_TRUE(await(store->deleteDatabase()));
    EXPECT_EQ(QFile(files.path()).size(), 0);
    // A store on the emptied file sets it up again, so the old marker is gone and a new one saves.
    auto next = files.make();
    EXPECT_FALSE(await(next->broadcastMessageIDExists("member A")));
    saveMarker(next, "member B");
}

TEST_F(DeletionTest, AFileLeftUnclearedByADeletionIsRebuiltNotReused) {
    auto store = files.make();
    saveMarker(store, "member A");
    store.reset();
    // What a deletion that could neither remove nor empty the file leaves behind.
    DatabaseFileRegistry::shared().setCleared(files.path(), false);
    // The next store rebuilds the file rather than reusing it, and the uncleared mark is then
    // gone.
    auto next = files.make();
    EXPECT_FALSE(await(next->broadcastMessageIDExists("member A")));
    EXPECT_FALSE(DatabaseFileRegistry::shared().isUncleared(files.path()));
}

TEST_F(DeletionTest, AFileThatCannotBeOpenedLeavesTheStoreDegraded) {
    // The path runs through a folder that does not exist, so no connection opens and database() is
    // null.
    auto store = test::TemporaryStore::makeAt(files.path() + "-missing/folder/tovrin.sqlite",
                                              std::make_shared<test::FakeClock>());
    EXPECT_EQ(store->database(), nullptr);
    // Every call still settles: writes resolve false, reads resolve empty, and an empty batch of
    // directed messages resolves false.
    EXPECT_FALSE(await(store->saveBroadcastMessageID("x", Date(1))));
    EXPECT_FALSE(await(store->getImageHashes()).has_value());
    EXPECT_TRUE(await(store->saveDirectedMessages({})) == false);
}

}  // namespace
}  // namespace tovrin
