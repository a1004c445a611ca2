/*
 * Integration tests of the sandbox service's account endpoints: bootstrap, sign-in and sign-up,
 * e-mail and password changes, token refusal, admin-injected server errors and deprecation, held
 * and late answers, option lists and push tokens. Requests are built with the client's API request
 * builders and sent through fixture helpers, either unsigned (send) or with the member's session
 * (sendSignedIn). The results are read with answerOf or errorCodeOf. Between requests the admin
 * interface changes the sandbox's state, such as bans, expired sessions, injected errors or held
 * answers, so the order of calls within each test matters. SignedInAtLaunchTest starts the world
 * already signed in to test how the client renews an expired session.
 */
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>

#include "Authentication/Screens/BannedAccountViewController.h"
#include "platform/foundation/Bundle.h"

#include "API/BootstrapService.h"
#include "API/ChatServerInfo.h"
#include "Rules/RulesJSONMapper.h"
#include "sandbox/SandboxTestSupport.h"

namespace tovrin {
namespace {

using test::SandboxTest;

class AccountEndpointsTest : public SandboxTest {
protected:
    // Posts a new member without a session. The birthday is in milliseconds since 1970, and optIn
    // is always true.
    Promise<QJsonValue> signUp(const QString& email, const QString& password, double birthday) {
        const QJsonObject body{
            {"email", email}, {"password", password}, {"birthday", birthday}, {"optIn", true}};
        return send(TovrinAPIRequest::POSTRequestWithPath("/v3/users", std::nullopt, body));
    }

    // Posts e-mail and password to the sessions endpoint without a session.
    Promise<QJsonValue> signInRequest(const QString& email, const QString& password) {
        return send(TovrinAPIRequest::POSTRequestWithPath(
            "/v3/sessions", std::nullopt, QJsonObject{{"email", email}, {"password", password}}));
    }

