/*
 * Builds `message` stanzas with an optional type and recipient, and reads the first `body` child
 * as text, either converted or as the tree's shared UTF-8 bytes.
 */
#pragma once

#include "platform/xmpp/XMPPElement.h"

namespace tovrin::xmpp {

class XMPPMessage : public XMPPElement {
public:
    // A new, empty `message`.
    XMPPMessage() : XMPPElement(QStringLiteral("message")) {}
    explicit XMPPMessage(const XMLElement& element) : XMPPElement(element) {}
    // An empty type or a missing recipient leaves that value unset.
    XMPPMessage(const QString& type, const std::optional<XMPPJID>& to) : XMPPMessage() {
        if (!type.isEmpty()) setType(type);
        if (to) setTo(*to);
    }

    static XMPPMessage messageWithType(const QString& type, const std::optional<XMPPJID>& to = {}) {
        return XMPPMessage(type, to);
    }

    // Empty when there is no body, since a null element reads as empty.
    QString body() const { return elementForName(QStringLiteral("body")).stringValue(); }
    XMLText sharedUTF8Body() const { return elementForName(QStringLiteral("body")).sharedUTF8StringValue(); }
    // Each call appends another body, but body() reads only the first.
    void addBody(const QString& body) { addChild(XMLElement::elementWithName(QStringLiteral("body"), body)); }

    bool isChatMessage() const { return type() == QLatin1String("chat"); }
    bool isErrorMessage() const { return type() == QLatin1String("error"); }
    // True even when the body element is empty.
    bool isMessageWithBody() const { return !elementForName(QStringLiteral("body")).isNull(); }
};

}  // namespace tovrin::xmpp
