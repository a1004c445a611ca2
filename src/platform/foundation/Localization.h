#pragma once

#include <QString>
#include <QStringList>

namespace tovrin {

// A user-visible text in the current language. The key is the English text, or a key whose English
// text the bundle's ":/Localizable.json" holds; a key without one comes back as it is.
QString localizedString(const char* englishText);
// The localised format with each "%@" filled in turn; a value's own "%@" stays as it is.
QString localizedFormat(const char* format, const QStringList& values);

}  // namespace tovrin
