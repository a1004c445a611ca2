/*
 * A borderless text field that carries a caption label over its text and a clear button as its
 * right view. Typing, setText and clearTextField run valueChanged, which ends any error and shows
 * both the placeholder as the caption and the clear button only while the field holds text.
 * showErrorMessage puts a message in the caption on a red background. textRectForBounds moves the
 * text right by a fixed inset, and down by paddingSize_ while text or a caption shows, and
 * placeCaption lines the caption up with that text.
 */
#include "UserInterface/TextFieldWithError.h"

#include <QFontMetricsF>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"

namespace tovrin {
namespace {

// Horizontal shift of the text, and with it the caption, from the base text rect.
constexpr double TextInset = 14;
constexpr double ClearButtonSide = 45;

}  // namespace

TextFieldWithError::TextFieldWithError(const QRectF& frame, QWidget* parent) : ui::TextField(parent) {
    setFrame(frame);
    setUp();
}

TextFieldWithError::TextFieldWithError(const QString& placeholder, const QRectF& frame, QWidget* parent)
    : ui::TextField(parent) {
    setUp(placeholder, frame);
}

TextFieldWithError::TextFieldWithError(const QString& placeholder, const QFont& font, const QRectF& frame,
                                       QWidget* parent)
    : ui::TextField(font, parent) {
    setUp(placeholder, frame);
}

void TextFieldWithError::setUp(const QString& placeholder, const QRectF& frame) {
    setFrame(frame);
    ui::TextField::setPlaceholder(placeholder);
    setUp();
}

void TextFieldWithError::setUp() {
    setIsAccessibilityElement(true);
    setAccessibilityIdentifier(placeholder());
    setBorderStyle(BorderStyle::None);
    setBackgroundColor(Qt::transparent);
    paddingSize_ = 5;
    setLeftView(nullptr, ViewMode::Always);

    metaLabel_ = new ui::Label();
    metaLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 10));
    metaLabel_->setHidden(true);
    // Taps on the caption go through to the field.
    metaLabel_->setUserInteractionEnabled(false);
    addSubview(metaLabel_);

    // Its picture is read when it first shows (`valueChanged`).
    clearButton_ = new ui::Button(ui::Button::Type::Custom);
    clearButton_->setAccessibilityLabel(localizedString("Clear text"));
    clearButton_->setFrame(QRectF(0, 0, ClearButtonSide, ClearButtonSide));
    clearButton_->setHidden(true);
    clearButton_->addTarget(ui::Control::TouchUpInside, [this](ui::Control&) { clearTextField(); });
    // The view mode shows the button only while editing, and its own hidden flag also keeps it off
    // an empty field.
    setRightView(ui::sharedWidget<ui::View>(clearButton_), ViewMode::WhileEditing);

    // Typing runs valueChanged, and starting to edit runs editingBegan.
    addTarget(EditingChanged, [this](ui::Control&) { valueChanged(); });
    addTarget(EditingDidBegin, [this](ui::Control&) { editingBegan(); });
}

