/*
 * Builds the iq that turns message carbons on, and unwraps the message a "sent" carbon forwards.
 */
#include "platform/xmpp/XEP-0280/XMPPMessage+Carbons.h"

namespace tovrin::xmpp {

XMPPIQ enableMessageCarbonsIQ(const QString& elementID) {
    return XMPPIQ::iqWithType(QStringLiteral("set"), elementID,
                              XMLElement(QStringLiteral("enable"), XMPPMessageCarbonsNamespace));
}

std::optional<XMPPMessage> sentCarbonForwardedMessage(const XMPPMessage& message) {
    // A missing "sent" or "forwarded" wrapper gives a null handle, and elementForName on a null
    // handle is null too, so any wrapper that is absent ends in none.
    const XMLElement forwarded = message.elementForName(QStringLiteral("sent"), XMPPMessageCarbonsNamespace)
                                     .elementForName(QStringLiteral("forwarded"), XMPPForwardNamespace);
    const XMLElement sent = forwarded.elementForName(QStringLiteral("message"));
    if (sent.isNull()) return std::nullopt;
    return XMPPMessage(sent);
}

}  // namespace tovrin::xmpp
