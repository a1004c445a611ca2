/*
 * Looks up user-visible texts. It tries Qt's translation for the current language first, then, for
 * keys that are not English text themselves, a bundled JSON table read once. `localizedFormat`
 * fills placeholders in the result.
 */
#include "platform/foundation/Localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tovrin {
namespace {

// The English texts of the keys that are not English text themselves (":/Localizable.json").
const QJsonObject& englishTexts() {
    static const QJsonObject texts = [] {
        QFile file(QStringLiteral(":/Localizable.json"));
        // A missing or unreadable table leaves an empty object, so every lookup falls back to the
        // key.
        if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return texts;
}

}  // namespace

QString localizedString(const char* englishText) {
    const QString translated = QCoreApplication::translate("Localizable", englishText);
    // Qt's translate returns the key itself when nothing is translated, so only an unchanged key
    // goes on to the table.
    if (translated != QLatin1String(englishText)) return translated;
    const QJsonValue english = englishTexts().value(QLatin1String(englishText));
    return english.isString() ? english.toString() : translated;
}

QString localizedFormat(const char* format, const QStringList& values) {
    QString text = localizedString(format);
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%@"), from);
        if (at < 0) break;
        text.replace(at, 2, value);
        // The search resumes after the inserted value: "%@ and %@" with "a%@" and "b" gives "a%@
        // and b".
        from = at + value.size();
    }
    return text;
}

}  // namespace tovrin
