/*
 * Lays an attributed string out with QTextLayout into at most a given number of lines at a given
 * width, and records the size and whether the text was cut. All layout happens in the constructor.
 * When the text is cut, it also builds a second, elided layout for the last line through
 * layOutShortenedLine. draw then only paints lines already placed, using the elided layout in
 * place of the last line. fitsUnchanged lets a caller keep the block when asked for another width.
 */
#include "platform/ui/text/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/text/IsolatedText.h"

namespace tovrin::ui {
namespace {

// More than this many characters a line never shows on a phone's screen, whatever the font.
constexpr int MaximumCharactersPerLine = 1000;

}  // namespace

TextBlock::TextBlock(const AttributedString& text, const QFont& font, const QColor& color,
                     Qt::Alignment alignment, int numberOfLines, double width)
    : font_(font), color_(color), alignment_(alignment), width_(width) {
    // A label of a few lines lays out no more than they can show, however long its text.
    const qsizetype limit = numberOfLines > 0 ? qsizetype(numberOfLines) * MaximumCharactersPerLine : -1;
    // For example, 2 lines allow 2000 units, so a 5000-unit text is laid out from its first 2000
    // only and is marked truncated below.
    const bool cut = limit >= 0 && text.string().size() > limit;
    std::vector<int> positions;
    // isolatedText also fills positions, which the lambda below uses to move each run's start and
    // end from the source string onto indexes in content.
    QString content = isolatedText(cut ? text.string().left(limit) : text.string(), &positions);
    // A one-line label shows its whole text on its line: a line break reads as a space.
    content.replace(QLatin1Char('\n'), numberOfLines == 1 ? QChar(QLatin1Char(' ')) : QChar::LineSeparator);
    layout_ = std::make_unique<QTextLayout>(content, font);
    double lineHeightMultiple = 1;
    // Clamping makes an index beyond the cut text map to the last recorded position instead of
    // reading past the vector.
    const auto position = [&positions](int index) {
        return positions[std::size_t(std::clamp<qsizetype>(index, 0, qsizetype(positions.size()) - 1))];
    };
    for (const auto& run : text.runs()) {
        // Line height and alignment are read from every run in order, including runs that map to
        // nothing, so the last run that sets each one wins.
        if (run.attributes.lineHeightMultiple) lineHeightMultiple = *run.attributes.lineHeightMultiple;
        if (run.attributes.alignment) alignment_ = *run.attributes.alignment;
        // A run lying wholly beyond the cut maps to an empty range and gets no format.
        if (position(run.start) == position(run.start + run.length)) continue;
        QTextCharFormat format;
        if (run.attributes.font) format.setFont(*run.attributes.font);
        format.setForeground(run.attributes.foregroundColor.value_or(color));
        if (run.attributes.backgroundColor) format.setBackground(*run.attributes.backgroundColor);
        formats_.push_back(
            {position(run.start), position(run.start + run.length) - position(run.start), format});
    }
    layout_->setFormats(formats_);
    QTextOption option(alignment_);
    // A one-line label never wraps, so an overlong line is caught by the width test after layout.
    // Labels with more lines break at words, or anywhere when a single word is wider than the
    // line.
    option.setWrapMode(numberOfLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->beginLayout();
    double y = 0;
    double widest = 0;
    while (true) {
        QTextLine line = layout_->createLine();
        if (!line.isValid()) break;
        // Qt offering one more line than was asked for means text remains. That line is never
        // placed, and the block is marked truncated.
        if (numberOfLines > 0 && lines_ == numberOfLines) {
            truncated_ = true;
            break;
        }
        // With no width, lines are effectively unbounded, so only line separators start new lines.
        line.setLineWidth(width > 0 ? width : 1e6);
        line.setPosition(QPointF(0, y));
        // Lines advance by their height times the multiple: a 20-point line at 1.5 moves the next
        // line down 30.
        y += line.height() * lineHeightMultiple;
        widest = std::max(widest, line.naturalTextWidth());
        ++lines_;
    }
    layout_->endLayout();
    // A line wider than the width (a one-line label) or a text cut before layout also counts as
    // truncated, but only when some line was laid out.
    if (lines_ > 0 && ((width > 0 && widest > width) || cut)) truncated_ = true;
    // An empty text still reports one line of the font's height.
    if (lines_ == 0) y = QFontMetricsF(font).height();
    // The width is the widest line, capped at the given width and rounded up.
    size_ = QSizeF(std::ceil(width > 0 ? std::min(widest, width) : widest), std::ceil(y));
    if (truncated_) layOutShortenedLine();
}

// The rest of the text on one shortened line, in the format where the line starts: laid out here,
// once, so that drawing only paints.
void TextBlock::layOutShortenedLine() {
    const double width = width_ > 0 ? width_ : size_.width();
    // lines_ is at least 1 here, because truncated_ is only set once a line has been laid out.
    const QTextLine line = layout_->lineAt(lines_ - 1);
    // The rest of the text from the last line's start, not just that line, is elided, so the
    // ellipsis follows as many words as fit.
    const QString rest = layout_->text().mid(line.textStart());
    const int start = line.textStart();
    QFont font = font_;
    QColor color = color_;
    for (const auto& format : formats_) {
        // The format that covers the line's first character decides the font and colour. When
        // formats overlap, a later one overrides an earlier one.
        if (start >= format.start && start < format.start + format.length) {
            // The font is replaced only when the format sets a family or pixel size, so a run that
            // only sets a colour keeps the block's font.
            if (format.format.hasProperty(QTextFormat::FontFamilies) ||
                format.format.hasProperty(QTextFormat::FontPixelSize)) {
                font = format.format.font();
            }
            color = format.format.foreground().color();
        }
    }
    const QFontMetricsF metrics(font);
    const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    const double textWidth = metrics.horizontalAdvance(elided);
    double x = 0;
    // Centred and right-aligned text is offset by the free width. For example, a 200-wide block
    // with a 150-wide elided line starts it at 25 when centred.
    if (alignment_ & Qt::AlignHCenter) x += (width - textWidth) / 2;
    if (alignment_ & Qt::AlignRight) x += width - textWidth;
    shortened_ = std::make_unique<QTextLayout>(elided, font);
    QTextCharFormat inColor;
    inColor.setForeground(color);
    shortened_->setFormats({{0, int(elided.size()), inColor}});
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    shortened_->setTextOption(option);
    shortened_->beginLayout();
    QTextLine only = shortened_->createLine();
    if (only.isValid()) {
        only.setLineWidth(1e6);
        // On the baseline of the line it stands for.
        only.setPosition(QPointF(x, line.y() + line.ascent() - only.ascent()));
    }
    shortened_->endLayout();
}

bool TextBlock::fitsUnchanged(double width) const {
    // The block is not reusable with no positive width, when it was cut, or when it was laid out
    // narrower than the new width, since wrapping could then differ.
    if (width <= 0 || truncated_ || (width_ > 0 && width_ < width)) return false;
    // Centred, right-aligned and justified lines move when the width changes.
    if (alignment_ & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)) return false;
    return size_.width() <= width;
}

void TextBlock::draw(QPainter& painter, const QPointF& topLeft) const {
    for (int index = 0; index < lines_; ++index) {
        const bool last = index == lines_ - 1;
        // The last line of the main layout is skipped in favour of its elided replacement.
        if (last && shortened_) {
            shortened_->draw(&painter, topLeft);
        } else {
            layout_->lineAt(index).draw(&painter, topLeft);
        }
    }
}

}  // namespace tovrin::ui
