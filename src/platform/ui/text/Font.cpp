#include "platform/ui/text/Font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QResource>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/foundation/FirstFrame.h"
#include "platform/foundation/MainQueue.h"

namespace tovrin::ui {
namespace {

struct Face {
    QString family;
    int weight;
};

QHash<QString, Face>& faces() {
    static QHash<QString, Face> registered;
    return registered;
}

// Lays a line out in each font from `next` on, a font a turn, as a label would: the face matched, its
// size opened, its shaping set up.
void prepareFrom(std::shared_ptr<const QList<QFont>> fonts, qsizetype next) {
    if (next >= fonts->size()) return;
    QTextLayout line(QStringLiteral("Ag"), fonts->at(next));
    line.beginLayout();
    line.createLine();
    line.endLayout();
    MainQueue::async([fonts = std::move(fonts), next] { prepareFrom(fonts, next + 1); });
}

}  // namespace

void Font::prepare(QList<QFont> fonts) {
    // Never inside the caller's turn, which may be a screen's own showing.
    FirstFrame::performAfter([fonts = std::make_shared<const QList<QFont>>(std::move(fonts))] {
        MainQueue::async([fonts] { prepareFrom(fonts, 0); });
    });
}

QFont Font::systemFont(double size) {
    return withSize(QApplication::font(), size);
}

QFont Font::boldSystemFont(double size) {
    QFont font = systemFont(size);
    font.setWeight(QFont::Bold);
    return font;
}

QFont Font::named(const QString& name, double size) {
    auto found = faces().find(name);
    if (found == faces().end()) return systemFont(size);
    QFont font(found->family);
    font.setWeight(QFont::Weight(found->weight));
    return withSize(font, size);
}

bool Font::isRegistered(const QString& name) {
    return faces().contains(name);
}

void Font::registerFace(const QString& name, const QString& family, int weight) {
    faces().insert(name, Face{family, weight});
}

QString Font::loadFontFile(const QString& path) {
    // A face bundled uncompressed is read where the program holds it: Qt would copy the whole file
    // into memory first.
    const QResource resource(path);
    const int identifier =
        resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()
            ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                  reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())))
            : QFontDatabase::addApplicationFont(path);
    if (identifier < 0) return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(identifier);
    return families.isEmpty() ? QString() : families.front();
}

bool Font::isInstalled(const QString& family, int weight) {
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.cbegin(), styles.cend(), [&](const QString& style) {
        return QFontDatabase::weight(family, style) == weight && !QFontDatabase::italic(family, style);
    });
}

QFont Font::withSize(const QFont& font, double size) {
    QFont sized = font;
    // Points are logical pixels here, as on a phone.
    sized.setPixelSize(std::max(1, int(std::lround(size))));
    return sized;
}

double Font::pointSize(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * 96.0 / 72.0;
}

}  // namespace tovrin::ui
