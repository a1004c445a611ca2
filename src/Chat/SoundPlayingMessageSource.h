#pragma once

#include <QString>
#include <memory>

#include "Chat/ChatMessageSourceStage.h"

namespace tovrin {

class ChatMessage;
class CurrentConversationManager;
class FavoritesManager;
class SoundManager;

// The stage that announces incoming live chat messages: the kind's sound while the member chats with
// the sender, else a vibration and the favourite's or everyone's new-message sound. Archive pages
// and stored messages pass silently.
class SoundPlayingMessageSource : public ChatMessageSourceStage {
public:
    // Becomes `source`'s delegate.
    static std::shared_ptr<SoundPlayingMessageSource> create(
        ChatMessageSource& source, std::shared_ptr<SoundManager> soundManager,
        std::shared_ptr<FavoritesManager> favoritesManager,
        std::shared_ptr<CurrentConversationManager> currentConversationManager, QString profileID);

    SoundPlayingMessageSource(std::shared_ptr<SoundManager> soundManager,
                              std::shared_ptr<FavoritesManager> favoritesManager,
                              std::shared_ptr<CurrentConversationManager> currentConversationManager,
                              QString profileID);

    void messageSourceDidReceiveDirectedMessage(ChatMessageSource& source,
                                                const std::shared_ptr<DirectedMessage>& message) override;

    void playSoundIfNeededForMessage(const DirectedMessage& message);
    void playSoundForChatMessage(const ChatMessage& message);
    static QString currentConversationSoundForIncomingMessage(const ChatMessage& message);
    QString defaultSoundForIncomingMessageFromProfileID(const QString& profileID) const;

private:
    std::shared_ptr<SoundManager> soundManager_;
    std::shared_ptr<FavoritesManager> favoritesManager_;
    std::shared_ptr<CurrentConversationManager> currentConversationManager_;
    QString profileID_;
};

}  // namespace tovrin
