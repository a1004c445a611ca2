/*
 * Shows a saved phrase in a sent-style bubble, optionally preceded by a check mark that mirrors
 * the cell's selected and highlighted state. heightForPhrase measures the phrase at MeasuringWidth
 * to give the row height. layoutSubviews measures the phrase again at that width to choose the
 * bubble's width, so the row height and the bubble's width come from measurements at the same
 * width.
 */
#include "Chat/Screens/SavedPhraseCell.h"

#include <cmath>

#include "Categories/UI/Color+Tovrin.h"
#include "Chat/Screens/MessageMediaContainerView.h"
#include "UserInterface/ToggleButton.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextBlock.h"

namespace tovrin {

namespace {

constexpr double PhraseSideMargin = 12;
constexpr double PhraseSelectButtonSide = 30;
constexpr double PhraseSelectButtonSpacing = 8;
const ui::EdgeInsets PhraseBubbleTextInsets{8, 8, 8, 17};
// This is the narrowest bubble allowed for even a one-character phrase.
constexpr double MinimumBubbleWidth = 48;

}  // namespace

const QString SavedPhraseCell::ReuseIdentifier = QStringLiteral("SavedPhraseCell");

SavedPhraseCell::SavedPhraseCell(QWidget* parent)
    : ui::CollectionViewCell(parent),
      messageMediaContainer_(new MessageMediaContainerView()),
      selectButton_(new ToggleButton()) {
    messageMediaContainer_->setTextInsets(PhraseBubbleTextInsets);
    messageMediaContainer_->setBackgroundImage(ui::Image::named(QStringLiteral("chat-bubble-sent"))
                                                   .resizableWithCapInsets(ui::EdgeInsets{18, 18, 18, 26}));
    contentView()->addSubview(messageMediaContainer_);
    selectButton_->setNormalIcon(QStringLiteral("fa-circle-thin"));
    selectButton_->setSelectedIcon(QStringLiteral("fa-check-circle"));
    // The cell's own selection drives the mark.
    selectButton_->setUserInteractionEnabled(false);
    // The mark stays hidden until setShowsSelectButton(true), which also makes room for it in
    // layout.
    selectButton_->setHidden(true);
    contentView()->addSubview(selectButton_);
    updateSelectButton();
    setIsAccessibilityElement(true);
    setAccessibilityIdentifier(QStringLiteral("Saved Phrase Cell"));
}

double SavedPhraseCell::heightForPhrase(const QString& phrase) {
    const ui::TextBlock block(ui::AttributedString(phrase), ui::Font::systemFont(MeasuringFontSize),
                              Qt::black, Qt::AlignLeft, 0, MeasuringWidth);
    // The measured text height is rounded up before the padding is added. For example, 37.2
    // becomes 38 plus VerticalPadding.
    return std::ceil(block.size().height()) + VerticalPadding;
}

void SavedPhraseCell::setShowsSelectButton(bool shows) {
    showsSelectButton_ = shows;
    // setNeedsLayout is called because the bubble shifts right when the mark is shown.
    selectButton_->setHidden(!shows);
    setNeedsLayout();
}

QString SavedPhraseCell::text() const {
    return messageMediaContainer_->text();
}

void SavedPhraseCell::setText(const QString& text) {
    messageMediaContainer_->setText(text);
    messageMediaContainer_->setAccessibilityValue(text);
    // accessibilityLabel returns the text, so a change of text is a change of label.
    accessibilityLabelDidChange();
    setNeedsLayout();
}

QString SavedPhraseCell::accessibilityLabel() const {
    return text();
}

// A one-line phrase takes a bubble of its width; a longer one lays its text out 201 pt wide, as it
// was measured, so no line is cut off.
void SavedPhraseCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const QRectF area = contentView()->bounds();
    double left = area.left() + PhraseSideMargin;
    if (showsSelectButton_) {
        selectButton_->setFrame(QRectF(left, area.center().y() - PhraseSelectButtonSide / 2,
                                       PhraseSelectButtonSide, PhraseSelectButtonSide));
        left += PhraseSelectButtonSide + PhraseSelectButtonSpacing;
    }
    const double horizontal = PhraseBubbleTextInsets.left + PhraseBubbleTextInsets.right;
    // Measuring "X" gives the height of one line to compare against.
    const QSizeF oneLine = MessageMediaContainerView::measuredTextSize(QStringLiteral("X"), MeasuringWidth);
    const QSizeF measured = MessageMediaContainerView::measuredTextSize(text(), MeasuringWidth);
    // Any phrase taller than one line is treated as wrapped and given the full measuring width.
    const double textWidth = measured.height() > oneLine.height() ? MeasuringWidth : measured.width();
    // No narrower than the bubble picture, whose caps keep the tail's shape.
    const double width = std::min(std::max(textWidth + horizontal, MinimumBubbleWidth),
                                  std::max(0.0, area.right() - PhraseSideMargin - left));
    messageMediaContainer_->setFrame(QRectF(left, area.top(), width, area.height()));
}

void SavedPhraseCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    updateSelectButton();
}

void SavedPhraseCell::setHighlighted(bool highlighted) {
    ui::CollectionViewCell::setHighlighted(highlighted);
    updateSelectButton();
}

void SavedPhraseCell::updateSelectButton() {
    selectButton_->setSelected(isSelected());
    selectButton_->setHighlighted(isHighlighted());
    // Only the selected state changes the colour; a highlight changes just the mark's highlighted
    // state.
    selectButton_->setImageColor(isSelected() ? tovrinGoldenRodColor() : tovrinGray4Color());
}

}  // namespace tovrin
