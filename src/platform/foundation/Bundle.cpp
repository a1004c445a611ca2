/*
 * Reads and updates the application's information dictionary and finds resources in the Qt
 * resource system under ":/". The main bundle loads ":/Info.json" once, on first use, and asserts
 * if that fails. A mutex guards the dictionary, so reads and merges may come from different
 * threads.
 */
#include "platform/foundation/Bundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tovrin {

namespace {

const QString ErrorDomain = QStringLiteral("BundleErrorDomain");

}  // namespace

Bundle::Bundle(QVariantMap infoDictionary) : infoDictionary_(std::move(infoDictionary)) {}

std::shared_ptr<Bundle> Bundle::main() {
    // The function-local static is built once, and C++ makes its initialisation thread-safe.
    static const std::shared_ptr<Bundle> bundle = [] {
        Error error;
        auto dictionary = readInfoDictionary(QStringLiteral(":/Info.json"), &error);
        TVR_ASSERT(dictionary.has_value(),
                   "The main bundle has no information dictionary: " + error.description());
        return std::make_shared<Bundle>(*dictionary);
    }();
    return bundle;
}

QVariantMap Bundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers never see a merge half done.
    return infoDictionary_;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    return infoDictionary_.value(key);
}

QString Bundle::bundleIdentifier() const {
    // A missing key yields an invalid variant, which converts to an empty string.
    return objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString();
}

void Bundle::mergeInfoDictionary(const QVariantMap& overrides) {
    std::lock_guard lock(mutex_);
    // Each top-level key is replaced whole; a nested map in `overrides` replaces the old one
    // rather than merging into it.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        infoDictionary_.insert(it.key(), it.value());
}

std::optional<QVariantMap> Bundle::readInfoDictionary(const QString& path, Error* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Code 1 marks a file that cannot be opened; code 2 marks content that is not a JSON
        // object.
        if (error) *error = Error(ErrorDomain, 1, {{ErrorDescriptionKey, "Cannot read " + path}});
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        if (error) {
            *error =
                Error(ErrorDomain, 2,
                      {{ErrorDescriptionKey, path + " is not a JSON object: " + parseError.errorString()}});
        }
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

QString Bundle::pathForResource(const QString& name, const QString& extension) {
    // For example, "index" with "html" gives ":/index.html", and an empty extension gives
    // ":/index".
    const QString path = QStringLiteral(":/") + name + (extension.isEmpty() ? QString() : "." + extension);
    return QFile::exists(path) ? path : QString();
}

QUrl Bundle::URLForResource(const QString& name, const QString& extension) {
    const QString path = pathForResource(name, extension);
    // Prefixing "qrc" to ":/index.html" gives "qrc:/index.html".
    return path.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc") + path);
}

}  // namespace tovrin