    // Returns the UTC time `years` years and one extra day before now, in milliseconds since 1970.
    // For 18 this gives an age one day past 18 and for 17 one day past 17, so neither case falls
    // on the birthday itself.
    static double birthdayYearsAgo(int years) {
        return Date::fromQDateTime(QDateTime::currentDateTimeUtc().addYears(-years).addDays(-1))
            .millisecondsSince1970();
    }
};

TEST_F(AccountEndpointsTest, TheBootstrapNamesTheSandboxsHostsAndRules) {
    const QUrl hostURL = sandbox->webURL();
    const QJsonObject answer = answerOf(settled(service->JSONWithURLRequest(
        service->GETRequestWithURL(BootstrapService::bootstrapURLWithHostURL(hostURL), std::nullopt))));
    const ServiceJSONMapper mapper;
    // The media, upload and web entries must name the sandbox's own addresses.
    EXPECT_EQ(mapper.URLWithJSONDictionary(BootstrapService::firstServiceEntry(answer, "media")),
              sandbox->mediaURL());
    EXPECT_EQ(mapper.URLWithJSONDictionary(BootstrapService::firstServiceEntry(answer, "upload")),
              sandbox->uploadURL());
    EXPECT_EQ(mapper.URLWithJSONDictionary(BootstrapService::firstServiceEntry(answer, "web")),
              sandbox->webURL());

    const QJsonObject chat = BootstrapService::firstServiceEntry(answer, "chat");
    // The port is read as a JSON integer and narrowed to quint32 before the check against 5222.
    const ChatServerInfo chatServer(chat.value("protocol").toString(), chat.value("host").toString(),
                                    quint32(chat.value("port").toInteger()), chat.value("domain").toString());
    EXPECT_EQ(chatServer.host(), sandbox->chatHost());
    EXPECT_EQ(chatServer.domain(), sandbox->chatDomain());
    EXPECT_EQ(chatServer.port(), 5222u);

    const auto rules =
        RulesJSONMapper().configurationRulesWithJSONDictionary(answer.value("configuration").toObject());
    // The bootstrap's limit comes from the sandbox options, and its server time must lie within 60
    // seconds of the local clock.
    EXPECT_EQ(rules->app().maxCascadePages(), quint32(options().maxCascadePages));
    ASSERT_TRUE(rules->serverTime());
    EXPECT_LT(std::abs(rules->serverTime()->timeIntervalSinceDate(Date::now())), 60);

    // The sign-in screen's password-reset page lives on the authentication web host.
    const Promise<QUrl> authenticationWeb = bootstrapService()->retrieveAuthenticationWebURL();
    ASSERT_TRUE(test::waitFor(authenticationWeb, test::sandboxPatience));
    EXPECT_EQ(*authenticationWeb.value(), sandbox->authenticationWebURL());
}

TEST_F(AccountEndpointsTest, TheAuthenticationWebHostServesTheResetPageAndTheHelpCentre) {
    // Every page must be 200 HTML, and every page except "/hc/en-us" must carry a form.
    for (const char* path :
         {"/v3/user/password/reset/request/?locale=en-US", "/hc/en-us", "/hc/en-us/requests/new"}) {
        // Each path is absolute, so resolving it keeps only the scheme, host and port of the
        // authentication web address.
        const QUrl url = sandbox->authenticationWebURL().resolved(QUrl(QString::fromLatin1(path)));
        Promise<net::DataTaskResponse> page = rawSession->dataTaskPromise(net::URLRequest(url));
        ASSERT_TRUE(test::waitFor(page, test::sandboxPatience));
        ASSERT_TRUE(page.isFulfilled());
        EXPECT_EQ(page.value()->response.statusCode(), 200) << path;
        EXPECT_TRUE(page.value()->response.valueForHTTPHeaderField("Content-Type")->startsWith("text/html"))
            << path;
        EXPECT_TRUE(page.value()->data.contains("<form") || QByteArray(path) == "/hc/en-us") << path;
    }
}

TEST_F(AccountEndpointsTest, SignInAndSignUpAnswerWithTheMembersTokens) {
    // The upper-case address still signs the demo member in, so the sign-in matches e-mail
    // addresses regardless of case.
    const QJsonObject signedIn = answerOf(signInRequest("DEMO@tovrin.test", "sandbox"));
    EXPECT_TRUE(signedIn.value("profileId").isDouble());
    EXPECT_FALSE(signedIn.value("sessionId").toString().isEmpty());
    EXPECT_FALSE(signedIn.value("xmppToken").toString().isEmpty());

    const QJsonObject signedUp = answerOf(signUp("new.member@example.org", "secret1", birthdayYearsAgo(18)));
    // The new member gets a profile of its own, and the credentials it signed up with sign it in
    // to that same profile.
    EXPECT_NE(signedUp.value("profileId"), signedIn.value("profileId"));
    EXPECT_FALSE(signedUp.value("sessionId").toString().isEmpty());
    EXPECT_FALSE(signedUp.value("xmppToken").toString().isEmpty());
    // The new member signs in with what was given.
    EXPECT_EQ(answerOf(signInRequest("new.member@example.org", "secret1")).value("profileId"),
              signedUp.value("profileId"));
}

TEST_F(AccountEndpointsTest, RefusedSignInsAndSignUpsCarryTheCodesTheClientMaps) {
    // The ban comes first so that the "banned member" case meets it.
    ASSERT_EQ(admin("POST", "/admin/members/100010/ban").first, 200);
    struct Case {
        const char* name;
        std::function<Promise<QJsonValue>()> call;
        qint64 code;
    };
    // Each lambda builds its request only when called, so the six calls run one after another in
    // table order.
    const Case cases[] = {
        {"wrong password", [&] { return signInRequest("demo@tovrin.test", "wrong"); },
         TovrinServiceErrorInvalidCredentials},
        {"unknown e-mail", [&] { return signInRequest("nobody@tovrin.test", "sandbox"); },
         TovrinServiceErrorInvalidCredentials},
        {"banned member", [&] { return signInRequest("member100010@tovrin.test", "sandbox"); },
         TovrinServiceErrorUserBanned},
        {"e-mail in use", [&] { return signUp("demo@tovrin.test", "secret1", birthdayYearsAgo(30)); },
         TovrinServiceErrorEmailAlreadyInUse},
        {"too young", [&] { return signUp("young@example.org", "secret1", birthdayYearsAgo(17)); },
         TovrinServiceErrorGeneric},
        {"short password", [&] { return signUp("short@example.org", "12345", birthdayYearsAgo(30)); },
         TovrinServiceErrorGeneric},
    };
    for (const Case& c : cases) EXPECT_EQ(errorCodeOf(c.call()), c.code) << c.name;
    // Of the six refusals only the ban reaches a listener, once, as "userIsBanned".
    ASSERT_EQ(world->listeners->calls.size(), 1u);
    EXPECT_EQ(world->listeners->calls[0].name, "userIsBanned");
}

TEST_F(AccountEndpointsTest, EmailAndPasswordChangesRenewTheSessionAndRefuseWrongPasswords) {
    const test::SignedInMember before = signInAsDemoMember();
    // The changes give the chat a new password and the member a new e-mail address, which the
    // client's stored pair does not have: its chat signing in late would sign the member out.
    onlyTheNextCallOnItsWay();
    auto changeEmail = [&](const QString& email, const QString& password) {
        return sendSignedIn(TovrinAPIRequest::POSTRequestWithPath(
            "/v3/users/email", std::nullopt, QJsonObject{{"newEmail", email}, {"password", password}}));
    };
    auto changePassword = [&](const QString& oldPassword, const QString& newPassword) {
        return sendSignedIn(TovrinAPIRequest::POSTRequestWithPath(
            "/v3/users/update-password", std::nullopt,
            QJsonObject{{"oldPassword", oldPassword}, {"newPassword", newPassword}}));
    };
    // A wrong password on a change is PasswordIncorrect, not the InvalidCredentials that sign-in
    // gives. An address already held by another member is EmailAlreadyInUse.
    EXPECT_EQ(errorCodeOf(changeEmail("demo2@tovrin.test", "wrong")), TovrinServiceErrorPasswordIncorrect);
    EXPECT_EQ(errorCodeOf(changeEmail("member100005@tovrin.test", "sandbox")),
              TovrinServiceErrorEmailAlreadyInUse);
    EXPECT_EQ(errorCodeOf(changePassword("wrong", "renewed1")), TovrinServiceErrorPasswordIncorrect);

    // A successful change keeps the profile but issues a new session and chat token.
    const QJsonObject changed = answerOf(changeEmail("demo2@tovrin.test", "sandbox"));
    EXPECT_EQ(changed.value("profileId").toVariant().toString(), before.profileID);
    EXPECT_NE(changed.value("sessionId").toString(), before.sessionToken);
    EXPECT_NE(changed.value("xmppToken").toString(), before.xmppToken);
    EXPECT_FALSE(answerOf(changePassword("sandbox", "renewed1")).value("sessionId").toString().isEmpty());

    // After both changes, the old address no longer signs in, and neither does the new address
    // with the old password. Only the new pair signs in to the same profile.
    EXPECT_EQ(errorCodeOf(signInRequest("demo@tovrin.test", "sandbox")),
              TovrinServiceErrorInvalidCredentials);
    EXPECT_EQ(errorCodeOf(signInRequest("demo2@tovrin.test", "sandbox")),
              TovrinServiceErrorInvalidCredentials);
    EXPECT_EQ(
        answerOf(signInRequest("demo2@tovrin.test", "renewed1")).value("profileId").toVariant().toString(),
        before.profileID);
}

TEST_F(AccountEndpointsTest, OnlyAMissingUnknownOrExpiredTokenIsRefusedWith401) {
    const test::SignedInMember member = signInAsDemoMember();
    // A null token sends no Authorization header. Any other token, even an unknown one, is sent
    // after the "Tovrin3 " scheme prefix.
    auto favorites = [&](const QString& token) {
        net::URLRequest request(sandbox->webURL().resolved(QUrl("/v3/me/favorites")));
        if (!token.isNull()) request.setValue("Tovrin3 " + token, "Authorization");
        return raw(request).first;
    };
    EXPECT_EQ(favorites(member.sessionToken), 200);
    // QString() is null, so this request carries no header at all.
    EXPECT_EQ(favorites(QString()), 401);
    EXPECT_EQ(favorites("unknown"), 401);
    // Expiring the member's sessions on the server makes the token that just worked fail.
    ASSERT_EQ(admin("POST", "/admin/members/" + member.profileID + "/expire-sessions").first, 200);
    EXPECT_EQ(favorites(member.sessionToken), 401);
    // A new sign-in gives a working token again.
    EXPECT_EQ(favorites(signInAsDemoMember().sessionToken), 200);
}

// The client's configuration names the help centre; the banned screen's request form lies there.
TEST_F(AccountEndpointsTest, TheConfiguredHelpCentreServesTheBannedScreensRequestForm) {
    // QTemporaryDir deletes the folder and the written file when it goes out of scope.
    QTemporaryDir folder;
    const QString path = folder.filePath("client.json");
    ASSERT_TRUE(sandbox->writeClientConfiguration(path));
    const std::optional<QVariantMap> info = Bundle::readInfoDictionary(path);
    ASSERT_TRUE(info);
    // The configuration must be merged into the injected Bundle before the controller is fetched,
    // so the controller reads the configured help centre.
    world->injector.get<Bundle>()->mergeInfoDictionary(*info);
    const QUrl form = world->injector.get<BannedAccountViewController>()->helpCenterRequestFormURL();
    // Only host and port are compared. The page fetched below shows the path is served.
    EXPECT_EQ(form.host(), sandbox->authenticationWebURL().host());
    EXPECT_EQ(form.port(), sandbox->authenticationWebURL().port());

    Promise<net::DataTaskResponse> page = rawSession->dataTaskPromise(net::URLRequest(form));
    ASSERT_TRUE(test::waitFor(page, test::sandboxPatience));
    ASSERT_TRUE(page.isFulfilled());
    EXPECT_EQ(page.value()->response.statusCode(), 200);
    EXPECT_TRUE(page.value()->data.contains("<title>Submit a request</title>"));
    EXPECT_TRUE(page.value()->data.contains("<form"));
}

class SignedInAtLaunchTest : public SandboxTest {
protected:
    // This fixture starts the world already signed in, instead of the default launch.
    void launch() override { world->launchSignedIn(); }
};

TEST_F(SignedInAtLaunchTest, TheClientRenewsAnExpiredSessionAndItsCallSucceeds) {
    const auto session = world->session();
    ASSERT_TRUE(session->isSessionActive());
    const QString profileID = session->profileID().value_or(QString());
    const QString expiredToken = session->credentials()->sessionToken();
    // This confirms that the admin's record for the demo address is the profile the session holds
    // before its sessions are expired.
    ASSERT_EQ(admin("GET", "/admin/members?email=demo@tovrin.test")
                  .second.value("profileId")
                  .toVariant()
                  .toString(),
              profileID);
    ASSERT_EQ(admin("POST", "/admin/members/" + profileID + "/expire-sessions").first, 200);

    // The signed-in call after expiry still gets an answer. Afterwards the session is active for
    // the same profile with a new token.
    answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt)));
    EXPECT_TRUE(session->isSessionActive());
    EXPECT_EQ(session->profileID(), profileID);
    ASSERT_TRUE(session->credentials());
    EXPECT_NE(session->credentials()->sessionToken(), expiredToken);
    auto favorites = [&](const QString& token) {
        net::URLRequest request(sandbox->webURL().resolved(QUrl("/v3/me/favorites")));
        request.setValue("Tovrin3 " + token, "Authorization");
        return raw(request).first;
    };
    // The expired token stays refused, and the renewed one works.
    EXPECT_EQ(favorites(expiredToken), 401);
    EXPECT_EQ(favorites(session->credentials()->sessionToken()), 200);
}

