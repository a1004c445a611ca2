/*
 * Registers the account routes on the web host and answers them: the bootstrap service directory,
 * sign-in, sign-up, email and password changes, managed fields and push tokens. Sign-in, sign-up
 * and both changes end in openSession, which issues a new chat token, starts a world session and
 * sets the chat password. Those routes are therefore deferred and answer only once the chat server
 * has replied. The change and push-token routes go through the context's signed-in wrappers, which
 * find the member from the Authorization header or refuse the request. Requests that fail
 * validation resolve at once with a service error reply.
 */
#include "sandbox/service/AccountEndpoints.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "sandbox/chat/ChatServer.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/service/ServiceError.h"
#include "sandbox/world/World.h"

namespace tovrin::sandbox {

namespace {

// Sign-up and password change both refuse passwords shorter than six characters. Sign-up also
// refuses anyone younger than eighteen at the moment of the request.
constexpr int minimumPasswordLength = 6;
constexpr int minimumAge = 18;

// A one-element array saying where a service lives, read from its URL. QUrl::port() gives -1 when
// the URL names no port, and that value is sent unchanged.
QJsonArray hostEntry(const QUrl& url) {
    return {QJsonObject{{"host", url.host()}, {"port", url.port()}, {"protocol", url.scheme()}}};
}

// Needs exactly one '@' with at least one non-blank, non-'@' character on each side. "a@b" passes,
// while "a@@b", "@b" and "a b@c" fail. There is no check on the domain part.
bool isEmailAddress(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return form.match(text).hasMatch();
}

}  // namespace

// service is used only to build the wrappers here. The handlers themselves capture the shared
// context.
void AccountEndpoints::install(HTTPHost& host, const std::shared_ptr<ServiceContext>& context) {
    ServiceContext& service = *context;
    host.route("GET", "/v3/bootstrap",
               [context](const HTTPRequest& request) { return bootstrap(*context, request); });
    host.routeDeferred("POST", "/v3/sessions",
                       [context](const HTTPRequest& request) { return signIn(context, request); });
    host.routeDeferred("POST", "/v3/users",
                       [context](const HTTPRequest& request) { return signUp(context, request); });
    host.routeDeferred("POST", "/v3/users/email",
                       service.signedInDeferred([context](Member& member, const HTTPRequest& request) {
                           return changeEmail(context, member, request);
                       }));
    host.routeDeferred("POST", "/v3/users/update-password",
                       service.signedInDeferred([context](Member& member, const HTTPRequest& request) {
                           return changePassword(context, member, request);
                       }));
    host.route("GET", "/v3/managed-fields", [context](const HTTPRequest&) {
        return HTTPReply::json(context->world->managedFieldsJSON());
    });
    // registerPushToken already takes a member and a request, so it is passed to signedIn
    // directly.
    host.route("POST", "/v3/ios-push-tokens", service.signedIn(&registerPushToken));
    host.route("DELETE", "/v3/push-tokens/{}",
               service.signedIn([](Member& member, const HTTPRequest& request) {
                   // registerPushToken stores tokens in lower case, so the path argument is
                   // lowercased to match. Deleting an unknown token still answers an empty object.
                   member.pushTokens.remove(request.arguments[0].toLower());
                   return HTTPReply::json(QJsonObject());
               }));
}

HTTPReply AccountEndpoints::bootstrap(ServiceContext& context, const HTTPRequest& request) {
    // The signed-in client asks with its session; a stale one is refused, so that it renews.
    if (request.header("Authorization")) {
        // signedInMember always fills refusal when it returns null, so dereferencing it is valid.
        // On success it also refreshes the member's lastSeen.
        std::optional<HTTPReply> refusal;
        if (!context.signedInMember(request, refusal)) return *refusal;
    }
    // The chat port is fixed at 5222. The host comes from the chat server and the domain from the
    // options.
    const QJsonObject chat{{"protocol", "xmpp"},
                           {"host", context.chat->host()},
                           {"port", 5222},
                           {"domain", context.options.chatDomain}};
    const QJsonObject services{
        {"chat", QJsonArray{chat}},
        {"media", hostEntry(context.mediaURL)},
        {"upload", hostEntry(context.uploadURL)},
        {"web", hostEntry(context.webURL)},
        {"authenticationWeb", hostEntry(context.authenticationWebURL)},
    };
    const QJsonObject configuration{{"serverTime", Date::now().millisecondsSince1970()},
                                    {"app", QJsonObject{{"maxCascadePages", context.options.maxCascadePages},
                                                        {"adsEnabled", context.adsEnabled}}}};
    return HTTPReply::json(QJsonObject{{"services", services}, {"configuration", configuration}});
}

// Each call replaces the member's chat token with a new random one. Once the chat password is set,
// any token handed out earlier no longer matches. The answer is built before the chat call and
// copied into the continuation, so the member reference is not used after this point. If the chat
// server fails, the reply is a 503 with code 0, and the world session already started here stays.
Promise<HTTPReply> AccountEndpoints::openSession(const std::shared_ptr<ServiceContext>& context,
                                                 Member& member) {
    member.xmppToken = World::randomToken();
    const QJsonObject answer{{"profileId", member.profileID.toLongLong()},
                             {"sessionId", context->world->startSession(member.profileID)},
                             {"xmppToken", member.xmppToken}};
    return context->chat->setPassword(member.profileID, member.xmppToken)
        .then([answer] { return HTTPReply::json(answer); })
        .catchError([](const Error& error) {
            return HTTPReply::json(
                QJsonObject{{"code", 0}, {"message", "The chat server failed: " + error.description()}}, 503);
        });
}

Promise<HTTPReply> AccountEndpoints::signIn(const std::shared_ptr<ServiceContext>& context,
                                            const HTTPRequest& request) {
    // A missing or non-object body reads as an empty object. Email and password then come out
    // empty and the request is refused as invalid.
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString email = body.value("email").toString();
    const QString password = body.value("password").toString();
    if (email.isEmpty() || password.isEmpty())
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::InvalidRequest));
    Member* member = context->world->memberWithEmail(email);
    // An unknown email and a wrong password get the same InvalidCredentials reply. The ban check
    // runs only after the password has matched.
    if (member == nullptr || member->password != password)
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::InvalidCredentials));
    if (member->isBanned) return Promise<HTTPReply>::resolved(errorReply(ServiceError::Banned));
    member->lastSeen = Date::now();
    return openSession(context, *member);
}

