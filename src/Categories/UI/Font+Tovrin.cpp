/*
 * Makes the app's face names resolve to Roboto Condensed and readies fonts ahead of use.
 * registerTovrinTypefaces does its work once per process inside a function-local static
 * initializer. tovrinFont calls it before every lookup, so callers never need to register faces
 * first. prepareFontsForTheScreensAfterSignIn builds its list through tovrinFont, so the faces are
 * registered before they are prepared.
 */
#include "Categories/UI/Font+Tovrin.h"

#include <QHash>
#include <algorithm>
#include <iterator>
#include <mutex>

#include "platform/ui/text/Font.h"
#include "platform/ui/text/IconFont.h"

namespace tovrin {

void registerTovrinTypefaces() {
    // The initializer of a function-local static runs once, even when threads race to the first
    // call; later calls return at once.
    static const bool registered = [] {
        const struct {
            const char* face;
            const char* file;
            int weight;
        } faces[] = {
            {"DINOT", ":/fonts/RobotoCondensed-Regular.ttf", QFont::Normal},
            {"DINOT-Medium", ":/fonts/RobotoCondensed-Medium.ttf", QFont::Medium},
            {"DINOT-Bold", ":/fonts/RobotoCondensed-Bold.ttf", QFont::Bold},
            {"DIN OT", ":/fonts/RobotoCondensed-Regular.ttf", QFont::Normal},
        };
        // The bundled files are Debian's fonts-roboto-unhinted: where the machine has that family in
        // every weight used, fontconfig has read those very files already, and adding the copies
        // would only read them again before the first frame.
        const QString installed = QStringLiteral("Roboto Condensed");
        // The installed family is used only if every weight is present; a single missing weight
        // sends all faces to the bundled files.
        if (std::all_of(std::begin(faces), std::end(faces),
                        [&](const auto& face) { return ui::Font::isInstalled(installed, face.weight); })) {
            for (const auto& face : faces)
                ui::Font::registerFace(QString::fromLatin1(face.face), installed, face.weight);
            return true;
        }
        // Two faces share a file: each file is loaded once.
        QHash<QString, QString> families;
        for (const auto& face : faces) {
            const QString file = QString::fromLatin1(face.file);
            // "DINOT" and "DIN OT" share the regular file, so the hash loads it only once.
            if (!families.contains(file)) families.insert(file, ui::Font::loadFontFile(file));
            QString family = families.value(file);
            // When a load gives no family name, the face is still registered under the expected
            // family.
            if (family.isEmpty()) family = QStringLiteral("Roboto Condensed");
            ui::Font::registerFace(QString::fromLatin1(face.face), family, face.weight);
        }
        return true;
    }();
    Q_UNUSED(registered);
}

QFont tovrinFont(const QString& faceName, double size) {
    registerTovrinTypefaces();
    return ui::Font::named(faceName, size);
}

void prepareFontsForTheScreensAfterSignIn() {
    static std::once_flag prepared;
    // Concurrent callers wait until the one run finishes; every later call does nothing.
    std::call_once(prepared, [] {
        ui::Font::prepare({
            ui::Font::boldSystemFont(17),
            ui::Font::systemFont(17),
            ui::Font::systemFont(15),
            ui::Font::systemFont(13),
            tovrinFont(QStringLiteral("DINOT"), 10),
            tovrinFont(QStringLiteral("DINOT-Bold"), 10),
            tovrinFont(QStringLiteral("DINOT"), 11),
            tovrinFont(QStringLiteral("DINOT"), 12),
            tovrinFont(QStringLiteral("DINOT-Bold"), 12),
            tovrinFont(QStringLiteral("DINOT-Bold"), 13),
            tovrinFont(QStringLiteral("DINOT-Medium"), 16),
            ui::IconFont::fontOfSize(11),
            ui::IconFont::fontOfSize(16),
        });
    });
}

}  // namespace tovrin
