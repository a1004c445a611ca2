/*
 * Exercises the SQLite wrapper end to end against a real file in a temporary folder: opening and
 * creating the file, binding each kind of value, reading columns back through cursors and rows,
 * reusing statements, reporting errors and closing. Each test gets a fresh fixture. Its Database
 * opens test.sqlite when it is built, and SetUp then creates the empty Items and Numbers tables.
 * Results come back as Cursor objects from executeSQL or from a PreparedStatement. A cursor stays
 * usable only until its statement runs again or the database closes, and the death tests check
 * that any read past that point ends the process.
 */
#include "Persistence/databasewrapper/Database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "Persistence/databasewrapper/Cursor.h"
#include "Persistence/databasewrapper/DatabaseErrors.h"
#include "Persistence/databasewrapper/PreparedStatement.h"

namespace tovrin {
namespace {

class DatabaseTest : public testing::Test {
protected:
    // Declared before path and database because members initialize in declaration order: the
    // folder must exist before the file path is taken from it and the database is opened there.
    QTemporaryDir directory;
    QString path = directory.filePath(QStringLiteral("test.sqlite"));
    // Opens, and creates, the file while the fixture is built, before SetUp runs; tests that need
    // another file or a deferred opening make their own Database.
    std::shared_ptr<Database> database = std::make_shared<Database>(path);

    void SetUp() override {
        // Items.name is UNIQUE, so inserting the same name twice fails. value has no declared
        // type, so SQLite keeps each bound value in its own storage class, which stored() reports.
        ASSERT_TRUE(
            database->executeSQLBatch(QStringLiteral("CREATE TABLE Items (name TEXT UNIQUE, value);"
                                                     "CREATE TABLE Numbers (n INTEGER);")));
    }

