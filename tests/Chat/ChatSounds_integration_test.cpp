/*
 * Checks that chat messages make the right sounds, using a logging AudioServices behind a real
 * SoundManager and a SoundPlayingMessageSource that sits between a scripted chat client and a
 * recording inbox. The fixture signs member "7" in with one favourite, "44", and an open chat with
 * "33", so the sender decides which tone plays. Every live message must still reach the inbox
 * exactly once, whether or not it sounds. The last two suites drive the real AudioServices: the
 * bundled tones, and the rule that Qt Multimedia is loaded only after the first page is painted.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "Authentication/SessionTestWorld.h"
#include "Cascade/FavoritesManager.h"
#include "Cascade/FavoritesService.h"
#include "Chat/BlockMessage.h"
#include "Chat/ChatMessageAcknowledgement.h"
#include "Chat/ChatMessageDeletion.h"
#include "Chat/LocationMessage.h"
#include "Chat/MessageSourceTestSupport.h"
#include "Chat/SoundManager.h"
#include "Chat/SoundPlayingMessageSource.h"
#include "Preferences/LocalPreferences.h"
#include "platform/foundation/FirstFrame.h"
#include "platform/system/AudioServices.h"

namespace tovrin {
namespace {

using test::OpenChat;
using test::RecordingMessageSourceDelegate;
using test::ScriptedResponse;
using test::SessionTestWorld;
using test::TestMessageSource;

// The system sounds as a log: "load NAME", "play NAME", "vibrate", "dispose NAME". Names in
// `refused` load as 0 once each.
class RecordingAudioServices : public AudioServices {
public:
    // The sound is identified by its file's base name, so "qrc:/sounds/NewMsg.wav" logs as "load
    // NewMsg".
    SystemSoundID systemSoundIDFromSoundURL(const QUrl& soundURL) override {
        const QString name = QFileInfo(soundURL.path()).completeBaseName();
        log << "load " + name;
        // removeOne drops one occurrence per call, so a name listed twice is refused on its first
        // two loads only.
        if (refused.removeOne(name)) return 0;
        names.push_back(name);
        // Ids are 1-based positions in `names`, so 0 can only mean refused.
        return SystemSoundID(names.size());
    }
    // The id is mapped back to its name through the same 1-based position.
    void playSystemSound(SystemSoundID soundID) override { log << "play " + names.at(soundID - 1); }
    void vibrate() override { log << "vibrate"; }
    void disposeSystemSoundID(SystemSoundID soundID) override { log << "dispose " + names.at(soundID - 1); }

    QStringList log;
    QStringList refused;
    QStringList names;
};

class ChatSoundsTest : public testing::Test {
protected:
    ChatSoundsTest() {
        world.route("GET /v3/me/favorites", ScriptedResponse::json(200, R"({"favorites":["44"]})"));
        session = world.launchSignedIn("7");
        favorites = world.injector.construct<FavoritesManager>();
        // The favourites must have loaded before any case runs, or the message from "44" would
        // sound as an ordinary one.
        EXPECT_TRUE(test::runUntil([&] { return favorites->isFavorite("44"); }));
        conversations->setDelegate(openChat);
        // The stage listens to `client` and reports to `inbox`. The member's id "7" lets it
        // recognise the member's own messages.
        stage = SoundPlayingMessageSource::create(client, sounds, favorites, conversations, "7");
        stage->setMessageSourceDelegate(inbox);
    }

    SessionTestWorld world;
    std::shared_ptr<UserSession> session;
    std::shared_ptr<FavoritesManager> favorites;
    std::shared_ptr<RecordingAudioServices> audio = std::make_shared<RecordingAudioServices>();
    std::shared_ptr<SoundManager> sounds = std::make_shared<SoundManager>(audio);
    std::shared_ptr<OpenChat> openChat = std::make_shared<OpenChat>("33");
    std::shared_ptr<CurrentConversationManager> conversations =
        std::make_shared<CurrentConversationManager>();
    TestMessageSource client;
    std::shared_ptr<SoundPlayingMessageSource> stage;
    std::shared_ptr<RecordingMessageSourceDelegate> inbox =
        std::make_shared<RecordingMessageSourceDelegate>();
};

// Load lines are dropped, so only what the member hears or feels is compared.
QStringList played(const QStringList& log) {
    QStringList events;
    for (const QString& line : log) {
        if (!line.startsWith("load ")) events << line;
    }
    return events;
}

TEST_F(ChatSoundsTest, EachLiveMessageSoundsAsItsSenderAndKindSay) {
    struct Case {
        const char* name;
        std::shared_ptr<DirectedMessage> message;
        QStringList events;
    };
    const auto location = [](const QString& from, const QString& to, quint32 status) {
        return std::make_shared<LocationMessage>("l", from, to, Date(1.7e9), status, Coordinate{1, 2}, true);
    };
    // Other senders vibrate and play NewMsg, or FavMsg for a favourite. The open chat's peer plays
    // a kind-specific tone without vibrating. The member's own messages and non-chat messages make
    // no sound.
    const std::vector<Case> cases{
        {"text from someone else", test::text("m", "21", "7"), {"vibrate", "play NewMsg"}},
        {"photo from a favourite", test::photo("m", "44", "7", "h"), {"vibrate", "play FavMsg"}},
        {"text from the open chat's peer", test::text("m", "33", "7"), {"play ReceiveChat"}},
        {"photo from the open chat's peer", test::photo("m", "33", "7", "h"), {"play ReceivePhoto"}},
        {"location from the open chat's peer", location("33", "7", 2), {"play ReceiveLocation"}},
        {"own text from another device", test::text("m", "7", "33", ChatMessageStatusSent), {}},
        {"own failed location", location("7", "21", ChatMessageStatusFailed), {}},
        {"block", std::make_shared<BlockMessage>("m", "21", "7", Date(1.7e9), 2), {}},
        {"acknowledgement", std::make_shared<ChatMessageAcknowledgement>("m", "21", "21", 2), {}},
        {"deletion", std::make_shared<ChatMessageDeletion>(QStringList{"m"}, "21"), {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        audio->log.clear();
        inbox->reports.clear();

        client.report(testCase.message);

        EXPECT_EQ(played(audio->log), testCase.events);
        ASSERT_EQ(inbox->reports.size(), 1u);
        // Whatever the sound, every message is forwarded once, with the stage as its source.
        EXPECT_EQ(inbox->reports[0].source, stage.get());
        EXPECT_EQ(inbox->reports[0].messages.front(), testCase.message);
    }
}

TEST_F(ChatSoundsTest, PagesAndStoredMessagesPassSilently) {
    client.reportPage({test::text("a1", "21", "7"), test::photo("a2", "33", "7", "h")});
    client.reportStored({test::text("s1", "21", "7")});

    EXPECT_TRUE(audio->log.isEmpty());
    EXPECT_EQ(inbox->lines(), QStringList({"page:a1,a2", "stored:s1"}));
}

TEST_F(ChatSoundsTest, SoundIDsAreLoadedOnceAndAMissingOneIsLookedUpAgain) {
    // FavMsg is refused on its first two loads and succeeds on the third.
    audio->refused = {"FavMsg", "FavMsg"};

    EXPECT_NE(sounds->soundIDFromSoundName("NewMsg"), 0u);
    EXPECT_EQ(sounds->soundIDFromSoundName("NewMsg"), sounds->soundIDFromSoundName("NewMsg"));
    EXPECT_EQ(sounds->soundIDFromSoundName("FavMsg"), 0u);
    // The sound is missing; the vibration still happens and the message still passes.
    client.report(test::text("m", "44", "7"));
    EXPECT_EQ(inbox->lines(), QStringList({"message:m"}));
    sounds->playSound("FavMsg");
    // No resource by that name: the platform is not asked at all.
    EXPECT_EQ(sounds->soundIDFromSoundName("NoSuchSound"), 0u);
    sounds->playSound("NoSuchSound");

    // NewMsg loads once and is then cached. FavMsg fails at the lookup and again during the
    // report, so the report only vibrates; the third load succeeds and plays. NoSuchSound never
    // reaches the platform.
    EXPECT_EQ(audio->log, QStringList({"load NewMsg", "load FavMsg", "vibrate", "load FavMsg", "load FavMsg",
                                       "play FavMsg"}));

    audio->log.clear();
    // Both holders are dropped because the stage holds the sound manager too; each loaded id is
    // then disposed once. The log is sorted because the disposal order is not fixed.
    sounds.reset();
    stage.reset();
    audio->log.sort();
    EXPECT_EQ(audio->log, QStringList({"dispose FavMsg", "dispose NewMsg"}));
}

TEST(AudioServicesTest, ABundledToneLoadsAndPlaysWithoutAnAudioDevice) {
    // The real platform service, not the recording one.
    AudioServices audio;
    const SystemSoundID tone = audio.systemSoundIDFromSoundURL(QUrl("qrc:/sounds/NewMsg.wav"));
    ASSERT_NE(tone, 0u);
    EXPECT_TRUE(AudioServices::isLoaded(tone));
    audio.playSystemSound(tone);
    audio.vibrate();
    test::drainMainQueue();
    QCoreApplication::processEvents();

    // Not a sound, or no file: no id.
    EXPECT_EQ(audio.systemSoundIDFromSoundURL(QUrl("qrc:/Info.json")), 0u);
    EXPECT_EQ(audio.systemSoundIDFromSoundURL(QUrl("qrc:/sounds/Nothing.wav")), 0u);
    EXPECT_EQ(audio.systemSoundIDFromSoundURL(QUrl("https://example.com/NewMsg.wav")), 0u);

    audio.disposeSystemSoundID(tone);
    EXPECT_FALSE(AudioServices::isLoaded(tone));
    audio.playSystemSound(tone);

    // Every tone the client names is bundled and loads.
    SoundManager sounds(std::make_shared<AudioServices>());
    for (const char* name : {"ReceiveChat", "ReceivePhoto", "ReceiveLocation", "FavMsg", "NewMsg", "SendChat",
                             "SendPhoto", "SendLocation", "Refresh"}) {
        EXPECT_NE(sounds.soundIDFromSoundName(name), 0u) << name;
    }
}

bool multimediaIsMapped() {
    // Reads the process's memory map and looks for the Qt Multimedia library. Where /proc cannot
    // be opened, the result is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

// Its own suite, so that no earlier sound in the process has mapped Qt Multimedia.
TEST(SoundsDuringASignInTest, QtMultimediaIsOpenedOnlyOnceTheFirstPageIsPainted) {
    // Once the library is mapped it stays mapped, so a run where it already is cannot test
    // anything.
    if (multimediaIsMapped()) GTEST_SKIP() << "an earlier test in this process opened Qt Multimedia";
    AudioServices audio;
    // From here on, opening Qt Multimedia waits for the first page to be painted.
    FirstPageFrame::expect();

    // The grid's first refresh sounds while the page is awaited.
    const SystemSoundID tone = audio.systemSoundIDFromSoundURL(QUrl("qrc:/sounds/Refresh.wav"));
    ASSERT_NE(tone, 0u);
    EXPECT_TRUE(AudioServices::isLoaded(tone));
    audio.playSystemSound(tone);
    test::drainMainQueue();
    QCoreApplication::processEvents();
    // The tone loaded and was played, yet the library is still not mapped while the page is
    // awaited.
    EXPECT_FALSE(multimediaIsMapped());

    FirstPageFrame::shown();
    FirstPageFrame::painted();
    // Marking the page shown and then painted lets the library load.
    EXPECT_TRUE(test::runUntil([] { return multimediaIsMapped(); }));

    // Later sounds go straight to the audio thread.
    audio.playSystemSound(tone);
    audio.disposeSystemSoundID(tone);
    EXPECT_FALSE(AudioServices::isLoaded(tone));
    test::drainMainQueue();
}

}  // namespace
}  // namespace tovrin
