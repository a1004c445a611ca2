/*
 * Tests the storage layer: a settings store kept in an INI-style file, the file manager's
 * home-relative folders and its owner-only permission handling, and the bundle's information
 * dictionary. Each test works in a QTemporaryDir or under test::TemporaryHome, so the real home
 * folder is never touched. Permission checks read mode bits back through lstat, so these tests
 * depend on POSIX file modes. The standard defaults and the default file manager are shared by the
 * whole process, so tests that use them scope a temporary home around that use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

// Writes one value through each setter plus a key that is then removed, closes the store at the
// end of the inner block, and reads everything through a fresh instance on the same path, so the
// values must come from the file and not from memory.
TEST(UserDefaults, ValuesSurviveAReopenOfTheFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults defaults(path);
        defaults.setObject(QStringLiteral("12345"), QStringLiteral("UserSessionProfileID"));
        defaults.setInteger(1, QStringLiteral("unitSystem"));
        defaults.setBool(true, QStringLiteral("onlineOnly"));
        defaults.setDouble(0.125, QStringLiteral("ratio"));
        defaults.setURL(QUrl(QStringLiteral("https://media.example.com:8443/x")), QStringLiteral("host"));
        defaults.setObject(QStringLiteral("gone"), QStringLiteral("removed"));
        defaults.removeObjectForKey(QStringLiteral("removed"));
        // synchronize is asserted before the block ends so that a failed write shows up here, not
        // later as a missing value after the reopen.
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.stringForKey(QStringLiteral("UserSessionProfileID")), "12345");
    EXPECT_EQ(reopened.integerForKey(QStringLiteral("unitSystem")), 1);
    EXPECT_TRUE(reopened.boolForKey(QStringLiteral("onlineOnly")));
    EXPECT_DOUBLE_EQ(reopened.doubleForKey(QStringLiteral("ratio")), 0.125);
    EXPECT_EQ(reopened.URLForKey(QStringLiteral("host")),
              QUrl(QStringLiteral("https://media.example.com:8443/x")));
    // The removal must persist too: an invalid QVariant means the key is absent, not stored with
    // an empty value.
    EXPECT_FALSE(reopened.objectForKey(QStringLiteral("removed")).isValid());
}

// The main thread does not run its event loop here: the change reaches the file on a pool thread.
TEST(UserDefaults, AChangeIsReadAtOnceAndReachesTheFileWithoutTheMainThread) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.ini"));
    UserDefaults defaults(path);
    defaults.setObject(QStringLiteral("12345"), QStringLiteral("UserSessionProfileID"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("UserSessionProfileID")), "12345");
    // Waiting for the global pool is what lets the background write finish; 60000 ms is only an
    // upper bound for a slow machine.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A raw byte search checks the on-disk key=value form without reading it back through
    // UserDefaults.
    EXPECT_TRUE(file.readAll().contains("UserSessionProfileID=12345"));
}

// A file that does not exist yet opens as an empty store, and each typed getter then gives its
// default: an invalid variant, a null string, 0, false and an empty URL.
TEST(UserDefaults, MissingKeysReadAsNothingOrZero) {
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("empty.ini")));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("missing")).isValid());
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("missing")), QString());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("missing")), 0);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("missing")));
    EXPECT_TRUE(defaults.URLForKey(QStringLiteral("missing")).isEmpty());
}

// Repeated standard() calls return the same shared pointer; resetStandard drops it, so the next
// standard() reads the file again, which proves that setBool reached disk.
TEST(UserDefaults, TheStandardDefaultsLiveInTheHomeFolder) {
    test::TemporaryHome home;
    auto defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults->filePath().startsWith(home.path()));
    EXPECT_EQ(UserDefaults::standard(), defaults);
    defaults->setBool(true, QStringLiteral("flag"));
    UserDefaults::resetStandard();
    EXPECT_TRUE(UserDefaults::standard()->boolForKey(QStringLiteral("flag")));
}

// The default manager derives its folders from the current home folder, here the temporary one, in
// a Library/... layout.
TEST(FileManager, FoldersLieUnderTheHomeFolder) {
    test::TemporaryHome home;
    const FileManager& files = FileManager::defaultManager();
    EXPECT_EQ(files.applicationSupportDirectory(), home.path() + "/Library/Application Support");
    EXPECT_EQ(files.preferencesDirectory(), home.path() + "/Library/Preferences");
    EXPECT_EQ(files.cachesDirectory(), home.path() + "/Library/Caches");

    const QString nested = files.applicationSupportDirectory() + "/a/b";
    // Without the intermediate flag the call fails because a is missing; with the flag the whole
    // chain a/b is made.
    EXPECT_FALSE(files.createDirectory(nested, false));
    EXPECT_TRUE(files.createDirectory(nested, true));
    EXPECT_TRUE(files.fileExists(nested));
    QFile file(nested + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // removeItem deletes a folder together with its contents, here the file inside a/b.
    EXPECT_TRUE(files.removeItem(files.applicationSupportDirectory() + "/a"));
    EXPECT_FALSE(files.fileExists(nested));
    Error error;
    // Removing something that is already gone fails and reports through the optional Error, using
    // the file manager's own domain.
    EXPECT_FALSE(files.removeItem(nested, &error));
    EXPECT_EQ(error.domain(), FileManager::ErrorDomain);
}

// The permission bits of a path as "0700"; "missing" when there is nothing there.
QString storagePermissionsOf(const QString& path) {
    // lstat rather than stat, so a symbolic link reports its own mode and its target is never
    // consulted.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return QStringLiteral("missing");
    // Masking with 07777 drops the file-type bits and keeps the permission and special bits,
    // printed in octal padded to three digits after a leading 0; a folder with st_mode 040700
    // gives 0700, printed "700", then "0700".
    return QStringLiteral("0%1").arg(status.st_mode & 07777, 3, 8, QLatin1Char('0'));
}

// Creates a folder with any missing parents, or an empty file, then sets the exact mode with chmod
// so the process's mask cannot change the result.
void makeWithPermissions(const QString& path, mode_t mode, bool folder) {
    if (folder) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Each case lays out folders that start at 0755, points the default manager's home at the case's
// home folder, creates one nested folder with its intermediates, and then checks the mode of each
// listed path.
TEST(FileManager, FoldersAreMadeOwnerOnlyAndTheHomeFoldersOwnAreTightened) {
    struct Case {
        const char* name;
        QStringList looseBefore;  // folders 0755 before the call, relative to the temporary folder
        QString create;           // relative to the temporary folder
        // Pairs of a path relative to the temporary folder and the mode text storagePermissionsOf
        // is expected to print for it.
        std::vector<std::pair<QString, QString>> expected;
    };
    const std::vector<Case> cases = {
        {"new under the home folder",
         {"home"},
         "home/Library/Caches/Photos",
         {{"home", "0700"},
          {"home/Library", "0700"},
          {"home/Library/Caches", "0700"},
          {"home/Library/Caches/Photos", "0700"}}},
        {"existing loose folders of the home folder",
         {"home", "home/Library", "home/Library/Caches", "home/Library/Caches/Photos", "home/Library/Other"},
         "home/Library/Caches/Photos",
         {{"home", "0700"},
          {"home/Library", "0700"},
          {"home/Library/Caches", "0700"},
          {"home/Library/Caches/Photos", "0700"},
          {"home/Library/Other", "0755"}}},
        // Above the home folder and outside it, folders that are not ours stay as they are.
        {"outside the home folder",
         {"shared"},
         "shared/Mine/Inner",
         {{"shared", "0755"}, {"shared/Mine", "0700"}, {"shared/Mine/Inner", "0700"}}},
        {"an existing folder outside the home folder",
         {"shared", "shared/Mine"},
         "shared/Mine",
         {{"shared", "0755"}, {"shared/Mine", "0700"}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QTemporaryDir folder;
        // The temporary folder is opened to 0755 so the check after the call can show that folders
        // above the home folder are left alone.
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        for (const QString& loose : testCase.looseBefore)
            makeWithPermissions(folder.filePath(loose), 0755, true);
        {
            // TemporaryHome restores the home folder when the block ends, so setHomeDirectory
            // affects only this case's call.
            test::TemporaryHome home;
            FileManager::defaultManager().setHomeDirectory(folder.filePath("home"));
            Error error;
            EXPECT_TRUE(
                FileManager::defaultManager().createDirectory(folder.filePath(testCase.create), true, &error))
                << error.description().toStdString();
        }
        // Even when the home folder is tightened, its parent, the temporary folder, keeps 0755.
        EXPECT_EQ(storagePermissionsOf(folder.path()), "0755");
        for (const auto& [path, permissions] : testCase.expected) {
            EXPECT_EQ(storagePermissionsOf(folder.filePath(path)), permissions) << path.toStdString();
        }
    }
}

// restrictToOwner walks a folder's whole tree, hidden entries included: folders end at 0700 and
// files at 0600, while a symbolic link inside is not followed, so its target outside keeps 0644.
TEST(FileManager, RestrictingAFolderTightensEverythingInItButNotThroughLinks) {
    QTemporaryDir folder;
    const QString outside = folder.filePath("outside");
    makeWithPermissions(outside, 0644, false);
    const QString cache = folder.filePath("cache");
    makeWithPermissions(cache, 0755, true);
    makeWithPermissions(cache + "/data8", 0755, true);
    makeWithPermissions(cache + "/data8/a", 0750, true);
    makeWithPermissions(cache + "/data8/a/photo.d", 0644, false);
    makeWithPermissions(cache + "/.hidden", 0666, false);
    // A mode-0 file is expected to stay at 0000, so tightening removes bits rather than assigning
    // 0600 outright.
    makeWithPermissions(cache + "/unreadable", 0, false);
    // The link points outside the restricted folder, and its target must keep its own mode.
    ASSERT_TRUE(QFile::link(outside, cache + "/link"));

    EXPECT_TRUE(FileManager::defaultManager().restrictToOwner(cache));
    const std::vector<std::pair<QString, QString>> expected = {
        {cache, "0700"},
        {cache + "/data8", "0700"},
        {cache + "/data8/a", "0700"},
        {cache + "/data8/a/photo.d", "0600"},
        {cache + "/.hidden", "0600"},
        {cache + "/unreadable", "0000"},
        {outside, "0644"},
    };
    for (const auto& [path, permissions] : expected) {
        EXPECT_EQ(storagePermissionsOf(path), permissions) << path.toStdString();
    }
    // A path that does not exist counts as success, not as an error.
    EXPECT_TRUE(FileManager::defaultManager().restrictToOwner(folder.filePath("missing")));
}

// Qt's and SQLite's own files come out owner-only: the file manager set the process's mask.
TEST(FileManager, WhatTheProcessCreatesIsOwnerOnly) {
    // The returned reference is not needed; the call is made for the mask that creating the
    // default manager applies.
    FileManager::defaultManager();
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("made/by/qt")));
    QFile file(folder.filePath("made/by/qt/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The intermediate folder is made by mkpath with Qt's default mode, so only the process's mask
    // can bring it down to 0700.
    EXPECT_EQ(storagePermissionsOf(folder.filePath("made/by")), "0700");
    EXPECT_EQ(storagePermissionsOf(file.fileName()), "0600");
}

// The main bundle must carry an identifier and both version keys, and resource lookups must
// resolve to a Qt resource path or URL, or come back empty when the resource does not exist.
TEST(Bundle, TheMainBundleReadsTheBundledInformationDictionary) {
    auto bundle = Bundle::main();
    EXPECT_FALSE(bundle->bundleIdentifier().isEmpty());
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
                     .toString()
                     .isEmpty());
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString().isEmpty());
    // Resources are looked up as name.extension at the root of the Qt resource system.
    EXPECT_EQ(Bundle::pathForResource(QStringLiteral("Info"), QStringLiteral("json")), ":/Info.json");
    EXPECT_EQ(Bundle::pathForResource(QStringLiteral("Missing"), QStringLiteral("json")), QString());
    EXPECT_EQ(Bundle::URLForResource(QStringLiteral("Info"), QStringLiteral("json")), QUrl("qrc:/Info.json"));
    EXPECT_TRUE(Bundle::URLForResource(QStringLiteral("Missing"), QStringLiteral("json")).isEmpty());
}

// Merging replaces B, adds C and keeps A, so the result is the union of both maps, with the merged
// values winning.
TEST(Bundle, OverridesMergeKeyByKey) {
    Bundle bundle({{"A", 1}, {"B", 2}});
    bundle.mergeInfoDictionary({{"B", 3}, {"C", 4}});
    EXPECT_EQ(bundle.infoDictionary(), (QVariantMap{{"A", 1}, {"B", 3}, {"C", 4}}));
}

// readInfoDictionary accepts only a JSON file whose top level is an object; an array, broken text
// or a missing file gives no value and fills in the error.
TEST(Bundle, ReadingAnInformationDictionaryFile) {
    QTemporaryDir folder;
    // The helper writes the text into the temporary folder and returns the full path; the file
    // closes as the helper returns, before anything reads it.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    auto good = Bundle::readInfoDictionary(write("good.json", R"({"TovrinHostURL": "http://h"})"));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->value("TovrinHostURL").toString(), "http://h");

    Error error;
    EXPECT_FALSE(Bundle::readInfoDictionary(write("array.json", "[1]"), &error).has_value());
    // Only the presence of some error domain is checked here, not which domain it is.
    EXPECT_FALSE(error.domain().isEmpty());
    EXPECT_FALSE(Bundle::readInfoDictionary(write("broken.json", "{"), &error).has_value());
    EXPECT_FALSE(Bundle::readInfoDictionary(folder.filePath("missing.json"), &error).has_value());
}

}  // namespace
}  // namespace tovrin
