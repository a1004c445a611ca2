/*
 * Holds the shared checks the endpoints run before and around their handlers. gate answers
 * injected failures and refuses deprecated clients. hold delays answers, or parks them until
 * releaseHeldAnswers runs, according to heldAnswers. signedInMember resolves the Authorization
 * header to a member, and the signedIn wrappers run a handler only for a signed-in, unbanned
 * member. A rule with a positive remaining count is used up after that many requests; any other
 * count keeps it until it is cleared.
 */
#include "sandbox/service/ServiceContext.h"

#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "sandbox/service/ServiceError.h"
#include "sandbox/world/World.h"

namespace tovrin::sandbox {

namespace {

// The header must be exactly this prefix followed by the session token.
const QByteArray authorizationPrefix = "Tovrin3 ";

}  // namespace

bool InjectedFailure::matches(const HTTPRequest& request) const {
    if (!method.isEmpty() && method != request.method) return false;
    if (path.endsWith(QLatin1Char('*'))) return request.path.startsWith(path.chopped(1));
    return request.path == path;
}

std::optional<HTTPReply> ServiceContext::gate(const HTTPRequest& request) {
    // The first matching rule wins, and injected failures take precedence over the
    // deprecated-client refusal.
    for (auto failure = injectedFailures.begin(); failure != injectedFailures.end(); ++failure) {
        if (!failure->matches(request)) continue;
        const int status = failure->status;
        // status is read before the erase, and the function returns straight away, so the erased
        // iterator is never used again.
        if (failure->remaining > 0 && --failure->remaining == 0) injectedFailures.erase(failure);
        return HTTPReply::json(
            QJsonObject{{"code", 0}, {"message", "A server error the sandbox was asked for."}}, status);
    }
    if (world->isClientDeprecated()) return errorReply(ServiceError::ClientDeprecated);
    return std::nullopt;
}

Promise<HTTPReply> ServiceContext::hold(const HTTPRequest& request,
                                        const std::function<Promise<HTTPReply>()>& handle) {
    const auto rule = std::find_if(heldAnswers.begin(), heldAnswers.end(),
                                   [&](const InjectedFailure& held) { return held.matches(request); });
    // For a late rule, handle runs at once and its answer is delivered after the delay, with
    // status ignored. For a parked rule, handle runs only on release, and only when status is 0;
    // otherwise the refusal is sent without calling it.
    if (rule == heldAnswers.end()) return handle();
    const int status = rule->status;
    const double late = rule->late;
    // status and late are copied first because erase invalidates rule.
    if (rule->remaining > 0 && --rule->remaining == 0) heldAnswers.erase(rule);
    auto [kept, resolver] = Promise<HTTPReply>::pending();
    if (late > 0) {
        // A precise timer is never early: the answer is at least that much older than its arrival.
        QTimer::singleShot(int(std::ceil(late * 1000)), Qt::PreciseTimer, lateAnswers.get(),
                           [answer = handle(), resolver = resolver] { resolver.resolve(answer); });
        return kept;
    }
    answersKept.append([handle, status, resolver = resolver] {
        if (status == 0) {
            resolver.resolve(handle());
            return;
        }
        resolver.fulfill(HTTPReply::json(
            QJsonObject{{"code", 0}, {"message", "A held request the sandbox was asked to refuse."}},
            status));
    });
    return kept;
}

void ServiceContext::releaseHeldAnswers() {
    // The rules are cleared first so that no further requests are parked. std::exchange takes the
    // list out before any answer is sent.
    heldAnswers.clear();
    for (const auto& send : std::exchange(answersKept, {})) send();
}

// refusal is left unset when a member is returned, and lastSeen is refreshed only in that case.
Member* ServiceContext::signedInMember(const HTTPRequest& request, std::optional<HTTPReply>& refusal) {
    const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
    Member* member =
        authorization.startsWith(authorizationPrefix)
            ? world->memberForSessionToken(QString::fromLatin1(authorization.mid(authorizationPrefix.size())))
            : nullptr;
    if (member == nullptr) {
        refusal = errorReply(ServiceError::NotSignedIn);
    } else if (member->isBanned) {
        refusal = errorReply(ServiceError::Banned);
    } else {
        member->lastSeen = Date::now();
    }
    return refusal ? nullptr : member;
}

HTTPHost::Handler ServiceContext::signedIn(SignedInHandler handler) {
    // The wrapper captures this, so the context must outlive every handler the host keeps.
    return [this, handler = std::move(handler)](const HTTPRequest& request) {
        std::optional<HTTPReply> refusal;
        Member* member = signedInMember(request, refusal);
        return member ? handler(*member, request) : *refusal;
    };
}

HTTPHost::DeferredHandler ServiceContext::signedInDeferred(DeferredSignedInHandler handler) {
    return [this, handler = std::move(handler)](const HTTPRequest& request) {
        std::optional<HTTPReply> refusal;
        Member* member = signedInMember(request, refusal);
        return member ? handler(*member, request) : Promise<HTTPReply>::resolved(*refusal);
    };
}

}  // namespace tovrin::sandbox
