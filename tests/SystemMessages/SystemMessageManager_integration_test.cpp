/*
 * Drives SystemMessageManager end to end against a scripted server inside a SessionTestWorld, with
 * a session-aware StatusMessageQueue whose banner records what would be shown and an opener that
 * records edit-profile requests. The fixture signs member 7 in, routes the bootstrap, own-profile
 * and thumbnail requests, and records each NearbyUserDidUpdateNotification sent by the manager.
 * Parameterized cases map each notice type to its banner text, style, thumbnail, button and effect
 * on the own photo hash, the pending-moderation mark and the posted own profile. Other tests hold
 * responses back across a change of signed-in member, share one fetch among concurrent callers,
 * honour throttling, skip malformed entries and check the JSON mapper.
 */
#include "SystemMessages/SystemMessageManager.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <typeindex>

#include "API/NearbyUser.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionGeneration.h"
#include "Authentication/SessionTestWorld.h"
#include "Authentication/UserSession.h"
#include "Media/MediaService.h"
#include "Media/MyProfileImageManager.h"
#include "Preferences/LocalPreferences.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "SystemMessages/EditProfileScreenOpener.h"
#include "SystemMessages/SystemMessageJSONMapper.h"
#include "SystemMessages/SystemMessageService.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "fixtures/status/RecordingStatusMessages.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;
using test::SessionTestWorld;

// The router's part: the users the editor was asked to open for.
class RecordingEditProfileScreenOpener : public EditProfileScreenOpener {
public:
    // A null user is recorded as an empty string, so a call without a user still counts.
    void showEditProfileScreenForUser(const std::shared_ptr<NearbyUser>& user) override {
        opened << (user ? user->profileID() : QString());
    }
    QStringList opened;
};

// One colour fills the whole image, so a test can tell which thumbnail reached the banner by
// reading a single pixel.
ScriptedResponse colouredPhoto(const QColor& colour) {
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(colour);
    return ScriptedResponse::image(image);
}

// Wraps the entries as the systemMessages array of a 200 JSON answer.
ScriptedResponse notices(const QJsonArray& entries) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{"systemMessages", entries}}).toJson(QJsonDocument::Compact));
}

// The messageId is built from the type, e.g. m-ProfileImageRejected; an omitted hash leaves the
// key out, while an explicit empty string still sends it.
QJsonObject notice(const QString& type, const QJsonValue& mediaHash = QJsonValue::Undefined) {
    QJsonObject entry{{"messageId", "m-" + type}, {"type", type}, {"message", "the service's own words"}};
    if (!mediaHash.isUndefined()) entry.insert("mediaHash", mediaHash);
    return entry;
}

class SystemMessageManagerTest : public testing::Test {
protected:
    // Binding comes before the manager is first taken from the injector, so it can be built with
    // this queue and opener.
    SystemMessageManagerTest() {
        world.injector.bindInstance(queue);
        world.injector.bindInstance<EditProfileScreenOpener>(opener);
        world.route("GET /v3/bootstrap",
                    ScriptedResponse::json(200, world.bootstrapAnswerWithMediaHost(world.server.url())));
        // The own profile starts with photo hash old, which is what gets posted when a notice
        // brings no usable hash of its own.
        world.route("GET /v3/profiles/7",
                    ScriptedResponse::json(200, R"({"profiles":[{"profileId":"7","displayName":"Me",)"
                                                R"("profileImageMediaHash":"old","age":30}]})"));
        world.launchSignedIn("7");
        manager = world.injector.get<SystemMessageManager>();
        images = world.injector.get<MyProfileImageManager>();
        const QString thumbnails =
            "GET /" + world.injector.get<MediaService>()->preferredThumbnailPathString();
        // Routed under the media service's preferred thumbnail path: new and second answer with
        // distinct colours, missing with a 404.
        world.route(thumbnails + "/new", colouredPhoto(Qt::darkGreen));
        world.route(thumbnails + "/second", colouredPhoto(Qt::darkCyan));
        world.route(thumbnails + "/missing", ScriptedResponse::empty(404));
        // Only notifications whose sender is the manager are kept, in order, as the posted own
        // users.
        posted = NotificationCenter::defaultCenter()->addObserver(
            NearbyUserDidUpdateNotification, manager.get(), [this](const Notification& notification) {
                const auto user =
                    notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>();
                postedUsers.push_back(user);
            });
    }
    // Lets started work finish before the world and its server are torn down.
    ~SystemMessageManagerTest() override { world.settle(); }

