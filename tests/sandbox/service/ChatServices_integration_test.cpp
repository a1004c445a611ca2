// The client's chat photo uploads, saved phrases and server-side preferences against the sandbox,
// through the application's container and the real signed-in session.

#include <QJsonArray>
#include <QSet>

#include "API/TovrinServiceError.h"
#include "Chat/SavedPhrasesManager.h"
#include "Chat/UploadImageService.h"
#include "Chat/UserImageHashManager.h"
#include "Preferences/PreferencesManager.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/media/MediaStore.h"
#include "sandbox/media/PhotoPainter.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/world/World.h"

namespace tovrin {
namespace {

using test::SandboxTest;

// Fixture that reads two things for comparison: the sandbox's own record of a member, and the
// member's preferences as the service answers them over the signed-in connection.
class ChatServicesTest : public SandboxTest {
protected:
    // Goes straight to the sandbox's world rather than through the API, so a test can check what
    // the sandbox stored against what the client shows. The pointer from member() is dereferenced
    // as is, so the id must name a seeded member.
    sandbox::Member& sandboxMember(const QString& profileID) const {
        return *sandbox->context()->world->member(profileID);
    }

    // Each call sends a fresh GET for /v3/me/prefs, so the result reflects the sandbox at that
    // moment and not any client-side cache.
    QJsonObject preferences() {
        return answerOf(sendSignedIn(TovrinAPIRequest::GETRequestWithPath("/v3/me/prefs", std::nullopt)));
    }
    // Collects the phraseText of each value in the "phrases" object. A QJsonObject iterates in key
    // order, so the list follows the keys rather than insertion order.
    QStringList listedPhrases() {
        QStringList texts;
        for (const QJsonValue& entry : preferences().value("phrases").toObject())
            texts << entry.toObject().value("phraseText").toString();
        return texts;
    }
    // The same walk over the "chatPix" object, reading each entry's mediaHash.
    QStringList listedChatPhotos() {
        QStringList hashes;
        for (const QJsonValue& entry : preferences().value("chatPix").toObject())
            hashes << entry.toObject().value("mediaHash").toString();
        return hashes;
    }

