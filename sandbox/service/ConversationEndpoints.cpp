/*
 * Serves the signed-in member's conversation list. conversations validates the quantity and the
 * optional bounds from the query. It then walks the conversation log's summaries for the member,
 * skipping peers who no longer exist or are blocked in either direction, and filters each
 * conversation by its newest message time. It stops once quantity items have been gathered.
 */
#include "sandbox/service/ConversationEndpoints.h"

#include <QJsonArray>
#include <QJsonObject>

#include "sandbox/chat/ConversationLog.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/service/ServiceError.h"
#include "sandbox/world/ProfileJSON.h"
#include "sandbox/world/World.h"

namespace tovrin::sandbox {

namespace {

// Maps a logged chat message onto the field names the client reads.
QJsonObject messageJSON(const LoggedChatMessage& message) {
    return {{"type", message.type},
            {"messageId", message.messageID},
            {"sourceProfileId", message.senderID},
            {"targetProfileId", message.targetID},
            {"body", message.body},
            {"timestamp", message.timestamp}};
}

// A bound of the query: no item is no bound; anything but a number is malformed.
bool readBound(const HTTPRequest& request, const QString& name, std::optional<qint64>& bound) {
    const std::optional<QString> text = request.queryValue(name);
    if (!text) return true;
    bool ok = false;
    // On a malformed number, toLongLong gives 0 and sets ok to false. bound is still set, but the
    // caller refuses the whole request.
    bound = text->toLongLong(&ok);
    return ok;
}

}  // namespace

void ConversationEndpoints::install(HTTPHost& host, const std::shared_ptr<ServiceContext>& context) {
    host.route("GET", "/v3/me/conversations",
               context->signedIn([context](Member& member, const HTTPRequest& request) {
                   return conversations(*context, member, request);
               }));
}

HTTPReply ConversationEndpoints::conversations(ServiceContext& context, Member& member,
                                               const HTTPRequest& request) {
    bool ok = false;
    // A missing quantity parses from an empty string, leaving ok false, so it is refused. Any
    // accepted quantity is at least 1.
    const int quantity = request.queryValue("quantity").value_or(QString()).toInt(&ok);
    std::optional<qint64> olderThan;
    std::optional<qint64> newerThan;
    if (!ok || quantity < 1 || !readBound(request, "olderThan", olderThan) ||
        !readBound(request, "newerThan", newerThan))
        return errorReply(ServiceError::InvalidRequest);

    const Date now = Date::now();
    QJsonArray items;
    for (const ConversationSummary& summary : context.conversations->conversationsFor(member.profileID)) {
        const Member* peer = context.world->member(summary.peerID);
        // The first of lastMessages is taken as the newest. first() is called on every summary
        // before the peer check, so each summary must hold at least one message.
        const qint64 newest = summary.lastMessages.first().timestamp;
        if (peer == nullptr || context.world->isBlockedBetween(member.profileID, summary.peerID)) continue;
        // The bounds are the edges of what the client has seen: it asks for what lies beyond either.
        const bool bounded = olderThan || newerThan;
        // Example: with olderThan=1000 and newerThan=5000, a conversation whose newest message is
        // at 3000 is skipped, while one at 500 or 6000 is kept. With no bounds, every conversation
        // passes.
        if (bounded && !((olderThan && newest < *olderThan) || (newerThan && newest > *newerThan))) continue;
        QJsonArray lastMessages;
        for (const LoggedChatMessage& message : summary.lastMessages)
            lastMessages.append(messageJSON(message));
        items.append(QJsonObject{{"profile", ProfileJSON::nearbyUser(*peer, member, now)},
                                 {"unread", qint64(summary.unread)},
                                 {"unreadPhoto", summary.unreadPhoto},
                                 {"lastMessages", lastMessages}});
        // quantity is at least 1, so this equality is reached right after an append and stops the
        // walk exactly at the limit.
        if (items.size() == quantity) break;
    }
    return HTTPReply::json(QJsonObject{{"conversations", items}});
}

}  // namespace tovrin::sandbox
