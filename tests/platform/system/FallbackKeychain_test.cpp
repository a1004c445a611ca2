/*
 * Tests a SecretServiceKeychain that wraps a scripted secret service on a manual clock, and a
 * FallbackKeychain that pairs such a keychain with a file keychain. The manual clock adds up how
 * long calls wait, so a reply delay longer than the keychain's deadline becomes a timeout without
 * any real sleeping. The first test checks the status codes of add, update, delete and copy, and
 * how the deadline cuts a slow reply short. The second test keeps the service silent while a write
 * goes through the fallback. Once the service answers, the service must hold what the file held,
 * and the file must be left without the item.
 */
#include "platform/system/FallbackKeychain.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fixtures/keychain/ScriptedSecretService.h"
#include "platform/system/FileKeychain.h"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

const QString ItemService = QStringLiteral("LoginCredentials");
const QString ItemAccount = QStringLiteral("com.tovrin.test");

class SecretServiceOnClockTest : public testing::Test {
protected:
    std::shared_ptr<test::ManualKeychainClock> clock = std::make_shared<test::ManualKeychainClock>();
    std::shared_ptr<test::ScriptedSecretService> secrets =
        std::make_shared<test::ScriptedSecretService>(clock);
    // A 5s deadline; each call compares the scripted service's delay against it.
    std::shared_ptr<SecretServiceKeychain> secretService =
        std::make_shared<SecretServiceKeychain>(secrets, clock, 5s);
    QTemporaryDir folder;
    std::shared_ptr<FileKeychain> file = std::make_shared<FileKeychain>(folder.filePath("keychain.json"));
};

// The service overwrites silently: the platform's add, update and delete are built on lookups.
TEST_F(SecretServiceOnClockTest, KeepsThePlatformsItemSemanticsAndGivesUpAtItsDeadline) {
    // A one-second delay stays under the deadline, so every call below gets its answer.
    secrets->delay = 1s;
    QByteArray data;
    // Updating or deleting an item that does not exist reports StatusItemNotFound rather than
    // success.
    EXPECT_EQ(secretService->updateItem(ItemService, ItemAccount, "x"), Keychain::StatusItemNotFound);
    EXPECT_EQ(secretService->deleteItem(ItemService, ItemAccount), Keychain::StatusItemNotFound);
    EXPECT_EQ(
        secretService->addItem(ItemService, ItemAccount, "first", Keychain::Accessibility::WhenUnlocked),
        Keychain::StatusSuccess);
    EXPECT_EQ(
        secretService->addItem(ItemService, ItemAccount, "again", Keychain::Accessibility::WhenUnlocked),
        Keychain::StatusDuplicateItem);
    EXPECT_EQ(secretService->updateItem(ItemService, ItemAccount, "second"), Keychain::StatusSuccess);
    EXPECT_EQ(secretService->copyItemData(ItemService, ItemAccount, &data), Keychain::StatusSuccess);
    EXPECT_EQ(data, "second");
    EXPECT_EQ(secretService->deleteItem(ItemService, ItemAccount), Keychain::StatusSuccess);
    EXPECT_TRUE(secrets->items.isEmpty());
    // The total is taken here so that the last check measures only the timed-out lookup.
    const auto waitedSoFar = clock->waited();

    secrets->delay = 6s;
    // The 6s delay exceeds the 5s deadline, so the lookup reports StatusInteractionNotAllowed. It
    // waits exactly the deadline, not the full delay.
    EXPECT_EQ(secretService->copyItemData(ItemService, ItemAccount, &data),
              Keychain::StatusInteractionNotAllowed);
    EXPECT_EQ(clock->waited() - waitedSoFar, 5s);
}

// Ann was remembered in the service, which stays silent at launch; she signs out, or Bob signs in,
// before it answers. The next launch must find in the service what this one left.
TEST(FallbackKeychain, WhatTheFileKeptWhileTheServiceWasSilentMovesToItWhenItAnswers) {
    struct Case {
        const char* name;
        std::function<void(Keychain&)> meanwhile;
        // std::nullopt means the item must be absent from the service afterwards.
        std::optional<QByteArray> inTheServiceAfterwards;
    };
    const Case cases[] = {
        {"sign-out", [](Keychain& keychain) { keychain.deleteItem(ItemService, ItemAccount); }, std::nullopt},
        {"sign-in",
         [](Keychain& keychain) {
             keychain.addItem(ItemService, ItemAccount, "bob", Keychain::Accessibility::WhenUnlocked);
         },
         QByteArray("bob")},
        {"nothing written", [](Keychain&) {}, QByteArray("ann")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets its own clock, service and folder, so nothing carries over between cases.
        auto localClock = std::make_shared<test::ManualKeychainClock>();
        auto localSecrets = std::make_shared<test::ScriptedSecretService>(localClock);
        localSecrets->items.insert({ItemService, ItemAccount}, "ann");
        // The item is already in the service, but the 10s delay outlasts the deadline of a
        // keychain built without one; the 5s wait after the first lookup shows that deadline.
        localSecrets->delay = 10s;
        QTemporaryDir localFolder;
        auto localFile = std::make_shared<FileKeychain>(localFolder.filePath("keychain.json"));
        FallbackKeychain keychain(std::make_shared<SecretServiceKeychain>(localSecrets, localClock),
                                  localFile);

        QByteArray data;
        // A silent service makes the lookup report StatusItemNotFound rather than an error.
        EXPECT_EQ(keychain.copyItemData(ItemService, ItemAccount, &data), Keychain::StatusItemNotFound);
        EXPECT_EQ(localClock->waited(), 5s);
        testCase.meanwhile(keychain);
        // The clock has not moved, so the write in the meantime did not wait on the service.
        EXPECT_EQ(localClock->waited(), 5s);

        // From here on, the service answers well inside its deadline.
        localSecrets->delay = 10ms;
        localClock->advance(10s);
        const qint64 status = keychain.copyItemData(ItemService, ItemAccount, &data);

        // A failed lookup counts as "nothing", so the sign-out case expects the lookup itself to
        // fail.
        EXPECT_EQ(status == Keychain::StatusSuccess ? std::optional(data) : std::nullopt,
                  testCase.inTheServiceAfterwards);
        EXPECT_EQ(localSecrets->items.contains({ItemService, ItemAccount}),
                  testCase.inTheServiceAfterwards.has_value());
        if (testCase.inTheServiceAfterwards) {
            EXPECT_EQ(localSecrets->items.value({ItemService, ItemAccount}),
                      *testCase.inTheServiceAfterwards);
        }
        // In every case the file keychain no longer holds the item once the service has answered.
        EXPECT_EQ(localFile->copyItemData(ItemService, ItemAccount, &data), Keychain::StatusItemNotFound);
    }
}

}  // namespace
}  // namespace tovrin
