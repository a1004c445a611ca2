/*
 * A message-source stage that, for each directed message reaching it as delegate, may announce it
 * and then forwards it unchanged to the next stage. `create` builds the stage and attaches it to
 * the given source. Whether a message is announced depends on its category and sender. The kind of
 * announcement depends on whether the member is chatting with the sender: a sound per message kind
 * inside the open conversation, and outside it a vibration plus a favourite or default sound.
 */
#include "Chat/SoundPlayingMessageSource.h"

#include "Cascade/FavoritesManager.h"
#include "Chat/ChatMessage.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/SoundManager.h"

namespace tovrin {

std::shared_ptr<SoundPlayingMessageSource> SoundPlayingMessageSource::create(
    ChatMessageSource& source, std::shared_ptr<SoundManager> soundManager,
    std::shared_ptr<FavoritesManager> favoritesManager,
    std::shared_ptr<CurrentConversationManager> currentConversationManager, QString profileID) {
    return attach(source, std::make_shared<SoundPlayingMessageSource>(
                              std::move(soundManager), std::move(favoritesManager),
                              std::move(currentConversationManager), std::move(profileID)));
}

SoundPlayingMessageSource::SoundPlayingMessageSource(
    std::shared_ptr<SoundManager> soundManager, std::shared_ptr<FavoritesManager> favoritesManager,
    std::shared_ptr<CurrentConversationManager> currentConversationManager, QString profileID)
    : soundManager_(std::move(soundManager)),
      favoritesManager_(std::move(favoritesManager)),
      currentConversationManager_(std::move(currentConversationManager)),
      profileID_(std::move(profileID)) {}

void SoundPlayingMessageSource::messageSourceDidReceiveDirectedMessage(
    ChatMessageSource& source, const std::shared_ptr<DirectedMessage>& message) {
    // Playing comes before forwarding, so later stages only see the message after the announcement
    // has started.
    playSoundIfNeededForMessage(*message);
    ChatMessageSourceStage::messageSourceDidReceiveDirectedMessage(source, message);
}

void SoundPlayingMessageSource::playSoundIfNeededForMessage(const DirectedMessage& message) {
    // The static_cast below relies on this check: only what the categorizer counts as a new chat
    // message is treated as a ChatMessage.
    if (DirectedMessageCategorizer::isNewChatMessage(&message)) {
        playSoundForChatMessage(static_cast<const ChatMessage&>(message));
    }
}

void SoundPlayingMessageSource::playSoundForChatMessage(const ChatMessage& message) {
    const QString& sender = message.senderProfileID();
    // A message whose sender is this profile makes neither sound nor vibration.
    if (sender == profileID_) return;
    QString soundName;
    if (currentConversationManager_->isChattingWith(sender)) {
        soundName = currentConversationSoundForIncomingMessage(message);
    } else {
        // Only messages from outside the open conversation vibrate.
        soundManager_->vibrate();
        soundName = defaultSoundForIncomingMessageFromProfileID(sender);
    }
    soundManager_->playSound(soundName);
}

QString SoundPlayingMessageSource::currentConversationSoundForIncomingMessage(const ChatMessage& message) {
    // Location is tested before photo, so a message that both tests accept plays
    // "ReceiveLocation".
    if (DirectedMessageCategorizer::isLocationMessage(&message)) return QStringLiteral("ReceiveLocation");
    if (DirectedMessageCategorizer::isImageHashMessage(&message)) return QStringLiteral("ReceivePhoto");
    return QStringLiteral("ReceiveChat");
}

QString SoundPlayingMessageSource::defaultSoundForIncomingMessageFromProfileID(
    const QString& profileID) const {
    // With no favorites manager every sender counts as not a favourite and gets "NewMsg".
    return favoritesManager_ && favoritesManager_->isFavorite(profileID) ? QStringLiteral("FavMsg")
                                                                         : QStringLiteral("NewMsg");
}

}  // namespace tovrin
