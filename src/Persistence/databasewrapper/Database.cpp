/*
 * Wraps one SQLite connection. `open` first tries the file read-write without CREATE, then with
 * it, and records on failure a closed state with an error. Each successful open sets a busy
 * timeout, narrows the file permissions to the owner and installs a hook that counts commits.
 * Prepared statements register through `recordStatement` as weak references, so `close` can
 * finalize the ones still alive before it closes the connection. `integerForSQL` and
 * `executeSQLBatch` call `assertUsable` first.
 */
#include "Persistence/databasewrapper/Database.h"

#include <sqlite3.h>

#include <QDebug>
#include <QFileInfo>
#include <algorithm>

#include "Persistence/databasewrapper/Cursor.h"
#include "Persistence/databasewrapper/DatabaseErrors.h"
#include "Persistence/databasewrapper/PreparedStatement.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MainQueue.h"

namespace tovrin {

namespace {

// A locked file is retried for up to five seconds before a statement gives up with SQLITE_BUSY.
constexpr int busyTimeoutMilliseconds = 5000;

int openConnection(const QString& path, int flags, sqlite3** database) {
    const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), database, flags, nullptr);
    if (result != SQLITE_OK) {
        // sqlite3_open_v2 may return a handle even when it fails. Closing it and nulling the
        // pointer leaves the caller no half-open connection.
        sqlite3_close_v2(*database);
        *database = nullptr;
    } else {
        // Another connection to the file (a store of the previous session finishing its work) holds
        // its locks only briefly: wait for them rather than fail.
        sqlite3_busy_timeout(*database, busyTimeoutMilliseconds);
    }
    return result;
}

// The member's messages and profiles: the file and the side files SQLite has left beside it are the
// user's alone. SQLite gives the side files it makes later the main file's permissions.
void restrictDatabaseFilesToOwner(const QString& path) {
    // An empty path or ":memory:" names no file at that path, so there is nothing to restrict.
    if (path.isEmpty() || path == QLatin1String(":memory:")) return;
    const FileManager& files = FileManager::defaultManager();
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        files.restrictToOwner(path + QLatin1String(suffix));
}

int countCommit(void* commits) {
    // The increment is relaxed because `commitCount` readers need no ordering with other data.
    static_cast<std::atomic<quint64>*>(commits)->fetch_add(1, std::memory_order_relaxed);
    // A nonzero return would turn the commit into a rollback.
    return 0;  // lets the commit go on
}

}  // namespace

Database::Database(QString path, Opening opening) : path_(std::move(path)) {
    if (opening == Opening::Now) open();
}

void Database::open() {
    // This makes `open` one-shot. A failed open also sets `isClosed_`, so a retry does nothing.
    if (isOpened_ || isClosed_) return;
    isOpened_ = true;
    // Trying without CREATE first means `wasCreated_` is set only when the plain open failed and
    // creating succeeded.
    if (openConnection(path_, SQLITE_OPEN_READWRITE, &database_) == SQLITE_OK) {
        restrictDatabaseFilesToOwner(path_);
        sqlite3_commit_hook(database_, countCommit, &commitCount_);
        return;
    }
    const int result = openConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &database_);
    if (result == SQLITE_OK) {
        wasCreated_ = true;
        restrictDatabaseFilesToOwner(path_);
        sqlite3_commit_hook(database_, countCommit, &commitCount_);
        return;
    }
    // `database_` stays null and `isClosed_` true, so `close` returns early and `assertUsable`
    // stops any SQL.
    isClosed_ = true;
    QVariantMap userInfo = ExceptionUserInfoFromSqliteResult(result);
    userInfo.insert(DatabaseSqliteErrorCodeKey, result);
    userInfo.insert(ErrorDescriptionKey, QStringLiteral("A sqlite error occurred"));
    openError_ = Error(DatabaseErrorDomain, 1, userInfo);
}

Database::~Database() {
    close();
}

void Database::close() {
    if (isClosed_) return;
    // Finalizing the live statements first lets the connection close now instead of waiting for
    // whoever still holds them.
    for (const auto& weakStatement : statements_) {
        if (auto statement = weakStatement.lock()) statement->finalize();
    }
    statements_.clear();
    sqlite3_close_v2(database_);
    database_ = nullptr;
    isClosed_ = true;
}

void Database::assertUsable() const {
    TVR_ASSERT(isOpened_, "SQL on a database not opened yet: " + path_);
    TVR_ASSERT(!isClosed_, "SQL on a closed database: " + path_);
    TVR_ASSERT(!(mainThreadForbidden_ && MainQueue::isMainThread()),
               "SQL on the main thread for a database that belongs to a background queue");
}

bool Database::hasMoved() const {
    if (isClosed_ || !database_) return false;
    int moved = 0;
    // A failed file-control call counts as not moved.
    return sqlite3_file_control(database_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

bool Database::isBusy() const {
    if (isClosed_ || !database_) return false;
    // This is the code of the connection's most recent call, so it must be asked right after the
    // failing statement.
    const int code = sqlite3_errcode(database_);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

int Database::userVersion() {
    // No row or an unreadable file gives 0, the same value a brand-new file reports.
    return int(integerForSQL(QStringLiteral("PRAGMA user_version;")).value_or(0));
}

std::optional<qint64> Database::integerForSQL(const QString& sql) {
    assertUsable();
    sqlite3_stmt* statement = nullptr;
    std::optional<qint64> value;
    // Prepare can succeed with a null statement for SQL holding no statement, and the null check
    // covers that.
    if (sqlite3_prepare_v2(database_, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    // Finalizing a null statement is harmless, so this runs on every path.
    sqlite3_finalize(statement);
    return value;
}

qint64 Database::lastInsertRowId() const {
    return database_ ? sqlite3_last_insert_rowid(database_) : 0;
}

std::shared_ptr<PreparedStatement> Database::preparedStatementWithSQL(const QString& sql) {
    return PreparedStatement::create(sql, shared_from_this());
}

std::shared_ptr<Cursor> Database::executeSQL(const QString& sql, const std::vector<Binding>& bindings,
                                             Error* error) {
    return preparedStatementWithSQL(sql)->executeWithBindings(bindings, error);
}

bool Database::executeSQLBatch(const QString& sql, Error* error) {
    assertUsable();
    // Statements that ran before a failing one keep their effects unless the script wraps them in
    // a transaction.
    const int result = sqlite3_exec(database_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return true;
    if (error) *error = databaseErrorForSqliteResult(result);
    return false;
}

void Database::recordStatement(const std::shared_ptr<PreparedStatement>& statement) {
    // Forget the statements that are gone once in a while, so the table stays as small as the live set.
    if (statements_.size() >= 64 && statements_.size() == statements_.capacity()) {
        std::erase_if(statements_, [](const auto& weakStatement) { return weakStatement.expired(); });
    }
    statements_.push_back(statement);
}

Error databaseErrorForSqliteResult(int resultCode) {
    // This uses the same domain and code 1 as open failures, so only the SQLite code and message
    // tell them apart.
    return Error(DatabaseErrorDomain, 1,
                 {{DatabaseSqliteErrorCodeKey, resultCode},
                  {ErrorDescriptionKey,
                   QStringLiteral("Error executing SQL: %1").arg(MessageForSqliteResponse(resultCode))}});
}

}  // namespace tovrin