TEST_F(AccountEndpointsTest, ADeprecatedClientAndServerErrorsReachTheClientAsTheirCodes) {
    signInAsDemoMember();
    world->settleAll();  // the session's own load of the favourites meets none of the errors below
    auto favorites = [&] {
        return sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/favorites", std::nullopt));
    };
    // GETs matching the pattern "/v3/me/fav*" answer 503 twice. The third call gets through and
    // errorCodeOf reads 0.
    ASSERT_EQ(admin("POST", "/admin/server-errors",
                    QJsonObject{{"method", "GET"}, {"path", "/v3/me/fav*"}, {"status", 503}, {"count", 2}})
                  .first,
              200);
    EXPECT_EQ(errorCodeOf(favorites()), TovrinServiceErrorServerError);
    EXPECT_EQ(errorCodeOf(favorites()), TovrinServiceErrorServerError);
    EXPECT_EQ(errorCodeOf(favorites()), 0);

    // Once deprecated, both signed-in and unsigned requests carry ClientDeprecated.
    ASSERT_EQ(admin("POST", "/admin/client-deprecated", QJsonObject{{"deprecated", true}}).first, 200);
    EXPECT_EQ(errorCodeOf(favorites()), TovrinServiceErrorClientDeprecated);
    EXPECT_EQ(errorCodeOf(send(TovrinAPIRequest::GETRequestWithPath("/v3/managed-fields", std::nullopt))),
              TovrinServiceErrorClientDeprecated);
    // Told once for the change, however many requests met it (the member's inbox may meet it too,
    // catching up once chat has signed in).
    ASSERT_GE(world->listeners->calls.size(), 1u);
    // At least one listener call is required, and every call must be "clientIsDeprecated".
    for (const auto& call : world->listeners->calls) EXPECT_EQ(call.name, "clientIsDeprecated");
    // The flag is cleared so that later requests succeed again.
    ASSERT_EQ(admin("POST", "/admin/client-deprecated", QJsonObject{{"deprecated", false}}).first, 200);
    EXPECT_EQ(errorCodeOf(favorites()), 0);
}

