// Baseline: the same look-ups, sort and writes as raw sqlite3 statements on the main thread.
//
// An inbox of 2,000 conversations takes one live message and a page of 50 fetched summaries, each
// newer than what it holds, through the summary presenter: the rows are looked up by peer, replaced
// and sorted again, and each summary's message and counters are written to the store (102 writes),
// timed until the store's queue has written them. The baseline does the same work directly on the
// main thread: the same look-ups through a hash of the held rows by peer, the same replacements, a
// `std::stable_sort` of the 2,000 rows by date, and the same 102 writes as raw sqlite3 statements
// (each message in a transaction with its conversation row, each counter update on its own) on a
// store file of the same schema and pragmas. Both run the same fixed number of iterations on the
// wall clock; only making the arrivals is left out.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>

#include "Chat/TextMessage.h"
#include "Inbox/ConversationSummaryPresenter.h"
#include "Persistence/TovrinPersistence.h"
#include "Persistence/databasewrapper/Database.h"
#include "support/Checks.h"
#include "support/MainLoopStalls.h"
#include "support/RegisterPair.h"
#include "support/StoreFile.h"
#include "support/StoreQueue.h"

namespace tovrin {
namespace {

constexpr int inboxSize = 2000;
constexpr int pageSize = 50;
constexpr int mergeIterations = 300;
const QString member = QStringLiteral("1");

QString peerAt(int index) {
    return QString::number(200000 + index);
}

std::shared_ptr<ConversationSummary> summaryOf(int peer, double second, quint32 unread) {
    auto message = std::make_shared<TextMessage>(QStringLiteral("m-%1-%2").arg(peer).arg(second),
                                                 peerAt(peer), member, QStringLiteral("Hello there"),
                                                 Date(1'600'000'000.0 + second), ChatMessageStatusReceived);
    return std::make_shared<ConversationSummary>(peerAt(peer), unread, false, std::move(message));
}

// What arrives in one iteration: the peers touched (spread over the list) and their new dates,
// later than everything before.
class Arrivals {
public:
    std::vector<std::shared_ptr<ConversationSummary>> nextPage() {
        std::vector<std::shared_ptr<ConversationSummary>> page;
        for (int index = 0; index < pageSize; ++index) page.push_back(next(1));
        return page;
    }
    std::shared_ptr<ConversationSummary> next(quint32 unread) {
        peer_ = (peer_ + 37) % inboxSize;
        return summaryOf(peer_, inboxSize + ++second_, unread);
    }

private:
    int peer_ = 0;
    int second_ = 0;
};

std::vector<std::shared_ptr<ConversationSummary>> initialInbox() {
    std::vector<std::shared_ptr<ConversationSummary>> summaries;
    for (int index = 0; index < inboxSize; ++index) summaries.push_back(summaryOf(index, index, 0));
    return summaries;
}

void InboxMerge_ours(benchmark::State& state) {
    QTemporaryDir folder;
    auto store = bench::storeAt(folder.filePath("tovrin.sqlite"));
    auto presenter = std::make_shared<ConversationSummaryPresenter>(
        store, nullptr, nullptr, std::make_shared<ConversationSummariesFetcher>(nullptr));
    presenter->updateWithFetchedConversationSummaries(initialInbox());
    bench::drain(store);
    bench::requireRows(folder.filePath("tovrin.sqlite"), "Conversations", inboxSize);
    Arrivals arrivals;
    for (auto _ : state) {
        state.PauseTiming();
        auto live = std::static_pointer_cast<ChatMessage>(arrivals.next(1)->mostRecentMessage());
        auto page = arrivals.nextPage();
        state.ResumeTiming();
        presenter->didReceiveNewChatMessage(live);
        presenter->updateWithFetchedConversationSummaries(page);
        benchmark::DoNotOptimize(presenter->conversationSummaries().count());
        bench::drain(store);
    }
    presenter.reset();
    store.reset();
    QCoreApplication::processEvents();
}

// The presenter's writes as raw statements, prepared once.
class RawWrites {
public:
    explicit RawWrites(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // As the store's connections: the store just closed may still hold the file for a moment,
        // and without a wait every statement would fail to prepare and nothing would be written.
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr,
                     nullptr);
        insertConversation_ = prepare(
            "INSERT INTO Conversations (profileID, unreadMessages, unreadPhoto) "
            "VALUES (?, 0, 0);");
        insertMessage_ = prepare("INSERT OR IGNORE INTO ChatMessages VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
        updateConversation_ = prepare("INSERT OR REPLACE INTO Conversations VALUES (?, ?, ?);");
    }
    ~RawWrites() {
        for (auto* statement : {insertConversation_, insertMessage_, updateConversation_})
            sqlite3_finalize(statement);
        sqlite3_close_v2(db_);
    }

    // Whether every statement prepared and every write so far was made.
    bool allWritten() const { return allWritten_; }

    void write(const ConversationSummary& summary) {
        const auto& message = *summary.mostRecentMessage();
        const QString peer = summary.profileID();
        sqlite3_exec(db_, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        bindText(insertConversation_, 1, peer);
        // Refused on the unique peer when the conversation has its row, as the store's is.
        const int inserted = run(insertConversation_);
        allWritten_ = allWritten_ && (inserted == SQLITE_DONE || inserted == SQLITE_CONSTRAINT);
        bindText(insertMessage_, 1, message.messageID());
        bindText(insertMessage_, 2, peer);
        bindText(insertMessage_, 3, message.senderProfileID());
        bindText(insertMessage_, 4, message.targetProfileID());
        sqlite3_bind_double(insertMessage_, 5, message.sentDate().timeIntervalSince1970());
        sqlite3_bind_int64(insertMessage_, 6, message.status());
        bindText(insertMessage_, 7, QStringLiteral("Hello there"));
        sqlite3_bind_null(insertMessage_, 8);
        sqlite3_bind_null(insertMessage_, 9);
        sqlite3_bind_int64(insertMessage_, 10, 0);
        allWritten_ = run(insertMessage_) == SQLITE_DONE && allWritten_;
        allWritten_ = sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && allWritten_;
        bindText(updateConversation_, 1, peer);
        sqlite3_bind_int64(updateConversation_, 2, summary.unread());
        sqlite3_bind_int64(updateConversation_, 3, summary.unreadPhoto() ? 1 : 0);
        allWritten_ = run(updateConversation_) == SQLITE_DONE && allWritten_;
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) allWritten_ = false;
        return statement;
    }
    static void bindText(sqlite3_stmt* statement, int position, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text64(statement, position, utf8.constData(), utf8.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
    static int run(sqlite3_stmt* statement) {
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result;
    }

    sqlite3* db_ = nullptr;
    bool allWritten_ = true;
    sqlite3_stmt* insertConversation_ = nullptr;
    sqlite3_stmt* insertMessage_ = nullptr;
    sqlite3_stmt* updateConversation_ = nullptr;
};

void InboxMerge_baseline(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("tovrin.sqlite");
    {
        // The same starting file as ours: the schema and the initial inbox.
        auto store = bench::storeAt(path);
        auto presenter = std::make_shared<ConversationSummaryPresenter>(
            store, nullptr, nullptr, std::make_shared<ConversationSummariesFetcher>(nullptr));
        presenter->updateWithFetchedConversationSummaries(initialInbox());
        bench::drain(store);
    }
    QCoreApplication::processEvents();
    RawWrites writes(path);
    std::vector<std::shared_ptr<ConversationSummary>> rows = initialInbox();
    std::reverse(rows.begin(), rows.end());
    Arrivals arrivals;
    const auto byDateNewestFirst = [](const std::shared_ptr<ConversationSummary>& a,
                                      const std::shared_ptr<ConversationSummary>& b) {
        return a->mostRecentMessage()->sentDate() > b->mostRecentMessage()->sentDate();
    };
    for (auto _ : state) {
        state.PauseTiming();
        // The live message first, then the page, as the presenter takes them.
        std::vector<std::shared_ptr<ConversationSummary>> arrived{arrivals.next(1)};
        for (auto& summary : arrivals.nextPage()) arrived.push_back(std::move(summary));
        state.ResumeTiming();
        QHash<QString, size_t> rowByPeer;
        rowByPeer.reserve(qsizetype(rows.size()));
        for (size_t index = 0; index < rows.size(); ++index)
            rowByPeer.insert(rows[index]->profileID(), index);
        for (const auto& summary : arrived) {
            writes.write(*summary);
            rows[*rowByPeer.constFind(summary->profileID())] = summary;
        }
        std::stable_sort(rows.begin(), rows.end(), byDateNewestFirst);
        benchmark::DoNotOptimize(rows.data());
    }
    if (!writes.allWritten()) state.SkipWithError("the raw writes failed");
}

const bool registered = bench::registerPair("InboxMerge", InboxMerge_ours, InboxMerge_baseline,
                                            mergeIterations, benchmark::kMicrosecond);

// A conversations answer of 5,000 rows where 50 were asked for, merged by a fresh presenter into an
// empty inbox and written to the store, timed until the store's queue has written it all. Beside
// the total, the longest time the main loop went without turning, on the wall clock and on the main
// thread's CPU, and the stalls over 50 ms (`support/MainLoopStalls.h`), over all iterations:
// `merge_…` while the merge runs, `store_…` while the store finishes the writes and hands their
// completions back to the main queue, without a prefix both. Ours merges the page a hundred rows at
// a time with the main loop running between parts; the baseline does the same merge and writes in
// one call, as the presenter did before.
constexpr int hugePageSize = 5000;
constexpr int hugePageIterations = 5;

std::vector<std::shared_ptr<ConversationSummary>> hugePage(int iteration) {
    std::vector<std::shared_ptr<ConversationSummary>> page;
    page.reserve(hugePageSize);
    for (int index = 0; index < hugePageSize; ++index)
        page.push_back(summaryOf(index, iteration * hugePageSize + index, quint32(index % 3)));
    return page;
}

template <class Merge>
void runHugePage(benchmark::State& state, Merge merge) {
    QTemporaryDir folder;
    auto store = bench::storeAt(folder.filePath("tovrin.sqlite"));
    bench::drain(store);
    bench::StallRecorder merging;
    bench::StallRecorder storing;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto presenter = std::make_shared<ConversationSummaryPresenter>(
            store, nullptr, nullptr, std::make_shared<ConversationSummariesFetcher>(nullptr));
        auto page = hugePage(++iteration);
        state.ResumeTiming();
        merging.start();
        merge(*presenter, std::move(page));
        merging.stop();
        storing.start();
        bench::drain(store);
        storing.stop();
        benchmark::DoNotOptimize(presenter->conversationSummaries().count());
    }
    bench::StallRecorder::reportTogether(state, {&merging, &storing});
    merging.report(state, "merge_");
    storing.report(state, "store_");
    store.reset();
    QCoreApplication::processEvents();
}

void InboxHugePage_ours(benchmark::State& state) {
    runHugePage(state, [](ConversationSummaryPresenter& presenter,
                          std::vector<std::shared_ptr<ConversationSummary>> page) {
        const Promise<void> merged = presenter.mergeFetchedPageInSlices(std::move(page));
        while (merged.isPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

void InboxHugePage_baseline(benchmark::State& state) {
    runHugePage(state, [](ConversationSummaryPresenter& presenter,
                          std::vector<std::shared_ptr<ConversationSummary>> page) {
        presenter.updateWithFetchedConversationSummaries(page);
    });
}

const bool hugePageRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> variants[] = {
        {"ours", InboxHugePage_ours}, {"baseline", InboxHugePage_baseline}};
    for (const auto& [variant, function] : variants) {
        benchmark::RegisterBenchmark((std::string("InboxHugePage/") + variant).c_str(), function)
            ->Iterations(hugePageIterations)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace tovrin