    // Comparisons go through sets because no order is relied on here. Duplicates collapse in a
    // set, so the size checks made while waiting are what guard the counts.
    static QSet<QString> asSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }
};

// A fresh sign-in, the demo member's too, brings the member's seeded phrases and chat photos.
TEST_F(ChatServicesTest, AFreshSignInBringsTheMembersPhrasesAndChatPhotos) {
    // Runs once for the demo member and once for the member seeded as 100020, each with a fresh
    // sign-in.
    for (const QString& email :
         {sandbox::WorldSeed::demoEmail, sandbox::WorldSeed::emailForProfileID("100020")}) {
        SCOPED_TRACE(email.toStdString());
        const test::SignedInMember member = signIn(email);
        const sandbox::Member& seeded = sandboxMember(member.profileID);
        QStringList seededPhrases;
        for (const sandbox::SavedPhrase& phrase : seeded.phrases) seededPhrases << phrase.text;
        // Both seeds must be non-empty, or the size checks below would already hold before
        // anything had loaded.
        ASSERT_FALSE(seededPhrases.isEmpty());
        ASSERT_FALSE(seeded.chatPhotos.isEmpty());

        // Starts the fetch; the session's managers fill in later, which is why the next step
        // polls.
        world->injector.get<PreferencesManager>()->retrievePreferences();

        const auto session = world->session();
        // Waits until both managers hold exactly as many entries as were seeded, so the set
        // comparisons never run on a partly loaded list.
        ASSERT_TRUE(test::runUntil(
            [&] {
                return session->savedPhrasesManager()->savedPhrases().size() == seededPhrases.size() &&
                       session->userImageHashManager()->imageHashes().size() == seeded.chatPhotos.size();
            },
            test::sandboxPatience));
        EXPECT_EQ(asSet(session->savedPhrasesManager()->savedPhrases()), asSet(seededPhrases));
        EXPECT_EQ(asSet(session->userImageHashManager()->imageHashes()), asSet(seeded.chatPhotos));
        // Each phrase, looked up by its text, must also carry the phrase id the sandbox gave it.
        for (const sandbox::SavedPhrase& phrase : seeded.phrases)
            EXPECT_EQ(session->savedPhrasesManager()->savedPhraseForText(phrase.text)->phraseID(),
                      phrase.phraseID);
    }
}

TEST_F(ChatServicesTest, AnUploadedChatPhotoIsListedAmongTheMembersChatPhotos) {
    const test::SignedInMember demo = signInAsDemoMember();
    // Uploads painter snapshot 11; the promise resolves with the media hash of the stored photo.
    const auto uploaded =
        world->injector.get<UploadImageService>()->uploadChatImage(sandbox::PhotoPainter::snapshot(11));
    ASSERT_TRUE(test::waitFor(uploaded, test::sandboxPatience));
    ASSERT_TRUE(uploaded.isFulfilled()) << uploaded.error()->code();
    const QString hash = *uploaded.value();

    // The registration is not awaited by the upload.
    ASSERT_TRUE(test::runUntil([&] { return sandboxMember(demo.profileID).chatPhotos.contains(hash); },
                               test::sandboxPatience));
    // The hash must now appear in three places: the sandbox's member record, the preferences the
    // service answers with, and the sandbox's media store.
    EXPECT_TRUE(listedChatPhotos().contains(hash));
    EXPECT_TRUE(sandbox->context()->media->contains(hash));
}

// The upload host keeps an upload back on request and releases it as the error asked for: nothing
// of the photo is stored, listed or kept.
TEST_F(ChatServicesTest, AnUploadHeldWithAStatusIsReleasedAsThatErrorUndone) {
    const test::SignedInMember demo = signInAsDemoMember();
    // Counted before the upload so the last check can show that nothing was added.
    const qsizetype listedBefore = sandboxMember(demo.profileID).chatPhotos.size();
    // Asks the upload host to hold the next POST to /v3/me/pics and, once released, answer it with
    // status 500.
    ASSERT_EQ(admin("POST", "/admin/held-answers",
                    QJsonObject{{"method", "POST"}, {"path", "/v3/me/pics"}, {"status", 500}})
                  .first,
              200);
    // A hold without a method is refused with 400, so only the first hold is in place.
    EXPECT_EQ(
        admin("POST", "/admin/held-answers", QJsonObject{{"path", "/v3/me/pics"}, {"status", 200}}).first,
        400);
    const auto uploaded =
        world->injector.get<UploadImageService>()->uploadChatImage(sandbox::PhotoPainter::snapshot(12));
    // Polls the admin view until it reports one kept request, which means the upload has reached
    // the host and is waiting there.
    ASSERT_TRUE(test::runUntil([&] { return admin("GET", "/admin/held-answers").second.value("kept") == 1; },
                               test::sandboxPatience));
    // While the request is held, the client has no answer, so the promise is still pending.
    EXPECT_TRUE(uploaded.isPending());

    // Releasing the hold lets the 500 that was asked for go back to the client.
    ASSERT_EQ(admin("POST", "/admin/held-answers/release").first, 200);
    ASSERT_TRUE(test::waitFor(uploaded, test::sandboxPatience));
    ASSERT_TRUE(uploaded.isRejected());
    // The client maps the 500 to its server-error code.
    EXPECT_EQ(uploaded.error()->code(), TovrinServiceErrorServerError);
    // Lets any follow-up work by the client run to its end before the sandbox's list is checked.
    world->settleAll();
    EXPECT_EQ(sandboxMember(demo.profileID).chatPhotos.size(), listedBefore);
}

TEST_F(ChatServicesTest, PhrasesCreatedAndDeletedThroughTheManagerShowSoInThePreferences) {
    const test::SignedInMember demo = signInAsDemoMember();
    // The session's own manager, shared with the rest of the client.
    const auto manager = world->session()->savedPhrasesManager();
    world->injector.get<PreferencesManager>()->retrievePreferences();
    // Waits for the seeded phrases to load, so that one of them can be deleted below.
    ASSERT_TRUE(test::runUntil([&] { return !manager->savedPhrases().isEmpty(); }, test::sandboxPatience));
    // A seeded phrase. It is deleted together with the new one, so deletion is shown for both a
    // seeded and a newly added phrase.
    const QString seededText = manager->savedPhrases().first();

    // The returned bool is checked at once. The new phrase's id only shows up later, when
    // savedPhraseForText finds it, and the poll waits for that.
    ASSERT_TRUE(manager->addSavedPhrase("Meet at the station?"));
    ASSERT_TRUE(
        test::runUntil([&] { return manager->savedPhraseForText("Meet at the station?").has_value(); },
                       test::sandboxPatience));
    EXPECT_TRUE(listedPhrases().contains("Meet at the station?"));

    // Both phrases go in one call. The wait then checks the sandbox's own record rather than the
    // manager.
    manager->deleteSavedPhrases({"Meet at the station?", seededText});
    ASSERT_TRUE(test::runUntil(
        [&] {
            const auto& phrases = sandboxMember(demo.profileID).phrases;
            return std::none_of(phrases.begin(), phrases.end(), [&](const sandbox::SavedPhrase& phrase) {
                return phrase.text == "Meet at the station?" || phrase.text == seededText;
            });
        },
        test::sandboxPatience));
    const QStringList listed = listedPhrases();
    EXPECT_FALSE(listed.contains("Meet at the station?"));
    EXPECT_FALSE(listed.contains(seededText));
    // Once both are gone, the service's list and the manager's list must hold the same phrases.
    EXPECT_EQ(asSet(listed), asSet(manager->savedPhrases()));
}

}  // namespace
}  // namespace tovrin
