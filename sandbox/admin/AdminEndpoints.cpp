/*
 * Serves the sandbox's admin interface as routes on an HTTPHost: they read and change members,
 * send chat traffic, switch service behaviour such as ads, injected failures and held answers, and
 * restart or reset the running sandbox. `install` registers every route. Routes for one member
 * find the member by the path's id, through `forMember` or inline, then call the static helpers
 * (`memberState`, `ban`, `sendMessage`) or Sandbox methods. Handlers keep the ServiceContext by
 * shared pointer but the Sandbox only by weak pointer. They lock it on each request and answer 503
 * once it is gone. Deferred routes turn a failed promise into a JSON error reply.
 */
#include "sandbox/admin/AdminEndpoints.h"

#include <QJsonArray>
#include <QJsonObject>

#include "sandbox/Sandbox.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/chat/ConversationLog.h"
#include "sandbox/service/Moderator.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/service/ServiceError.h"
#include "sandbox/world/World.h"
#include "sandbox/world/WorldSeed.h"

namespace tovrin::sandbox {

namespace {

// The lifetime added to now for a broadcast whose request gives no "expiresIn".
constexpr double defaultBroadcastLifetime = 86400;

// An empty JSON object: the reply of every action that has no result to report.
HTTPReply done() {
    return HTTPReply::json(QJsonObject());
}

// The reply for routes that need the Sandbox after its weak pointer no longer locks: status 503
// with code 0, in the same shape as the other JSON errors here.
HTTPReply sandboxGone() {
    return HTTPReply::json(QJsonObject{{"code", 0}, {"message", "The sandbox has stopped."}}, 503);
}

QJsonArray textArray(const QStringList& texts) {
    return QJsonArray::fromStringList(texts);
}

}  // namespace

// Registers the overview and the lookup by email, then the per-member routes and the service
// switches; all share the same weak Sandbox and context.
void AdminEndpoints::install(HTTPHost& host, const std::weak_ptr<Sandbox>& sandbox,
                             const std::shared_ptr<ServiceContext>& context) {
    // Locks the sandbox for this request only, so the route never holds the sandbox itself.
    host.route("GET", "/admin", [sandbox](const HTTPRequest&) {
        const std::shared_ptr<Sandbox> running = sandbox.lock();
        return running ? overview(*running) : sandboxGone();
    });
    // Without an "email" query value the lookup runs with an empty string; when no member matches,
    // the reply is NotFound, and otherwise only the profile id is returned.
    host.route("GET", "/admin/members", [context](const HTTPRequest& request) {
        const Member* member =
            context->world->memberWithEmail(request.queryValue("email").value_or(QString()));
        return member ? HTTPReply::json(QJsonObject{{"profileId", member->profileID}})
                      : errorReply(ServiceError::NotFound);
    });
    installMemberActions(host, sandbox, context);
    installServiceSwitches(host, sandbox, context);
}

// Wraps a per-member action: it looks up the member by the first path argument and answers
// NotFound before the action runs, so every action receives a member that exists. The action is
// moved into the closure, which owns it from then on.
HTTPHost::Handler AdminEndpoints::forMember(const std::shared_ptr<ServiceContext>& context,
                                            MemberAction action) {
    return [context, action = std::move(action)](const HTTPRequest& request) {
        Member* member = context->world->member(request.arguments[0]);
        return member ? action(*member, request) : errorReply(ServiceError::NotFound);
    };
}

void AdminEndpoints::installMemberActions(HTTPHost& host, const std::weak_ptr<Sandbox>& sandbox,
                                          const std::shared_ptr<ServiceContext>& context) {
    host.route("GET", "/admin/members/{}", forMember(context, [context](Member& member, const HTTPRequest&) {
                   return memberState(*context, member);
               }));
    host.route("POST", "/admin/members/{}/ban",
               forMember(context, [context](Member& member, const HTTPRequest&) {
                   return ban(*context, member, true);
               }));
    host.route("POST", "/admin/members/{}/unban",
               forMember(context, [context](Member& member, const HTTPRequest&) {
                   return ban(*context, member, false);
               }));
    host.route("POST", "/admin/members/{}/expire-sessions",
               forMember(context, [context](Member& member, const HTTPRequest&) {
                   // The reply comes as soon as the world has been told; no chat server call is
                   // made on this route.
                   context->world->endSessions(member.profileID);
                   return done();
               }));
    // As another client of the member would save it, without this client's editor's limit.
    host.route("POST", "/admin/members/{}/about-me",
               forMember(context, [](Member& member, const HTTPRequest& request) {
                   // A missing body or a missing "aboutMe" gives an empty string, which clears the
                   // text; no length limit is checked here.
                   member.aboutMe = request.jsonBody().value_or(QJsonObject()).value("aboutMe").toString();
                   return done();
               }));
    // As the chat server would end them (an administrator, a server restart): a forced disconnection.
    host.routeDeferred("POST", "/admin/members/{}/chat-disconnect", [context](const HTTPRequest& request) {
        const Member* member = context->world->member(request.arguments[0]);
        // Looked up inline rather than through `forMember`, because this handler must return a
        // promise of a reply.
        if (!member) return Promise<HTTPReply>::resolved(errorReply(ServiceError::NotFound));
        return context->chat->closeSessions(member->profileID)
            .then([] { return done(); })
            .catchError([](const Error& error) {
                return HTTPReply::json(QJsonObject{{"code", 0}, {"message", error.description()}}, 500);
            });
    });
    host.routeDeferred("GET", "/admin/members/{}/chat-sessions", [context](const HTTPRequest& request) {
        const Member* member = context->world->member(request.arguments[0]);
        if (!member) return Promise<HTTPReply>::resolved(errorReply(ServiceError::NotFound));
        // Counts the member's open sessions as the chat server reports them; a failure of the
        // query becomes a 500.
        return context->chat->sessionCount(member->profileID)
            .then([](int sessions) {
                return HTTPReply::json(QJsonObject{{"sessions", sessions}});
            })
            .catchError([](const Error& error) {
                return HTTPReply::json(QJsonObject{{"code", 0}, {"message", error.description()}}, 500);
            });
    });
    host.route("POST", "/admin/members/{}/system-messages",
               forMember(context, [](Member& member, const HTTPRequest& request) {
                   const QJsonObject body = request.jsonBody().value_or(QJsonObject());
                   // The new message's id is the first 16 characters of a random token; missing
                   // "type", "message" or "mediaHash" fields become empty strings.
                   member.systemMessages.append({World::randomToken().left(16), body.value("type").toString(),
                                                 body.value("message").toString(),
                                                 body.value("mediaHash").toString()});
                   return done();
               }));
    // {"with": a profile id, "count": how many}: the two exchange that many texts, taking turns.
    host.routeDeferred("POST", "/admin/members/{}/history", [sandbox, context](const HTTPRequest& request) {
        const std::shared_ptr<Sandbox> running = sandbox.lock();
        if (!running) return Promise<HTTPReply>::resolved(sandboxGone());
        const Member* member = context->world->member(request.arguments[0]);
        if (!member) return Promise<HTTPReply>::resolved(errorReply(ServiceError::NotFound));
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        // "with" is accepted as a JSON number or a string: {"with": 42} becomes the id "42".
        const QString peerID = body.value("with").isDouble() ? QString::number(body.value("with").toInteger())
                                                             : body.value("with").toString();
        const QJsonValue count = body.value("count");
        // Refused unless the peer exists and is not the member, and "count" is a number from 0 to
        // 10000 inclusive: a count of 10001 or a string "5" is an InvalidRequest, while 0 passes.
        if (!context->world->member(peerID) || peerID == member->profileID || !count.isDouble() ||
            count.toInteger() < 0 || count.toInteger() > 10000)
            return Promise<HTTPReply>::resolved(errorReply(ServiceError::InvalidRequest));
        // The bound of 10000 keeps the count within int; the reply waits until `exchangeHistory`
        // settles, which is when both archives hold every text.
        return running->exchangeHistory(member->profileID, peerID, int(count.toInteger()))
            .then([] { return done(); })
            .catchError([](const Error& error) {
                return HTTPReply::json(QJsonObject{{"code", 0}, {"message", error.description()}}, 500);
            });
    });
    // {"count": how many}: new conversations, one text from each member, for a long inbox.
    host.routeDeferred(
        "POST", "/admin/members/{}/conversations", [sandbox, context](const HTTPRequest& request) {
            const std::shared_ptr<Sandbox> running = sandbox.lock();
            if (!running) return Promise<HTTPReply>::resolved(sandboxGone());
            const Member* member = context->world->member(request.arguments[0]);
            if (!member) return Promise<HTTPReply>::resolved(errorReply(ServiceError::NotFound));
            const QJsonValue count = request.jsonBody().value_or(QJsonObject()).value("count");
            // The same bounds as the history route, 0 to 10000, checked before the sandbox is
            // asked.
            if (!count.isDouble() || count.toInteger() < 0 || count.toInteger() > 10000)
                return Promise<HTTPReply>::resolved(errorReply(ServiceError::InvalidRequest));
            // More than the world has members to write is refused before anything is sent.
            return running->startConversations(member->profileID, int(count.toInteger()))
                .then([] { return done(); })
                .catchError([](const Error&) { return errorReply(ServiceError::InvalidRequest); });
        });
    // Synchronous, unlike the carbon route: `sendMessage` returns the id at once, or nothing.
    host.route("POST", "/admin/members/{}/messages",
               forMember(context, [sandbox](Member& member, const HTTPRequest& request) {
                   const std::shared_ptr<Sandbox> running = sandbox.lock();
                   return running ? sendMessage(*running, member, request) : sandboxGone();
               }));
    host.routeDeferred("POST", "/admin/members/{}/carbons", [sandbox, context](const HTTPRequest& request) {
        const std::shared_ptr<Sandbox> running = sandbox.lock();
        if (!running) return Promise<HTTPReply>::resolved(sandboxGone());
        const Member* member = context->world->member(request.arguments[0]);
        if (!member) return Promise<HTTPReply>::resolved(errorReply(ServiceError::NotFound));
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        // "timestamp" is used only when it is a JSON number and "messageId" only when it is a
        // string; any other type falls back to now and to a new id.
        const QJsonValue timestamp = body.value("timestamp");
        const QJsonValue givenID = body.value("messageId");
        // "to" is not checked here; `sendCarbon` decides, and any failure it reports becomes
        // InvalidRequest. The text defaults to "Hello!".
        return running
            ->sendCarbon(member->profileID, body.value("to").toString(),
                         body.value("text").toString(QStringLiteral("Hello!")),
                         timestamp.isDouble() ? std::optional(timestamp.toInteger()) : std::nullopt,
                         givenID.isString() ? std::optional(givenID.toString()) : std::nullopt)
            .then([](const QString& messageID) {
                // The reply comes once the chat server has taken the copy, so callers that wait
                // for each reply get their copies in order.
                return HTTPReply::json(QJsonObject{{"messageId", messageID}});
            })
            .catchError([](const Error&) { return errorReply(ServiceError::InvalidRequest); });
    });
    // Reads the sandbox's own conversation log, not the chat server's archive; "source": "log"
    // marks where the list came from.
    host.route("GET", "/admin/members/{}/messages",
               forMember(context, [context](Member& member, const HTTPRequest& request) {
                   const QString peerID = request.queryValue("with").value_or(QString());
                   // The peer must be a member of the world; an unknown or missing "with" is
                   // refused before the log is read.
                   if (!context->world->member(peerID)) return errorReply(ServiceError::InvalidRequest);
                   QJsonArray messages;
                   for (const LoggedChatMessage& message :
                        context->conversations->messagesBetween(member.profileID, peerID)) {
                       messages.append(QJsonObject{{"messageId", message.messageID},
                                                   {"from", message.senderID},
                                                   {"to", message.targetID},
                                                   {"type", message.type},
                                                   {"body", message.body}});
                   }
                   return HTTPReply::json(QJsonObject{{"source", "log"}, {"messages", messages}});
               }));
}

void AdminEndpoints::installServiceSwitches(HTTPHost& host, const std::weak_ptr<Sandbox>& sandbox,
                                            const std::shared_ptr<ServiceContext>& context) {
    host.route("POST", "/admin/ads", [context](const HTTPRequest& request) {
        const QJsonValue enabled = request.jsonBody().value_or(QJsonObject()).value("enabled");
        // Only a JSON boolean is accepted: {"enabled": "true"} is refused and leaves the setting
        // as it was.
        if (!enabled.isBool()) return errorReply(ServiceError::InvalidRequest);
        context->adsEnabled = enabled.toBool();
        return done();
    });
    host.route("GET", "/admin/collector/batches", [context](const HTTPRequest&) {
        // Returns the batches the context has collected, as they are stored there.
        return HTTPReply::json(QJsonObject{{"batches", context->collectorBatches}});
    });
    host.route("POST", "/admin/client-deprecated", [context](const HTTPRequest& request) {
        // `toBool()` reads a missing or non-boolean "deprecated" as false, so an empty body clears
        // the deprecation.
        context->world->setClientDeprecated(
            request.jsonBody().value_or(QJsonObject()).value("deprecated").toBool());
        return done();
    });
    host.route("POST", "/admin/server-errors", [context](const HTTPRequest& request) {
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        // The status defaults to 503 and must lie in 500–599, and "path" must be a string;
        // {"status": 404, "path": "/v3/x"} is refused.
        const int status = body.value("status").toInt(503);
        if (status < 500 || status > 599 || !body.value("path").isString())
            return errorReply(ServiceError::InvalidRequest);
        // The method is upper-cased, so "get" is stored as "GET", and a missing method is stored
        // as empty; "count" defaults to -1 when absent.
        context->injectedFailures.append({body.value("method").toString().toUpper().toLatin1(),
                                          body.value("path").toString(), status,
                                          body.value("count").toInt(-1)});
        return done();
    });
    host.route("DELETE", "/admin/server-errors", [context](const HTTPRequest&) {
        // Drops every injected failure at once; there is no route that removes a single one.
        context->injectedFailures.clear();
        return done();
    });
    host.route("POST", "/admin/held-answers", [context](const HTTPRequest& request) {
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const int status = body.value("status").toInt(0);
        const double late = body.value("late").toDouble(0);
        // "path" must be a string, and the status is either 0 or in 400–599. "late" must be 0–600,
        // and a positive "late" only goes with status 0. For example, {"path": "/v3/x", "late": 5}
        // is accepted, while {"path": "/v3/x", "late": 5, "status": 500} is refused.
        if (!body.value("path").isString() || (status != 0 && (status < 400 || status > 599)) ||
            !(late >= 0 && late <= 600) || (late > 0 && status != 0))
            return errorReply(ServiceError::InvalidRequest);
        // The method is upper-cased as for server errors; "count" defaults to 1 here, not -1.
        context->heldAnswers.append({body.value("method").toString().toUpper().toLatin1(),
                                     body.value("path").toString(), status, body.value("count").toInt(1),
                                     late});
        return done();
    });
    host.route("GET", "/admin/held-answers", [context](const HTTPRequest&) {
        // Reports only how many answers the context is keeping, not which ones.
        return HTTPReply::json(QJsonObject{{"kept", int(context->answersKept.size())}});
    });
    host.route("POST", "/admin/held-answers/release", [context](const HTTPRequest&) {
        // The context releases every kept answer; the reply does not wait on or report what they
        // answered.
        context->releaseHeldAnswers();
        return done();
    });
    host.route("POST", "/admin/managed-fields", [context](const HTTPRequest& request) {
        const QJsonValue fields = request.jsonBody().value_or(QJsonObject()).value("fields");
        // "fields" must be a JSON object; the DELETE route below clears the setting by passing
        // nullopt instead.
        if (!fields.isObject()) return errorReply(ServiceError::InvalidRequest);
        context->world->setManagedFields(fields.toObject());
        return done();
    });
    host.route("DELETE", "/admin/managed-fields", [context](const HTTPRequest&) {
        context->world->setManagedFields(std::nullopt);
        return done();
    });
    host.route("POST", "/admin/certificate", [sandbox](const HTTPRequest& request) {
        const std::shared_ptr<Sandbox> running = sandbox.lock();
        if (!running) return sandboxGone();
        // A missing "matching" reads as true, so an empty body restores the matching certificate.
        running->presentMatchingCertificate(
            request.jsonBody().value_or(QJsonObject()).value("matching").toBool(true));
        return done();
    });
    host.route("POST", "/admin/photos/{}/approve", [context](const HTTPRequest& request) {
        // The argument is the photo's id; when the moderator does not accept it, the reply is
        // NotFound.
        return context->moderator->approve(request.arguments[0]) ? done()
                                                                 : errorReply(ServiceError::NotFound);
    });
    host.route("POST", "/admin/photos/{}/reject", [context](const HTTPRequest& request) {
        return context->moderator->reject(request.arguments[0]) ? done() : errorReply(ServiceError::NotFound);
    });
    host.route("POST", "/admin/broadcasts",
               [context](const HTTPRequest& request) { return addBroadcast(*context, request); });
    host.routeDeferred("POST", "/admin/chat-server/start", [sandbox](const HTTPRequest&) {
        const std::shared_ptr<Sandbox> running = sandbox.lock();
        if (!running) return Promise<HTTPReply>::resolved(sandboxGone());
        // A non-zero process id is treated as a running server, which gets a 409 here instead of
        // the failure `restartChatServer` would give.
        if (running->chatServerProcessID() != 0) {
            return Promise<HTTPReply>::resolved(
                HTTPReply::json(QJsonObject{{"code", 0}, {"message", "The chat server is running."}}, 409));
        }
        return running->restartChatServer().then([] { return done(); }).catchError([](const Error& error) {
            return HTTPReply::json(QJsonObject{{"code", 0}, {"message", error.description()}}, 500);
        });
    });
    host.routeDeferred("POST", "/admin/reset", [sandbox](const HTTPRequest& request) {
        const std::shared_ptr<Sandbox> running = sandbox.lock();
        if (!running) return Promise<HTTPReply>::resolved(sandboxGone());
        const QJsonValue seed = request.jsonBody().value_or(QJsonObject()).value("seed");
        // The seed is taken from the body only when it is a JSON number; otherwise the sandbox's
        // configured seed is used again.
        return running->reset(seed.isDouble() ? quint64(seed.toInteger()) : running->options().seed)
            .then([] { return done(); })
            .catchError([](const Error& error) {
                return HTTPReply::json(QJsonObject{{"code", 0}, {"message", error.description()}}, 500);
            });
    });
}

// Gathers the addresses of every host, the chat server's details, the demo credentials and the
// certificate authority's file into one reply.
HTTPReply AdminEndpoints::overview(Sandbox& sandbox) {
    const QJsonObject hosts{{"web", sandbox.webURL().toString()},
                            {"media", sandbox.mediaURL().toString()},
                            {"upload", sandbox.uploadURL().toString()},
                            {"authenticationWeb", sandbox.authenticationWebURL().toString()},
                            {"admin", sandbox.adminURL().toString()},
                            {"outside", sandbox.outsideURL().toString()},
                            {"map", sandbox.mapURL().toString()}};
    // The chat port is always reported as 5222; the process id is 0 when no server runs.
    const QJsonObject chat{{"host", sandbox.chatHost()},
                           {"port", 5222},
                           {"domain", sandbox.chatDomain()},
                           {"processId", sandbox.chatServerProcessID()}};
    const QJsonObject demo{{"email", WorldSeed::demoEmail}, {"password", WorldSeed::memberPassword}};
    return HTTPReply::json(QJsonObject{{"hosts", hosts},
                                       {"chat", chat},
                                       {"demoMember", demo},
                                       {"certificateAuthorityFile", Sandbox::certificateAuthorityFile()}});
}

// Builds a snapshot of one member for tests: system messages are listed by their type only, and
// reports are filtered from the world's full list by who filed them.
HTTPReply AdminEndpoints::memberState(ServiceContext& context, const Member& member) {
    QJsonArray phrases;
    for (const SavedPhrase& phrase : member.phrases)
        phrases.append(QJsonObject{{"phraseId", phrase.phraseID}, {"text", phrase.text}});
    QJsonObject pushTokens;
    for (auto token = member.pushTokens.cbegin(); token != member.pushTokens.cend(); ++token)
        pushTokens.insert(token.key(), token.value());
    QJsonArray systemMessages;
    for (const SystemMessage& message : member.systemMessages) systemMessages.append(message.type);
    QJsonArray reports;
    for (const Report& report : context.world->reports()) {
        if (report.reporterID == member.profileID)
            reports.append(QJsonObject{
                {"profileId", report.reportedID}, {"reason", report.reason}, {"comment", report.comment}});
    }
    return HTTPReply::json(QJsonObject{
        {"profileId", member.profileID},
        {"email", member.email},
        {"displayName", member.displayName},
        {"aboutMe", member.aboutMe},
        {"profileUpdates", member.profileUpdates},
        {"mediaHash", member.mediaHash},
        {"isBanned", member.isBanned},
        {"isAnswering", member.isAnswering},
        {"isOnline", member.isOnline(Date::now())},
        {"showDistance", member.showDistance},
        {"favorites", textArray(member.favorites)},
        {"blocks", textArray(member.blocks.values())},
        {"phrases", phrases},
        {"chatPhotos", textArray(member.chatPhotos)},
        {"pushTokens", pushTokens},
        {"pendingSystemMessages", systemMessages},
        {"photosAwaitingModeration",
         textArray(context.world->photosAwaitingModeration().keys(member.profileID))},
        {"reports", reports},
    });
}

// A banned member's requests are refused with code 27, and the chat server no longer lets the
// member in: the chat token the member holds stops working, so the client's renewal meets the ban.
HTTPReply AdminEndpoints::ban(ServiceContext& context, Member& member, bool banned) {
    member.isBanned = banned;
    // Unbanning only clears the flag: the rotated token and the chat password set when banning are
    // left as they are.
    if (banned) {
        // A new token becomes the chat password before the sessions are closed, so a session that
        // reconnects with the old token is refused.
        member.xmppToken = World::randomToken();
        context.chat->setPassword(member.profileID, member.xmppToken);
        // The promise is not awaited: the reply is sent before the chat server has closed the
        // sessions.
        context.chat->closeSessions(member.profileID);
    }
    return done();
}

// Passes the body to `Sandbox::sendMessage` with defaults: type "text", text "Hello!", and
// position on. The id comes back in the reply.
HTTPReply AdminEndpoints::sendMessage(Sandbox& sandbox, Member& member, const HTTPRequest& request) {
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QJsonValue timestamp = body.value("timestamp");
    const QJsonValue givenID = body.value("messageId");
    const std::optional<QString> messageID = sandbox.sendMessage(
        member.profileID, body.value("to").toString(), body.value("type").toString("text"),
        body.value("text").toString(QStringLiteral("Hello!")), body.value("position").toBool(true),
        timestamp.isDouble() ? std::optional(timestamp.toInteger()) : std::nullopt,
        givenID.isString() ? std::optional(givenID.toString()) : std::nullopt);
    // No id means the sender or the kind was unknown, which becomes InvalidRequest.
    if (!messageID) return errorReply(ServiceError::InvalidRequest);
    return HTTPReply::json(QJsonObject{{"messageId", *messageID}});
}

HTTPReply AdminEndpoints::addBroadcast(ServiceContext& context, const HTTPRequest& request) {
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    // A broadcast needs a non-empty title; every other field may be missing and becomes an empty
    // string.
    if (body.value("title").toString().isEmpty()) return errorReply(ServiceError::InvalidRequest);
    // The broadcast id is the first 16 characters of a random token, and it expires at now plus
    // "expiresIn", or plus the default lifetime.
    const Broadcast broadcast{
        World::randomToken().left(16),
        body.value("title").toString(),
        body.value("body").toString(),
        body.value("actionTitle").toString(),
        body.value("dismissTitle").toString(),
        Date::now().addingTimeInterval(body.value("expiresIn").toDouble(defaultBroadcastLifetime)),
        body.value("url").toString()};
    // Appended to the world's list of broadcasts; the reply returns the id as "messageId".
    context.world->broadcasts().append(broadcast);
    return HTTPReply::json(QJsonObject{{"messageId", broadcast.messageID}});
}

}  // namespace tovrin::sandbox
