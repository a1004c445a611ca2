/*
 * Tests a store that keeps one login pair as a keyed archive in a keychain item, keyed by
 * "LoginCredentials" and the bundle identifier. The store reads the keychain at most once and
 * keeps a running copy that every write replaces. The fixture builds each store over an in-memory
 * keychain wrapped with the bundle, and `relaunch` makes a fresh store over the same keychain to
 * act as a later launch. The launch test puts a scripted secret service on a manual clock in front
 * of a file keychain, then checks how long a launch waits, what it finds and where a later write
 * lands.
 */
#include "Authentication/AuthStorage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Authentication/SessionInfo.h"
#include "Keychain/MFKeychain.h"
#include "fixtures/keychain/InMemoryKeychain.h"
#include "fixtures/keychain/ScriptedSecretService.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/system/FallbackKeychain.h"
#include "platform/system/FileKeychain.h"
#include "support/LogCapture.h"

namespace tovrin {
namespace {

// Both keychains are built with this identifier, and stored items carry it as the second part of
// their key.
const QString BundleIdentifier = QStringLiteral("com.tovrin.test");

class AuthStorageTest : public testing::Test {
protected:
    std::shared_ptr<test::InMemoryKeychain> items = std::make_shared<test::InMemoryKeychain>();
    std::shared_ptr<Bundle> bundle =
        std::make_shared<Bundle>(QVariantMap{{"CFBundleIdentifier", BundleIdentifier}});
    // Wraps the raw items with the bundle, so each key gets the identifier; tests inspect `items`
    // to see what this layer wrote.
    std::shared_ptr<MFKeychain> keychain = std::make_shared<MFKeychain>(items, bundle);

