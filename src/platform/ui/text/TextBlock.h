#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QTextLayout>
#include <memory>

#include "platform/ui/text/AttributedString.h"

class QPainter;

namespace tovrin::ui {

// Lays text out in lines for labels: word wrap up to a number of lines (0: no limit), the last
// line shortened with an ellipsis when the text does not fit. A block of a few lines lays out at
// most 1,000 characters a line, so a hostile text costs no more than what can show.
class TextBlock {
public:
    TextBlock(const AttributedString& text, const QFont& font, const QColor& color, Qt::Alignment alignment,
              int numberOfLines, double width);

    QSizeF size() const { return size_; }
    Qt::Alignment alignment() const { return alignment_; }
    // Cut short: lines beyond the number asked for, or a line wider than the width.
    bool isTruncated() const { return truncated_; }
    // Whether the same text laid out at that width would break into these very lines and place them
    // where they are: it fits, whole, and its lines start at the left.
    bool fitsUnchanged(double width) const;
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    void layOutShortenedLine();

    std::unique_ptr<QTextLayout> layout_;
    std::unique_ptr<QTextLayout> shortened_;  // the last line with an ellipsis, when the text is cut
    QVector<QTextLayout::FormatRange> formats_;
    QFont font_;
    QColor color_;
    Qt::Alignment alignment_;
    double width_;
    int lines_ = 0;
    bool truncated_ = false;
    QSizeF size_;
};

}  // namespace tovrin::ui
