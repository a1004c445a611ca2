/*
 * Integration tests for UploadImageService against the session world's loopback server, with
 * routes scripted per path. A chat photo goes out as a JPEG POST to /v3/me/pics with type=chat,
 * and the returned mediaHash is then registered by a bodyless POST under /v3/me/prefs/chat-pix/. A
 * profile photo adds thumbnail coordinates and is not registered. An archive image is only
 * registered by hash. The tests check the requests sent, the error code for each kind of failure,
 * a throttling count shared by all three kinds, and that an answer arriving after another member
 * signs in is dropped.
 */
#include "Chat/UploadImageService.h"

#include <gtest/gtest.h>

#include <QImage>

#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Throttling/RandomValueGenerator.h"
#include "Throttling/TovrinWebAPIThrottler.h"

namespace tovrin {
namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::SessionTestWorld;

// A solid 64×48 image, so the JPEG in the request body can be checked by decoding it back to that
// size.
QImage photo() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Against the loopback server, which the world's bootstrap names as the upload host too. The
// throttler runs on the world's clock, which stands still: a refusal lasts the whole test.
class UploadImageServiceTest : public testing::Test {
protected:
    // The throttler is bound before sign-in and before the service is fetched, so the service runs
    // on the world's standing clock.
    UploadImageServiceTest() {
        world.injector.bindInstance(
            std::make_shared<TovrinWebAPIThrottler>(world.clock, std::make_shared<RandomValueGenerator>()));
        world.launchSignedIn();
        service = world.injector.get<UploadImageService>();
    }

    // Waits for the promise and records a non-fatal failure if it never settles. The same promise
    // is returned, so calls can be chained.
    template <class T>
    static Promise<T> settled(const Promise<T>& promise) {
        EXPECT_TRUE(test::waitFor(promise));
        return promise;
    }
    template <class T>
    static qint64 codeOf(const Promise<T>& promise) {
        return promise.isRejected() ? promise.error()->code() : 0;
    }

    // Settles first, so requests still in flight are counted. Bootstrap calls are left out, so the
    // counts cover only the service's own requests.
    QList<RecordedRequest> sent() {
        world.settleAll();
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : world.requests()) {
            if (request.path != "/v3/bootstrap") found.append(request);
        }
        return found;
    }

    SessionTestWorld world;
    std::shared_ptr<UploadImageService> service;
};

TEST_F(UploadImageServiceTest, AChatPhotoIsUploadedAsJPEGThenRegisteredAsAChatPhoto) {
    world.route("POST /v3/me/pics", ScriptedResponse::json(200, R"({"mediaHash":"h1/x"})"));

    const auto uploaded = settled(service->uploadChatImage(photo()));

    ASSERT_TRUE(uploaded.isFulfilled()) << codeOf(uploaded);
    EXPECT_EQ(*uploaded.value(), "h1/x");
    const QList<RecordedRequest> requests = sent();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v3/me/pics");
    EXPECT_EQ(requests[0].queryItems(), (QList<QPair<QString, QString>>{{"type", "chat"}}));
    EXPECT_EQ(requests[0].header("Content-Type"), "image/jpeg");
    // The body must decode as a JPEG with the original 64×48 size.
    EXPECT_EQ(QImage::fromData(requests[0].body, "JPG").size(), QSize(64, 48));
    // The hash is one segment of the registration's path, however it reads.
    EXPECT_EQ(requests[1].method, "POST");
    // The "/" in "h1/x" is sent as %2F, so the hash stays one segment.
    EXPECT_EQ(requests[1].path, "/v3/me/prefs/chat-pix/h1%2Fx");
    EXPECT_FALSE(requests[1].hasQuery);
    // The registration carries no body and no query, but still a JSON content type and an
    // Authorization header.
    EXPECT_TRUE(requests[1].body.isEmpty());
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_TRUE(requests[1].header("Authorization").has_value());
}

TEST_F(UploadImageServiceTest, AProfilePhotoCarriesItsSquareAndIsNotRegistered) {
    world.route("POST /v3/me/pics", ScriptedResponse::json(200, R"({"mediaHash":"p1"})"));

    const auto uploaded = settled(service->uploadProfileImage(photo(), QRectF(10.4, 20.5, 100, 50)));

    ASSERT_TRUE(uploaded.isFulfilled()) << codeOf(uploaded);
    EXPECT_EQ(*uploaded.value(), "p1");
    const QList<RecordedRequest> requests = sent();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "/v3/me/pics");
    // For the rectangle 10.4,20.5 of 100×50: maximum y 70.5 rounds to 71, minimum x 10.4 to 10,
    // maximum x 110.4 to 110, and minimum y 20.5 to 21.
    EXPECT_EQ(requests[0].queryItems(),
              (QList<QPair<QString, QString>>{{"type", "profile"}, {"thumbCoords", "71,10,110,21"}}));
}

TEST_F(UploadImageServiceTest, ThumbnailCoordinatesAreMaximumYMinimumXMaximumXMinimumYRoundedHalfAway) {
    struct Case {
        QRectF rectangle;
        const char* text;
    };
    // In the third case, x runs from -0.5 to 1.5 and y from 1.49 to 2.49. Maximum y 2.49 rounds to
    // 2, minimum x -0.5 to -1 (half away from zero), maximum x 1.5 to 2, and minimum y 1.49 to 1.
    for (const Case& c :
         {Case{QRectF(10.4, 20.5, 100, 50), "71,10,110,21"}, Case{QRectF(0, 0, 320, 320), "320,0,320,0"},
          Case{QRectF(-0.5, 1.49, 2, 1), "2,-1,2,1"}}) {
        EXPECT_EQ(UploadImageService::thumbnailCoordinatesText(c.rectangle), c.text) << c.text;
    }
}

