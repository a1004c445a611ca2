#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <memory>
#include <optional>

#include "Chat/ChatMessage.h"
#include "platform/xmpp/XMPPMessage.h"

namespace tovrin {

// Reads a chat stanza back into a chat message. The stanza's addresses and id name the members and
// the message, whatever the body says; the body gives the kind, the sent time and the payload.
// Members of unexpected JSON types never fail the reader: they read as absent.
class XMPPMessageInterpreter {
public:
    // What the reader takes of a stanza on the stanza's thread; read on any thread. The body's bytes
    // are the stanza's own, not a copy.
    struct Stanza {
        QString senderProfileID;
        QString targetProfileID;
        QString messageID;
        xmpp::XMLText body;
    };
    static Stanza stanzaOfXMPPMessage(const xmpp::XMPPMessage& message);

    // No reader for a stanza without id, without body text, or whose body is not a JSON object.
    static std::optional<XMPPMessageInterpreter> interpreterWithXMPPMessage(const xmpp::XMPPMessage& message);
    static std::optional<XMPPMessageInterpreter> interpreterWithStanza(const Stanza& stanza);

    const QString& senderProfileID() const { return senderProfileID_; }
    const QString& targetProfileID() const { return targetProfileID_; }
    const QString& messageID() const { return messageID_; }
    Date sentDate() const { return sentDate_; }
    // Absent when the body has no "type" string.
    const std::optional<QString>& messageType() const { return messageType_; }
    const QJsonObject& tovrinBodyDictionary() const { return tovrinBodyDictionary_; }

    // Places the message where the client's rule for places put it (`placeInServerOrder`).
    void placeAt(Date place) { sentDate_ = place; }

    // The message of the kind "type" names ("text", "image", "map", "block"); null for any other.
    // A text, photo or position made with `didReceiveFromXMPP` false is stored as a listed one.
    std::shared_ptr<ChatMessage> chatMessageWithStatus(quint32 status, bool didReceiveFromXMPP = true) const;

private:
    XMPPMessageInterpreter() = default;

    std::shared_ptr<ChatMessage> textMessage(quint32 status, bool didReceiveFromXMPP) const;
    std::shared_ptr<ChatMessage> imageMessage(quint32 status, bool didReceiveFromXMPP) const;
    std::shared_ptr<ChatMessage> locationMessage(quint32 status, bool didReceiveFromXMPP) const;
    std::shared_ptr<ChatMessage> blockMessage(quint32 status) const;

    QString senderProfileID_;
    QString targetProfileID_;
    QString messageID_;
    Date sentDate_;
    std::optional<QString> messageType_;
    QJsonObject tovrinBodyDictionary_;
};

}  // namespace tovrin
