/*
 * Holds a plain or attributed text with its font, colour, alignment and line limit, lays it out
 * into text blocks on demand and paints it, with a blurred shadow when one is set. Each setter
 * returns early when nothing changes. Those that change the words, font or lines go through
 * `textChanged`, which drops the cached layouts and shadow, invalidates the intrinsic size and
 * repaints. Colour and alignment only drop the caches and repaint. Layouts are cached per width
 * and line count, at most four, and the shadow image is kept until its inputs change.
 */
#include "platform/ui/text/Label.h"

#include <QPainter>
#include <cmath>

#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextBlock.h"

namespace tovrin::ui {
namespace {

// Three box blurs approximate a Gaussian; the alpha channel is all a text shadow needs.
QImage blurred(const QImage& source, double radius) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The box radius is half the blur radius, at least 1: a blur of 6 gives r = 3, a 7-pixel
    // window. Each of the three passes averages rows into `buffer`, then columns back into
    // `alpha`, repeating edge pixels by clamping.
    const int r = std::max(1, int(std::lround(radius / 2)));
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> buffer(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int k = -r; k <= r; ++k) sum += alpha[size_t(y) * w + std::clamp(x + k, 0, w - 1)];
                buffer[size_t(y) * w + x] = sum / (2 * r + 1);
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int k = -r; k <= r; ++k) sum += buffer[size_t(std::clamp(y + k, 0, h - 1)) * w + x];
                alpha[size_t(y) * w + x] = sum / (2 * r + 1);
            }
        }
    }
    // Only coverage is returned; `shadeOf` supplies the colour.
    QImage result(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        uchar* line = result.scanLine(y);
        for (int x = 0; x < w; ++x) line[x] = uchar(alpha[size_t(y) * w + x]);
    }
    return result;
}

}  // namespace

Label::Label(QWidget* parent) : View(parent), font_(Font::systemFont(17)) {}

Label::Label(const QString& text, QWidget* parent) : Label(parent) {
    setText(text);
}

void Label::setText(const QString& text) {
    // Returns early only for the same words, no attributed text set and the same nullness. Setting
    // "" over a null text, or a plain text over an attributed one, still goes through.
    if (text_ == text && !attributed_ && text_.isNull() == text.isNull()) return;
    attributed_.reset();
    replaceText(text);
}

AttributedString Label::attributedText() const {
    if (attributed_) return *attributed_;
    TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_;
    return AttributedString(text_, attributes);
}

// As for the views' values: the same look set again lays out and paints nothing.
void Label::setAttributedText(const AttributedString& text) {
    if (attributed_ && *attributed_ == text) return;
    attributed_ = text;
    replaceText(text.string());
}

void Label::setFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    textChanged();
}

void Label::setTextColor(const QColor& color) {
    if (color == textColor_) return;
    textColor_ = color;
    forgetLayout();
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    forgetLayout();
    update();
}

void Label::setNumberOfLines(int lines) {
    // A negative count is stored as 0, meaning no limit.
    if (std::max(0, lines) == numberOfLines_) return;
    numberOfLines_ = std::max(0, lines);
    textChanged();
}

void Label::setPreferredMaxLayoutWidth(double width) {
    // No equality check here: each call invalidates the intrinsic size, though cached layouts
    // stay.
    preferredMaxLayoutWidth_ = width;
    invalidateIntrinsicContentSize();
}

void Label::setShadow(std::optional<TextShadow> shadow) {
    if (shadow == shadow_) return;
    shadow_ = std::move(shadow);
    // Only the shadow image goes: the laid-out text does not depend on the shadow.
    shade_.reset();
    update();
}

QAccessible::Role Label::accessibilityRole() const {
    const QAccessible::Role own = View::accessibilityRole();
    return own == QAccessible::NoRole ? QAccessible::StaticText : own;
}

QString Label::accessibilityLabel() const {
    const QString label = View::accessibilityLabel();
    return label.isEmpty() ? text_ : label;
}

void Label::replaceText(const QString& text) {
    // What a screen reader says of the label changes with its words (a new error caption), not with
    // their font, colour or lines: a tile's labels styled as it is made tell the bus nothing.
    const bool reworded = text != text_;
    text_ = text;
    // Announced only when the spoken name comes from the text, that is, when no accessibility
    // label of its own is set.
    if (reworded && View::accessibilityLabel().isEmpty())
        accessibility::announce(this, QAccessible::NameChanged);
    textChanged();
}

void Label::textChanged() {
    forgetLayout();
    invalidateIntrinsicContentSize();
    update();
}