// As a slow service would: the request is neither done nor answered until the admin interface
// releases it.
TEST_F(AccountEndpointsTest, AHeldRequestIsNeitherDoneNorAnsweredUntilReleased) {
    const auto demo = signInAsDemoMember();
    world->settleAll();
    // The sandbox's world is read directly to pick any member other than the demo member, so the
    // favourite is known not to be present yet.
    sandbox::World& members = *sandbox->context()->world;
    const auto other = std::find_if(members.members().begin(), members.members().end(),
                                    [&](const auto& entry) { return entry.first != demo.profileID; });
    ASSERT_NE(other, members.members().end());
    const QString favorite = other->first;
    const auto favorites = [&] { return members.member(demo.profileID)->favorites; };
    ASSERT_FALSE(favorites().contains(favorite));
    // POSTs to any favourites path are held by the sandbox until released.
    ASSERT_EQ(
        admin("POST", "/admin/held-answers", QJsonObject{{"method", "POST"}, {"path", "/v3/me/favorites/*"}})
            .first,
        200);
    // Not through `sendSignedIn`, which waits for the answer held here.
    const Promise<QJsonValue> added = world->sendSignedIn(
        TovrinAPIRequest::POSTRequestWithPath("/v3/me/favorites/" + favorite, std::nullopt, QJsonObject()));
    // This waits until the sandbox has kept the held answer, so the checks below see the request
    // received but not yet acted on.
    ASSERT_TRUE(test::runUntil([&] { return !sandbox->context()->answersKept.isEmpty(); }));
    EXPECT_EQ(admin("GET", "/admin/held-answers").second.value("kept"), 1);
    EXPECT_TRUE(added.isPending());
    // The member's favourites in the sandbox are unchanged while the answer is held.
    EXPECT_FALSE(favorites().contains(favorite));

    // Only after release does the promise fulfil and the favourite appear.
    ASSERT_EQ(admin("POST", "/admin/held-answers/release").first, 200);
    ASSERT_TRUE(test::waitFor(added, test::sandboxPatience));
    EXPECT_TRUE(added.isFulfilled());
    EXPECT_TRUE(favorites().contains(favorite));
}