// Nothing is registered, and nobody is handed an empty hash.
TEST_F(UploadImageServiceTest, AnAnswerWithoutAStringMediaHashFailsWithNineAndRegistersNothing) {
    // A missing key, null, a number, an empty string, and an array instead of an object must all
    // be refused.
    for (const char* answer :
         {R"({})", R"({"mediaHash":null})", R"({"mediaHash":42})", R"({"mediaHash":""})", R"(["h"])"}) {
        SCOPED_TRACE(answer);
        // Requests from earlier passes stay recorded, so only those after this count belong to the
        // current pass.
        const qsizetype before = sent().size();
        world.route("POST /v3/me/pics", ScriptedResponse::json(200, answer));

        EXPECT_EQ(codeOf(settled(service->uploadChatImage(photo()))), TovrinServiceErrorDataNotReadable);

        const QList<RecordedRequest> requests = sent().mid(before);
        // Only the upload went out; no registration followed the refused answer.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].path, "/v3/me/pics");
    }
}

TEST_F(UploadImageServiceTest, APhotoThatIsNoJPEGFailsWithNineBeforeAnyRequest) {
    // A null image cannot be encoded, so both kinds fail before anything reaches the server.
    EXPECT_EQ(codeOf(settled(service->uploadChatImage(QImage()))), TovrinServiceErrorDataNotReadable);
    EXPECT_EQ(codeOf(settled(service->uploadProfileImage(QImage(), QRectF(0, 0, 1, 1)))),
              TovrinServiceErrorDataNotReadable);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(UploadImageServiceTest, AFailedUploadPassesItsErrorOnAndRegistersNothing) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        qint64 code;
    };
    // A 500 passes on as a server error; a 200 whose body is not JSON becomes not-readable. Each
    // case sends exactly one request: no retry and no registration.
    for (const Case& c :
         {Case{"server error", ScriptedResponse::json(500, "{}"), TovrinServiceErrorServerError},
          Case{"no JSON", ScriptedResponse::json(200, "not json"), TovrinServiceErrorDataNotReadable}}) {
        SCOPED_TRACE(c.name);
        const qsizetype before = sent().size();
        world.route("POST /v3/me/pics", c.response);
        EXPECT_EQ(codeOf(settled(service->uploadChatImage(photo()))), c.code);
        EXPECT_EQ(sent().size(), before + 1);
    }
}

// Three server errors, one from each kind of upload. Because the clock stands still, the
// throttling they cause lasts for the rest of the test.
TEST_F(UploadImageServiceTest, TheThreeKindsShareOneThrottlingCount) {
    world.route("POST /v3/me/pics", ScriptedResponse::json(500, "{}"));
    world.route("POST /v3/me/prefs/chat-pix/h", ScriptedResponse::json(500, "{}"));
    EXPECT_EQ(codeOf(settled(service->uploadChatImage(photo()))), TovrinServiceErrorServerError);
    EXPECT_EQ(codeOf(settled(service->uploadProfileImage(photo(), QRectF(0, 0, 1, 1)))),
              TovrinServiceErrorServerError);
    EXPECT_EQ(codeOf(settled(service->uploadArchiveImageWithMediaHash("h"))), TovrinServiceErrorServerError);
    const qsizetype before = sent().size();

    // Rerouting to a good answer changes nothing: the throttled calls fail without sending any
    // request.
    world.route("POST /v3/me/pics", ScriptedResponse::json(200, R"({"mediaHash":"h"})"));
    EXPECT_EQ(codeOf(settled(service->uploadChatImage(photo()))), TovrinServiceErrorThrottled);
    EXPECT_EQ(codeOf(settled(service->uploadArchiveImageWithMediaHash("h"))), TovrinServiceErrorThrottled);
    EXPECT_EQ(sent().size(), before);
}

// The upload of one member, answered once another signed in, fails with 10: nothing is registered
// under the new member's token, and the photo is no one's to show.
TEST_F(UploadImageServiceTest, AnUploadAnsweredUnderAnotherMemberFailsWithTenAndRegistersNothing) {
    // The server holds this answer until it is released, so the upload can be left waiting.
    world.route("POST /v3/me/pics",
                ScriptedResponse::held(ScriptedResponse::json(200, R"({"mediaHash":"a1"})")));
    const auto uploaded = service->uploadChatImage(photo());
    // Waits until the upload request has reached the server and its answer is being held.
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

    // Signed in without the world's settling, which would wait for the held answer.
    world.signInAnotherMember("8", LoginCredentials("bob@example.com", "pw"),
                              SessionCredentials("token-8", "xmpp-8"));
    // Released only after member 8 has signed in, so the answer arrives under the new session.
    world.server.releaseHeldResponses();

    // The upload is rejected with the session-renewal error instead of yielding the hash a1.
    EXPECT_EQ(codeOf(settled(uploaded)), TovrinServiceErrorSessionRenewalFailed);
    world.settleAll();
    EXPECT_TRUE(world.requestsTo("POST /v3/me/prefs/chat-pix/a1").isEmpty());
}

TEST_F(UploadImageServiceTest, AHashThatCannotBeOnePathSegmentIsNotSent) {
    // An empty hash, "." and ".." cannot stand as one path segment. Each fails with the generic
    // error, and none is sent.
    for (const QString& hash : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_EQ(codeOf(settled(service->uploadArchiveImageWithMediaHash(hash))), TovrinServiceErrorGeneric);
    }
    EXPECT_TRUE(sent().isEmpty());
}

}  // namespace
}  // namespace tovrin
