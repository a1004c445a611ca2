/*
 * Checks LaunchConfiguration::apply, which overrides the bundle's info values and the screen size
 * from command-line options, environment variables and a JSON info file. It returns an empty
 * optional on success and an Error otherwise. The host is taken from --host before
 * TOVRIN_HOST_URL, and from that before the file, with the bundled value last. Every failing
 * option list must leave the bundle and the screen exactly as they were.
 */
#include "LaunchConfiguration.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/system/Screen.h"
#include "support/TestSupport.h"

namespace tovrin {
namespace {

class LaunchConfigurationTest : public testing::Test {
protected:
    // Screen::main is process-wide, and --phone resizes it. The destructor puts back the bounds
    // captured when the fixture was built, so later tests see the original screen.
    ~LaunchConfigurationTest() override { Screen::main()->setBounds(phoneBefore); }

    // Declared first, so it is read before any other member is constructed or any option is
    // applied.
    const QRectF phoneBefore = Screen::main()->bounds();
    test::TemporaryHome home;
    QTemporaryDir folder;
    // A bundle local to each test, holding only a host and a version, so no test touches the real
    // main bundle.
    Bundle bundle{{{"TovrinHostURL", "http://bundled"}, {"CFBundleVersion", "1"}}};
    QProcessEnvironment environment;

    // Writes the given bytes to info.json in the temporary folder and returns its path. A failed
    // open is only recorded, not fatal.
    QString writeInfo(const QByteArray& text) {
        QFile file(folder.filePath(QStringLiteral("info.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    std::optional<Error> apply(const QStringList& options) {
        // Puts a program name first, the way argv has one, so the options start at the second
        // entry.
        return LaunchConfiguration::apply(QStringList{"tovrin"} + options, environment, bundle,
                                          FileManager::defaultManager());
    }
    QString host() const {
        return bundle.objectForInfoDictionaryKey(LaunchConfiguration::HostURLKey).toString();
    }
};

TEST_F(LaunchConfigurationTest, WithoutOptionsTheBundledValuesStand) {
    EXPECT_FALSE(apply({}).has_value());
    EXPECT_EQ(host(), "http://bundled");
}

TEST_F(LaunchConfigurationTest, TheCommandLineWinsOverTheEnvironmentAndBothOverTheFile) {
    const QString info = writeInfo(R"({"TovrinHostURL": "http://file", "CFBundleVersion": "9"})");
    EXPECT_FALSE(apply({"--info", info}).has_value());
    EXPECT_EQ(host(), "http://file");
    // The file overrides any key it names, not only the host: the version becomes "9" too.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion").toString(), "9");

    environment.insert(QStringLiteral("TOVRIN_HOST_URL"), QStringLiteral("http://environment:1"));
    EXPECT_FALSE(apply({"--info", info}).has_value());
    EXPECT_EQ(host(), "http://environment:1");

    // The platform option is a Qt option. Being present does not make apply fail, and --host still
    // beats the environment.
    EXPECT_FALSE(apply({"-platform", "offscreen", "--host", "https://line:2", "--info", info}).has_value());
    EXPECT_EQ(host(), "https://line:2");
}

TEST_F(LaunchConfigurationTest, TheProfileFolderBecomesTheHomeFolder) {
    const QString profile = folder.filePath(QStringLiteral("second"));
    EXPECT_FALSE(apply({"--profile", profile}).has_value());
    EXPECT_EQ(FileManager::defaultManager().homeDirectory(), profile);
}

TEST_F(LaunchConfigurationTest, ThePhoneOptionSizesTheScreenAsThatPhone) {
    const std::pair<const char*, QRectF> phones[] = {
        {"320", QRectF(0, 0, 320, 568)}, {"414", QRectF(0, 0, 414, 736)}, {"375", QRectF(0, 0, 375, 667)}};
    for (const auto& [width, bounds] : phones) {
        EXPECT_FALSE(apply({"--phone", width}).has_value()) << width;
        EXPECT_EQ(Screen::main()->bounds(), bounds) << width;
    }
}

TEST_F(LaunchConfigurationTest, BadOptionsAreErrorsAndChangeNothing) {
    for (const QStringList& options :
         std::vector<QStringList>{{"--host"},
                                  {"--host", "not a url"},
                                  {"--host", "127.0.0.1"},
                                  {"--info", "/missing/info.json"},
                                  {"--phone"},
                                  {"--phone", "400", "--host", "http://changed"},
                                  {"--phone", "wide", "--host", "http://changed"}}) {
        EXPECT_TRUE(apply(options).has_value()) << options.join(' ').toStdString();
        // Because no option list succeeds, the host stays bundled through every iteration and the
        // screen is never resized.
        EXPECT_EQ(host(), "http://bundled");
        EXPECT_EQ(Screen::main()->bounds(), phoneBefore);
    }
    // A file that parses as JSON but holds an array rather than an object is also an error.
    EXPECT_TRUE(apply({"--info", writeInfo("[]")}).has_value());
}

}  // namespace
}  // namespace tovrin
