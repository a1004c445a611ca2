#pragma once

#include <QString>

namespace tovrin {

// Opens one of our plugins (a shared module the build makes beside the libraries that use it) and
// answers its entry function. A copy beside the program wins over `builtPath`, where the build put
// it, so that an installed layout and every test executable find it. A plugin that cannot be
// opened, or has no such entry, is fatal: the program is incomplete without it. The library stays
// loaded for the rest of the process.
void* openPluginEntry(const QString& builtPath, const QString& fileName, const char* entryName);

}  // namespace tovrin
