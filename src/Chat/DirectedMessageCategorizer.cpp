/*
 * Answers kind questions about a directed message by testing its dynamic type with dynamic_cast.
 * Only isChatMessage and isNewChatMessage combine tests; each of the others tests a single type.
 */
#include "Chat/DirectedMessageCategorizer.h"

#include "Chat/BlockMessage.h"
#include "Chat/ChatConversationDeletionMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/FailedToSendImageMessage.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"

namespace tovrin {

namespace {

// True when the message's dynamic type is Kind or derives from it. A null message gives false,
// since dynamic_cast of a null pointer yields null, so every test here returns false for null.
template <class Kind>
bool isA(const DirectedMessage* message) {
    return dynamic_cast<const Kind*>(message) != nullptr;
}

}  // namespace

bool DirectedMessageCategorizer::isChatMessage(const DirectedMessage* message) {
    // A block message is excluded even where its type also passes the ChatMessage test.
    return isA<ChatMessage>(message) && !isBlockMessage(message);
}

bool DirectedMessageCategorizer::isNewChatMessage(const DirectedMessage* message) {
    if (!isChatMessage(message)) return false;
    // A chat message that isn't an ArchivableChatMessage has no repeat flag, so it always counts
    // as new; only archivable ones can be repeats.
    const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(message);
    return !archivable || !archivable->isRepeat();
}

bool DirectedMessageCategorizer::isChatMessageDeletion(const DirectedMessage* message) {
    return isA<ChatMessageDeletion>(message);
}

bool DirectedMessageCategorizer::isChatConversationDeletion(const DirectedMessage* message) {
    return isA<ChatConversationDeletionMessage>(message);
}

bool DirectedMessageCategorizer::isChatMessageAcknowledgement(const DirectedMessage* message) {
    return isA<ChatMessageAcknowledgement>(message);
}

bool DirectedMessageCategorizer::isBlockMessage(const DirectedMessage* message) {
    return isA<BlockMessage>(message);
}

bool DirectedMessageCategorizer::isTextMessage(const DirectedMessage* message) {
    return isA<TextMessage>(message);
}

bool DirectedMessageCategorizer::isImageHashMessage(const DirectedMessage* message) {
    return isA<ImageMediaHashMessage>(message);
}

bool DirectedMessageCategorizer::isFailedImageMessage(const DirectedMessage* message) {
    return isA<FailedToSendImageMessage>(message);
}

bool DirectedMessageCategorizer::isLocationMessage(const DirectedMessage* message) {
    return isA<LocationMessage>(message);
}

}  // namespace tovrin
