/*
 * Checks how the app's label classes and fonts draw and measure text. A label is rendered white
 * onto a transparent 120×40 image, and the dark pixels left behind are counted, so any dark pixel
 * can only come from a shadow. The height tests compare an empty label with one holding a single
 * character in the same font. The font tests resolve the named faces through QFontInfo, so their
 * outcome depends on which families the machine has installed and which the application font
 * database holds.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include "Categories/UI/Font+Tovrin.h"
#include "UserInterface/ConsistentHeightLabel.h"
#include "UserInterface/IconLabel.h"
#include "UserInterface/TovrinLabel.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/IconFont.h"

namespace tovrin {
namespace {

// The label drawn white on transparent; what lies under the text shows the shadow.
QImage render(ui::Label& label) {
    // The frame and the drawing rect both match the image size, so the whole text area lands
    // inside the image.
    label.setFrame(QRectF(0, 0, 120, 40));
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    label.drawTextInRect(painter, QRectF(0, 0, 120, 40));
    return image;
}

// Counts pixels that are both visibly opaque (alpha above 20) and dark (gray below 60). Converting
// out of the premultiplied form first matters: a faint white edge pixel stored premultiplied has
// small colour channels and would otherwise count as dark.
int darkPixels(const QImage& premultiplied) {
    const QImage image = premultiplied.convertToFormat(QImage::Format_ARGB32);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 20 && qGray(pixel) < 60) ++dark;
        }
    }
    return dark;
}

TEST(TovrinLabel, DrawsItsTextWithASoftDarkShadowBelowIt) {
    TovrinLabel shadowed(QStringLiteral("Tovrin"));
    ui::Label plain(QStringLiteral("Tovrin"));
    // Both labels draw white so that only a shadow can produce dark pixels; the cast gives the
    // braced list a single element type.
    for (ui::Label* label : {static_cast<ui::Label*>(&shadowed), &plain}) label->setTextColor(Qt::white);
    EXPECT_GT(darkPixels(render(shadowed)), 20);
    // Without a shadow, white text on a transparent image leaves no pixel that is both opaque
    // enough and dark.
    EXPECT_EQ(darkPixels(render(plain)), 0);
    const ui::TextShadow shadow = TovrinLabel::textShadow();
    EXPECT_EQ(shadow.offset, QPointF(0, 1));
    EXPECT_DOUBLE_EQ(shadow.blurRadius, 4);
    EXPECT_EQ(shadow.color, QColor::fromRgbF(0, 0, 0, 0.8f));
}

TEST(ConsistentHeightLabel, AnEmptyLabelMeasuresAsOneLineAndKeepsItsText) {
    const QRectF bounds(0, 0, 200, 100);
    // Both kinds of empty string are checked, one null and one non-null, and the last checks below
    // require each to come back exactly as it was set.
    for (const QString& empty : {QString(), QStringLiteral("")}) {
        ConsistentHeightLabel label;
        label.setFont(tovrinFont(QStringLiteral("DINOT"), 16));
        label.setText(empty);
        ConsistentHeightLabel oneCharacter;
        oneCharacter.setFont(label.font());
        oneCharacter.setText(QStringLiteral("x"));
        const double height = label.textRectForBounds(bounds, 1).height();
        EXPECT_GT(height, 0);
        // An empty label reserves the height of one line, measuring the same as a one-character
        // label in the same font.
        EXPECT_EQ(height, oneCharacter.textRectForBounds(bounds, 1).height());
        EXPECT_EQ(label.text().isNull(), empty.isNull());
        EXPECT_TRUE(label.text().isEmpty());
    }
    // A plain label measures zero height when empty, which is the contrast the checks above are
    // measured against.
    ui::Label collapsing;
    EXPECT_EQ(collapsing.textRectForBounds(bounds, 1).height(), 0);
}

TEST(IconLabel, KeepsTheIconFontAndTakesOnlyTheSizeOfANewFont) {
    IconLabel label;
    label.setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 14));
    // A text font handed to setFont only lends its size; the family stays the icon family.
    EXPECT_EQ(label.font().family(), ui::IconFont::familyName());
    EXPECT_EQ(ui::Font::pointSize(label.font()), 14);
    label.setIcon(QStringLiteral("fa-check"));
    EXPECT_EQ(label.icon(), QStringLiteral("fa-check"));
    // setIcon stores the name and puts the single glyph that name maps to into the text, keeping
    // the size already set.
    EXPECT_EQ(label.text(), QString(QChar(0xf00c)));
    EXPECT_EQ(ui::Font::pointSize(label.font()), 14);
    // A second font change to another family again changes only the size, and the glyph text
    // survives it.
    label.setFont(ui::Font::systemFont(22));
    EXPECT_EQ(label.font().family(), ui::IconFont::familyName());
    EXPECT_EQ(ui::Font::pointSize(label.font()), 22);
    EXPECT_EQ(label.text(), QString(QChar(0xf00c)));
}

TEST(IconFont, NamesMapToGlyphsOfTheBundledFont) {
    EXPECT_FALSE(ui::IconFont::familyName().isEmpty());
    EXPECT_EQ(ui::IconFont::stringForIconName(QStringLiteral("fa-times")), QString(QChar(0xf00d)));
    // An unknown name gives an empty string rather than a fallback glyph.
    EXPECT_TRUE(ui::IconFont::stringForIconName(QStringLiteral("no-such-icon")).isEmpty());
    // Passes when the icon font matches exactly, or when it at least resolves to the icon family.
    EXPECT_TRUE(QFontInfo(ui::IconFont::fontOfSize(12)).exactMatch() ||
                QFontInfo(ui::IconFont::fontOfSize(12)).family() == ui::IconFont::familyName());
}

TEST(TovrinTypefaces, TheFourFacesMapToTheBundledFamilyInTheirWeights) {
    const struct {
        const char* face;
        int weight;
    } faces[] = {{"DINOT", QFont::Normal},
                 {"DINOT-Medium", QFont::Medium},
                 {"DINOT-Bold", QFont::Bold},
                 {"DIN OT", QFont::Normal}};
    // Each face name, including the spaced form, resolves to one family and differs only in
    // weight; the requested size is kept.
    for (const auto& face : faces) {
        const QFont font = tovrinFont(QString::fromLatin1(face.face), 16);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Roboto Condensed")) << face.face;
        EXPECT_EQ(font.weight(), face.weight) << face.face;
        EXPECT_EQ(ui::Font::pointSize(font), 16) << face.face;
    }
}

// The bundled faces are the files of Debian's fonts-roboto-unhinted, which the machines that run these
// tests have installed: there the launch does not read them a second time.
TEST(TovrinTypefaces, AnInstalledFamilyIsUsedWithoutAddingTheBundledCopies) {
    // isInstalled checks family and weight together, so a known family in a weight it lacks counts
    // as not installed.
    EXPECT_FALSE(ui::Font::isInstalled(QStringLiteral("No Such Family"), QFont::Normal));
    EXPECT_FALSE(ui::Font::isInstalled(QStringLiteral("Roboto Condensed"), QFont::Black));
    // ASSERT skips the rest of the test on a machine without all three weights, where the checks
    // below would not hold.
    for (const int weight : {int(QFont::Normal), int(QFont::Medium), int(QFont::Bold)})
        ASSERT_TRUE(ui::Font::isInstalled(QStringLiteral("Roboto Condensed"), weight)) << weight;

    EXPECT_EQ(QFontInfo(tovrinFont(QStringLiteral("DINOT-Medium"), 14)).family(),
              QStringLiteral("Roboto Condensed"));
    // After a face was resolved, none of the first 16 application font identifiers holds the
    // family, so tovrinFont used the installed faces instead of adding the bundled files.
    for (int identifier = 0; identifier < 16; ++identifier) {
        EXPECT_FALSE(
            QFontDatabase::applicationFontFamilies(identifier).contains(QStringLiteral("Roboto Condensed")))
            << identifier;
    }
}

}  // namespace
}  // namespace tovrin