    // One fetch answered with the entries, waited for with everything it started.
    void displayNotices(const QJsonArray& entries) {
        world.route("GET /v3/systemMessages", notices(entries));
        const Promise<void> fetched = manager->retrieveAndDisplaySystemMessages();
        // An ASSERT in a void helper returns only from the helper, so the calling test carries on
        // after a failed wait.
        ASSERT_TRUE(test::waitFor(fetched));
        EXPECT_TRUE(fetched.isFulfilled());
        world.settle();
    }
    // Counts the requests the server has seen on a route, telling a shared or refused fetch from a
    // new one.
    qsizetype fetches() const { return world.requestsTo("GET /v3/systemMessages").size(); }
    qsizetype profileFetches() const { return world.requestsTo("GET /v3/profiles/7").size(); }

    SessionTestWorld world;
    // Declared after world, so the queue's initialiser below can already ask world's injector for
    // the SessionGeneration.
    std::shared_ptr<test::RecordingStatusMessages> banner = std::make_shared<test::RecordingStatusMessages>();
    // Session-aware, as the application's.
    std::shared_ptr<StatusMessageQueue> queue =
        std::make_shared<StatusMessageQueue>(banner, world.injector.get<SessionGeneration>());
    std::shared_ptr<RecordingEditProfileScreenOpener> opener =
        std::make_shared<RecordingEditProfileScreenOpener>();
    // Filled in the constructor body, after the sign-in.
    std::shared_ptr<SystemMessageManager> manager;
    std::shared_ptr<MyProfileImageManager> images;
    std::vector<std::shared_ptr<NearbyUser>> postedUsers;
    NotificationToken posted;
};

// One notice type's expected outcome; styles are raw numbers compared against the shown message's
// statusMessageStyle.
struct SystemNoticeCase {
    const char* name;
    QJsonObject notice;
    QString text;
    qint64 style;
    std::optional<QColor> thumbnail;  // the colour of the banner's image, none without one
    bool opensEditor;
    std::optional<QString> currentImageHash;           // after the notice; it starts as "before"
    // Outer empty: nothing posted and the own profile not read again; otherwise the inner value is
    // the posted user's media hash.
    std::optional<std::optional<QString>> postedHash;  // the posted user's photo; not posted when unset
};

class SystemMessageTypesTest : public SystemMessageManagerTest,
                               public testing::WithParamInterface<SystemNoticeCase> {};

TEST_P(SystemMessageTypesTest, EachTypeShowsItsTextStyleAndPhotoAndUpdatesTheOwnPhoto) {
    const SystemNoticeCase& c = GetParam();
    // The photo starts as before with pending under moderation, so each case shows whether the
    // notice replaced the hash and whether it cleared the mark.
    images->setCurrentImageHash(QStringLiteral("before"));
    images->setImageHashPendingModeration(QStringLiteral("pending"));
    displayNotices({c.notice});
    // Thumbnails load asynchronously, so the test waits for the first message, then settles so a
    // stray second message would be counted.
    ASSERT_TRUE(test::runUntil([&] { return !banner->messages.empty(); }));
    world.settle();
    ASSERT_EQ(banner->messages.size(), 1u);
    const StatusMessage& shown = banner->messages.front();
    EXPECT_EQ(shown.message(), c.text);
    EXPECT_EQ(shown.statusMessageStyle(), c.style);
    // A thumbnail is expected exactly when the row names a colour; the pixel at 10,10 lies inside
    // the 30 by 30 fill.
    EXPECT_EQ(!shown.image().isNull(), c.thumbnail.has_value());
    if (c.thumbnail && !shown.image().isNull()) {
        EXPECT_EQ(shown.image().pixelColor(10, 10), *c.thumbnail);
    }
    EXPECT_EQ(bool(shown.actionBlock()), c.opensEditor);
    // A notice that opens the editor says so on its button.
    if (c.style == StatusMessageStyleFixProblem) {
        EXPECT_EQ(shown.actionTitle(), "Edit your profile");
    }
    EXPECT_EQ(images->currentImageHash(), c.currentImageHash);
    // Every notice about the photo ends its pending mark; a censored text leaves it alone.
    EXPECT_EQ(images->shouldShowOverlayForImageHash(QStringLiteral("pending")),
              c.notice.value("type") == "ProfileDetailsModerated");
    if (c.postedHash) {
        ASSERT_EQ(postedUsers.size(), 1u);
        EXPECT_EQ(postedUsers.front()->profileID(), "7");
        EXPECT_EQ(postedUsers.front()->mediaHash(), *c.postedHash);
    } else {
        EXPECT_TRUE(postedUsers.empty());
        // With nothing posted the own profile must not even be fetched again.
        EXPECT_EQ(profileFetches(), 0);
    }

    if (!c.opensEditor) return;
    // Marked again so the button's own effect on the mark can be told apart from the notice's.
    images->setImageHashPendingModeration(QStringLiteral("pending"));
    shown.actionBlock()();
    // The opener is reached asynchronously after the button runs, hence the wait.
    ASSERT_TRUE(test::runUntil([&] { return !opener->opened.isEmpty(); }));
    EXPECT_EQ(opener->opened, QStringList{"7"});
    // A retry after a rejection ends the pending mark once more.
    EXPECT_EQ(images->shouldShowOverlayForImageHash(QStringLiteral("pending")),
              c.notice.value("type") != "ProfileImageRejected");
}

