/*
 * Installs the preference routes, all behind the signed-in wrapper, and works directly on the
 * member record. preferences reports saved phrases and chat photos as objects keyed by ID or hash.
 * savePhrase appends a phrase. block records a block, drops the blocked member from the
 * favourites, and announces the block through the chat server and the conversation log. Clearing
 * blocks removes them all at once and sends no message.
 */
#include "sandbox/service/PreferenceEndpoints.h"

#include <QJsonObject>

#include "platform/foundation/UUID.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/chat/ChatStanzas.h"
#include "sandbox/chat/ConversationLog.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/service/ServiceError.h"
#include "sandbox/world/World.h"

namespace tovrin::sandbox {

void PreferenceEndpoints::install(HTTPHost& host, const std::shared_ptr<ServiceContext>& context) {
    ServiceContext& service = *context;
    host.route("GET", "/v3/me/prefs",
               service.signedIn([](Member& member, const HTTPRequest&) { return preferences(member); }));
    host.route("POST", "/v3/me/prefs/phrases", service.signedIn(&savePhrase));
    host.route("DELETE", "/v3/me/prefs/phrases/{}",
               service.signedIn([](Member& member, const HTTPRequest& request) {
                   // Removes every phrase with that ID. An unknown ID still answers success.
                   member.phrases.removeIf(
                       [&](const SavedPhrase& phrase) { return phrase.phraseID == request.arguments[0]; });
                   return HTTPReply::json(QJsonObject());
               }));
    host.route("POST", "/v3/me/blocks/{}",
               service.signedIn([context](Member& member, const HTTPRequest& request) {
                   return block(*context, member, request.arguments[0]);
               }));
    // Unblocking sends no chat message and touches no favourites.
    host.route("DELETE", "/v3/me/blocks", service.signedIn([](Member& member, const HTTPRequest&) {
        member.blocks.clear();
        return HTTPReply::json(QJsonObject());
    }));
}

HTTPReply PreferenceEndpoints::preferences(Member& member) {
    QJsonObject phrases;
    for (const SavedPhrase& phrase : member.phrases) {
        // Phrases are keyed by ID, so two phrases sharing an ID would show up as the later one
        // only.
        phrases.insert(phrase.phraseID, QJsonObject{{"phraseId", phrase.phraseID},
                                                    {"phraseText", phrase.text},
                                                    {"timestamp", phrase.timestamp}});
    }
    QJsonObject chatPhotos;
    for (const QString& hash : member.chatPhotos) chatPhotos.insert(hash, QJsonObject{{"mediaHash", hash}});
    return HTTPReply::json(QJsonObject{{"phrases", phrases}, {"chatPix", chatPhotos}});
}

HTTPReply PreferenceEndpoints::savePhrase(Member& member, const HTTPRequest& request) {
    const QString text = request.jsonBody().value_or(QJsonObject()).value("phrase").toString();
    if (text.isEmpty()) return errorReply(ServiceError::InvalidRequest);
    // The ID is the first 12 characters of a random token. It is not checked against the member's
    // existing phrase IDs.
    const SavedPhrase phrase{World::randomToken().left(12), text, Date::now().millisecondsSince1970()};
    member.phrases.append(phrase);
    return HTTPReply::json(QJsonObject{{"phraseId", phrase.phraseID}});
}

HTTPReply PreferenceEndpoints::block(ServiceContext& context, Member& member, const QString& profileID) {
    // Blocking oneself and blocking an unknown profile both answer NotFound.
    if (profileID == member.profileID || context.world->member(profileID) == nullptr)
        return errorReply(ServiceError::NotFound);
    // Blocking someone already blocked succeeds without changes, so the limit applies only to new
    // blocks. Example: with a limit of 3 and three blocks held, a new ID is refused, but repeating
    // one of the three answers an empty object.
    if (!member.blocks.contains(profileID)) {
        if (member.blocks.size() >= context.options.blocksLimit)
            return errorReply(ServiceError::BlocksLimitReached);
        member.blocks.insert(profileID);
        member.favorites.removeAll(profileID);
        announceBlock(context, member.profileID, profileID);
    }
    return HTTPReply::json(QJsonObject());
}

// The blocker's conversation is kept, only left out of the list while the block lasts.
void PreferenceEndpoints::announceBlock(ServiceContext& context, const QString& blockerID,
                                        const QString& blockedID) {
    ChatServer& chat = *context.chat;
    // A "block" body with empty text, stamped with the current time in milliseconds.
    const ChatBody blockBody{QStringLiteral("block"), QString(), qint64(Date::now().millisecondsSince1970())};
    const xmpp::XMPPMessage blockMessage =
        ChatStanzas::chatMessage(makeUUIDString(), blockerID, blockedID, chat.domain(), blockBody);
    // The message is sent as the blocker and also recorded in the conversation log.
    chat.sendAs(blockerID, blockMessage);
    context.conversations->record(blockMessage);
}

}  // namespace tovrin::sandbox
