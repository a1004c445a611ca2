#pragma once

#include <QString>
#include <optional>

#include "platform/xmpp/XMPPIQ.h"
#include "platform/xmpp/XMPPMessage.h"

namespace tovrin::xmpp {

// Message carbons (XEP-0280): the server copies to a connection what the account's other
// connections send.
inline const QString XMPPMessageCarbonsNamespace = QStringLiteral("urn:xmpp:carbons:2");
inline const QString XMPPForwardNamespace = QStringLiteral("urn:xmpp:forward:0");

// Asks for the copies for the rest of the connection; a server without them answers with an error.
XMPPIQ enableMessageCarbonsIQ(const QString& elementID);
// The message another connection of the account sent, as its "sent" copy forwards it; none for any
// other message. Anyone can send such a wrapper: only one from the account's own bare address is
// the server's copy, which the caller checks.
std::optional<XMPPMessage> sentCarbonForwardedMessage(const XMPPMessage& message);

}  // namespace tovrin::xmpp