// Approved and Cropped act alike; without a hash or with an empty one the photo stays and the
// re-read profile's old hash is posted; a hash whose thumbnail 404s still becomes the photo, only
// without an image; Rejected keeps the photo and posts nothing; Censored posts the re-read profile
// with its old hash.
INSTANTIATE_TEST_SUITE_P(
    Notices, SystemMessageTypesTest,
    testing::Values(SystemNoticeCase{"Approved", notice("ProfileImageAvailable", "new"),
                                     "Your profile photo has been approved!", 3, QColor(Qt::darkGreen), false,
                                     QStringLiteral("new"), std::optional<QString>("new")},
                    SystemNoticeCase{"Cropped", notice("ProfileImageCropped", "new"),
                                     "Your profile photo has been approved!", 3, QColor(Qt::darkGreen), false,
                                     QStringLiteral("new"), std::optional<QString>("new")},
                    // Taking an absent hash would blank the own photo everywhere: the photo stays.
                    SystemNoticeCase{"ApprovedWithoutHash", notice("ProfileImageAvailable"),
                                     "Your profile photo has been approved!", 3, std::nullopt, false,
                                     QStringLiteral("before"), std::optional<QString>("old")},
                    SystemNoticeCase{"ApprovedWithAnEmptyHash", notice("ProfileImageAvailable", ""),
                                     "Your profile photo has been approved!", 3, std::nullopt, false,
                                     QStringLiteral("before"), std::optional<QString>("old")},
                    SystemNoticeCase{"ApprovedPhotoThatDoesNotLoad",
                                     notice("ProfileImageAvailable", "missing"),
                                     "Your profile photo has been approved!", 3, std::nullopt, false,
                                     QStringLiteral("missing"), std::optional<QString>("missing")},
                    SystemNoticeCase{"Rejected", notice("ProfileImageRejected", "new"),
                                     "Your profile photo has been rejected", 1, QColor(Qt::darkGreen), true,
                                     QStringLiteral("before"), std::nullopt},
                    SystemNoticeCase{"Censored", notice("ProfileDetailsModerated"),
                                     "Your profile has been censored for containing banned words.", 2,
                                     std::nullopt, true, QStringLiteral("before"),
                                     std::optional<QString>("old")}),
    [](const testing::TestParamInfo<SystemNoticeCase>& info) { return std::string(info.param.name); });

