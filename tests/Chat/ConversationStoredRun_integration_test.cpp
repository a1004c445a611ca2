#include <gtest/gtest.h>

#include <QSet>
#include <cstdlib>
#include <random>

#include "Chat/ChatMessageDeletion.h"
#include "Chat/Conversation.h"
#include "Chat/IdleConversationInbox.h"
#include "Chat/TextMessage.h"
#include "Persistence/TemporaryStore.h"

namespace tovrin::conversation_stored_run_test {
namespace {

const QString Member = QStringLiteral("7");
constexpr double Base = 1'600'000'000;

// What the store holds of the peer's conversation, as the test keeps it.
struct Row {
    double second;
    bool failedOwn;
};

// One random interleaving: a stored conversation of a few moments shared by many rows, read a
// random number of rows a page, with saves, saves again and deletions between the pages.
class Interleaving {
public:
    Interleaving(std::mt19937& random, TovrinPersistence& store, QString peer)
        : random_(random), store_(store), peer_(std::move(peer)) {}

    void storeFirstRows() {
        for (int count = between(0, 14); count > 0; --count) save(newID(), between(1, 3), chance(4));
    }

    // Whatever may happen before the next page is read: a message saved at or before where the run
    // stands (a live one is newer, and held from elsewhere), one saved again (it takes the next row
    // number), a failed own one removed, one the member deleted, an age prune.
    void changeSomething(std::optional<double> edge) {
        for (int changes = between(0, 3); changes > 0; --changes) {
            switch (between(0, 4)) {
                case 0:
                    save(newID(), between(1, edge ? int(*edge) : 3), chance(4));
                    break;
                case 1:
                    if (const auto id = anyRow()) save(*id, rows_[*id].second, rows_[*id].failedOwn);
                    break;
                case 2:
                    if (const auto id = anyRow(); id && rows_[*id].failedOwn) {
                        store_.removeFailedChatMessageWithID(*id);
                        rows_.remove(*id);
                    }
                    break;
                case 3:
                    if (const auto id = anyRow()) {
                        store_.saveDirectedMessages(
                            {std::make_shared<ChatMessageDeletion>(QStringList{*id}, peer_)});
                        rows_.remove(*id);
                    }
                    break;
                case 4: {
                    const int before = between(1, 3);
                    store_.removeDirectedMessagesSentBeforeDate(Date(Base + before));
                    for (auto row = rows_.begin(); row != rows_.end();)
                        row = row->second < before ? rows_.erase(row) : std::next(row);
                    break;
                }
            }
        }
    }

    // Whether the run read every row still stored once, each page newest first after the one before.
    testing::AssertionResult readWhole(const std::vector<std::shared_ptr<ChatMessage>>& read) const {
        QSet<QString> seen;
        for (std::size_t index = 0; index < read.size(); ++index) {
            const QString& id = read[index]->messageID();
            if (seen.contains(id)) return testing::AssertionFailure() << "read twice: " << id.toStdString();
            seen.insert(id);
            if (index > 0 && read[index]->sentDate() > read[index - 1]->sentDate())
                return testing::AssertionFailure() << "out of order at " << id.toStdString();
        }
        for (auto row = rows_.cbegin(); row != rows_.cend(); ++row) {
            if (!seen.contains(row.key()))
                return testing::AssertionFailure() << "never read: " << row.key().toStdString();
        }
        return testing::AssertionSuccess();
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    bool chance(int oneIn) { return between(1, oneIn) == 1; }
    QString newID() { return QStringLiteral("%1-%2").arg(peer_).arg(next_++); }

    std::optional<QString> anyRow() {
        if (rows_.isEmpty()) return std::nullopt;
        return std::next(rows_.cbegin(), between(0, int(rows_.size()) - 1)).key();
    }

    // The chat's copy: a second save of an id keeps the row's text and place and moves it to the
    // next row number.
    void save(const QString& id, double second, bool failedOwn) {
        const QString sender = failedOwn ? Member : peer_;
        const QString target = failedOwn ? peer_ : Member;
        store_.saveDirectedMessages({std::make_shared<TextMessage>(
            id, sender, target, QStringLiteral("copy %1").arg(next_++), Date(Base + second),
            failedOwn ? ChatMessageStatusFailed : ChatMessageStatusReceived, true)});
        rows_.insert(id, Row{second, failedOwn});
    }

    std::mt19937& random_;
    TovrinPersistence& store_;
    QString peer_;
    QMap<QString, Row> rows_;
    int next_ = 0;
};

// The chat reads its store as a run of pages, newest first, from the newest stored message down,
// while messages are saved, saved again and deleted around it, many in one moment. Seeded: the seed
// of a failing case is printed, and TOVRIN_STORED_RUN_SEED plays that case again.
TEST(ConversationStoredRun, ReadsEveryStoredRowOnceInOrderWhateverComesBetweenItsPages) {
    const char* given = std::getenv("TOVRIN_STORED_RUN_SEED");
    const unsigned first = given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device()();
    const int cases = given ? 1 : 3000;
    test::TemporaryStore stores;
    const std::shared_ptr<TovrinPersistence> store = stores.make();
    for (int index = 0; index < cases; ++index) {
        const unsigned seed = first + unsigned(index);
        SCOPED_TRACE(testing::Message() << "TOVRIN_STORED_RUN_SEED=" << seed);
        std::mt19937 random(seed);
        const QString peer = QStringLiteral("p%1").arg(index);
        Interleaving interleaving(random, *store, peer);
        interleaving.storeFirstRows();
        const auto inbox = std::make_shared<test::IdleConversationInbox>(peer, false);
        const auto conversation = std::make_shared<Conversation>(inbox, nullptr);

        std::vector<std::shared_ptr<ChatMessage>> read;
        for (;;) {
            interleaving.changeSomething(
                read.empty() ? std::nullopt
                             : std::optional(read.back()->sentDate().timeIntervalSince1970() - Base));
            const quint64 pageSize = quint64(interleaving.between(1, 4));
            const StoredMessagesPage page = test::await(conversation->readNextStoredPage(store, pageSize));
            read.insert(read.end(), page.unheld.begin(), page.unheld.end());
            if (page.count < pageSize) break;
        }
        ASSERT_TRUE(interleaving.readWhole(read));
    }
}

}  // namespace
}  // namespace tovrin::conversation_stored_run_test
