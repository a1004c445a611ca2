#pragma once

#include <QFont>
#include <QString>

namespace tovrin::ui {

// The icon font, a free glyph font bundled as a resource (":/fonts/fontawesome-webfont.ttf"), with
// its own icon names ("fa-check") mapped to glyphs from its style sheet (":/fonts/font-awesome.css").
class IconFont {
public:
    // The glyph text for the icon name; empty for an unknown name.
    static QString stringForIconName(const QString& name);
    static QFont fontOfSize(double size);
    static QString familyName();
    // Finds the face now, adding the bundled one where the machine has none. A face added once text
    // has been laid out empties every font cache of the process: the next screen finds all its
    // fonts again.
    static void prepare();
    // Reads the icon names on a background queue, once per process.
    static void readNamesAhead();
};

}  // namespace tovrin::ui
