/*
 * Builds the button's pictures from icon-font glyphs or named images and keeps a
 * Selected|Highlighted title colour in step with the highlighted one. A glyph is drawn in white
 * onto a transparent canvas a little wider than itself. It is then set twice: as a template image
 * for the resting state, so it takes the tint given by setImageColor, and as an original image for
 * the held state, where it stays white. A named image is copied onto a canvas widened the same way
 * and set for one state only. Each setter also stores the name it was given so that its getter
 * returns it.
 */
#include "UserInterface/ToggleButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "platform/system/Screen.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/IconFont.h"
#include "platform/ui/text/Label.h"

namespace tovrin {
namespace {

// The glyph's point size relative to the title font: a 16 point title gives a 20 point glyph.
constexpr double GlyphScale = 1.25;
// Extra transparent width in points after a glyph (here) or a named image (below), which leaves a
// gap before the title.
constexpr double GlyphSpacing = 8;
constexpr double ImageSpacing = 12;

// A transparent canvas of that size in points, at the screen's scale.
QImage canvas(const QSizeF& points, double scale) {
    // Rounds up so a fractional size is still fully covered: 20.3 points at scale 2 is 40.6
    // pixels, so 41.
    QImage image(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage's pixels are uninitialised, and the spacing strip must stay see-through.
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

ToggleButton::ToggleButton(ui::Button::Type type, QWidget* parent) : ui::Button(type, parent) {
    // Seeds the combined state from the highlighted colour at construction, as setTitleColor does
    // on every later change.
    ui::Button::setTitleColor(titleColorForState(Highlighted), Selected | Highlighted);
    titleLabel()->setNumberOfLines(0);
}

void ToggleButton::setTitleColor(const QColor& color, int state) {
    ui::Button::setTitleColor(color, state);
    // Only an exact Highlighted state is mirrored; any other state or combination goes to the base
    // class alone.
    if (state == Highlighted) ui::Button::setTitleColor(color, Selected | Highlighted);
}

void ToggleButton::setImageColor(const QColor& color) {
    imageView()->setTintColor(color);
    // The tint shows only on template images, which is how the resting glyphs get drawn.
    imageColor_ = color;
}

void ToggleButton::setNormalIcon(const QString& icon) {
    const ui::Image glyph = glyphImage(icon);
    // The template copy is recoloured by the tint, while the original copy for the held state
    // keeps the white it was drawn in.
    setImage(glyph.withRenderingMode(ui::Image::RenderingMode::AlwaysTemplate), Normal);
    setImage(glyph.withRenderingMode(ui::Image::RenderingMode::AlwaysOriginal), Highlighted);
    normalIcon_ = icon;
}

void ToggleButton::setSelectedIcon(const QString& icon) {
    const ui::Image glyph = glyphImage(icon);
    setImage(glyph.withRenderingMode(ui::Image::RenderingMode::AlwaysTemplate), Selected);
    setImage(glyph.withRenderingMode(ui::Image::RenderingMode::AlwaysOriginal), Selected | Highlighted);
    selectedIcon_ = icon;
}

void ToggleButton::setNormalImageName(const QString& name) {
    setImage(widenedImage(name), Normal);
    normalImageName_ = name;
}

void ToggleButton::setSelectedImageName(const QString& name) {
    setImage(widenedImage(name), Selected);
    selectedImageName_ = name;
}

ui::Image ToggleButton::glyphImage(const QString& icon) const {
    const QString text = ui::IconFont::stringForIconName(icon);
    // The size follows the title label's current font, so a glyph made before the title font
    // changes keeps the old size.
    const QFont font = ui::IconFont::fontOfSize(GlyphScale * ui::Font::pointSize(titleLabel()->font()));
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    const double scale = Screen::main()->scale();
    QImage image = canvas(QSizeF(textSize.width() + GlyphSpacing, textSize.height()), scale);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The baseline sits at the ascent, so the glyph's top lines up with the canvas top and its
    // advance starts at x = 0.
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.end();
    return ui::Image(image, scale);
}

ui::Image ToggleButton::widenedImage(const QString& name) {
    const ui::Image named = ui::Image::named(name);
    // A name with no image is handed on as the null image, unwidened.
    if (named.isNull()) return named;
    const double scale = Screen::main()->scale();
    QImage image = canvas(QSizeF(named.size().width() + ImageSpacing, named.size().height()), scale);
    QPainter painter(&image);
    // Drawn at its own size from the origin, so the ImageSpacing strip stays empty on the right.
    named.draw(painter, QRectF(QPointF(0, 0), named.size()));
    painter.end();
    return ui::Image(image, scale);
}

QAccessible::State ToggleButton::accessibilityState() const {
    QAccessible::State state;
    state.checkable = true;
    state.checked = isSelected();
    return state;
}

}  // namespace tovrin
