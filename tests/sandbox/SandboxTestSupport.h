#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <memory>

#include "API/BootstrapManager.h"
#include "API/BootstrapService.h"
#include "API/ServiceJSONMapper.h"
#include "API/TovrinAPIRequest.h"
#include "API/TovrinEndpoint.h"
#include "API/TovrinServiceError.h"
#include "API/URLProvider.h"
#include "API/URLService.h"
#include "API/WebClientTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URLSession.h"
#include "sandbox/Sandbox.h"
#include "sandbox/SandboxOptions.h"
#include "sandbox/SandboxTestWorld.h"
#include "sandbox/chat/ChatServer.h"
#include "sandbox/service/ServiceContext.h"
#include "support/TestSupport.h"

namespace tovrin::test {

// A sandbox in the test's own process and the client over it (`SandboxTestWorld`, launched signed
// out): calls through the client's endpoints, signed-in ones as the member signed in last; admin
// and raw calls on a plain web session.
class SandboxTest : public testing::Test {
protected:
    virtual sandbox::SandboxOptions options() const { return sandbox::SandboxOptions::forTests(); }

    void SetUp() override {
        sandbox = std::make_shared<sandbox::Sandbox>(options());
        const Promise<void> started = sandbox->start();
        ASSERT_TRUE(waitFor(started, sandboxPatience));
        ASSERT_TRUE(started.isFulfilled()) << started.error()->description().toStdString();
        bundle = std::make_shared<Bundle>(QVariantMap{{"TovrinHostURL", sandbox->webURL().toString()}});
        world = std::make_unique<SandboxTestWorld>(*sandbox);
        launch();
    }

    // Signed out unless a fixture starts otherwise.
    virtual void launch() { world->launch(); }

    // The client goes first: its last requests are answered before the sandbox stops.
    void TearDown() override {
        world.reset();
        if (sandbox) sandbox->stop();
        drainMainQueue();
    }

    std::shared_ptr<BootstrapService> bootstrapService() const {
        return std::make_shared<BootstrapService>(service, std::make_shared<URLProvider>(bundle),
                                                  std::make_shared<ServiceJSONMapper>());
    }

    static Promise<QJsonValue> settled(Promise<QJsonValue> promise) {
        EXPECT_TRUE(waitFor(promise, sandboxPatience));
        return promise;
    }

    // A call while signed out, through the client's endpoint.
    Promise<QJsonValue> send(std::shared_ptr<const TovrinRequest> request) {
        return settled(world->send(std::move(request)));
    }

    // A call as the member signed in last.
    Promise<QJsonValue> sendSignedIn(std::shared_ptr<const TovrinRequest> request) {
        return settled(world->sendSignedIn(std::move(request)));
    }

    // A number the chat server's admin interface answers about the member: `field` of the JSON
    // answer to `command` ("get_offline_count" → "value", "num_resources" → "resources"); -1 when
    // it does not answer.
    int chatServerNumber(const QString& command, const QString& profileID, const QString& field) {
        Promise<QJsonValue> answer = sandbox->context()->chat->server().command(
            command, {{"user", profileID}, {"host", sandbox->chatDomain()}});
        if (!waitFor(answer, sandboxPatience) || !answer.isFulfilled()) return -1;
        return answer.value()->toObject().value(field).toInt(-1);
    }

    // The answer's object; a failed call fails the test.
    static QJsonObject answerOf(const Promise<QJsonValue>& promise) {
        EXPECT_TRUE(promise.isFulfilled()) << (promise.isRejected() ? promise.error()->code() : -1);
        return promise.isFulfilled() ? promise.value()->toObject() : QJsonObject();
    }

    // The service error code of a failed call; 0 when it did not fail.
    static qint64 errorCodeOf(const Promise<QJsonValue>& promise) {
        if (!promise.isRejected()) return 0;
        EXPECT_EQ(promise.error()->domain(), TovrinServiceErrorDomain);
        return promise.error()->code();
    }

    // Signs in through the client's sign-in; later signed-in calls are the member's.
    SignedInMember signIn(const QString& email,
                          const QString& password = sandbox::WorldSeed::memberPassword) {
        const Promise<SessionInfo> signedIn = world->signIn(email, password);
        EXPECT_TRUE(waitFor(signedIn, sandboxPatience));
        EXPECT_TRUE(signedIn.isFulfilled()) << (signedIn.isRejected() ? signedIn.error()->code() : -1);
        if (!signedIn.isFulfilled()) return {};
        return {signedIn.value()->profileID(), signedIn.value()->credentials().sessionToken(),
                signedIn.value()->credentials().xmppToken()};
    }

    SignedInMember signInAsDemoMember() { return signIn(sandbox::WorldSeed::demoEmail); }

    // The member's session with nothing on its way and its chat let go, for a call whose effect would
    // end it: a deletion, or new credentials the client does not keep. A request of the session's
    // start refused once the member is gone, or the chat server's dropping the account or its
    // password, has the renewal sign the member out with the stored pair, and the call's answer
    // coming after that is of an ended session (10).
    // The chat goes first: on a busy machine it can connect after the web calls settled, and its
    // connection starts the inbox's request.
    void onlyTheNextCallOnItsWay() {
        if (const auto center = world->injector.get<ChatCenter>()) center->disconnect();
        world->settleAll();
    }

    // A raw request on the admin interface: its status and JSON answer.
    std::pair<int, QJsonObject> admin(const QByteArray& method, const QString& path,
                                      const QJsonObject& body = {}) {
        net::URLRequest request(sandbox->adminURL().resolved(QUrl(path)));
        request.setHTTPMethod(QString::fromLatin1(method));
        if (method != "GET") {
            request.setHTTPBody(QJsonDocument(body).toJson(QJsonDocument::Compact));
            request.setValue("application/json", "Content-Type");
        }
        return raw(request);
    }

    // A raw request: its status and JSON answer (empty when the body is no JSON object).
    std::pair<int, QJsonObject> raw(const net::URLRequest& request) {
        Promise<net::DataTaskResponse> response = rawSession->dataTaskPromise(request);
        EXPECT_TRUE(waitFor(response, sandboxPatience));
        if (!response.isFulfilled()) return {0, {}};
        return {response.value()->response.statusCode(),
                QJsonDocument::fromJson(response.value()->data).object()};
    }

    std::shared_ptr<sandbox::Sandbox> sandbox;
    std::unique_ptr<SandboxTestWorld> world;
    // A plain web client for calls the tests make around the client.
    WebClient web;
    std::shared_ptr<TovrinService> service = web.makeService(sandboxPatience / 1000.0);
    std::shared_ptr<net::URLSession> rawSession =
        std::make_shared<net::URLSession>(patientSessionConfiguration(), web.reachability);
    std::shared_ptr<Bundle> bundle;
};

}  // namespace tovrin::test