// The notices are the fetching member's. Answered after that member signed out and another signed
// in, they show nothing and leave the own photo alone; a banner waiting for its photo's thumbnail
// when the member signs out shows to nobody either, nor does its button act.
TEST_F(SystemMessageManagerTest, NoticesOfAMemberWhoSignedOutShowAndChangeNothing) {
    const QString thumbnails = "GET /" + world.injector.get<MediaService>()->preferredThumbnailPathString();
    // Runs twice: once the fetch itself is held, once the fetch answers but both thumbnails are
    // held, so the member switch falls at each stage.
    for (const bool fetchKept : {true, false}) {
        SCOPED_TRACE(fetchKept ? "the fetch answers late" : "the thumbnail answers late");
        images->setCurrentImageHash(QStringLiteral("before"));
        const ScriptedResponse answer =
            notices({notice("ProfileImageAvailable", "new"), notice("ProfileImageRejected", "second"),
                     notice("ProfileDetailsModerated")});
        world.route("GET /v3/systemMessages", fetchKept ? ScriptedResponse::held(answer) : answer);
        for (const QString hash : {"new", "second"}) {
            const ScriptedResponse photo = colouredPhoto(Qt::darkGreen);
            world.route(thumbnails + "/" + hash, fetchKept ? photo : ScriptedResponse::held(photo));
        }
        const Promise<void> fetched = manager->retrieveAndDisplaySystemMessages();
        // The held count tells the stage: one held fetch, or two held thumbnails for the two
        // notices that carry a hash.
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == (fetchKept ? 1 : 2); }));
        // Whatever showed before the switch, such as the censored notice, which needs no
        // thumbnail, is cleared so only what arrives afterwards counts.
        banner->messages.clear();
        banner->texts.clear();
        world.signInAnotherMember();
        world.server.releaseHeldResponses();
        ASSERT_TRUE(test::waitFor(fetched));
        world.settleAll();
        EXPECT_TRUE(banner->texts.isEmpty()) << banner->texts.join(", ").toStdString();
        // Only the run whose fetch was held is checked for an untouched photo and no posts; the
        // other run's answer arrived before the switch.
        if (fetchKept) {
            EXPECT_EQ(images->currentImageHash(), QStringLiteral("before"));
            EXPECT_TRUE(postedUsers.empty());
        }
        EXPECT_TRUE(opener->opened.isEmpty());
        // Signs member 7 back in so the next round and the fixture's teardown start from the
        // original member.
        world.signInAnotherMember("7", LoginCredentials("ann@example.com", "secret"),
                                  SessionCredentials("token-0", "xmpp-0"));
        world.settleAll();
        // Cleared after that sign-in, whose posts belong to no round.
        postedUsers.clear();
    }
}

// The approval came in time, but its read of the own profile is kept back while its member signs
// out and another signs in: answered then, it is the first member's. Its record goes to nobody (the
// grids, the user cache and the store of the member signed in would take it), and its failure leaves
// the next member's photo marked as pending.
TEST_F(SystemMessageManagerTest, TheOwnProfileReadAnsweredAfterItsMemberSignedOutChangesNothingForTheNext) {
    for (const bool readSucceeds : {true, false}) {
        SCOPED_TRACE(readSucceeds ? "the read succeeds" : "the read fails");
        // The own-profile read is held, once succeeding and once failing, so it answers only after
        // the member switch below.
        world.route("GET /v3/profiles/7",
                    ScriptedResponse::held(
                        readSucceeds ? ScriptedResponse::json(200, R"({"profiles":[{"profileId":"7",)"
                                                                   R"("displayName":"Me","age":30}]})")
                                     : ScriptedResponse::json(500, "{}")));
        world.route("GET /v3/systemMessages", notices({notice("ProfileImageAvailable", "new")}));
        ASSERT_TRUE(test::waitFor(manager->retrieveAndDisplaySystemMessages()));
        // The fetch is done; the one held response is now the own-profile read the approval
        // started.
        ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));

        world.signInAnotherMember();
        images->setImageHashPendingModeration(QStringLiteral("the next member's upload"));
        postedUsers.clear();
        std::vector<std::shared_ptr<NearbyUser>> heardByTheNext;
        // Registered with no sender filter, so it catches posts the fixture's manager-only
        // observer would miss.
        const NotificationToken heard = NotificationCenter::defaultCenter()->addObserver(
            NearbyUserDidUpdateNotification, nullptr, [&](const Notification& notification) {
                heardByTheNext.push_back(
                    notification.userInfo.value(NearbyUserInfoKey).value<std::shared_ptr<NearbyUser>>());
            });
        world.server.releaseHeldResponses();
        world.settleAll();

        EXPECT_TRUE(postedUsers.empty());
        EXPECT_TRUE(heardByTheNext.empty());
        // Whichever way the stale read ends, the next member's pending mark must stay.
        EXPECT_TRUE(images->shouldShowOverlayForImageHash(QStringLiteral("the next member's upload")));
        world.signInAnotherMember("7", LoginCredentials("ann@example.com", "secret"),
                                  SessionCredentials("token-0", "xmpp-0"));
        world.settleAll();
    }
}