    // The stored value and its SQLite type name.
    std::pair<QString, QString> stored(const Binding& value) {
        // Empties the table so the SELECT below reads exactly the value just bound; without this a
        // second call would also break the UNIQUE constraint on the name 'v'.
        database->executeSQLBatch(QStringLiteral("DELETE FROM Items;"));
        EXPECT_TRUE(database->executeSQL(QStringLiteral("INSERT INTO Items VALUES ('v', ?);"), {value}));
        // quote() renders the value as SQL literal text, for example '' for an empty string or
        // X'0102' for a blob, and typeof() names its storage class, so both columns come back as
        // strings whatever was bound.
        auto cursor = database->executeSQL(QStringLiteral("SELECT quote(value), typeof(value) FROM Items;"));
        const auto row = cursor->nextObject();
        return {*row->stringForColumn(0), *row->stringForColumn(1)};
    }
};

TEST_F(DatabaseTest, OpeningCreatesAMissingFileOnlyOnce) {
    // The fixture's file did not exist before, so the first connection reports that it created it.
    EXPECT_TRUE(database->wasCreated());
    EXPECT_FALSE(database->isClosed());
    // A brand-new file starts with user_version 0; the temporary Database is released at the end
    // of this statement.
    EXPECT_EQ(std::make_shared<Database>(directory.filePath("fresh.sqlite"))->userVersion(), 0);
    database->close();
    // A second connection on the same path, opened after the first one closed, finds the file
    // already there.
    auto again = std::make_shared<Database>(path);
    EXPECT_FALSE(again->wasCreated());
    EXPECT_EQ(again->path(), path);
}

TEST_F(DatabaseTest, AConnectionOpenedLaterTouchesNoFileUntilOpenedAndRefusesSQLBefore) {
    const QString later = directory.filePath(QStringLiteral("later.sqlite"));
    // Opening::Later leaves the disk untouched until open(); until then the connection counts as
    // not closed, although SQL is refused.
    Database database(later, Database::Opening::Later);
    EXPECT_FALSE(QFile::exists(later));
    EXPECT_FALSE(database.isClosed());
    EXPECT_DEATH(database.executeSQLBatch(QStringLiteral("SELECT 1;")), "not opened yet");

    database.open();
    EXPECT_TRUE(QFile::exists(later));
    EXPECT_TRUE(database.wasCreated());
    EXPECT_EQ(database.userVersion(), 0);
    database.close();
    // Calling open() after close() does not reopen the connection: it stays closed.
    database.open();
    EXPECT_TRUE(database.isClosed());
}

TEST_F(DatabaseTest, AFileInAMissingFolderCannotBeOpenedAndSaysWhy) {
    // The parent folders are not created, so opening fails during construction and the Database
    // records the reason instead of stopping the process.
    Database missing(directory.filePath(QStringLiteral("no/such/folder/test.sqlite")));
    EXPECT_TRUE(missing.isClosed());
    ASSERT_TRUE(missing.openError().has_value());
    const Error& error = *missing.openError();
    EXPECT_EQ(error.domain(), DatabaseErrorDomain);
    EXPECT_EQ(error.userInfo().value(ErrorDescriptionKey), "A sqlite error occurred");
    // 14 is the SQLite result code that goes with the SQLITE_CANTOPEN message checked below.
    EXPECT_EQ(error.userInfo().value(SqliteErrorCodeExceptionKey), 14);
    EXPECT_EQ(error.userInfo().value(SqliteErrorMessageExceptionKey),
              "SQLITE_CANTOPEN Unable to open the database file");
}

TEST_F(DatabaseTest, EveryKindOfValueBindsAsItsStorageClass) {
    struct Case {
        Binding value;
        QString quoted;
        QString type;
    };
    // Each case binds one value and compares SQLite's own rendering of it. Bools become the
    // integers 0 and 1. Unsigned 64-bit values stay integers up to the signed maximum and turn
    // into a real above it. A null QString binds as empty text, not NULL, while an empty optional
    // binds NULL. A Date binds its number as a real even when it is whole, so 1500 becomes 1500.0.
    const Case cases[] = {
        {QStringLiteral("grüße"), "'grüße'", "text"},
        {QString(), "''", "text"},
        {QByteArray("\x01\x02", 2), "X'0102'", "blob"},
        {true, "1", "integer"},
        {false, "0", "integer"},
        {std::numeric_limits<quint32>::max(), "4294967295", "integer"},
        {std::numeric_limits<qint64>::min(), "-9223372036854775808", "integer"},
        {quint64(std::numeric_limits<qint64>::max()), "9223372036854775807", "integer"},
        {std::numeric_limits<quint64>::max(), "1.84467440737095516156e+19", "real"},
        {1.5f, "1.5", "real"},
        {Date(1500.25), "1500.25", "real"},
        {Date(1500), "1500.0", "real"},
        {Binding(), "NULL", "null"},
        {std::optional<QString>(), "NULL", "null"},
        {std::optional<QString>("x"), "'x'", "text"},
    };
    for (const Case& testCase : cases) {
        // Streams the quoted form so that a failing case can be told apart from the others.
        EXPECT_EQ(stored(testCase.value), std::make_pair(testCase.quoted, testCase.type))
            << testCase.quoted.toStdString();
    }
}

TEST_F(DatabaseTest, RowsReadEveryColumnKindAndNullAsNothing) {
    // One row with a column of each kind: NULL, text, blob, real, an integer wider than 32 bits, a
    // negative integer and a small integer.
    auto cursor =
        database->executeSQL(QStringLiteral("SELECT NULL, 'text', X'00FF', 1500.5, 4294967296, -1, 7;"));
    const auto row = cursor->nextObject();
    ASSERT_TRUE(row);
    // For a NULL column the getters that return an optional give nothing, while the data, int and
    // bool getters fall back to an empty byte array, 0 and false.
    EXPECT_FALSE(row->stringForColumn(0));
    EXPECT_FALSE(row->dateForColumn(0));
    EXPECT_EQ(row->dataForColumn(0), QByteArray(""));
    EXPECT_EQ(row->intForColumn(0), 0);
    EXPECT_FALSE(row->boolForColumn(0));
    EXPECT_EQ(row->stringForColumn(1), "text");
    EXPECT_EQ(row->dataForColumn(2), QByteArray("\x00\xFF", 2));
    EXPECT_EQ(row->dateForColumn(3), Date(1500.5));
    // 4294967296 is 2^32, so it keeps its value only through a 64-bit getter.
    EXPECT_EQ(row->unsignedIntegerForColumn(4), 4294967296ULL);
    EXPECT_EQ(row->int64ForColumn(5), -1);
    EXPECT_TRUE(row->boolForColumn(6));
    // After the single row the cursor reports the end.
    EXPECT_FALSE(cursor->nextObject());
}

TEST_F(DatabaseTest, AStatementWithoutRowsHasRunOnceItsCursorExists) {
    // An INSERT yields no rows, yet the statement has already been stepped when executeSQL
    // returns, so the row is stored before the cursor is ever read.
    auto cursor = database->executeSQL(QStringLiteral("INSERT INTO Numbers VALUES (?);"), {42});
    ASSERT_TRUE(cursor);
    EXPECT_FALSE(cursor->nextObject());
    // The first row in the empty Numbers table gets rowid 1.
    EXPECT_EQ(database->lastInsertRowId(), 1);
    EXPECT_EQ(database->executeSQL(QStringLiteral("SELECT n FROM Numbers;"))->nextObject()->intForColumn(0),
              42);
}

TEST_F(DatabaseTest, AFailedFirstStepGivesNoCursorAndTheStatementStaysUsable) {
    auto insert = database->preparedStatementWithSQL(QStringLiteral("INSERT INTO Items VALUES (?, ?);"));
    ASSERT_TRUE(insert->executeWithBindings({"a", 1}));
    Error error;
    // The duplicate name breaks the UNIQUE constraint on the first step. No cursor comes back, and
    // the Error carries the wrapper's code 1, with the SQLite result 19 kept separately in the
    // user info.
    EXPECT_FALSE(insert->executeWithBindings({"a", 2}, &error));
    EXPECT_EQ(error.domain(), DatabaseErrorDomain);
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.userInfo().value(DatabaseSqliteErrorCodeKey), 19);
    EXPECT_EQ(error.userInfo().value(ErrorDescriptionKey),
              "Error executing SQL: SQLITE_CONSTRAINT Abort due to constraint violation");
    // The failure leaves the prepared statement usable, so it runs again with new bindings.
    EXPECT_TRUE(insert->executeWithBindings({"b", 2}));
}

TEST_F(DatabaseTest, ExecutingAgainInvalidatesTheEarlierCursorButItsFirstRowIsHandedOut) {
    for (int n : {1, 2, 3}) database->executeSQL(QStringLiteral("INSERT INTO Numbers VALUES (?);"), {n});
    auto select =
        database->preparedStatementWithSQL(QStringLiteral("SELECT n FROM Numbers WHERE n >= ? ORDER BY n;"));
    auto first = select->executeWithBindings({1});
    // Running the same prepared statement a second time invalidates the first cursor. The row that
    // cursor had already stepped to is still handed out once, and any read after that ends the
    // process.
    auto second = select->executeWithBindings({2});
    EXPECT_TRUE(first->isInvalidated());
    EXPECT_TRUE(first->nextObject().has_value());
    EXPECT_DEATH(first->nextObject(), "Cursor was invalidated");
    // The earlier cursor going away must not reset the newer execution under its feet.
    first.reset();
    // The second run still starts at n >= 2, so releasing the earlier cursor left the statement
    // where the second run had put it.
    EXPECT_EQ(second->nextObject()->intForColumn(0), 2);
    EXPECT_EQ(second->nextObject()->intForColumn(0), 3);
    EXPECT_FALSE(second->nextObject());
}

TEST_F(DatabaseTest, ARowReadAfterItsStatementMovedOnStopsTheProcess) {
    for (int n : {1, 2}) database->executeSQL(QStringLiteral("INSERT INTO Numbers VALUES (?);"), {n});
    auto cursor = database->executeSQL(QStringLiteral("SELECT n FROM Numbers ORDER BY n;"));
    const auto first = cursor->nextObject();
    EXPECT_EQ(first->intForColumn(0), 1);
    // Advancing the cursor moves the shared statement, so the row taken before it no longer
    // matches, and reading that row ends the process.
    cursor->nextObject();
    EXPECT_DEATH(first->intForColumn(0), "Row read after its statement moved on");
}

TEST_F(DatabaseTest, MissingValuesKeepWhatAnEarlierExecutionBound) {
    auto insert = database->preparedStatementWithSQL(QStringLiteral("INSERT INTO Items VALUES (?, ?);"));
    // Bindings persist on a prepared statement across runs: binding only the name for "b" reuses
    // the 7 bound earlier for value.
    insert->executeWithBindings({"a", 7});
    insert->executeWithBindings({"b"});
    auto fresh = database->preparedStatementWithSQL(QStringLiteral("INSERT INTO Items VALUES (?, ?);"));
    // A newly prepared statement has nothing bound yet, so the parameter left out stores NULL.
    fresh->executeWithBindings({"c"});
    auto cursor = database->executeSQL(QStringLiteral("SELECT name, quote(value) FROM Items ORDER BY name;"));
    QStringList rows;
    while (const auto row = cursor->nextObject())
        rows << *row->stringForColumn(0) + "=" + *row->stringForColumn(1);
    EXPECT_EQ(rows, QStringList({"a=7", "b=7", "c=NULL"}));
}

TEST_F(DatabaseTest, ProgrammingErrorsStopTheProcess) {
    // A statement that fails to prepare, and more values than there are placeholders, are treated
    // as programming errors: they end the process rather than return an error.
    EXPECT_DEATH(database->preparedStatementWithSQL(QStringLiteral("SELEKT 1;")),
                 "A Sqlite error occurred: Could not prepare statement: SELEKT 1;");
    // Two values for one placeholder: binding the second fails with SQLITE_RANGE (25). The
    // parenthesis is escaped because the death-test message is a regular expression.
    EXPECT_DEATH(database->executeSQL(QStringLiteral("SELECT ?;"), {1, 2}),
                 "Could not bind \\(25 SQLITE_RANGE");
}

TEST_F(DatabaseTest, ClosingFinalizesTheLiveStatementsOnce) {
    auto statement = database->preparedStatementWithSQL(QStringLiteral("SELECT 1 UNION SELECT 2;"));
    auto cursor = statement->executeWithBindings();
    // close() finalizes the statement still held here and invalidates its open cursor, even though
    // both shared pointers stay alive.
    database->close();
    EXPECT_TRUE(database->isClosed());
    EXPECT_TRUE(statement->isFinalized());
    EXPECT_TRUE(cursor->isInvalidated());
    // A second close() does not stop the process and changes nothing the test can see.
    database->close();
    EXPECT_DEATH(statement->executeWithBindings(), "Executing a finalized statement");
    EXPECT_DEATH(database->executeSQLBatch(QStringLiteral("SELECT 1;")), "SQL on a closed database");
}

TEST_F(DatabaseTest, ABatchStopsAtItsFirstFailureAndKeepsWhatRanBefore) {
    Error error;
    EXPECT_FALSE(
        database->executeSQLBatch(QStringLiteral("INSERT INTO Numbers VALUES (1); INSERT INTO Nowhere VALUES "
                                                 "(2); INSERT INTO Numbers VALUES (3);"),
                                  &error));
    EXPECT_EQ(error.userInfo().value(ErrorDescriptionKey),
              "Error executing SQL: SQLITE_ERROR Error or missing database");
    // Passing no Error pointer is allowed; the failure then shows only in the return value.
    EXPECT_FALSE(database->executeSQLBatch(QStringLiteral("INSERT INTO Nowhere VALUES (1);")));
    // group_concat over Numbers gives "1", so only the first insert of the failed batch was
    // applied.
    EXPECT_EQ(database->executeSQL(QStringLiteral("SELECT group_concat(n) FROM Numbers;"))
                  ->nextObject()
                  ->stringForColumn(0),
              "1");
}

TEST_F(DatabaseTest, UserVersionReadsWhatWasSet) {
    database->executeSQLBatch(QStringLiteral("PRAGMA user_version = 21;"));
    EXPECT_EQ(database->userVersion(), 21);
}

TEST_F(DatabaseTest, AForbiddenDatabaseRefusesSQLOnTheMainThread) {
    // Once this flag is set, SQL issued from the main thread, which is the thread this test runs
    // on, ends the process.
    database->setMainThreadForbidden(true);
    EXPECT_DEATH(database->executeSQL(QStringLiteral("SELECT 1;")), "SQL on the main thread");
}

TEST(SqliteResponse, EveryCodeHasItsTextAndOthersAreUnknown) {
    EXPECT_EQ(MessageForSqliteResponse(0), "SQLITE_OK Successful result");
    EXPECT_EQ(MessageForSqliteResponse(19), "SQLITE_CONSTRAINT Abort due to constraint violation");
    EXPECT_EQ(MessageForSqliteResponse(101), "SQLITE_DONE sqlite3_step() has finished executing");
    // Codes with an entry map to a name plus a description; every code without one gets the same
    // fallback text.
    for (int unknown : {2, 27, 99, 102, 2067}) {
        EXPECT_EQ(MessageForSqliteResponse(unknown), "unknown sqlite response code") << unknown;
    }
    // ExceptionUserInfoFromSqliteResult packs the code and its message under the same two keys
    // that the open error uses.
    EXPECT_EQ(ExceptionUserInfoFromSqliteResult(5),
              QVariantMap({{SqliteErrorCodeExceptionKey, 5},
                           {SqliteErrorMessageExceptionKey, "SQLITE_BUSY The database file is locked"}}));
}

}  // namespace
}  // namespace tovrin