// A late answer is made when its request comes and reaches the client that much later, unreleased:
// the bootstrap's server time lies between the request and its arrival less the lateness.
TEST_F(AccountEndpointsTest, ALateAnswerIsMadeAsItsRequestComesAndArrivesLaterUnreleased) {
    // The answer is made when the request comes in but delivered 0.5 seconds later, without any
    // release.
    constexpr double late = 0.5;
    ASSERT_EQ(admin("POST", "/admin/held-answers",
                    QJsonObject{{"method", "GET"}, {"path", "/v3/bootstrap"}, {"late", late}})
                  .first,
              200);
    const Date asked = Date::now();
    const QJsonObject answer = answerOf(settled(service->JSONWithURLRequest(service->GETRequestWithURL(
        BootstrapService::bootstrapURLWithHostURL(sandbox->webURL()), std::nullopt))));
    const Date arrived = Date::now();
    const auto rules =
        RulesJSONMapper().configurationRulesWithJSONDictionary(answer.value("configuration").toObject());
    ASSERT_TRUE(rules->serverTime());
    // The server time is no earlier than the request and at least `late` seconds before arrival.
    EXPECT_GE(*rules->serverTime(), asked);
    EXPECT_GE(arrived.timeIntervalSinceDate(*rules->serverTime()), late);
    // A negative lateness is refused with 400.
    EXPECT_EQ(
        admin("POST", "/admin/held-answers", QJsonObject{{"path", "/v3/bootstrap"}, {"late", -1}}).first,
        400);
}