TEST_F(SystemMessageManagerTest, AFailedProfileFetchAfterAnApprovalEndsThePendingMarkAgainAndPostsNothing) {
    world.route("GET /v3/profiles/7", ScriptedResponse::json(500, "{}"));
    images->setImageHashPendingModeration(QStringLiteral("pending"));
    world.route("GET /v3/systemMessages", notices({notice("ProfileImageAvailable", "new")}));
    // Not awaited: the profile read's timing is what the test steers.
    manager->retrieveAndDisplaySystemMessages();
    // Marked again while the profile is on its way: only the failure's clearing removes it.
    ASSERT_TRUE(test::runUntil([&] { return profileFetches() == 1; }));
    // Set after the approval's own clearing and before the failed read answers, so a mark still
    // present after settling would mean the failure path did not clear it.
    images->setImageHashPendingModeration(QStringLiteral("pending"));
    world.settle();
    EXPECT_FALSE(images->shouldShowOverlayForImageHash(QStringLiteral("pending")));
    EXPECT_TRUE(postedUsers.empty());
}

TEST_F(SystemMessageManagerTest, TwoCallersDuringOneFetchShareItAndEachNoticeShowsOnce) {
    world.route("GET /v3/systemMessages",
                ScriptedResponse::held(notices({notice("ProfileDetailsModerated")})));
    const Promise<void> grid = manager->retrieveAndDisplaySystemMessages();
    // A second call while the first is in flight gets the ongoing work, as the single request
    // shows.
    const Promise<void> ownProfile = manager->retrieveAndDisplaySystemMessages();
    ASSERT_TRUE(test::runUntil([&] { return world.server.heldResponseCount() == 1; }));
    EXPECT_EQ(fetches(), 1);
    EXPECT_FALSE(grid.isNull());
    EXPECT_EQ(manager->ongoingRetrieveSystemMessagesPromise().isPending(), true);
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::waitFor(grid));
    ASSERT_TRUE(test::waitFor(ownProfile));
    world.settle();
    EXPECT_EQ(banner->texts, QStringList{"Your profile has been censored for containing banned words."});
    // Once the fetch is over the ongoing promise is reset, which is what lets a later call fetch
    // again.
    EXPECT_TRUE(manager->ongoingRetrieveSystemMessagesPromise().isNull());
    // Over: the next caller fetches again.
    world.route("GET /v3/systemMessages", notices({}));
    manager->retrieveAndDisplaySystemMessages();
    EXPECT_TRUE(test::runUntil([&] { return fetches() == 2; }));
}

TEST_F(SystemMessageManagerTest, AThrottledFetchSettlesWithoutShowingAndLeavesNothingOngoing) {
    const auto throttler = world.injector.get<TovrinWebAPIThrottler>();
    const ThrottleActionKey key = std::type_index(typeid(SystemMessageService));
    // After three failures recorded under the service's type key, the call makes no request yet
    // its promise fulfils.
    for (int failure = 0; failure < 3; ++failure) throttler->actionDidFail(key);
    world.route("GET /v3/systemMessages", notices({notice("ProfileDetailsModerated")}));
    const Promise<void> refused = manager->retrieveAndDisplaySystemMessages();
    ASSERT_TRUE(test::waitFor(refused));
    EXPECT_TRUE(refused.isFulfilled());
    EXPECT_TRUE(manager->ongoingRetrieveSystemMessagesPromise().isNull());
    EXPECT_EQ(fetches(), 0);
    EXPECT_TRUE(banner->texts.isEmpty());
    // Once the back-off is over the next call asks again.
    throttler->removeThrottleActionStateForKey(key);
    ASSERT_TRUE(test::waitFor(manager->retrieveAndDisplaySystemMessages()));
    EXPECT_EQ(fetches(), 1);
    world.settle();
    EXPECT_EQ(banner->texts.size(), 1);
}

