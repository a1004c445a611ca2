#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "platform/ui/controls/Control.h"
#include "platform/ui/text/TextView.h"

namespace tovrin {

namespace ui {
class Label;
}

// A form row: a small title with an accessory text on its right, and below them a borderless text
// area that grows with its text (it never scrolls), with a placeholder over it while it is empty.
// A tap anywhere on the row starts editing; the first-responder calls go to the text area.
//
// The text area speaks for the row to assistive technology (the row's label, the hint, the text as
// its value), so that the editable text itself is what a screen reader lands on and types into.
class LabelledTextView : public ui::Control, protected ui::TextViewDelegate {
    Q_OBJECT
public:
    explicit LabelledTextView(QWidget* parent = nullptr);
    ~LabelledTextView() override;

    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* accessoryLabel() const { return accessoryLabel_; }
    ui::TextView* textView() const { return textView_; }
    ui::Label* placeholderLabel() const { return placeholderLabel_; }
    const std::optional<QFont>& textFont() const { return textFont_; }
    const std::shared_ptr<ui::View>& textViewInputAccessoryView() const {
        return textViewInputAccessoryView_;
    }

    // The title; also the row's accessibility identifier.
    QString label() const;
    void setLabel(const QString& label);
    QString text() const;
    virtual void setText(const QString& text);
    // Whether the member typed in the row; setting the text from code does not count.
    bool wasEditedByMember() const { return wasEditedByMember_; }
    QString placeholder() const;
    // Does not change whether the placeholder shows.
    void setPlaceholder(const QString& placeholder);
    // The entered text's font; the title and the placeholder keep theirs.
    void setTextFont(const QFont& font);
    std::shared_ptr<ui::View> inputAccessoryView() const override { return textViewInputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<ui::View> view);
    // The text area, whose keyboard and correction traits a caller sets.
    ui::TextView* textInputTraits() const { return textView_; }

    bool canBecomeFirstResponder() const override;
    bool canResignFirstResponder() const override;
    // The text area becomes first responder, never the row itself.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Whether the text area is first responder: a row is while its text is being edited.
    bool isFirstResponder() const;

    // Shows the placeholder exactly while the text is empty.
    void updatePlaceholderView();

    // The name the owner gave the row (a title drawn with more than the name, "Twitter@"), or else
    // the title.
    QString accessibilityLabel() const override;
    // The text, or the placeholder while it is empty.
    QString accessibilityValue() const override;

    // The title's line, 5 points, and the height of the text at that width.
    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;

protected:
    void layoutSubviews() override;
    void didChange(ui::TextView& textView) override;
    // Tells the row's owner that the text changed: its height may have.
    void textSizeMayHaveChanged();

private:
    class RowTextView;

    void setupLayout();
    double titleLineHeight() const;

    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Label> accessoryLabel_;
    QPointer<ui::TextView> textView_;
    QPointer<ui::Label> placeholderLabel_;
    std::optional<QFont> textFont_;
    bool wasEditedByMember_ = false;
    std::shared_ptr<ui::View> textViewInputAccessoryView_;
    // The text view holds its delegate weakly: this handle lives as long as the row.
    std::shared_ptr<char> delegateLifetime_ = std::make_shared<char>();
};

}  // namespace tovrin
