// Baseline: one raw sqlite3 transaction writing the same rows, their JSON made by Qt's JSON classes:
// same work, the same bytes.
//
// Saving a fetched grid page of 50 users through the member's user cache, handed over as the grid
// does and persisted, until the store's queue has written them all, against one raw sqlite3 transaction
// writing the same rows. Both map every user to its stored JSON text (the baseline checks its text is
// the store's); both start from an empty store file of the same schema and pragmas, run the same fixed
// number of iterations and are timed on the wall clock. Ours also counts the commits its connection
// made per page: one is the aim.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <deque>

#include "Cascade/NearbyUserJSONMapper.h"
#include "Cascade/NearbyUserManager.h"
#include "Persistence/TovrinPersistence.h"
#include "platform/foundation/JSON.h"
#include "support/RegisterPair.h"
#include "support/StoreFile.h"

namespace tovrin {
namespace {

constexpr int usersPerPage = 50;
constexpr int pageIterations = 200;

std::shared_ptr<DeviceCurrentDateProvider> deviceClock() {
    static auto clock = std::make_shared<DeviceCurrentDateProvider>();
    return clock;
}

template <class T>
T settle(const Promise<T>& promise) {
    while (promise.isPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *promise.value();
}

// Pages of members as the grid receives them: each user new, with every value present. Every page
// stays, as the grid keeps the rows it shows: both sides then hold the same records.
class PageMaker {
public:
    const std::vector<std::shared_ptr<NearbyUser>>& nextPage() {
        auto& page = shown_.emplace_back();
        for (int index = 0; index < usersPerPage; ++index, ++next_) {
            page.push_back(std::make_shared<NearbyUser>(
                QString::number(100000 + next_), QStringLiteral("Member %1").arg(next_),
                QStringLiteral("media-hash-%1").arg(next_), 20 + next_ % 40, Date(1'700'000'000.0 + next_),
                100.0 * index, next_ % 7 == 0, index % 3 == 0));
        }
        return page;
    }

private:
    std::deque<std::vector<std::shared_ptr<NearbyUser>>> shown_;
    int next_ = 0;
};

// The stored form of a page's user (no distance) as Qt writes it; the page's dates are whole
// milliseconds.
QByteArray qtJSON(const NearbyUser& user) {
    const QJsonObject object{
        {QStringLiteral("profileId"), user.profileID()},
        {QStringLiteral("displayName"), user.displayName()},
        {QStringLiteral("profileImageMediaHash"),
         user.mediaHash() ? QJsonValue(*user.mediaHash()) : QJsonValue()},
        {QStringLiteral("age"), user.age() ? QJsonValue(*user.age()) : QJsonValue()},
        {QStringLiteral("seen"),
         user.lastSeen() ? QJsonValue(user.lastSeen()->millisecondsSince1970()) : QJsonValue()},
        {QStringLiteral("distance"), QJsonValue()},
        {QStringLiteral("isFavorite"), user.isFavorite()},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void run(benchmark::State& state, const std::function<void()>& work) {
    work();
    for (auto _ : state) work();
}

int countCommit(void* commits) {
    ++*static_cast<std::atomic<qint64>*>(commits);
    return 0;
}

void SaveNearbyUserPage_ours(benchmark::State& state) {
    QTemporaryDir folder;
    auto store = bench::storeAt(folder.filePath("tovrin.sqlite"));
    NearbyUserManager manager(store);
    PageMaker pages;
    std::atomic<qint64> commits = 0;
    // On the store's queue, once the store has set its file up: the connection it keeps.
    settle(store->executeOnSqlQueue<bool>([&] {
        sqlite3_commit_hook(store->database()->database(), countCommit, &commits);
        return true;
    }));
    qint64 pagesSaved = 0;
    bool allSaved = true;
    run(state, [&] {
        ++pagesSaved;
        // As the grid hands a fetched page over; settled once the store's queue wrote it.
        allSaved = settle(manager.saveNearbyUsers(pages.nextPage())) && allSaved;
    });
    state.counters["commits_per_page"] = double(commits) / double(pagesSaved);
    store.reset();
    QCoreApplication::processEvents();
    if (!allSaved) state.SkipWithError("the store's writes failed");
}

void SaveNearbyUserPage_baseline(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("tovrin.sqlite");
    {
        auto store = bench::storeAt(path);
        // The store sets its file up on its queue, first thing.
        settle(store->executeOnSqlQueue<bool>([] { return true; }));
    }
    QCoreApplication::processEvents();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // As the store's connections: the store just closed may still hold the file for a moment, and
    // without a wait the statement would fail to prepare and nothing would be written.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO Profiles VALUES (?, ?, ?, ?);", -1, &insert, nullptr);
    bool allSaved = insert != nullptr;
    NearbyUserJSONMapper storeMapper(deviceClock());
    bool sameText = true;
    PageMaker pages;
    run(state, [&] {
        sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        bool saved = true;
        for (const auto& user : pages.nextPage()) {
            const QByteArray id = user->profileID().toUtf8();
            const QByteArray name = user->displayName().toUtf8();
            const QByteArray json = qtJSON(*user);
            sqlite3_bind_text64(insert, 1, id.constData(), id.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            sqlite3_bind_text64(insert, 2, name.constData(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            sqlite3_bind_int64(insert, 3, user->isFavorite() ? 1 : 0);
            sqlite3_bind_blob64(insert, 4, json.constData(), json.size(), SQLITE_TRANSIENT);
            saved = sqlite3_step(insert) == SQLITE_DONE && saved;
            sqlite3_reset(insert);
        }
        saved = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && saved;
        allSaved = allSaved && saved;
    });
    // Outside the timing: the baseline's text is the one the store keeps for the same user.
    for (const auto& user : pages.nextPage()) {
        const NearbyUser row(user->profileID(), user->displayName(), user->mediaHash(), user->age(),
                             user->lastSeen(), std::nullopt, user->isFavorite(), false);
        sameText = sameText && qtJSON(*user) == storeMapper.JSONDataWithNearbyUser(row);
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
    if (!allSaved) state.SkipWithError("the raw writes failed");
    if (!sameText) state.SkipWithError("the baseline's JSON is not the store's");
}

const bool registered =
    bench::registerPair("SaveNearbyUserPage", SaveNearbyUserPage_ours, SaveNearbyUserPage_baseline,
                        pageIterations, benchmark::kMicrosecond);

}  // namespace
}  // namespace tovrin