Promise<HTTPReply> AccountEndpoints::signUp(const std::shared_ptr<ServiceContext>& context,
                                            const HTTPRequest& request) {
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString email = body.value("email").toString();
    const QString password = body.value("password").toString();
    // A missing birthday becomes 0 here. The isDouble check below refuses it anyway.
    const Date birthday = Date::fromMillisecondsSince1970(body.value("birthday").toDouble());
    // The member is built before validation so that its age can be computed from the birthday.
    Member member;
    member.birthday = birthday;
    const Date now = Date::now();
    // Example: a birthday 17 years before now gives age 17, which is below 18, so the reply is
    // InvalidRequest. All format checks run before the duplicate-email check.
    if (!isEmailAddress(email) || password.size() < minimumPasswordLength ||
        !body.value("birthday").isDouble() || member.age(now) < minimumAge) {
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::InvalidRequest));
    }
    if (context->world->memberWithEmail(email))
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::EmailInUse));
    member.profileID = context->world->nextProfileID();
    member.email = email;
    member.password = password;
    member.optIn = body.value("optIn").toBool();
    // The display name defaults to the part before '@', so "sam@host" becomes "sam".
    member.displayName = email.section(QLatin1Char('@'), 0, 0);
    member.position = context->options.defaultPosition;
    member.lastSeen = now;
    // openSession is handed the member as addMember returns it after storing the moved record.
    return openSession(context, context->world->addMember(std::move(member)));
}

Promise<HTTPReply> AccountEndpoints::changeEmail(const std::shared_ptr<ServiceContext>& context,
                                                 Member& member, const HTTPRequest& request) {
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString newEmail = body.value("newEmail").toString();
    if (body.value("password").toString() != member.password)
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::PasswordIncorrect));
    if (!isEmailAddress(newEmail))
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::InvalidRequest));
    const Member* owner = context->world->memberWithEmail(newEmail);
    // Setting the member's own current email again is allowed, because the owner found is the
    // member itself. The change ends with a new session, so the chat token is replaced.
    if (owner != nullptr && owner->profileID != member.profileID)
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::EmailInUse));
    member.email = newEmail;
    return openSession(context, member);
}

Promise<HTTPReply> AccountEndpoints::changePassword(const std::shared_ptr<ServiceContext>& context,
                                                    Member& member, const HTTPRequest& request) {
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString newPassword = body.value("newPassword").toString();
    // The old password must match before the new one's length is checked.
    if (body.value("oldPassword").toString() != member.password)
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::PasswordIncorrect));
    if (newPassword.size() < minimumPasswordLength)
        return Promise<HTTPReply>::resolved(errorReply(ServiceError::InvalidRequest));
    member.password = newPassword;
    return openSession(context, member);
}

// The token is lowercased and must then be one or more pairs of hex digits. "AB01" becomes "ab01"
// and passes, while "abc" and an empty token fail. Tokens are keyed by value, so registering the
// same token again replaces its vendor identifier.
HTTPReply AccountEndpoints::registerPushToken(Member& member, const HTTPRequest& request) {
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString token = body.value("token").toString().toLower();
    static const QRegularExpression hexadecimal(QStringLiteral("^([0-9a-f]{2})+$"));
    if (!hexadecimal.match(token).hasMatch()) return errorReply(ServiceError::InvalidRequest);
    member.pushTokens.insert(token, body.value("vendorProvidedIdentifier").toString());
    return HTTPReply::json(QJsonObject());
}

}  // namespace tovrin::sandbox
