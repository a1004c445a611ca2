#pragma once

#include <QJsonValue>
#include <memory>
#include <optional>

#include "Authentication/LoginCredentials.h"
#include "Authentication/SessionInfo.h"
#include "platform/promise/Promise.h"

namespace tovrin {

class AuthStorage;

// What a change of e-mail or password does with the service's answer: the new credentials go to
// the keychain, then the new tokens to the session. An answer without tokens still stores the
// credentials (the change was made) but leaves the session its own tokens; it resolves with nothing.
// An answer that arrives after the member signed out never comes here: the web client fails it with
// 10, so it cannot bring a gone member's credentials back.
Promise<std::optional<SessionInfo>> applyAccountChangeAnswer(const QJsonValue& answer,
                                                             const LoginCredentials& credentials,
                                                             const std::shared_ptr<AuthStorage>& authStorage);

}  // namespace tovrin
