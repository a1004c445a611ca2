/*
 * Adds a counted-length limit, a line-break rule and a space rule to the labelled row.
 * `shouldChangeText` runs the three checks on each proposed edit and accepts it only when all
 * pass. After any change, whether from the member through `didChange` or from `setText` or
 * `setMaximumLength`, `updateUIBasedOnNewTextValue` recomputes the counter, lays out again,
 * refreshes the accessibility label and passes the counter text to the delegate.
 */
#include "Profile/Screens/LabelledTextViewWithCharacterLimit.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Together with the line break's own code unit, each break counts as 10. For example, "a\nb"
// counts 3 + 9 = 12.
constexpr quint64 ExtraCountPerLineBreak = 9;

bool isSpaceOrTab(QChar character) {
    // Matches a tab or any Unicode space separator. Line breaks are not matched here; they have
    // their own rule.
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

}  // namespace

LabelledTextViewWithCharacterLimit::LabelledTextViewWithCharacterLimit(QWidget* parent)
    : LabelledTextView(parent) {
    // Starts with no limit; this call already writes the counter for the empty text.
    setMaximumLength(0);
    accessoryLabel()->setText(QStringLiteral("0"));
}

quint64 LabelledTextViewWithCharacterLimit::countedLength(const QString& text) {
    // The count is summed in 64 bits.
    return quint64(text.size()) + ExtraCountPerLineBreak * quint64(text.count(QLatin1Char('\n')));
}

void LabelledTextViewWithCharacterLimit::setMaximumLength(quint32 maximumLength) {
    maximumLength_ = maximumLength;
    updateUIBasedOnNewTextValue();
}

void LabelledTextViewWithCharacterLimit::setHideAccessoryView(bool hide) {
    // Unlike `setLengthCounterHidden`, this also records the flag.
    hideAccessoryView_ = hide;
    setLengthCounterHidden(hide);
}

bool LabelledTextViewWithCharacterLimit::isLengthCounterHidden() const {
    return accessoryLabel()->isHidden();
}

void LabelledTextViewWithCharacterLimit::setLengthCounterHidden(bool hidden) {
    accessoryLabel()->setHidden(hidden);
    setNeedsLayout();
    accessibilityLabelDidChange();
}

void LabelledTextViewWithCharacterLimit::setText(const QString& text) {
    LabelledTextView::setText(text);
    updateUIBasedOnNewTextValue();
}

QString LabelledTextViewWithCharacterLimit::accessibilityLabel() const {
    const QString title = LabelledTextView::accessibilityLabel();
    if (isLengthCounterHidden()) return title;
    // The placeholders are replaced literally, by search and replace.
    const QString used = localizedString("%1$@ of %2$@ characters used")
                             .replace(QStringLiteral("%1$@"), QString::number(currentTextLength()))
                             .replace(QStringLiteral("%2$@"), QString::number(maximumLength_));
    return title + QStringLiteral(", ") + used;
}

// An edit that does not raise the counted length always passes, also above the limit (a deletion,
// a shorter replacement); any other is measured, a shorter replacement adding line breaks included.
bool LabelledTextViewWithCharacterLimit::isValidLengthReplacementText(const QString& replacement, int start,
                                                                      int length) const {
    const QString current = text();
    const quint64 before = countedLength(current);
    // The edit is applied to a copy and counted. Example: with a limit of 10 and "abcdefghij",
    // replacing two letters with "\n" gives 9 + 9 = 18, which is above both 10 and the previous
    // 10, so the edit is refused.
    const quint64 after = countedLength(QString(current).replace(start, length, replacement));
    // A limit of 0 lets any edit pass.
    return after <= before || maximumLength_ == 0 || after <= maximumLength_;
}

bool LabelledTextViewWithCharacterLimit::isValidNewlineUseInReplacementText(
    const QString& replacement) const {
    return allowsMultipleLines_ || !replacement.contains(QLatin1Char('\n'));
}

bool LabelledTextViewWithCharacterLimit::isValidSpaceUseInReplacementText(const QString& replacement) const {
    return allowsWhiteSpaces_ || std::none_of(replacement.begin(), replacement.end(), isSpaceOrTab);
}

bool LabelledTextViewWithCharacterLimit::shouldChangeText(ui::TextView&, const ui::TextEdit& edit) {
    const bool length = isValidLengthReplacementText(edit.replacement, edit.start, edit.length);
    const bool newline = isValidNewlineUseInReplacementText(edit.replacement);
    const bool space = isValidSpaceUseInReplacementText(edit.replacement);
    // All three checks are evaluated every time; any one failing refuses the whole edit.
    return length && newline && space;
}

void LabelledTextViewWithCharacterLimit::didChange(ui::TextView& textView) {
    LabelledTextView::didChange(textView);
    updateUIBasedOnNewTextValue();
}

void LabelledTextViewWithCharacterLimit::updateUIBasedOnNewTextValue() {
    const quint64 used = currentTextLength();
    const QString counter =
        maximumLength_ != 0 ? QStringLiteral("%1/%2").arg(used).arg(maximumLength_) : QString::number(used);
    accessoryLabel()->setText(counter);
    setNeedsLayout();
    accessibilityLabelDidChange();
    if (auto delegate = delegate_.lock()) delegate->labelledTextViewTextUpdated(counter);
}

}  // namespace tovrin