void Label::forgetLayout() {
    laidOut_.clear();
    shade_.reset();
}

// Tries an exact width and lines match first, then any block of the same lines that fits the width
// unchanged. Otherwise it lays out anew, evicting the oldest of four entries.
std::shared_ptr<const TextBlock> Label::laidOut(double width, int lines) const {
    for (const LaidOut& each : laidOut_) {
        if (each.width == width && each.lines == lines) return each.block;
    }
    // A text measured wider and drawn at the width it needs (a bubble) is not laid out again.
    for (const LaidOut& each : laidOut_) {
        if (each.lines == lines && each.block->fitsUnchanged(width)) return each.block;
    }
    // A label is measured at a few widths and drawn at one; more means its frame keeps changing.
    if (laidOut_.size() >= 4) laidOut_.erase(laidOut_.begin());
    laidOut_.push_back(
        {width, lines,
         std::make_shared<const TextBlock>(attributed_ ? *attributed_ : AttributedString(text_), font_,
                                           textColor_, alignment_, lines, width)});
    return laidOut_.back().block;
}

QRectF Label::textRectForBounds(const QRectF& bounds, int numberOfLines) const {
    // A null or empty text measures zero at the bounds' origin without any layout.
    if (text_.isEmpty()) return QRectF(bounds.topLeft(), QSizeF(0, 0));
    return QRectF(bounds.topLeft(), laidOut(bounds.width(), numberOfLines)->size());
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
    const double width = size.width() > 0 ? size.width() : 0;
    // A height of 1e6 leaves the height free, and non-positive widths are measured at 0.
    return textRectForBounds(QRectF(0, 0, width, 1e6), numberOfLines_).size();
}

QSizeF Label::intrinsicContentSize() const {
    return textRectForBounds(QRectF(0, 0, preferredMaxLayoutWidth_, 1e6), numberOfLines_).size();
}

void Label::drawRect(QPainter& painter, const QRectF& rect) {
    drawTextInRect(painter, rect);
}

void Label::drawTextInRect(QPainter& painter, const QRectF& rect) {
    drawText(painter, rect, shadow_);
}

void Label::drawText(QPainter& painter, const QRectF& rect, const std::optional<TextShadow>& shadow) {
    if (text_.isEmpty()) return;
    const auto laid = laidOut(rect.width(), numberOfLines_);
    const TextBlock& block = *laid;
    // Centres vertically: a 20-high block in a 40-high rect starts 10 down. A block taller than
    // the rect starts at its top.
    const QPointF origin(rect.left(),
                         rect.top() + std::max(0.0, (rect.height() - block.size().height()) / 2));
    if (shadow && shadow->color.alpha() > 0) {
        // The mask is padded by the blur plus 2 on each side (a blur of 3.5 gives 6), and is drawn
        // back shifted by that padding so the text lines up.
        const int margin = int(std::ceil(shadow->blurRadius)) + 2;
        painter.drawImage(
            rect.topLeft() + shadow->offset - QPointF(margin, margin),
            shadeOf(block, rect.size(), origin - rect.topLeft() + QPointF(margin, margin), margin, *shadow));
    }
    block.draw(painter, origin);
}

const QImage& Label::shadeOf(const TextBlock& block, const QSizeF& size, const QPointF& origin, int margin,
                             const TextShadow& shadow) {
    // Reuses the image while the size, text origin and every shadow field match. `forgetLayout`
    // clears it when the text or its look changes.
    if (shade_ && shade_->size == size && shade_->origin == origin &&
        shade_->shadow.offset == shadow.offset && shade_->shadow.blurRadius == shadow.blurRadius &&
        shade_->shadow.color == shadow.color) {
        return shade_->image;
    }
    QImage mask(QSize(int(std::ceil(size.width())) + 2 * margin, int(std::ceil(size.height())) + 2 * margin),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        block.draw(maskPainter, origin);
    }
    // A zero blur radius uses the sharp mask as it is.
    QImage shade = shadow.blurRadius > 0 ? blurred(mask, shadow.blurRadius) : mask;
    QImage colored(shade.size(), QImage::Format_ARGB32_Premultiplied);
    colored.fill(shadow.color);
    QPainter tint(&colored);
    // DestinationIn keeps the colour fill only where the mask has coverage, scaled by its alpha.
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, shade);
    tint.end();
    shade_ = Shade{size, origin, shadow, std::move(colored)};
    return shade_->image;
}

}  // namespace tovrin::ui
