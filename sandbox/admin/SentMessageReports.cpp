/*
 * Handles the chat server module's reports of sent messages. Each report is parsed as one XMPP
 * message and logged. It is answered with an empty JSON object once the recipient, when that is a
 * member of the world on this chat domain, has a chat account.
 */
#include "sandbox/admin/SentMessageReports.h"

#include <QJsonObject>

#include "platform/xmpp/XMPPParser.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/chat/ConversationLog.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/world/World.h"

namespace tovrin::sandbox {

void SentMessageReports::install(HTTPHost& host, const std::shared_ptr<ServiceContext>& context) {
    // The route's handler holds the context strongly, so the service lives as long as that handler
    // does.
    host.routeDeferred("POST", path,
                       [context](const HTTPRequest& request) { return receive(context, request); });
}

HTTPHost::DeferredHandler SentMessageReports::handler(const std::weak_ptr<ServiceContext>& context) {
    return [context](const HTTPRequest& request) {
        const std::shared_ptr<ServiceContext> service = context.lock();
        // With the service gone the report is still answered, empty, so the reporting stream gets
        // its answer.
        return service ? receive(service, request)
                       : Promise<HTTPReply>::resolved(HTTPReply::json(QJsonObject()));
    };
}

Promise<HTTPReply> SentMessageReports::receive(const std::shared_ptr<ServiceContext>& context,
                                               const HTTPRequest& request) {
    const xmpp::XMPPMessage message(xmpp::XMPPParser::elementWithXMLString(QString::fromUtf8(request.body)));
    const std::optional<xmpp::XMPPJID> sender = message.from();
    const std::optional<xmpp::XMPPJID> recipient = message.to();
    // Anything but a message with both a sender and a recipient is answered at once, without being
    // logged.
    if (!message.isMessage() || !sender || !recipient)
        return Promise<HTTPReply>::resolved(HTTPReply::json(QJsonObject()));
    if (Member* member = context->world->member(sender->user())) member->lastSeen = Date::now();
    context->conversations->record(message);
    const bool toMember =
        recipient->domain() == context->chat->domain() && context->world->member(recipient->user());
    if (!toMember) return Promise<HTTPReply>::resolved(HTTPReply::json(QJsonObject()));
    // A failed account creation is answered the same as a success: the report waits for the
    // attempt and never fails.
    return context->chat->ensureAccount(recipient->user())
        .then([] { return HTTPReply::json(QJsonObject()); })
        .catchError([](const Error&) { return HTTPReply::json(QJsonObject()); });
}

}  // namespace tovrin::sandbox
