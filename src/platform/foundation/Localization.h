#pragma once

#include <QString>

namespace tovrin {

// A user-visible text in the current language. The key is the English text, or a key whose English
// text the bundle's ":/Localizable.json" holds; a key without one comes back as it is.
QString localizedString(const char* englishText);

}  // namespace tovrin
