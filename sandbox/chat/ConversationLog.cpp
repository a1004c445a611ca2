/*
 * Keeps an in-memory log of chat messages, numbered by order of arrival, together with
 * per-(viewer, peer) `Marks` built from the markers members send; `record` routes each stanza to
 * one of three handlers. Conversation summaries are computed on demand from both: a message is
 * hidden from a viewer when its sequence is at or below that viewer's cleared mark, or its id is
 * in the viewer's deleted set, and "block" messages never appear in summaries. `forget` and
 * `clear` drop messages and marks together, while `lastSequence_` keeps counting.
 */
#include "sandbox/chat/ConversationLog.h"

#include <algorithm>

#include "platform/foundation/Date.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "sandbox/chat/ChatStanzas.h"

namespace tovrin::sandbox {

namespace {

// Chat messages whose type is outside this list are not logged at all.
const QStringList loggedTypes = {"text", "image", "map", "block"};

QString userOf(const std::optional<xmpp::XMPPJID>& address) {
    return address ? address->user() : QString();
}

}  // namespace

void ConversationLog::record(const xmpp::XMPPMessage& message) {
    const QString sender = userOf(message.from());
    const QString target = userOf(message.to());
    // Stanzas without a user part on both "from" and "to" are ignored entirely.
    if (sender.isEmpty() || target.isEmpty()) return;
    if (message.isChatMessage() && message.isMessageWithBody()) {
        recordChatMessage(message, sender, target);
    } else if (!xmpp::chatMarkerID(message).isEmpty()) {
        recordChatMarker(message, sender, target);
    } else if (sender == target) {
        recordDeletionMarker(message, sender);
    }
}

void ConversationLog::recordChatMessage(const xmpp::XMPPMessage& message, const QString& sender,
                                        const QString& target) {
    const std::optional<ChatBody> content = ChatStanzas::readChatBody(message);
    if (!content || !loggedTypes.contains(content->type)) return;
    // A repeat has the same id, sender and target; the same id in the other direction is logged as
    // a separate message.
    if (sequenceOf(message.elementID(), sender, target)) return;  // sent again
    // A timestamp of 0 or below is replaced by the time of recording.
    const qint64 timestamp =
        content->timestamp > 0 ? content->timestamp : qint64(Date::now().millisecondsSince1970());
    messages_.append(
        {message.elementID(), sender, target, content->type, content->body, timestamp, ++lastSequence_});
}

void ConversationLog::recordChatMarker(const xmpp::XMPPMessage& message, const QString& sender,
                                       const QString& target) {
    const QString markedID = xmpp::chatMarkerID(message);
    if (xmpp::hasDisplayedChatMarker(message)) {
        // The sender has read the target's messages up to the marked one.
        if (const auto sequence = sequenceOf(markedID, target, sender)) {
            Marks& marks = marks_[{sender, target}];
            // Taking the maximum means a late marker for an older message never lowers the mark.
            marks.displayedThrough = std::max(marks.displayedThrough, *sequence);
        }
    } else if (xmpp::hasAcknowledgedChatMarker(message)) {
        // The target's conversation with the sender is cleared up to the marked message.
        std::optional<quint64> sequence = sequenceOf(markedID, sender, target);
        // The acknowledged message may be one the marker's sender sent or one it received, so both
        // directions are looked up.
        if (!sequence) sequence = sequenceOf(markedID, target, sender);
        if (sequence) {
            Marks& marks = marks_[{target, sender}];
            marks.clearedThrough = std::max(marks.clearedThrough, *sequence);
        }
    }
}

void ConversationLog::recordDeletionMarker(const xmpp::XMPPMessage& message, const QString& sender) {
    const auto marker = ChatStanzas::readDeletionMarker(message);
    if (!marker) return;
    // The peer is the user part of the marker's "jid"; a marker whose address has no user part is
    // ignored.
    const QString peer = userOf(xmpp::XMPPJID::jidWithString(marker->first));
    if (peer.isEmpty()) return;
    // Deletion affects only the marker sender's own view of that conversation.
    for (const QString& id : marker->second) marks_[{sender, peer}].deletedIDs.insert(id);
}

std::optional<quint64> ConversationLog::sequenceOf(const QString& messageID, const QString& sender,
                                                   const QString& target) const {
    // Linear scan returning the first match, so each recorded message costs a pass over the whole
    // log.
    for (const LoggedChatMessage& message : messages_) {
        if (message.messageID == messageID && message.senderID == sender && message.targetID == target)
            return message.sequence;
    }
    return std::nullopt;
}

bool ConversationLog::isBetween(const LoggedChatMessage& message, const QString& first,
                                const QString& second) {
    return (message.senderID == first && message.targetID == second) ||
           (message.senderID == second && message.targetID == first);
}

bool ConversationLog::isVisible(const LoggedChatMessage& message, const QString& viewerID) const {
    if (message.type == QLatin1String("block")) return false;
    const QString peer = message.senderID == viewerID ? message.targetID : message.senderID;
    const Marks marks = marks_.value({viewerID, peer});
    // E.g. with clearedThrough 5, messages with sequences 1 to 5 are hidden from this viewer, and
    // sequence 6 shows.
    return message.sequence > marks.clearedThrough && !marks.deletedIDs.contains(message.messageID);
}

QList<ConversationSummary> ConversationLog::conversationsFor(const QString& viewerID) const {
    QMap<QString, ConversationSummary> byPeer;
    // Newest first, so that the first messages met are the last messages of each conversation.
    for (auto message = messages_.crbegin(); message != messages_.crend(); ++message) {
        if (message->senderID != viewerID && message->targetID != viewerID) continue;
        if (!isVisible(*message, viewerID)) continue;
        const QString peer = message->senderID == viewerID ? message->targetID : message->senderID;
        ConversationSummary& summary = byPeer[peer];
        summary.peerID = peer;
        // Keeps at most `lastMessageCount` (3) messages, newest first, while still counting unread
        // over every visible message.
        if (summary.lastMessages.size() < lastMessageCount) summary.lastMessages.append(*message);
        // Only the peer's messages after the viewer's displayed mark count: with displayedThrough
        // 4 and visible peer messages 3, 5 and 7, unread is 2.
        if (message->senderID == peer &&
            message->sequence > marks_.value({viewerID, peer}).displayedThrough) {
            ++summary.unread;
            summary.unreadPhoto = summary.unreadPhoto || message->type == QLatin1String("image");
        }
    }
    // A summary is created only when a visible message is met, so `lastMessages.first()` always
    // exists in the sort below.
    QList<ConversationSummary> conversations = byPeer.values();
    std::sort(conversations.begin(), conversations.end(), [](const auto& a, const auto& b) {
        const LoggedChatMessage& newestA = a.lastMessages.first();
        const LoggedChatMessage& newestB = b.lastMessages.first();
        if (newestA.timestamp != newestB.timestamp) return newestA.timestamp > newestB.timestamp;
        // Equal timestamps fall back to arrival order, with the later arrival first.
        return newestA.sequence > newestB.sequence;
    });
    return conversations;
}

std::optional<LoggedChatMessage> ConversationLog::lastMessageBetween(const QString& first,
                                                                     const QString& second) const {
    for (auto message = messages_.crbegin(); message != messages_.crend(); ++message) {
        // Ignores cleared and deleted marks: hidden messages still count; only "block" messages
        // are skipped.
        if (isBetween(*message, first, second) && message->type != QLatin1String("block")) return *message;
    }
    return std::nullopt;
}

QList<LoggedChatMessage> ConversationLog::messagesBetween(const QString& first, const QString& second) const {
    QList<LoggedChatMessage> between;
    for (const LoggedChatMessage& message : messages_) {
        // Includes "block" messages and messages hidden by any member's marks.
        if (isBetween(message, first, second)) between.append(message);
    }
    return between;
}

QSet<QString> ConversationLog::peersOf(const QString& profileID) const {
    QSet<QString> peers;
    for (const LoggedChatMessage& message : messages_) {
        // "block" messages count too, and a message a member sent to itself makes it its own peer.
        if (message.senderID == profileID) peers.insert(message.targetID);
        if (message.targetID == profileID) peers.insert(message.senderID);
    }
    return peers;
}

void ConversationLog::forget(const QString& profileID) {
    messages_.removeIf([&](const LoggedChatMessage& message) {
        return message.senderID == profileID || message.targetID == profileID;
    });
    // Drops the marks where the member is the viewer and the marks where it is the peer.
    marks_.removeIf(
        [&](const auto& entry) { return entry.key().first == profileID || entry.key().second == profileID; });
}

void ConversationLog::clear() {
    // `lastSequence_` is not reset, so sequences after a clear keep rising; no old marks remain to
    // compare them against.
    messages_.clear();
    marks_.clear();
}

}  // namespace tovrin::sandbox