void TextFieldWithError::setPaddingSize(double padding) {
    paddingSize_ = padding;
    // Both the intrinsic height, which includes two paddings, and the text's downward shift depend
    // on the padding.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

bool TextFieldWithError::shiftTextWithPadding() const {
    return !text().isEmpty() || !metaLabel_->isHidden();
}

void TextFieldWithError::setPlaceholder(const QString& placeholder) {
    ui::TextField::setPlaceholder(placeholder);
    metaLabel_->setText(placeholder);
    accessibilityLabelDidChange();
}

void TextFieldWithError::setText(const QString& text) {
    ui::TextField::setText(text);
    valueChanged();
}

void TextFieldWithError::valueChanged() {
    const bool empty = text().isEmpty();
    // Any edit ends a shown error and brings the placeholder back as the caption.
    showsError_ = false;
    metaLabel_->setText(placeholder());
    metaLabel_->setHidden(empty);
    clearButton_->setHidden(empty);
    // In place before they are next drawn: until the posted layout runs the button would sit at the
    // field's left edge, over the first character.
    if (!empty) {
        if (clearButton_->imageForState(ui::Button::Normal).isNull())
            clearButton_->setImage(ui::Image::named(QStringLiteral("clearButton")));
        clearButton_->setFrame(rightViewRectForBounds(bounds()));
        placeCaption();
    }
    // Undoes the red background of an error.
    setBackgroundColor(tovrinGrayBlack1Color());
    // The text moves down while the caption shows.
    setNeedsLayout();
    accessibilityLabelDidChange();
    // A non-empty hint means an error was the last thing announced. With showsError_ now false,
    // announceError clears the hint and announces the error's end.
    if (!accessibilityHint().isEmpty()) announceError();
}

// The keys the window brings to the field for its error keep the error shown and heard until an edit.
void TextFieldWithError::editingBegan() {
    metaLabel_->setTextColor(tovrinOffWhiteColor());
    setTextColor(tovrinOffWhiteColor());
    // Without a window, or when the window does not bring its keys to this error, starting to edit
    // ends the error just as an edit does.
    if (showsError_ && window() && window()->bringsKeysToError(this)) return;
    valueChanged();
}

void TextFieldWithError::showErrorMessage(const QString& message) {
    showsError_ = true;
    metaLabel_->setText(message);
    metaLabel_->setHidden(false);
    placeCaption();
    // The clear button hides while the error shows, even with text in the field.
    clearButton_->setHidden(true);
    metaLabel_->setTextColor(tovrinOffWhiteColor());
    setTextColor(tovrinOffWhiteColor());
    setBackgroundColor(tovrinDestructiveActionColor());
    setNeedsLayout();
    announceError();
}

void TextFieldWithError::clearTextField() {
    // setText already runs valueChanged once. Unlike with setText alone, the targets are then
    // told, as after typing.
    setText(QString(""));
    metaLabel_->setHidden(true);
    clearButton_->setHidden(true);
    setBackgroundColor(tovrinGrayBlack1Color());
    QPointer<TextFieldWithError> self(this);
    // The screen's handlers run as after typing; one of them may take the field away.
    sendActionsForControlEvents(EditingChanged);
    // Run again only if the field still exists, so the caption and button match whatever text the
    // handlers left.
    if (self) valueChanged();
}

// Heard as a form field is: named by what it asks for, valued by what it holds (a secret never),
// described by its error while one shows.
QString TextFieldWithError::accessibilityLabel() const {
    const QString label = ui::TextField::accessibilityLabel();
    // A field with no label of its own is named by its placeholder.
    return label.isEmpty() ? placeholder() : label;
}

QString TextFieldWithError::accessibilityValue() const {
    return isSecureTextEntry() ? QString() : text();
}

QAccessible::State TextFieldWithError::accessibilityState() const {
    QAccessible::State state = ui::TextField::accessibilityState();
    state.invalid = showsError_;
    return state;
}

void TextFieldWithError::announceError() {
    // While an error shows, the hint holds its message; otherwise the hint is cleared.
    setAccessibilityHint(showsError_ ? metaLabel_->text() : QString());
    ui::accessibility::announce(accessibilitySpeaker(), QAccessible::DescriptionChanged);
    // Only the invalid flag is set, naming the state that changed, whether it became true or
    // false.
    QAccessible::State changed;
    changed.invalid = true;
    ui::accessibility::announceStates(accessibilitySpeaker(), changed);
    // Focus moves to the first control in error only while an error shows.
    if (ui::Window* shown = showsError_ ? window() : nullptr) shown->focusFirstControlInError();
}

double TextFieldWithError::captionLineHeight() const {
    return QFontMetricsF(metaLabel_->font()).height();
}

QRectF TextFieldWithError::textRectForBounds(const QRectF& bounds) const {
    // With padding 5 and text present, the text rect moves 14 right and 5 down. An empty field
    // with no caption moves only 14 right.
    return ui::TextField::textRectForBounds(bounds).translated(TextInset,
                                                               shiftTextWithPadding() ? paddingSize_ : 0);
}

QRectF TextFieldWithError::rightViewRectForBounds(const QRectF& bounds) const {
    // Keeps the clear button paddingSize_ away from the right edge.
    return ui::TextField::rightViewRectForBounds(bounds).translated(-paddingSize_, 0);
}

QSizeF TextFieldWithError::intrinsicContentSize() const {
    const QSizeF size = ui::TextField::intrinsicContentSize();
    // For a base height of 30, a caption line of 12 and padding 5, the height is 30 + 12 + 10 =
    // 52.
    return QSizeF(size.width(), size.height() + captionLineHeight() + 2 * paddingSize_);
}

void TextFieldWithError::layoutSubviews() {
    ui::TextField::layoutSubviews();
    // A hidden caption is neither measured nor placed.
    if (!metaLabel_->isHidden()) placeCaption();
}

// Measuring the caption loads its face, which a field without a caption never needs.
void TextFieldWithError::placeCaption() {
    const QRectF text = textRectForBounds(bounds());
    // The caption starts at the top padding, above the text that the padding pushed down, and
    // shares the text's left edge and width.
    metaLabel_->setFrame(QRectF(text.left(), paddingSize_, text.width(), captionLineHeight()));
}

}  // namespace tovrin
