/*
 * Turns the launch options into changes to the bundle, the home folder and the main screen, and
 * checks all of them before it makes any change. Each value starts from the environment and is
 * overwritten by the command line. The host is then laid over whatever the information file gave.
 * So the precedence between sources comes only from the order of assignment.
 */
#include "LaunchConfiguration.h"

#include <QUrl>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/system/Screen.h"

namespace tovrin {

namespace {

const QString ErrorDomain = QStringLiteral("LaunchConfigurationErrorDomain");

// Every usage problem carries code 1 in this domain; only the message tells them apart.
Error usageError(const QString& text) {
    return Error(ErrorDomain, 1, {{ErrorDescriptionKey, text}});
}

}  // namespace

const QString LaunchConfiguration::HostURLKey = QStringLiteral("TovrinHostURL");

std::optional<Error> LaunchConfiguration::apply(const QStringList& arguments,
                                                const QProcessEnvironment& environment, Bundle& bundle,
                                                FileManager& files) {
    QString infoFile;
    QString host = environment.value(QStringLiteral("TOVRIN_HOST_URL"));
    QString profile = environment.value(QStringLiteral("TOVRIN_PROFILE_DIR"));
    QString phone;
    // Index 0 is the program itself. An option's value is the next argument whatever it looks
    // like, so "--host --phone" sets the host to "--phone".
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& option = arguments[index];
        QString* target = option == QLatin1String("--info")      ? &infoFile
                          : option == QLatin1String("--host")    ? &host
                          : option == QLatin1String("--profile") ? &profile
                          : option == QLatin1String("--phone")   ? &phone
                                                                 : nullptr;
        if (target == nullptr) continue;  // the toolkit's own options pass through
        // An option with nothing after it, as in "app --host" (size 2, index 1, 1 + 1 >= 2), fails
        // here before anything is applied.
        if (index + 1 >= arguments.size()) return usageError(option + " needs a value");
        *target = arguments[++index];
    }

    std::optional<QRectF> phoneBounds;
    if (!phone.isEmpty()) {
        phoneBounds = Screen::phoneBounds(phone.toInt());
        if (!phoneBounds) return usageError(phone + " is not a phone width: 320, 375 or 414");
    }

    QVariantMap overrides;
    if (!infoFile.isEmpty()) {
        Error error;
        const auto dictionary = Bundle::readInfoDictionary(infoFile, &error);
        if (!dictionary) return error;
        overrides = *dictionary;
    }
    if (!host.isEmpty()) {
        const QUrl url(host, QUrl::StrictMode);
        // Strict parsing plus a non-empty scheme and host turns away bare paths and strings
        // without a scheme. The text as given is stored, not a re-serialised form.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
            return usageError(host + " is not a host address such as http://127.0.0.1:8480");
        }
        overrides.insert(HostURLKey, host);
    }
    // Every error return comes before this line, so a refused launch leaves the bundle, the files
    // and the screen untouched.
    bundle.mergeInfoDictionary(overrides);
    if (!profile.isEmpty()) files.setHomeDirectory(profile);
    if (phoneBounds) Screen::main()->setBounds(*phoneBounds);
    return std::nullopt;
}

}  // namespace tovrin
