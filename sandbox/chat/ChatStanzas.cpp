/*
 * Builds and reads the service's chat stanzas. `chatMessage` puts a `ChatBody`, with the sender,
 * target and id, into a compact JSON body on a markable "chat" message addressed to the target,
 * and `readChatBody` reads that body back from stanzas that carry an id. `imageBody` and
 * `locationBody` give the JSON text stored in `ChatBody::body` for image and map messages.
 * `readDeletionMarker` and `sentCarbon` handle the remaining elements: a deletion marker's peer
 * and ids, and the server-shaped copy of a message sent from another connection.
 */
#include "sandbox/chat/ChatStanzas.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/xmpp/XEP-0280/XMPPMessage+Carbons.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "platform/xmpp/XMPPNamespaces.h"

namespace tovrin::sandbox {

namespace {

// Compact output keeps the body on one line without whitespace, e.g. {"imageHash":"h"}.
QString compactJSON(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

xmpp::XMPPMessage ChatStanzas::chatMessage(const QString& messageID, const QString& senderID,
                                           const QString& targetID, const QString& domain,
                                           const ChatBody& content) {
    const QJsonObject body{
        {"sourceProfileId", senderID},    {"sourceDisplayName", "TEMPORARY_VALUE"},
        {"targetProfileId", targetID},    {"messageId", messageID},
        {"timestamp", content.timestamp}, {"type", content.type},
        {"body", content.body},
    };
    xmpp::XMPPMessage message = xmpp::XMPPMessage::messageWithType(
        QStringLiteral("chat"), xmpp::XMPPJID::jidWithUser(targetID, domain));
    // The stanza id is the same as the JSON "messageId"; `readChatBody` turns down messages whose
    // id is empty.
    message.setElementID(messageID);
    message.addBody(compactJSON(body));
    xmpp::addMarkableChatMarker(message);
    return message;
}

QString ChatStanzas::imageBody(const QString& mediaHash) {
    return compactJSON({{"imageHash", mediaHash}});
}

QString ChatStanzas::locationBody(const Coordinate& position) {
    return compactJSON({{"lat", position.latitude}, {"lon", position.longitude}});
}

std::optional<ChatBody> ChatStanzas::readChatBody(const xmpp::XMPPMessage& message) {
    if (!message.isChatMessage() || !message.isMessageWithBody() || message.elementID().isEmpty())
        return std::nullopt;
    // A body that is not JSON, or is a JSON array, gives no `ChatBody`.
    const QJsonDocument document = QJsonDocument::fromJson(message.body().toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // The timestamp may be a JSON string or a number: "42" gives 42, a non-numeric string gives 0,
    // and a missing value also gives 0; a missing type or body becomes an empty string.
    const QJsonValue timestamp = object.value("timestamp");
    return ChatBody{object.value("type").toString(), object.value("body").toString(),
                    timestamp.isString() ? timestamp.toString().toLongLong() : timestamp.toInteger()};
}

std::optional<QPair<QString, QStringList>> ChatStanzas::readDeletionMarker(const xmpp::XMPPMessage& message) {
    const xmpp::XMLElement marker = message.elementForXmlns(deletionMarkerNamespace);
    if (marker.isNull()) return std::nullopt;
    QStringList ids;
    // Each <id> child's text is one message id, kept in document order; a marker with no <id>
    // children gives an empty list.
    for (const xmpp::XMLElement& id : marker.elementsForName(QStringLiteral("id"))) ids << id.stringValue();
    return QPair<QString, QStringList>(marker.attributeStringValueForName(QStringLiteral("jid")), ids);
}

void ChatStanzas::addStoreHint(xmpp::XMPPMessage& message) {
    message.addChild(xmpp::XMLElement(QStringLiteral("store"), hintsNamespace));
}

xmpp::XMPPMessage ChatStanzas::sentCarbon(const xmpp::XMPPMessage& sent, const QString& member,
                                          const QString& connection) {
    // Inside the forwarding the message names its own namespace, as the server writes it.
    xmpp::XMLElement forwarded(QStringLiteral("message"), xmpp::XMPPClientNamespace);
    for (const auto& [name, value] : sent.attributes()) forwarded.addAttributeWithName(name, value);
    // Added after the copied attributes so the forwarded copy names the connection it came from.
    forwarded.addAttributeWithName(QStringLiteral("from"), connection);
    // Children are copied unchanged, so the body, id-bearing elements and markers reach the
    // member's other connections as they were sent.
    for (const xmpp::XMLElement& child : sent.children()) forwarded.addChild(child);
    xmpp::XMLElement forwarding(QStringLiteral("forwarded"), xmpp::XMPPForwardNamespace);
    forwarding.addChild(forwarded);
    xmpp::XMLElement copy(QStringLiteral("sent"), xmpp::XMPPMessageCarbonsNamespace);
    copy.addChild(forwarding);
    xmpp::XMPPMessage carbon =
        xmpp::XMPPMessage::messageWithType(QStringLiteral("chat"), xmpp::XMPPJID::jidWithString(member));
    // The outer carbon is both from and to the member's bare address.
    carbon.addAttributeWithName(QStringLiteral("from"), member);
    carbon.addChild(copy);
    return carbon;
}

}  // namespace tovrin::sandbox
