/*
 * Checks that everything a launch writes under the home folder is owner-only: every folder 0700
 * and every file 0600. open() configures a fresh injector and opens the real pieces, which are the
 * defaults, a vendor identifier file, the store, the image cache and the file keychain. write()
 * then puts data into each so that their files exist. The checks compare an exact table of paths
 * and also walk the whole tree. The second test loosens a first launch's tree and plants the crash
 * side files, then expects a new open to tighten all of them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <memory>
#include <vector>

#include "AppModule.h"
#include "InjectorKeys.h"
#include "Persistence/databasewrapper/Database.h"
#include "platform/di/Injector.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLSession.h"
#include "platform/system/Device.h"
#include "platform/system/FileKeychain.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

// The permission bits of a path as "0600"; "missing" when there is nothing there.
QString permissionsOf(const QString& path) {
    // lstat reports a symbolic link itself rather than what it points to. Masking with 07777 keeps
    // the permission, setuid, setgid and sticky bits.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return QStringLiteral("missing");
    // The bits are formatted as octal at least three digits wide and then prefixed with 0. So 0600
    // becomes "600" and then "0600", and 04755 becomes "04755".
    return QStringLiteral("0%1").arg(status.st_mode & 07777, 3, 8, QLatin1Char('0'));
}

void setPermissions(const QString& path, mode_t mode) {
    // As an ASSERT inside a void helper, a failure ends only this call; the calling test goes on.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// What a launch opens: the real pieces, at the places the application puts them.
struct Launch {
    // Holding the injector by unique_ptr keeps its address fixed when open() returns the Launch by
    // value.
    std::unique_ptr<Injector> injector = std::make_unique<Injector>();
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<Database> store;
    std::shared_ptr<net::URLCache> imageCache;
    std::shared_ptr<FileKeychain> keychain;
};

struct ExpectedPermissions {
    const char* path;  // in the home folder
    const char* permissions;
};

// The home folder of a launch that wrote into every piece, with the store still open.
const std::vector<ExpectedPermissions> LaunchedHome = {
    {"", "0700"},
    {"Library", "0700"},
    {"Library/Preferences", "0700"},
    {"Library/Preferences/UserDefaults.ini", "0600"},
    {"Library/Preferences/VendorIdentifier", "0600"},
    {"Library/Application Support", "0700"},
    {"Library/Application Support/Tovrin", "0700"},
    {"Library/Application Support/Tovrin/tovrin.sqlite", "0600"},
    {"Library/Application Support/Tovrin/tovrin.sqlite-wal", "0600"},
    {"Library/Application Support/Tovrin/tovrin.sqlite-shm", "0600"},
    {"Library/Caches", "0700"},
    {"Library/Caches/ImageLoadingSession", "0700"},
    {"Library/Keychains", "0700"},
    {"Library/Keychains/keychain.json", "0600"},
};

class PrivateFilesTest : public testing::Test {
protected:
    QString pathInHome(const char* path) const {
        // An empty path means the home folder itself, since the walks below never visit the root.
        return *path == '\0' ? home.path() : home.path() + QLatin1Char('/') + QLatin1String(path);
    }

    Launch open() {
        // The process-wide defaults are reset before configuring, so a second open in one test
        // does not reuse the first launch's defaults object.
        UserDefaults::resetStandard();
        Launch launch;
        AppModule().configure(*launch.injector);
        launch.defaults = UserDefaults::standard();
        // A throwaway Device whose vendor identifier is kept in the preferences folder. Asking for
        // the identifier is what writes the VendorIdentifier file listed in the table.
        Device(QStringLiteral("Desktop"), QStringLiteral("Linux"), QStringLiteral("1"),
               FileManager::defaultManager().preferencesDirectory() + QStringLiteral("/VendorIdentifier"))
            .identifierForVendor();
        launch.store = launch.injector->get<Database>(InjectorKeyTovrinDatabase);
        // The container leaves opening to the store's queue; here the test uses the connection.
        launch.store->open();
        launch.imageCache = launch.injector->get<net::URLSession>(InjectorKeyImageLoadingURLSession)
                                ->configuration()
                                .URLCache;
        // The keychain is opened at its default path, which the table lists as a JSON file in the
        // Keychains folder.
        launch.keychain = std::make_shared<FileKeychain>(FileKeychain::defaultPath());
        return launch;
    }

    // The store in write-ahead mode keeps its "-wal" and "-shm" files while it is open.
    void write(Launch& launch, const QString& photo) {
        // synchronize writes the defaults to their ini file in the preferences folder.
        launch.defaults->setObject(photo, QStringLiteral("LastPhoto"));
        ASSERT_TRUE(launch.defaults->synchronize());
        ASSERT_TRUE(launch.store->executeSQLBatch(
            QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS messages(body TEXT); "
                           "INSERT INTO messages VALUES('hello');")));
        // The URL only keys the cache entry; the test stores and reads the entry, and nothing is
        // fetched.
        const QUrl url(QStringLiteral("http://127.0.0.1:9/media/") + photo);
        launch.imageCache->storeCachedResponse({net::HTTPURLResponse(url, 200, {}), "photo"},
                                               net::URLRequest(url));
        ASSERT_TRUE(launch.imageCache->cachedResponseForRequest(net::URLRequest(url)).has_value());
        // Adding a credential item writes the keychain file to disk.
        ASSERT_EQ(launch.keychain->addItem(QStringLiteral("LoginCredentials"), photo, "secret",
                                           Keychain::Accessibility::WhenUnlocked),
                  Keychain::StatusSuccess);
    }

    void expectPermissions(const std::vector<ExpectedPermissions>& table) const {
        for (const ExpectedPermissions& row : table) {
            EXPECT_EQ(permissionsOf(pathInHome(row.path)), QString::fromLatin1(row.permissions)) << row.path;
        }
    }

    // Every folder 0700 and every file 0600, whatever made it (the image cache's own files too).
    void expectEverythingPrivate() const {
        // Collects every entry whose mode is wrong, as a path relative to the home folder followed
        // by the mode found, so one failure message lists them all.
        QStringList open;
        QDirIterator entries(home.path(),
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            const QString expected =
                entries.fileInfo().isDir() ? QStringLiteral("0700") : QStringLiteral("0600");
            const QString found = permissionsOf(entry);
            if (found != expected) open.append(entry.mid(home.path().size()) + " " + found);
        }
        EXPECT_TRUE(open.isEmpty()) << open.join(", ").toStdString();
    }

    // What an older version left: folders 0755, files 0644.
    void loosenEverything() const {
        // The walk skips the root entry, so the home folder is loosened separately.
        setPermissions(home.path(), 0755);
        QDirIterator entries(home.path(),
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            setPermissions(entry, entries.fileInfo().isDir() ? 0755 : 0644);
        }
    }

    test::TemporaryHome home;
};

TEST_F(PrivateFilesTest, AFirstLaunchMakesFoldersAndFilesOwnerOnly) {
    Launch launch = open();
    write(launch, QStringLiteral("first"));
    expectPermissions(LaunchedHome);
    expectEverythingPrivate();
}

TEST_F(PrivateFilesTest, OpeningTightensWhatAnOlderVersionLeftOpen) {
    {
        Launch launch = open();
        write(launch, QStringLiteral("first"));
    }
    // SQLite removes "-wal" and "-shm" at its last close; a crash leaves them, and "-journal", behind.
    for (const char* sideFile : {"-journal", "-wal", "-shm"}) {
        // Opening each path write-only creates an empty file, standing in for side files that a
        // crash would leave behind.
        QFile file(pathInHome("Library/Application Support/Tovrin/tovrin.sqlite") + QLatin1String(sideFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    loosenEverything();
    // These checks prove the loosening took hold, so the later checks show that open tightened the
    // files and did not merely leave them.
    ASSERT_EQ(permissionsOf(pathInHome("Library/Caches/ImageLoadingSession")), "0755");
    ASSERT_EQ(permissionsOf(pathInHome("Library/Keychains/keychain.json")), "0644");

    Launch launch = open();
    std::vector<ExpectedPermissions> table = LaunchedHome;
    // The planted journal survives the reopen, so it joins the expected table with the same 0600.
    table.push_back({"Library/Application Support/Tovrin/tovrin.sqlite-journal", "0600"});
    expectPermissions(table);
    expectEverythingPrivate();

    // Writing after the tightening must not create anything new with looser bits.
    write(launch, QStringLiteral("second"));
    expectEverythingPrivate();
}

}  // namespace
}  // namespace tovrin
