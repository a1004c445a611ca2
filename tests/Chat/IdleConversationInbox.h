/*
 * A ConversationInbox whose send, delete and retrieve calls do nothing and return an empty XMPP
 * message, zero or true. It reports the single peer and the connection state given at
 * construction. Tests derive from it and override only the calls they want to watch, so everything
 * else stays inert.
 */
#pragma once

#include "Chat/Conversation.h"

namespace tovrin::test {

// An inbox that holds every conversation under one peer and asks the chat client for nothing;
// tests override what they want to see.
class IdleConversationInbox : public ConversationInbox {
public:
    IdleConversationInbox(QString peer, bool connected) : peer_(std::move(peer)), connected_(connected) {}

    // Every conversation maps to the one peer given at construction, whatever the conversation
    // holds. Any conversation built on this inbox therefore targets that peer.
    std::optional<QString> targetProfileIDForConversation(const Conversation&) const override {
        return peer_;
    }
    bool isConnected() const override { return connected_; }
    // The send overloads return a default-built XMPP message and record nothing; a subclass that
    // overrides one of them sees only what reaches that overload.
    xmpp::XMPPMessage sendMessageWithText(const QString&, const std::shared_ptr<Conversation>&) override {
        return {};
    }
    xmpp::XMPPMessage sendMessageWithID(const QString&, const QString&,
                                        const std::shared_ptr<Conversation>&) override {
        return {};
    }
    xmpp::XMPPMessage sendMessageWithLocation(const std::optional<Coordinate>&,
                                              const std::shared_ptr<Conversation>&) override {
        return {};
    }
    void deleteMessages(const std::vector<std::shared_ptr<ChatMessage>>&,
                        const std::shared_ptr<Conversation>&) override {}
    xmpp::XMPPMessage sendMessageAgain(const std::shared_ptr<ChatMessage>&,
                                       const std::shared_ptr<Conversation>&) override {
        return {};
    }
    void forgetFailedMessage(const std::shared_ptr<ChatMessage>&) override {}
    void acknowledgeMessage(const std::shared_ptr<ChatMessage>&) override {}
    void displayMessage(const std::shared_ptr<ChatMessage>&) override {}
    // Resolves at once with zero, so a caller waiting on stored messages continues immediately and
    // nothing is delivered to the conversation.
    Promise<quint64> retrievePersistedMessagesForConversation(const std::shared_ptr<Conversation>&) override {
        return Promise<quint64>::resolved(0);
    }
    // Returns true without fetching anything or calling back.
    bool retrieveOlderMessagesForConversation(const std::shared_ptr<Conversation>&,
                                              const std::optional<QString>&) override {
        return true;
    }
    void retrieveNewerMessagesForConversation(const std::shared_ptr<Conversation>&,
                                              const std::optional<QString>&) override {}

private:
    QString peer_;
    bool connected_;
};

}  // namespace tovrin::test