TEST_F(AccountEndpointsTest, TheOptionListsComeAsTheClientReadsThem) {
    const QJsonObject fields =
        answerOf(send(TovrinAPIRequest::GETRequestWithPath("/v3/managed-fields", std::nullopt)))
            .value("fields")
            .toObject();
    // Each list must be non-empty, and its first entry must have a numeric fieldId and a string
    // name.
    for (const char* list : {"tovrinTribes", "bodyType", "ethnicity", "lookingFor", "relationshipStatus",
                             "socialNetworks", "reportReasons"}) {
        const QJsonArray options = fields.value(QLatin1String(list)).toArray();
        ASSERT_FALSE(options.isEmpty()) << list;
        EXPECT_TRUE(options[0].toObject().value("fieldId").isDouble()) << list;
        EXPECT_TRUE(options[0].toObject().value("name").isString()) << list;
    }
}

TEST_F(AccountEndpointsTest, TheAdminInterfaceReplacesTheOptionListsWhole) {
    auto lists = [&] {
        return answerOf(send(TovrinAPIRequest::GETRequestWithPath("/v3/managed-fields", std::nullopt)))
            .value("fields")
            .toObject();
    };
    // The standard lists are kept so they can be compared after the DELETE restores them.
    const QJsonObject standard = lists();
    // Served as given, odd entries included, so the client's handling of them can be shown.
    const QJsonObject replaced{
        {"bodyType", QJsonArray{QJsonObject{{"fieldId", 2}, {"name", "Ordinary"}}, "not an option"}},
        {"ethnicity", QJsonArray()}};
    ASSERT_EQ(admin("POST", "/admin/managed-fields", QJsonObject{{"fields", replaced}}).first, 200);
    // The replacement is served exactly as posted. The lists it omits are absent and are not
    // filled from the standard ones.
    EXPECT_EQ(lists(), replaced);

    // A missing, null or array "fields" value is each refused with 400, and the replaced lists
    // remain.
    for (const QJsonObject& body : {QJsonObject(), QJsonObject{{"fields", QJsonValue::Null}},
                                    QJsonObject{{"fields", QJsonArray{replaced}}}}) {
        EXPECT_EQ(admin("POST", "/admin/managed-fields", body).first, 400)
            << QJsonDocument(body).toJson().toStdString();
    }
    EXPECT_EQ(lists(), replaced);

    // DELETE restores the standard lists.
    ASSERT_EQ(admin("DELETE", "/admin/managed-fields").first, 200);
    EXPECT_EQ(lists(), standard);
}

TEST_F(AccountEndpointsTest, PushTokensRegisterAndUnregisterWithTheConfiguredDeviceToken) {
    const test::SignedInMember member = signInAsDemoMember();
    const QString token = sandbox::Sandbox::remoteNotificationDeviceToken;
    const QJsonObject body{{"token", token},
                           {"vendorProvidedIdentifier", "6F9619FF-8B86-D011-B42D-00CF4FC964FF"}};
    // Registering stores the vendor identifier in the member's pushTokens map, keyed by the device
    // token.
    answerOf(sendSignedIn(TovrinAPIRequest::POSTRequestWithPath("/v3/ios-push-tokens", std::nullopt, body)));
    EXPECT_EQ(
        admin("GET", "/admin/members/" + member.profileID).second.value("pushTokens").toObject().value(token),
        "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    // Unregistering uses a different path from registering, and it empties the map.
    answerOf(sendSignedIn(
        TovrinAPIRequest::DELETERequestWithPath("/v3/push-tokens/" + token, std::nullopt, std::nullopt)));
    EXPECT_TRUE(
        admin("GET", "/admin/members/" + member.profileID).second.value("pushTokens").toObject().isEmpty());
    // A token that is not hex is refused with the generic error code.
    EXPECT_EQ(errorCodeOf(sendSignedIn(TovrinAPIRequest::POSTRequestWithPath(
                  "/v3/ios-push-tokens", std::nullopt, QJsonObject{{"token", "not hex"}}))),
              TovrinServiceErrorGeneric);
}

}  // namespace
}  // namespace tovrin
