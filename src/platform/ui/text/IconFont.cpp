#include "platform/ui/text/IconFont.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <atomic>
#include <mutex>

#include "platform/foundation/OperationQueue.h"
#include "platform/ui/text/Font.h"

namespace tovrin::ui {
namespace {

const QString FontFile = QStringLiteral(":/fonts/fontawesome-webfont.ttf");
const QString StyleSheet = QStringLiteral(":/fonts/font-awesome.css");
const QString InstalledFamily = QStringLiteral("FontAwesome");

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The icon name of a selector ".fa-glass:before"; empty for any other selector.
QByteArrayView iconName(QByteArrayView selector) {
    selector = selector.trimmed();
    constexpr QByteArrayView prefix(".fa-");
    constexpr QByteArrayView suffix(":before");
    if (!selector.startsWith(prefix) || !selector.endsWith(suffix)) return {};
    const QByteArrayView name = selector.sliced(1, selector.size() - 1 - suffix.size());
    if (name.size() <= prefix.size() - 1) return {};
    for (const char c : name)
        if (!isNameCharacter(c)) return {};
    return name;
}

// Rules look like ".fa-glass:before,\n.fa-martini:before {\n  content: "\f000";\n}". Read by hand:
// regular expressions over the whole sheet took a millisecond and a half.
QHash<QString, QString> readGlyphs() {
    QHash<QString, QString> glyphs;
    QFile file(StyleSheet);
    if (!file.open(QIODevice::ReadOnly)) return glyphs;
    const QByteArray css = file.readAll();
    const QByteArrayView sheet(css);
    constexpr QByteArrayView content("content:");
    for (qsizetype at = 0; at < sheet.size();) {
        const qsizetype open = sheet.indexOf('{', at);
        const qsizetype close = open < 0 ? -1 : sheet.indexOf('}', open);
        if (close < 0) break;
        // Neither a comment nor the close of an enclosing block (an animation's steps) is a selector.
        QByteArrayView selectors = sheet.sliced(at, open - at);
        selectors = selectors.sliced(selectors.lastIndexOf('}') + 1);
        if (const qsizetype comment = selectors.lastIndexOf("*/"); comment >= 0)
            selectors = selectors.sliced(comment + 2);
        QByteArrayView body = sheet.sliced(open + 1, close - open - 1).trimmed();
        at = close + 1;
        if (!body.startsWith(content)) continue;
        body = body.sliced(content.size()).trimmed();
        if (!body.startsWith("\"\\")) continue;
        const qsizetype end = body.indexOf('"', 2);
        if (end < 0 || !body.sliced(end).startsWith("\";")) continue;
        bool ok = false;
        const char32_t codepoint = body.sliced(2, end - 2).toUInt(&ok, 16);
        if (!ok) continue;
        const QString glyph = QString::fromUcs4(&codepoint, 1);
        for (qsizetype from = 0; from <= selectors.size();) {
            qsizetype comma = selectors.indexOf(',', from);
            if (comma < 0) comma = selectors.size();
            const QByteArrayView name = iconName(selectors.sliced(from, comma - from));
            if (!name.isEmpty()) glyphs.insert(QString::fromLatin1(name), glyph);
            from = comma + 1;
        }
    }
    return glyphs;
}

// Read once per process, ahead on a background queue (`readNamesAhead`); a caller that comes first
// reads it itself rather than wait, and the first copy published is the one kept.
const QHash<QString, QString>& glyphs() {
    static std::atomic<const QHash<QString, QString>*> published = nullptr;
    if (const auto* read = published.load(std::memory_order_acquire)) return *read;
    auto* made = new QHash<QString, QString>(readGlyphs());
    const QHash<QString, QString>* expected = nullptr;
    if (!published.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;
        return *expected;
    }
    return *made;
}

}  // namespace

QString IconFont::stringForIconName(const QString& name) {
    return glyphs().value(name);
}

QString IconFont::familyName() {
    // Where the machine has the face (Debian's fonts-font-awesome, whose file is the one bundled),
    // fontconfig has read it already: adding the copy would read it again.
    static const QString family =
        Font::isInstalled(InstalledFamily, QFont::Normal) ? InstalledFamily : Font::loadFontFile(FontFile);
    return family;
}

void IconFont::prepare() {
    familyName();
}

void IconFont::readNamesAhead() {
    static std::once_flag started;
    std::call_once(started, [] { OperationQueue().addOperation([] { glyphs(); }); });
}

QFont IconFont::fontOfSize(double size) {
    QFont font(familyName());
    return Font::withSize(font, size);
}

}  // namespace tovrin::ui
