/*
 * Checks the notice and announcement endpoints, first with raw signed-in requests and then through
 * the client's own services. Admin calls plant system messages and broadcasts in the sandbox;
 * signed-in GETs then show that a system message is handed out once, while a broadcast comes back
 * on every fetch until it expires. The second test lets moderation leave the notices instead: an
 * admin approves an uploaded profile photo, and a profile text with a banned word is censored. It
 * reads these through SystemMessageService, then posts an announcement, reads it through
 * BroadcastMessageService and opens its link.
 */
#include <QJsonArray>
#include <QPainter>

#include "BroadcastMessages/BroadcastMessageService.h"
#include "Chat/UploadImageService.h"
#include "Profile/ProfileService.h"
#include "Profile/ProfileUpdate.h"
#include "SystemMessages/SystemMessageService.h"
#include "platform/foundation/Date.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/media/PhotoPainter.h"

namespace tovrin {
namespace {

using NoticeEndpointsTest = test::SandboxTest;

TEST_F(NoticeEndpointsTest, NoticesAreHandedOutOnceAndAnnouncementsUntilTheyExpire) {
    const test::SignedInMember demo = signInAsDemoMember();
    // Plants a single system message for the demo member through the admin interface.
    admin("POST", "/admin/members/" + demo.profileID + "/system-messages",
          QJsonObject{{"type", "ProfileImageRejected"}, {"message", "Rejected"}, {"mediaHash", "abc"}});
    // Sends a raw GET and returns the systemMessages array from the answer.
    auto systemMessages = [&] {
        return answerOf(
                   sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/systemMessages", std::nullopt)))
            .value("systemMessages")
            .toArray();
    };
    const QJsonArray notices = systemMessages();
    ASSERT_EQ(notices.size(), 1);
    const QJsonObject notice = notices[0].toObject();
    EXPECT_EQ(notice.value("type"), "ProfileImageRejected");
    EXPECT_EQ(notice.value("mediaHash"), "abc");
    // The service gives each notice its own message id.
    EXPECT_FALSE(notice.value("messageId").toString().isEmpty());
    // A second fetch comes back empty, because a notice is handed out only once.
    EXPECT_TRUE(systemMessages().isEmpty());

    const QJsonObject announcement{{"title", "Maintenance"},
                                   {"body", "Tonight at ten."},
                                   {"actionTitle", "Read more"},
                                   {"url", "https://example.org/maintenance"},
                                   {"expiresIn", 3600}};
    const QString broadcastID =
        admin("POST", "/admin/broadcasts", announcement).second.value("messageId").toString();
    // Already expired, so it must not be handed out.
    admin("POST", "/admin/broadcasts", QJsonObject{{"title", "Over"}, {"expiresIn", -1}});
    auto broadcasts = [&] {
        return answerOf(
                   sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/broadcastMessages", std::nullopt)))
            .value("broadcastMessages")
            .toArray();
    };
    // Only the live announcement comes back.
    const QJsonArray live = broadcasts();
    ASSERT_EQ(live.size(), 1);
    const QJsonObject broadcast = live[0].toObject();
    EXPECT_EQ(broadcast.value("messageId"), broadcastID);
    EXPECT_EQ(broadcast.value("title"), "Maintenance");
    EXPECT_EQ(broadcast.value("body"), "Tonight at ten.");
    EXPECT_EQ(broadcast.value("actionTitle"), "Read more");
    // No dismissTitle was posted, so the field is JSON null.
    EXPECT_TRUE(broadcast.value("dismissTitle").isNull());
    EXPECT_EQ(broadcast.value("url"), "https://example.org/maintenance");
    // The expiration is compared in milliseconds since the epoch and must lie in the future.
    EXPECT_GT(broadcast.value("expirationDate").toDouble(), Date::now().millisecondsSince1970());
    // Every fetch hands them out again: the client remembers what it has shown.
    EXPECT_EQ(broadcasts().size(), 1);
}

// The client's own services read what the admin interface and the service's moderation left: the
// notices with their types and photo, and an announcement with every member and a link that opens.
TEST_F(NoticeEndpointsTest, TheClientsServicesReadModerationNoticesAndAnnouncements) {
    signInAsDemoMember();
    // A 640x480 snapshot with a dark blue square painted at (200,100), 160 pixels on a side, so
    // the crop sent below covers painted content.
    QImage photo = sandbox::PhotoPainter::snapshot(3, {640, 480});
    QPainter(&photo).fillRect(QRect(200, 100, 160, 160), Qt::darkBlue);
    const Promise<QString> uploaded =
        world->injector.get<UploadImageService>()->uploadProfileImage(photo, QRectF(200, 100, 160, 160));
    ASSERT_TRUE(test::waitFor(uploaded, test::sandboxPatience));
    ASSERT_TRUE(uploaded.isFulfilled());
    const QString hash = *uploaded.value();
    // Approving the photo through the admin interface is what leaves the ProfileImageAvailable
    // notice read below.
    ASSERT_EQ(admin("POST", "/admin/photos/" + hash + "/approve").first, 200);
    const auto profiles = world->injector.get<ProfileService>();
    const Promise<std::shared_ptr<FullProfile>> own =
        profiles->fullProfileForID(world->session()->profileID().value());
    ASSERT_TRUE(test::waitFor(own, test::sandboxPatience));
    ASSERT_TRUE(own.isFulfilled());
    const std::shared_ptr<FullProfile> ownProfile = *own.value();
    const FullProfile& profile = *ownProfile;
    const ExtendedProfileAttributes& attributes = *profile.extendedProfileAttributes();
    // Saves the profile with its current values but a new about-me text containing "spam", which
    // the sandbox censors and reports with a ProfileDetailsModerated notice. A missing age is sent
    // as 30.
    const Promise<void> censored = profiles->updateCurrentProfile(ProfileUpdate(
        profile.nearbyUser()->displayName(), QStringLiteral("No spam here"),
        qint32(profile.nearbyUser()->age().value_or(30)), attributes.showAge().value_or(true),
        attributes.showDistance().value_or(true), attributes.ethnicity(), {}, attributes.relationshipStatus(),
        {}, attributes.bodyType(), attributes.heightInCm(), attributes.weightInGrams(), {}));
    ASSERT_TRUE(test::waitFor(censored, test::sandboxPatience));
    ASSERT_TRUE(censored.isFulfilled());

    const Promise<std::vector<SystemMessage>> notices =
        world->injector.get<SystemMessageService>()->retrieveSystemMessages();
    ASSERT_TRUE(test::waitFor(notices, test::sandboxPatience));
    ASSERT_TRUE(notices.isFulfilled());
    const std::vector<SystemMessage> received = *notices.value();
    // Exactly two notices: the photo approval comes first, then the moderation notice.
    ASSERT_EQ(received.size(), 2u);
    const SystemMessage& approval = received.at(0);
    EXPECT_EQ(approval.type(), "ProfileImageAvailable");
    EXPECT_EQ(approval.mediaHash(), hash);
    EXPECT_FALSE(approval.messageID().value_or(QString()).isEmpty());
    EXPECT_EQ(received.at(1).type(), "ProfileDetailsModerated");
    // The moderation notice carries no photo hash.
    EXPECT_FALSE(received.at(1).mediaHash());

    // A page on the sandbox's own web host, so the link can be opened at the end of the test.
    const QUrl page = sandbox->authenticationWebURL().resolved(QUrl("/hc/en-us"));
    const double lifetime = 3600;
    admin("POST", "/admin/broadcasts",
          QJsonObject{{"title", "Maintenance"},
                      {"body", "Tonight at ten."},
                      {"actionTitle", "Read more"},
                      {"dismissTitle", "Later"},
                      {"url", page.toString()},
                      {"expiresIn", lifetime}});
    // Taken right after posting; the expiration must fall about an hour after this, within a
    // minute.
    const Date posted = Date::now();
    const Promise<std::vector<BroadcastMessage>> broadcasts =
        world->injector.get<BroadcastMessageService>()->retrieveBroadcastMessagesForLocation({});
    ASSERT_TRUE(test::waitFor(broadcasts, test::sandboxPatience));
    ASSERT_TRUE(broadcasts.isFulfilled());
    const std::vector<BroadcastMessage> live = *broadcasts.value();
    ASSERT_EQ(live.size(), 1u);
    const BroadcastMessage& broadcast = live.front();
    EXPECT_FALSE(broadcast.messageID().value_or(QString()).isEmpty());
    EXPECT_EQ(broadcast.title(), "Maintenance");
    EXPECT_EQ(broadcast.body(), "Tonight at ten.");
    EXPECT_EQ(broadcast.actionTitle(), "Read more");
    EXPECT_EQ(broadcast.dismissTitle(), "Later");
    EXPECT_EQ(broadcast.URL(), page);
    ASSERT_TRUE(broadcast.expirationDate());
    // An expiry of 3600 seconds should land within 60 seconds of an hour after posting.
    EXPECT_NEAR(broadcast.expirationDate()->timeIntervalSinceDate(posted), lifetime, 60);

    // The link is a page the sandbox serves.
    net::URLRequest request(*broadcast.URL());
    // Sent raw, outside the API's handling; a 200 shows the link leads to a served page.
    const auto opened = raw(request);
    EXPECT_EQ(opened.first, 200);
}

}  // namespace
}  // namespace tovrin
