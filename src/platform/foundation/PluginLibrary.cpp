/*
 * Loads a plugin library, preferring a copy beside the program, and resolves one entry; either
 * step failing stops with the loader's message.
 */
#include "platform/foundation/PluginLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

#include "platform/foundation/Error.h"

namespace tovrin {

void* openPluginEntry(const QString& builtPath, const QString& fileName, const char* entryName) {
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
    QLibrary library(QFile::exists(beside) ? beside : builtPath);
    if (!library.load()) TVR_FATAL(QStringLiteral("A plugin cannot be opened: ") + library.errorString());
    const QFunctionPointer entry = library.resolve(entryName);
    if (!entry)
        TVR_FATAL(QStringLiteral("A plugin has no entry ") + QLatin1String(entryName) + QStringLiteral(": ") +
                  library.fileName());
    // QLibrary's destructor does not unload, so the entry stays valid after `library` goes out of
    // scope.
    return reinterpret_cast<void*>(entry);
}

}  // namespace tovrin
