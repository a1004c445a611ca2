/*
 * Test doubles for a chain of chat message sources. TestMessageSource sits at the head and pushes
 * single messages, archive pages and stored messages to the delegate that was set on it.
 * RecordingMessageSourceDelegate sits at the end, keeps each call as a Report, and renders the
 * reports as short lines. OpenChat answers whether a given peer's chat is open, and text() and
 * photo() build messages that default to received. A delegate must be set, and still alive, before
 * any report method is called, because those methods call through the locked pointer directly.
 */
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "Chat/ChatMessage.h"
#include "Chat/ChatMessageSource.h"
#include "Chat/ChatMessageSourceDelegate.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/TextMessage.h"

namespace tovrin::test {

// The chat client's place at the head of a chain: the test reports through it.
class TestMessageSource : public ChatMessageSource {
public:
    std::shared_ptr<ChatMessageSourceDelegate> messageSourceDelegate() const override {
        // Locking the weak pointer gives null once the delegate is gone. The source never keeps
        // its delegate alive.
        return delegate_.lock();
    }
    void setMessageSourceDelegate(std::weak_ptr<ChatMessageSourceDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

    void report(const std::shared_ptr<DirectedMessage>& message) {
        // The locked delegate is used unchecked, so a live delegate is a precondition of every
        // report method.
        messageSourceDelegate()->messageSourceDidReceiveDirectedMessage(*this, message);
    }
    void reportPage(const std::vector<std::shared_ptr<DirectedMessage>>& messages,
                    const QString& queryID = "q1", bool exhausted = true,
                    quint32 direction = ArchiveQueryFetchingDirectionNewer) {
        messageSourceDelegate()->messageSourceDidReceiveArchivedDirectedMessages(
            *this, messages, queryID, exhausted, ArchiveMessageResultIDs(QString("r-old"), QString("r-new")),
            direction);
    }
    void reportStored(const std::vector<std::shared_ptr<ChatMessage>>& messages) {
        // Stored messages are reported with no conversation, passed as a null pointer.
        messageSourceDelegate()->messageSourceDidReceivePersistedChatMessages(*this, messages, nullptr);
    }

private:
    std::weak_ptr<ChatMessageSourceDelegate> delegate_;
};

// The inbox's place at the end of a chain: one line per report, with the reporting source.
class RecordingMessageSourceDelegate : public ChatMessageSourceDelegate {
public:
    struct Report {
        QString kind;  // "message", "page", "stored"
        // This records which link in the chain reported, so a test can tell sources apart. The
        // pointer is not owned and is only compared.
        const ChatMessageSource* source = nullptr;
        std::vector<std::shared_ptr<DirectedMessage>> messages = {};
        QString queryID = {};
        bool exhausted = false;
        ArchiveMessageResultIDs resultIDs = {};
        quint32 direction = 0;
    };

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource& source,
                                                const std::shared_ptr<DirectedMessage>& message) override {
        // A single message is stored as a one-element list, so lines() treats every kind of report
        // the same way.
        reports.push_back({"message", &source, {message}});
    }
    void messageSourceDidReceiveArchivedDirectedMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<DirectedMessage>>& messages,
        const QString& queryID, bool hasExhaustedHistory,
        const ArchiveMessageResultIDs& archiveMessageResultIDs, quint32 queryFetchingDirection) override {
        reports.push_back({"page", &source, messages, queryID, hasExhaustedHistory, archiveMessageResultIDs,
                           queryFetchingDirection});
    }
    void messageSourceDidReceivePersistedChatMessages(
        ChatMessageSource& source, const std::vector<std::shared_ptr<ChatMessage>>& messages,
        const std::shared_ptr<Conversation>&) override {
        // The chat messages are copied into the directed-message list through an iterator range,
        // converting each shared pointer.
        reports.push_back({"stored", &source, {messages.begin(), messages.end()}});
    }

    // "kind:id,id" per report; ids of chat messages, "-" for other kinds.
    QStringList lines() const {
        QStringList lines;
        for (const Report& report : reports) {
            QStringList ids;
            for (const auto& message : report.messages) {
                const auto* chat = dynamic_cast<const ChatMessage*>(message.get());
                ids << (chat ? chat->messageID() : QStringLiteral("-"));
            }
            lines << report.kind + ":" + ids.join(',');
        }
        return lines;
    }

    std::vector<Report> reports;
};

// The open chat screen, chatting with `peer` (none when empty).
class OpenChat : public CurrentConversationManagerDelegate {
public:
    explicit OpenChat(QString peer) : peer(std::move(peer)) {}
    bool currentConversationManager(const CurrentConversationManager&, const QString& profileID) override {
        // An empty peer means no chat is open. The answer is then false even for an empty
        // profileID.
        return !peer.isEmpty() && profileID == peer;
    }
    QString peer;
};

inline std::shared_ptr<TextMessage> text(const QString& id, const QString& from, const QString& to,
                                         quint32 status = ChatMessageStatusReceived,
                                         Date sent = Date(1.7e9)) {
    // The body is "hi " plus the ID, so two texts with different IDs also differ in their words.
    // They are sent at 1.7e9 and are received unless a status is given.
    return std::make_shared<TextMessage>(id, from, to, QString("hi " + id), sent, status, true);
}

inline std::shared_ptr<ImageMediaHashMessage> photo(const QString& id, const QString& from, const QString& to,
                                                    const QString& hash,
                                                    quint32 status = ChatMessageStatusReceived) {
    // Photos take the same fixed date as texts, and only their hash is given by the caller.
    return std::make_shared<ImageMediaHashMessage>(id, from, to, Date(1.7e9), status, hash, true);
}

}  // namespace tovrin::test
