/*
 * Runs the comment step. It creates the content view and configures the field, buttons and
 * accessibility names in viewDidLoad. Taps and notifications call back through a weak reference,
 * so they do nothing once the controller is gone. Each text change refreshes the counter and
 * enables Submit once the trimmed text is long enough. Submit and Close go to the user reporter,
 * and Back pops the navigation stack. Keyboard notifications set the content view's spacer to the
 * covered height and resize the sheet to the view's compressed height; a flag set on disappearing
 * and cleared on appearing stops this while the step leaves.
 */
#include "Profile/Screens/ReportUserTextInputViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Profile/Screens/ReportSheetBar.h"
#include "Profile/Screens/ReportUserContainerViewController.h"
#include "Profile/Screens/ReportUserTextInputView.h"
#include "Profile/Screens/UserReporting.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Spaces and tabs, not line breaks, from both ends.
QString trimmedOfSpacesAndTabs(const QString& text) {
    const auto isSpaceOrTab = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // The two ends close in from either side. For text of only spaces and tabs they meet, and the
    // result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start))) ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1))) --end;
    // Line breaks stop the trimming. For example, "  abc \n " gives "abc \n", because the end
    // stops at the line break.
    return text.mid(start, end - start);
}

}  // namespace

ReportUserTextInputViewController::ReportUserTextInputViewController(
    std::shared_ptr<NotificationCenter> notificationCenter)
    : notificationCenter_(std::move(notificationCenter)) {}

ReportUserTextInputViewController::~ReportUserTextInputViewController() = default;

ReportUserTextInputView* ReportUserTextInputViewController::contentView() const {
    return contentView_;
}

LabelledTextViewWithCharacterLimit* ReportUserTextInputViewController::inputTextView() const {
    // These accessors return null until loadView has created the content view, and again if that
    // view is destroyed, since the pointer is a QPointer.
    return contentView_ ? contentView_->inputTextView() : nullptr;
}

ui::Label* ReportUserTextInputViewController::characterLimitLabel() const {
    return contentView_ ? contentView_->characterLimitLabel() : nullptr;
}

ui::Button* ReportUserTextInputViewController::backButton() const {
    return contentView_ ? contentView_->bar()->backButton() : nullptr;
}

ui::Button* ReportUserTextInputViewController::closeButton() const {
    return contentView_ ? contentView_->bar()->closeButton() : nullptr;
}

ui::Button* ReportUserTextInputViewController::submitButton() const {
    return contentView_ ? contentView_->submitButton() : nullptr;
}

const std::shared_ptr<ui::LayoutConstraint>&
ReportUserTextInputViewController::bottomPaddingHeightConstraint() const {
    // With no content view, a static empty pointer is returned so the returned reference stays
    // valid after the call.
    static const std::shared_ptr<ui::LayoutConstraint> none;
    return contentView_ ? contentView_->bottomPaddingHeightConstraint() : none;
}

void ReportUserTextInputViewController::loadView() {
    contentView_ = new ReportUserTextInputView();
    setView(contentView_);
}

void ReportUserTextInputViewController::viewDidLoad() {
    // The callbacks below capture only this weak reference, so neither the notification center nor
    // a button keeps the controller alive.
    const auto weak = weakSelf<ReportUserTextInputViewController>();
    // The observation tokens are kept for the controller's lifetime.
    observations_.push_back(notificationCenter_->addObserver(
        ui::Keyboard::WillShowNotification, nullptr, [weak](const Notification& notification) {
            if (auto self = weak.lock()) self->didReceiveKeyboardWillShowNotification(notification);
        }));
    observations_.push_back(notificationCenter_->addObserver(
        ui::Keyboard::WillHideNotification, nullptr, [weak](const Notification& notification) {
            if (auto self = weak.lock()) self->didReceiveKeyboardWillHideNotification(notification);
        }));

    LabelledTextViewWithCharacterLimit* field = inputTextView();
    // As the field's delegate the controller receives labelledTextViewTextUpdated, which drives
    // the counter and Submit.
    field->setDelegate(weakSelf<ReportUserTextInputViewController>());
    field->setPlaceholder(localizedString("Please be as specific as possible") + QStringLiteral("\n") +
                          localizedString("(minimum 10 characters)"));
    // The name a screen reader says for the field, which shows no title.
    field->setAccessibilityLabel(localizedString("Comment"));
    field->setAccessibilityIdentifier(QStringLiteral("CommentTextView"));
    field->setMaximumLength(MaximumCommentLength);
    field->setAllowsMultipleLines(true);
    field->setHideAccessoryView(true);
    field->setTextFont(tovrinFont(QStringLiteral("DINOT"), 16));
    // Typed words dark on the white box, apart from the grey placeholder.
    field->textInputTraits()->setTextColor(tovrinOffBlackColor());

    backButton()->setAccessibilityLabel(localizedString("Back"));
    backButton()->setAccessibilityIdentifier(QStringLiteral("BackButton"));
    closeButton()->setAccessibilityLabel(localizedString("Close"));
    closeButton()->setAccessibilityIdentifier(QStringLiteral("CloseButton"));
    // Named by the figures it shows, as the editor's counters are, and described by what it counts.
    characterLimitLabel()->setAccessibilityHint(localizedString("Character Limit"));
    characterLimitLabel()->setAccessibilityIdentifier(QStringLiteral("CharacterLimitLabel"));
    submitButton()->setAccessibilityIdentifier(QStringLiteral("SubmitButton"));

    backButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->backButtonTapped();
    });
    closeButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->closeButtonTapped();
    });
    submitButton()->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->submitButtonTapped();
    });
}