    // Another launch: a new store over the same keychain.
    AuthStorage relaunch() const { return AuthStorage(keychain); }
    // The two pairs share an email and differ only in password, so a second store has to replace
    // the first item, not add another.
    const LoginCredentials first{QStringLiteral("ada@example.com"), QStringLiteral("secret")};
    const LoginCredentials second{QStringLiteral("ada@example.com"), QStringLiteral("changed")};
};

TEST_F(AuthStorageTest, CredentialsStoredInOneRunAreReadInTheNext) {
    AuthStorage storage(keychain);
    storage.storeLoginCredentials(first);
    EXPECT_EQ(relaunch().loginCredentials(), first);
    // Exactly one item exists, keyed by "LoginCredentials" and the identifier, and it is readable
    // only while the device is unlocked.
    ASSERT_EQ(items->items.size(), 1);
    const auto key = items->items.firstKey();
    EXPECT_EQ(key.first, "LoginCredentials");
    EXPECT_EQ(key.second, BundleIdentifier);
    EXPECT_EQ(items->accessibilities.value(key), Keychain::Accessibility::WhenUnlocked);
}

TEST_F(AuthStorageTest, StoringTwiceLeavesOneItemWithTheSecondPair) {
    AuthStorage storage(keychain);
    storage.storeLoginCredentials(first);
    storage.storeLoginCredentials(second);
    EXPECT_EQ(items->items.size(), 1);
    EXPECT_EQ(relaunch().loginCredentials(), second);
}

TEST_F(AuthStorageTest, RemovingOrStoringNothingDeletesTheItemAndTheCopy) {
    // Runs the same checks for both ways of clearing, each starting from a stored pair; the store
    // after the loop checks that removing with nothing stored leaves nothing to read.
    for (bool storeNothing : {false, true}) {
        AuthStorage storage(keychain);
        storage.storeLoginCredentials(first);
        if (storeNothing) {
            storage.storeLoginCredentials(std::nullopt);
        } else {
            storage.removeStoredLoginCredentials();
        }
        EXPECT_TRUE(items->items.isEmpty());
        // The running copy must be cleared too, not only the keychain item.
        EXPECT_FALSE(storage.cachedCredentials().has_value());
        EXPECT_FALSE(storage.loginCredentials().has_value());
    }
    AuthStorage empty(keychain);
    empty.removeStoredLoginCredentials();
    EXPECT_FALSE(empty.loginCredentials().has_value());
}

// Another process's writes are not seen: the launch's one read decides until this process writes.
TEST_F(AuthStorageTest, TheKeychainIsReadOnceEvenWhenEmptyAndEveryWriteRefreshesTheCopy) {
    AuthStorage storage(keychain);
    // This first read finds the keychain empty and caches that absence, so the other store's later
    // write stays unseen.
    EXPECT_FALSE(storage.loginCredentials().has_value());
    relaunch().storeLoginCredentials(first);
    EXPECT_FALSE(storage.loginCredentials().has_value());
    EXPECT_EQ(items->reads, 1);

    storage.storeLoginCredentials(second);
    EXPECT_EQ(storage.loginCredentials(), second);
    storage.removeStoredLoginCredentials();
    EXPECT_FALSE(storage.loginCredentials().has_value());
    // Writes and removals replace the copy without another keychain read.
    EXPECT_EQ(items->reads, 1);

    // A new store reads on first use, which comes after the other store wrote, so it sees the
    // pair; the repeated read is served from the copy, giving two reads in total.
    AuthStorage stored(keychain);
    relaunch().storeLoginCredentials(first);
    EXPECT_EQ(stored.loginCredentials(), first);
    EXPECT_EQ(stored.loginCredentials(), first);
    EXPECT_EQ(items->reads, 2);
}

// While the keychain refuses writes the copy still takes the new pair, but the item is never
// written, so a relaunch after the refusal ends finds nothing.
TEST_F(AuthStorageTest, AFailingKeychainStillChangesTheRunningCopy) {
    AuthStorage storage(keychain);
    items->failWith = Keychain::StatusInteractionNotAllowed;
    storage.storeLoginCredentials(first);
    EXPECT_EQ(storage.loginCredentials(), first);
    items->failWith = Keychain::StatusSuccess;
    EXPECT_FALSE(relaunch().loginCredentials().has_value());
}

TEST_F(AuthStorageTest, AbsentFieldsAreStoredAndReadBackAsBuilt) {
    // An absent email must come back absent, not as an empty string.
    const LoginCredentials partial(std::nullopt, QStringLiteral("only a password"));
    AuthStorage(keychain).storeLoginCredentials(partial);
    const auto read = relaunch().loginCredentials();
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->email().has_value());
    EXPECT_EQ(read->password(), "only a password");
}

TEST_F(AuthStorageTest, AnItemThatDoesNotDecodeReadsAsNoCredentials) {
    // Three ways to fail decoding: bytes that are not an archive, an archive of another class, and
    // the right class with a number where the email string belongs.
    for (const QByteArray& data :
         {QByteArray("not an archive"), QByteArray(R"({"$class":"Other","$values":{}})"),
          QByteArray(R"({"$class":"LoginCredentials","$values":{"email":3,"password":"x"}})")}) {
        items->items.insert({"LoginCredentials", BundleIdentifier}, data);
        // Streaming the data names the failing case in the test output.
        EXPECT_FALSE(relaunch().loginCredentials().has_value()) << data.constData();
    }
}

// A launch reads the stored pair as the session's configuration and set-up do, several times, over
// the system's keychain on a clock the test moves; a member then signs in, and later the pair is
// read again in this process. Nothing sleeps: the secret service answers on the test's clock.
TEST(AuthStorageAtLaunch, WaitsForTheSecretServiceOnceAtMostFiveSecondsAndUsesALateAnswerAfterwards) {
    using namespace std::chrono_literals;
    // Per case: whether a service is registered, when it first answers, how long a launch waits on
    // the clock, whether the launch sees the remembered pair, the logged reason for switching to
    // the file, and whether the service ends up holding the signed-in pair.
    struct Case {
        const char* name;
        bool registered;
        std::optional<std::chrono::milliseconds> firstAnswerAfter;  // nothing: never
        std::chrono::milliseconds launchWaits;
        bool launchFindsThePair;
        const char* switchReason;  // said once when the file stands in
        bool serviceKeepsTheNewPair;
    };
    // A 1 s answer is awaited and found. A 10 s answer gets only 5 s, so the file takes over and
    // the launch finds nothing, yet the service keeps the later write. No answer also waits 5 s,
    // and then the file keeps the write. With no service registered there is no wait and the
    // switch is immediate.
    const Case cases[] = {
        {"answers after 1 s", true, 1s, 1s, true, nullptr, true},
        {"answers after 10 s", true, 10s, 5s, false, "did not answer within 5 s", true},
        {"never answers", true, std::nullopt, 5s, false, "did not answer within 5 s", false},
        {"none registered", false, 0ms, 0ms, false, "no secret service is registered", false},
    };
    const LoginCredentials remembered("ada@example.com", "secret");
    const LoginCredentials signedIn("bob@example.com", "other");
    const QPair<QString, QString> item(kLoginCredentialKey, BundleIdentifier);
    const auto archived = [](const LoginCredentials& credentials) {
        return KeyedArchiver::archivedData(LoginCredentials::ArchiveClassName, credentials.encodeWithCoder());
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::LogCapture log("Keychain:");
        QTemporaryDir folder;
        auto clock = std::make_shared<test::ManualKeychainClock>();
        auto service = std::make_shared<test::ScriptedSecretService>(clock);
        service->registered = testCase.registered;
        service->delay = testCase.firstAnswerAfter;
        service->items.insert(item, archived(remembered));
        // The file starts empty, so a launch that falls back to it finds no pair.
        auto file = std::make_shared<FileKeychain>(folder.filePath("keychain.json"));
        auto system =
            std::make_shared<FallbackKeychain>(std::make_shared<SecretServiceKeychain>(service, clock), file);
        auto keychain = std::make_shared<MFKeychain>(
            system, std::make_shared<Bundle>(QVariantMap{{"CFBundleIdentifier", BundleIdentifier}}));
        AuthStorage storage(keychain);

        // Three reads, but the wait and read-count checks below show that only the first one
        // waits.
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(storage.loginCredentials(), testCase.launchFindsThePair
                                                      ? std::optional<LoginCredentials>(remembered)
                                                      : std::nullopt);
        }
        EXPECT_EQ(clock->waited(), testCase.launchWaits);
        EXPECT_EQ(service->reads, testCase.registered ? 1 : 0);
        // The switch to the file is logged at most once per case, along with its reason.
        EXPECT_EQ(log.count("keeping secrets in"), testCase.switchReason ? 1 : 0);
        if (testCase.switchReason) {
            EXPECT_EQ(log.count(testCase.switchReason), 1);
        }

        // The member signs in while the service may still be silent; it answers later, promptly.
        service->delay = 100ms;
        storage.storeLoginCredentials(signedIn);
        // Moving the clock past every delay lets any pending answer land before the fresh store
        // reads.
        clock->advance(20s);
        EXPECT_EQ(AuthStorage(keychain).loginCredentials(), signedIn);

        QByteArray inFile;
        // The signed-in pair lands in exactly one place: the service in cases where it is kept
        // there, the file otherwise.
        EXPECT_EQ(service->items.value(item) == archived(signedIn), testCase.serviceKeepsTheNewPair);
        EXPECT_EQ(file->copyItemData(item.first, item.second, &inFile) == Keychain::StatusSuccess,
                  !testCase.serviceKeepsTheNewPair);
        if (!testCase.serviceKeepsTheNewPair) {
            // Once the file has taken over, neither the write nor the fresh read adds any waiting.
            EXPECT_EQ(clock->waited(), testCase.launchWaits);
        }
        EXPECT_EQ(log.count("keeping secrets in"), testCase.switchReason ? 1 : 0);
    }
}

