// Baseline: std::stable_sort of the same messages by date; it does less (no merge by id, no marks).
//
// A conversation of 10,000 messages takes an archive page of 50 older messages, spread through its
// history, and one live message newer than all: each merged by id, sorted by sent date and its rows
// and marks worked out again, on the main thread. The baseline sorts the same 10,051 messages by
// date with `std::stable_sort`. Each iteration starts from a fresh conversation, built outside the
// timed part. Both run the same fixed number of iterations on the wall clock.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/Conversation.h"
#include "Chat/TextMessage.h"
#include "support/RegisterPair.h"

namespace tovrin {
namespace {

constexpr int conversationSize = 10000;
constexpr int pageSize = 50;
constexpr int mergeIterations = 100;
const QString member = QStringLiteral("1");
const QString peer = QStringLiteral("2");

std::shared_ptr<ChatMessage> messageAt(const QString& id, double second, bool fromMember) {
    return std::make_shared<TextMessage>(id, fromMember ? member : peer, fromMember ? peer : member,
                                         QStringLiteral("Hello there"), Date(1'600'000'000.0 + second),
                                         fromMember ? ChatMessageStatusSent : ChatMessageStatusReceived);
}

std::vector<std::shared_ptr<ChatMessage>> history() {
    std::vector<std::shared_ptr<ChatMessage>> messages;
    messages.reserve(conversationSize);
    for (int index = 0; index < conversationSize; ++index) {
        messages.push_back(messageAt(QStringLiteral("m%1").arg(index), index, index % 3 != 0));
    }
    return messages;
}

std::vector<std::shared_ptr<DirectedMessage>> archivePage() {
    std::vector<std::shared_ptr<DirectedMessage>> page;
    for (int index = 0; index < pageSize; ++index) {
        page.push_back(messageAt(QStringLiteral("a%1").arg(index), index * 199 + 0.5, index % 2 == 0));
    }
    return page;
}

std::shared_ptr<ChatMessage> liveMessage() {
    return messageAt(QStringLiteral("live"), conversationSize, false);
}

void ConversationMerge_ours(benchmark::State& state) {
    const auto messages = history();
    for (auto _ : state) {
        state.PauseTiming();
        auto conversation = std::make_shared<Conversation>(std::weak_ptr<ConversationInbox>(), nullptr);
        conversation->addMessages(messages, true);
        const auto page = archivePage();
        const auto live = liveMessage();
        state.ResumeTiming();
        conversation->addArchivedMessages(page, false, ArchiveQueryFetchingDirectionOlder);
        conversation->addMessage(live);
        benchmark::DoNotOptimize(conversation->numberOfMessages());
        state.PauseTiming();
        conversation.reset();
        state.ResumeTiming();
    }
}

void ConversationMerge_baseline(benchmark::State& state) {
    const auto messages = history();
    const auto bySentDate = [](const std::shared_ptr<ChatMessage>& a, const std::shared_ptr<ChatMessage>& b) {
        return a->sentDate() < b->sentDate();
    };
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::shared_ptr<ChatMessage>> all = messages;
        for (const auto& message : archivePage())
            all.push_back(std::static_pointer_cast<ChatMessage>(message));
        all.push_back(liveMessage());
        state.ResumeTiming();
        std::stable_sort(all.begin(), all.end(), bySentDate);
        benchmark::DoNotOptimize(all.data());
        state.PauseTiming();
        all.clear();
        state.ResumeTiming();
    }
}

const bool registered =
    bench::registerPair("ConversationMerge", ConversationMerge_ours, ConversationMerge_baseline,
                        mergeIterations, benchmark::kMicrosecond);

}  // namespace
}  // namespace tovrin