void ReportUserTextInputViewController::viewDidAppear(bool) {
    // Cleared before the field takes focus, so the keyboard shown as a result resizes the sheet.
    inhibitKeyboardAdjustments_ = false;
    inputTextView()->becomeFirstResponder();
}

// The keyboard's hide that follows changes nothing: the list step shown next sets the sheet's height.
void ReportUserTextInputViewController::viewWillDisappear(bool) {
    inhibitKeyboardAdjustments_ = true;
    // Resigning focus hides the keyboard, and the flag set just above makes that hide leave the
    // spacer and sheet height alone.
    inputTextView()->resignFirstResponder();
}

void ReportUserTextInputViewController::labelledTextViewTextUpdated(const QString& counterText) {
    characterLimitLabel()->setText(counterText);
    // Only spaces and tabs are trimmed before counting, so line breaks count. "   abcdefghi  " has
    // 9 characters and keeps Submit disabled, while "abcdefghi\n" has 10 and enables it.
    const bool enough = trimmedOfSpacesAndTabs(inputTextView()->text()).size() >= MinimumCommentLength;
    submitButton()->setEnabled(enough);
    // The title color follows the enabled state: golden rod when Submit can be used, grey
    // otherwise.
    submitButton()->setTitleColor(enough ? tovrinGoldenRodColor() : tovrinGray1Color());
}

void ReportUserTextInputViewController::submitButtonTapped() {
    // The text is sent untrimmed, with whatever reason code was set (0 unless set). Nothing
    // happens if the reporter no longer exists.
    if (auto reporter = userReporter())
        reporter->reportManagedFieldID(managedFieldID_, inputTextView()->text());
}

bool ReportUserTextInputViewController::accessibilityPerformEscape() {
    // Returns whether the bar handled the back press; with no content view, Escape is not handled
    // here.
    return contentView_ && contentView_->bar()->pressBack();
}

void ReportUserTextInputViewController::backButtonTapped() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ReportUserTextInputViewController::closeButtonTapped() {
    // Closing leaves the sheet to the reporter. If the reporter is gone, the tap does nothing.
    if (auto reporter = userReporter()) reporter->cancelUserReporting();
}

void ReportUserTextInputViewController::didReceiveKeyboardWillShowNotification(
    const Notification& notification) {
    // Ignored while the step is leaving or before its view exists.
    if (inhibitKeyboardAdjustments_ || !contentView_) return;
    const QRectF end = notification.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).toRectF();
    // The keyboard's end frame is converted from window coordinates into the content view's.
    const QRectF inView = contentView_->convertRectFrom(end, nullptr);
    // The covered height is the view's height less the keyboard's top in view coordinates. A view
    // 400 tall with the keyboard's top at 150 gets a spacer of 250. A keyboard below the view
    // gives a negative value, which becomes 0.
    bottomPaddingHeightConstraint()->setConstant(
        std::max(0.0, contentView_->bounds().height() - inView.top()));
    animateLayoutUpdateWithKeyboardNotification(notification);
}

void ReportUserTextInputViewController::didReceiveKeyboardWillHideNotification(
    const Notification& notification) {
    if (inhibitKeyboardAdjustments_ || !contentView_) return;
    // Once the keyboard hides, nothing is covered, so the spacer collapses and the sheet shrinks
    // to the content alone.
    bottomPaddingHeightConstraint()->setConstant(0);
    animateLayoutUpdateWithKeyboardNotification(notification);
}

// The sheet takes the step's compressed height at once; the window follows over the keyboard's own
// duration, easing in and out.
void ReportUserTextInputViewController::animateLayoutUpdateWithKeyboardNotification(
    const Notification& notification) {
    ui::AnimationOptions options;
    // The duration is read from the notification. A missing value converts to 0, which makes the
    // change immediate.
    options.duration = notification.userInfo.value(ui::Keyboard::AnimationDurationUserInfoKey).toDouble();
    options.curve = ui::AnimationCurve::EaseInOut;
    // Asking with a zero height makes sizeThatFits return the content's height plus the spacer,
    // which becomes the sheet's height.
    ReportUserContainerViewController::setSheetHeight(
        *this, contentView_->sizeThatFits(QSizeF(contentView_->bounds().width(), 0)).height(), options);
}

}  // namespace tovrin
