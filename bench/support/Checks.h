#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <optional>

// A bench that cannot measure what it says stops at once, naming why: figures of less work than
// the bench names (an empty store read in microseconds) are worse than none.
namespace tovrin::bench {

// The run ends here, with its reason on the error stream and a failing exit status; the sandbox
// and chat server programs a bench starts go with it.
[[noreturn]] inline void fail(const QString& reason) {
    std::fprintf(stderr, "bench failed: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

inline void require(bool holds, const QString& reason) {
    if (!holds) fail(reason);
}

// The fault TOVRIN_BENCH_FAULT names is injected by the bench that knows it ("short-fixture",
// "drop-connection"), to show that the bench's checks stop it; never set in a measuring run.
inline bool faultInjected(const char* fault) {
    return qEnvironmentVariable("TOVRIN_BENCH_FAULT") == QLatin1String(fault);
}

// The rows of `table` in the SQLite file at `path`; -1 when it cannot be read.
inline qint64 rowsIn(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table + ';';
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close_v2(db);
    return rows;
}

// A fixture's file holds the rows the bench measures, or the bench stops.
inline void requireRows(const QString& path, const char* table, qint64 expected) {
    const qint64 rows = rowsIn(path, table);
    require(rows == expected, QStringLiteral("the fixture's %1 holds %2 rows of %3 (%4)")
                                  .arg(QLatin1String(table))
                                  .arg(rows)
                                  .arg(expected)
                                  .arg(path));
}

// What the bench's waits rest on (a connection, a program it started): while a watch lives, every
// wait of the bench (`runUntil`) checks it and stops the bench at once, naming why, when it is gone,
// rather than wait toward a deadline for what can no longer come. `whyGone` names why, or nothing
// while it is there.
class Watch {
public:
    explicit Watch(std::function<std::optional<QString>()> whyGone)
        : entry_(watches().insert(watches().end(), std::move(whyGone))) {}
    ~Watch() { end(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Before the bench itself lets it go (a disconnect of its own, a program it stops).
    void end() {
        if (ended_) return;
        ended_ = true;
        watches().erase(entry_);
    }

    static void checkAll() {
        for (const Entry& whyGone : watches())
            if (const std::optional<QString> reason = whyGone()) fail(*reason);
    }

private:
    using Entry = std::function<std::optional<QString>()>;
    static std::list<Entry>& watches() {
        static std::list<Entry> all;
        return all;
    }
    std::list<Entry>::iterator entry_;
    bool ended_ = false;
};

}  // namespace tovrin::bench
