#pragma once

#include <QString>
#include <memory>

#include "Profile/Screens/LabelledTextView.h"

namespace tovrin {

class LabelledTextViewWithCharacterLimitDelegate {
public:
    virtual ~LabelledTextViewWithCharacterLimitDelegate() = default;
    // The counter text the row has just computed ("12/250"), after every change of the text and
    // whenever the limit or the text is set.
    virtual void labelledTextViewTextUpdated(const QString& counterText) = 0;
};

// A labelled row with a character limit in which a line break counts as ten characters, a counter
// of used and allowed characters in the accessory label, and optional refusal of line breaks and
// of spaces. A refused edit (typed, pasted, or committed by an input method) is dropped whole.
class LabelledTextViewWithCharacterLimit : public LabelledTextView {
    Q_OBJECT
public:
    explicit LabelledTextViewWithCharacterLimit(QWidget* parent = nullptr);

    // The counted length: UTF-16 code units, plus 9 for every line break.
    static quint64 countedLength(const QString& text);

    quint32 maximumLength() const { return maximumLength_; }
    // 0: no limit. Refreshes the counter at once.
    void setMaximumLength(quint32 maximumLength);
    bool allowsMultipleLines() const { return allowsMultipleLines_; }
    void setAllowsMultipleLines(bool allows) { allowsMultipleLines_ = allows; }
    bool allowsWhiteSpaces() const { return allowsWhiteSpaces_; }
    void setAllowsWhiteSpaces(bool allows) { allowsWhiteSpaces_ = allows; }
    bool hideAccessoryView() const { return hideAccessoryView_; }
    void setHideAccessoryView(bool hide);
    // Hides or shows the counter without touching the remembered flag.
    bool isLengthCounterHidden() const;
    void setLengthCounterHidden(bool hidden);

    std::shared_ptr<LabelledTextViewWithCharacterLimitDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LabelledTextViewWithCharacterLimitDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    quint64 currentTextLength() const { return countedLength(text()); }
    void setText(const QString& text) override;

    // The title and, while the counter shows, "3 of 15 characters used".
    QString accessibilityLabel() const override;

    // The three rules an edit must pass, one each.
    bool isValidLengthReplacementText(const QString& replacement, int start, int length) const;
    bool isValidNewlineUseInReplacementText(const QString& replacement) const;
    bool isValidSpaceUseInReplacementText(const QString& replacement) const;

protected:
    bool shouldChangeText(ui::TextView& textView, const ui::TextEdit& edit) override;
    void didChange(ui::TextView& textView) override;

private:
    // Computes the counter from the current text, shows it (also while hidden) and tells the delegate.
    void updateUIBasedOnNewTextValue();

    quint32 maximumLength_ = 0;
    bool allowsMultipleLines_ = false;
    bool allowsWhiteSpaces_ = true;
    bool hideAccessoryView_ = false;
    std::weak_ptr<LabelledTextViewWithCharacterLimitDelegate> delegate_;
};

}  // namespace tovrin