TEST(LoginCredentials, EqualityAndHash) {
    const LoginCredentials a(QStringLiteral("a@example.com"), QStringLiteral("pw"));
    const LoginCredentials same(QStringLiteral("a@example.com"), QStringLiteral("pw"));
    const LoginCredentials other(QStringLiteral("a@example.com"), QStringLiteral("other"));
    EXPECT_EQ(a, same);
    EXPECT_EQ(a.hash(), same.hash());
    EXPECT_NE(a, other);
    // The hash XORs the email's hash with the password's hash multiplied by 257.
    EXPECT_EQ(a.hash(), qHash(QStringLiteral("a@example.com")) ^ (qHash(QStringLiteral("pw")) * 257));
    // Absent fields are not equal to empty strings.
    EXPECT_NE(LoginCredentials(std::nullopt, std::nullopt), LoginCredentials(QString(), QString()));
}

TEST(SessionCredentials, EqualityAndHash) {
    const SessionCredentials a(QStringLiteral("session"), QStringLiteral("chat"));
    EXPECT_EQ(a, SessionCredentials(QStringLiteral("session"), QStringLiteral("chat")));
    EXPECT_NE(a, SessionCredentials(QStringLiteral("session"), QStringLiteral("other")));
    EXPECT_EQ(a.hash(), qHash(QStringLiteral("session")) ^ (qHash(QStringLiteral("chat")) * 257));
    // The session info pairs a profile id with the session credentials.
    const SessionInfo info(QStringLiteral("42"), a);
    EXPECT_EQ(info.profileID(), "42");
    EXPECT_EQ(info.credentials(), a);
}

}  // namespace
}  // namespace tovrin