TEST_F(SystemMessageManagerTest, AnswersWithoutNoticesShowNothing) {
    // An empty array, a missing key, an object where the array belongs and null each give a
    // fulfilled fetch and no banner.
    for (const QByteArray& answer : {QByteArray(R"({"systemMessages":[]})"), QByteArray("{}"),
                                     QByteArray(R"({"systemMessages":{"type":"ProfileDetailsModerated"}})"),
                                     QByteArray(R"({"systemMessages":null})")}) {
        SCOPED_TRACE(answer.toStdString());
        world.route("GET /v3/systemMessages", ScriptedResponse::json(200, answer));
        const Promise<void> fetched = manager->retrieveAndDisplaySystemMessages();
        ASSERT_TRUE(test::waitFor(fetched));
        EXPECT_TRUE(fetched.isFulfilled());
        world.settle();
        EXPECT_TRUE(banner->texts.isEmpty());
    }
}

TEST_F(SystemMessageManagerTest, UnknownTypesAndEntriesThatAreNoObjectsAreSkippedAmongKnownOnes) {
    // Only the last entry is shown: an unknown type, a bare string, a type differing only in case
    // and an entry without a type are skipped.
    displayNotices({notice("ProfileCelebrated"), QJsonValue("ProfileDetailsModerated"),
                    notice("profileimagerejected"), QJsonObject{{"messageId", "no type"}},
                    notice("ProfileDetailsModerated")});
    EXPECT_EQ(banner->texts, QStringList{"Your profile has been censored for containing banned words."});
}

// The banner shows one message at a time, the newest: a notice whose thumbnail comes late ends up
// on top, after notices later in the list.
TEST_F(SystemMessageManagerTest, NoticesGoToTheBannerAsTheirPhotosSettle) {
    const QString thumbnails = "GET /" + world.injector.get<MediaService>()->preferredThumbnailPathString();
    // The rejection's thumbnail is held, so its banner comes last although its notice is first in
    // the list.
    world.route(thumbnails + "/slow", ScriptedResponse::held(colouredPhoto(Qt::darkRed)));
    world.route("GET /v3/systemMessages",
                notices({notice("ProfileImageRejected", "slow"), notice("ProfileDetailsModerated"),
                         notice("ProfileImageAvailable", "second")}));
    manager->retrieveAndDisplaySystemMessages();
    ASSERT_TRUE(test::runUntil([&] { return banner->texts.size() == 2; }));
    world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return banner->texts.size() == 3; }));
    EXPECT_EQ(banner->texts,
              (QStringList{"Your profile has been censored for containing banned words.",
                           "Your profile photo has been approved!", "Your profile photo has been rejected"}));
    // The newest message carries the held dark red thumbnail, so the late banner is the
    // rejection's.
    EXPECT_EQ(banner->messages.back().image().pixelColor(10, 10), QColor(Qt::darkRed));
}

TEST(SystemMessageJSONMapperTest, ReadsTextsAndLeavesOutWhatIsMissingNullOrNoText) {
    const SystemMessageJSONMapper mapper;
    const SystemMessage full = mapper.systemMessageWithJSONDictionary({{"messageId", "1"},
                                                                       {"type", "ProfileImageRejected"},
                                                                       {"message", "Rejected"},
                                                                       {"mediaHash", "abc"}});
    EXPECT_EQ(full.messageID(), "1");
    EXPECT_EQ(full.type(), "ProfileImageRejected");
    EXPECT_EQ(full.message(), "Rejected");
    EXPECT_EQ(full.mediaHash(), "abc");
    const SystemMessage sparse = mapper.systemMessageWithJSONDictionary(
        {{"messageId", 12}, {"type", QJsonValue::Null}, {"mediaHash", true}});
    EXPECT_FALSE(sparse.messageID());
    EXPECT_FALSE(sparse.type());
    EXPECT_FALSE(sparse.message());
    EXPECT_FALSE(sparse.mediaHash());
}

}  // namespace
}  // namespace tovrin
