/*
 * Runs the password and email change services against a scripted server in a signed-in
 * SessionTestWorld, once for each entry of the changes table. Each entry names the request, how to
 * send it, the body expected on the wire, and the login credentials a success must leave in the
 * keychain. The fixture launches member 7 with token-0. Each test routes an answer, sends the
 * change and waits for its promise, then compares the request, the keychain read through
 * AuthStorage and the session's tokens.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Keychain/MFKeychain.h"
#include "Settings/UpdateEmailService.h"
#include "Settings/UpdatePasswordService.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;
using Change = Promise<std::optional<SessionInfo>>;

// One account change: what the member sends, where, and the credentials a success stores (the
// world signs in as "ann@example.com" with "secret").
struct ChangeCase {
    const char* name;
    // Used both to route the answer and to look up the sent request.
    const char* methodAndPath;
    std::function<Change(Injector&)> send;
    QJsonObject body;
    // What the keychain must hold after a success: the unchanged email with the new password, or
    // the new email with the current password.
    LoginCredentials stored;
};

// Values are kept as typed: the password's surrounding spaces and the email's capitals reach both
// the request body and the keychain.
const ChangeCase changes[] = {
    {"Password", "POST /v3/users/update-password",
     [](Injector& injector) {
         return injector.get<UpdatePasswordService>()->updatePasswordFromOldPassword("secret", " new pass ");
     },
     QJsonObject{{"oldPassword", "secret"}, {"newPassword", " new pass "}},
     LoginCredentials("ann@example.com", " new pass ")},
    {"Email", "POST /v3/users/email",
     [](Injector& injector) {
         return injector.get<UpdateEmailService>()->updateEmail("Bea@Example.com", "secret");
     },
     QJsonObject{{"newEmail", "Bea@Example.com"}, {"password", "secret"}},
     LoginCredentials("Bea@Example.com", "secret")},
};

class AccountChangeTest : public testing::TestWithParam<ChangeCase> {
protected:
    AccountChangeTest() {
        session = world.launchSignedIn("7", "token-0");
        world.settle();
    }
    // Read from the keychain on each call; nullopt when nothing is stored.
    std::optional<LoginCredentials> keychain() {
        return AuthStorage(world.injector.get<MFKeychain>()).loginCredentials();
    }
    // Waits until the promise settles. It is an EXPECT, so a timeout is reported while the test
    // still checks the state that was left.
    Change sent() {
        Change change = GetParam().send(world.injector);
        EXPECT_TRUE(test::waitFor(change));
        return change;
    }

    SessionTestWorld world;
    std::shared_ptr<UserSession> session;
};

TEST_P(AccountChangeTest, SuccessStoresTheCredentialsAndHandsTheTokensToTheSession) {
    world.route(GetParam().methodAndPath, SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1"));
    const Change change = sent();
    ASSERT_TRUE(change.isFulfilled());
    ASSERT_TRUE(change.value()->has_value());
    // The new tokens reach both the promise's value and, checked below, the live session.
    EXPECT_EQ((*change.value())->credentials().sessionToken(), "token-1");
    const auto requests = world.requestsTo(GetParam().methodAndPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(requests.first().body).object(), GetParam().body);
    EXPECT_EQ(requests.first().header("Authorization").has_value(), true);
    EXPECT_EQ(keychain(), GetParam().stored);
    ASSERT_TRUE(session->credentials().has_value());
    EXPECT_EQ(session->credentials()->sessionToken(), "token-1");
    EXPECT_EQ(session->credentials()->xmppToken(), "xmpp-1");
}

TEST_P(AccountChangeTest, RefusalStoresNothing) {
    // A 400 refusal leaves the signed-in credentials and token-0 as they were.
    world.route(GetParam().methodAndPath, SessionTestWorld::errorResponse(400, 24));
    const Change change = sent();
    ASSERT_TRUE(change.isRejected());
    EXPECT_EQ(keychain(), LoginCredentials("ann@example.com", "secret"));
    EXPECT_EQ(session->credentials()->sessionToken(), "token-0");
}

TEST_P(AccountChangeTest, AnswerWithoutTokensStoresTheCredentialsButKeepsTheSessionTokens) {
    world.route(GetParam().methodAndPath, ScriptedResponse::json(200, "{}"));
    const Change change = sent();
    ASSERT_TRUE(change.isFulfilled());
    // An answer without tokens fulfils with no session info, yet the new credentials are still
    // stored.
    EXPECT_FALSE(change.value()->has_value());
    EXPECT_EQ(keychain(), GetParam().stored);
    EXPECT_EQ(session->credentials()->sessionToken(), "token-0");
}

// The service made the change though the member signed out meanwhile: the answer is that gone
// member's. Nobody's keychain or session takes it, and it settles as of an ended session (10),
// whether nobody or another member is signed in since.
TEST_P(AccountChangeTest, AnswerAfterSignOutStoresNothingAndFailsAsOfAnEndedSession) {
    for (const bool anotherSignedIn : {false, true}) {
        SCOPED_TRACE(anotherSignedIn ? "another member signed in" : "signed out");
        // The first pass ends with a logout, so the second begins by storing the original
        // credentials again and restarting member 7 with token-0.
        if (!session->isSessionActive()) {
            world.injector.get<AuthStorage>()->storeLoginCredentials(
                LoginCredentials("ann@example.com", "secret"));
            session->startSessionWithProfileID("7", SessionCredentials("token-0", "xmpp-0"));
        }
        world.route(GetParam().methodAndPath,
                    ScriptedResponse::held(SessionTestWorld::sessionResponse("7", "token-1", "xmpp-1")));
        Change change = GetParam().send(world.injector);
        // The answer is held until the session has ended, so it arrives after logout, and on the
        // second pass after member 8 signed in.
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
        session->logout();
        const std::optional<LoginCredentials> after =
            anotherSignedIn ? std::optional(LoginCredentials("bob@example.com", "pw")) : std::nullopt;
        if (after) {
            world.injector.get<AuthStorage>()->storeLoginCredentials(*after);
            session->startSessionWithProfileID("8", SessionCredentials("token-bob", "xmpp-bob"));
        }
        world.server.releaseHeldResponses();
        ASSERT_TRUE(test::runUntil([&] { return !change.isPending(); }));
        ASSERT_TRUE(change.isRejected());
        // Rejected with the session renewal failure even though the server answered with new
        // tokens.
        EXPECT_EQ(*change.error(), tovrinServiceError(TovrinServiceErrorSessionRenewalFailed));
        if (anotherSignedIn) {
            EXPECT_EQ(session->credentials(), SessionCredentials("token-bob", "xmpp-bob"));
        } else {
            EXPECT_TRUE(!session->credentials() || session->credentials()->sessionToken() != "token-1");
        }
        // The keychain holds only what was stored after logout, either nothing or the other
        // member's credentials; the change's credentials are never written.
        EXPECT_EQ(keychain(), after);
        // Ends each pass signed out, so the next pass starts from the same state.
        session->logout();
        world.settle();
    }
}

// Instances are named Password and Email after the table's names.
INSTANTIATE_TEST_SUITE_P(Changes, AccountChangeTest, testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin
