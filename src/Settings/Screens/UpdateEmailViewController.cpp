/*
 * Builds a form for changing the member's e-mail address and sends the change. loadView creates a
 * scroll view holding the current-address label, the new-address field, the current-password field
 * and a primary button, and viewWillLayoutSubviews stacks them in one column. viewDidLoad wires
 * field edits, the button tap and keyboard notifications through weak references, so a callback
 * that arrives after the controller is gone does nothing. A tap checks both fields, shows a modal
 * activity view and calls the update service. Success goes to the delegate while the screen is
 * shown and otherwise becomes a banner in the status-message queue; failure always becomes a
 * banner, and both carry the session stamp read when the request went out.
 */
#include "Settings/Screens/UpdateEmailViewController.h"

#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/EmailValidation.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/AttributedString+Tovrin.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "Settings/UpdateEmailService.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AccountForm.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/input/Keyboard.h"

namespace tovrin {

namespace {

// Used only by updateUI for the button's ready look; the tap's own check in isPasswordEntered asks
// only for a non-empty password.
constexpr int minimumCurrentPasswordLength = 6;

}  // namespace

UpdateEmailViewController::UpdateEmailViewController(std::shared_ptr<UpdateEmailService> updateEmailService,
                                                     std::shared_ptr<AuthStorage> authStorage,
                                                     std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                                                     std::shared_ptr<NotificationCenter> notificationCenter)
    : updateEmailService_(std::move(updateEmailService)),
      authStorage_(std::move(authStorage)),
      statusMessageQueue_(std::move(statusMessageQueue)),
      notificationCenter_(std::move(notificationCenter)) {}

UpdateEmailViewController::~UpdateEmailViewController() = default;

void UpdateEmailViewController::loadView() {
    // The scroll view member is used right after this call, so this call is where it gets its
    // value; loadView must run before layout or viewDidLoad touch it.
    ui::View* root = AccountForm::makeRoot(textFieldsScrollView_);
    formView_ = new ui::View();
    textFieldsScrollView_->addSubview(formView_);
    emailLabel_ = AccountForm::makeEmailLabel();
    changeEmailTextField_ =
        AccountForm::makeField(localizedString("New email"), false, QStringLiteral("newEmail"));
    changeEmailTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    changeEmailTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
    currentPasswordTextField_ =
        AccountForm::makeField(localizedString("Current password"), true, QStringLiteral("currentPassword"));
    currentPasswordTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
    changeEmailButton_ =
        AccountForm::makePrimaryButton(localizedString("Change Email"), QStringLiteral("changeEmailButton"));
    // The four controls go straight into the scroll view, not into formView_, and get their frames
    // only in viewWillLayoutSubviews.
    for (ui::View* view : std::initializer_list<ui::View*>{emailLabel_, changeEmailTextField_,
                                                           currentPasswordTextField_, changeEmailButton_})
        textFieldsScrollView_->addSubview(view);
    setView(root);
}

void UpdateEmailViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    textFieldsScrollView_->setFrame(area);
    // The column's final height becomes the content size, so the button can be scrolled into view
    // once a keyboard inset is set.
    AccountFormColumn column(area.width());
    column.add(emailLabel_, 24);
    for (TextFieldWithError* field : {changeEmailTextField_.data(), currentPasswordTextField_.data()})
        column.add(field);
    column.skip(AccountForm::Gap);
    column.add(changeEmailButton_);
    textFieldsScrollView_->setContentSize(QSizeF(area.width(), column.contentHeight()));
}

void UpdateEmailViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(localizedString("Email"));
    // Every callback below captures only this weak reference, so none keeps the screen alive or
    // acts on it after it is destroyed.
    const std::weak_ptr<UpdateEmailViewController> weak = weakSelf<UpdateEmailViewController>();
    navigationItem().setLeftBarButtonItem(AccountForm::makeBackButton(weak));
    if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(Qt::white);

    // With no stored credentials, or credentials without an address, the label shows empty text,
    // and the accessibility value copies whatever text was set.
    const std::optional<LoginCredentials> credentials = authStorage_->loginCredentials();
    emailLabel_->setText(credentials ? credentials->email().value_or(QString()) : QString());
    emailLabel_->setAccessibilityValue(emailLabel_->text());

    // Each edit in either field reruns updateUI, so the button's look follows the input as it is
    // typed.
    form_.setFields({changeEmailTextField_, currentPasswordTextField_}, [weak] {
        if (auto self = weak.lock()) self->updateUI();
    });
    changeEmailButton_->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapChangeEmail();
    });
    changeEmailButton_->setCornerRadius(4);

    form_.observeKeyboard(
        *notificationCenter_, textFieldsScrollView_,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->didReceiveKeyboardWillShowNotification(n);
        },
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->didReceiveKeyboardWillHideNotification(n);
        });
}

std::shared_ptr<ui::View> UpdateEmailViewController::inputAccessoryView() const {
    // The const_cast lets this const override obtain the weak reference that the done bar reports
    // back through.
    return form_.doneBar(const_cast<UpdateEmailViewController*>(this)->weakSelf<UpdateEmailViewController>());
}

void UpdateEmailViewController::keyboardAccessoryViewDone(KeyboardAccessoryView&) {
    // Forcing the end of editing dismisses the keyboard even if a field would refuse, and the look
    // is refreshed afterwards.
    view()->endEditing(true);
    updateUI();
}

void UpdateEmailViewController::updateUI() {
    // For example, any new address with the password "secret" (six characters) gives the ready
    // look, while "secre" (five) does not.
    AccountForm::showReadyLook(*changeEmailButton_,
                               !changeEmailTextField_->text().isEmpty() &&
                                   currentPasswordTextField_->text().size() >= minimumCurrentPasswordLength);
}

bool UpdateEmailViewController::isValidEmailEntered() {
    // An empty error string means the address passed; otherwise the text is shown under the field.
    const QString error = emailValidationError(changeEmailTextField_->text());
    if (error.isEmpty()) return true;
    changeEmailTextField_->showErrorMessage(error);
    return false;
}

bool UpdateEmailViewController::isPasswordEntered() {
    if (!currentPasswordTextField_->text().isEmpty()) return true;
    currentPasswordTextField_->showErrorMessage(localizedString("Password is missing"));
    return false;
}

void UpdateEmailViewController::didTapChangeEmail() {
    view()->endEditing(false);
    // Both checks run before the early return, so each field shows its own error at once instead
    // of stopping at the first.
    const bool emailValid = isValidEmailEntered();
    const bool passwordEntered = isPasswordEntered();
    if (!emailValid || !passwordEntered) return;

    // Dismissed in both outcomes, but only if the controller still exists when the answer comes.
    tvr_presentModalActivityView(*this);
    // The member may leave while the change is on its way: the outcome is still reported, through
    // the process-wide queue when the screen (and so its delegate) is no longer shown, but only to
    // the member who sent it.
    const std::weak_ptr<UpdateEmailViewController> weak = weakSelf<UpdateEmailViewController>();
    const std::shared_ptr<StatusMessageQueue> queue = statusMessageQueue_;
    // Read before the request goes out, so both outcomes carry the stamp of the sending session
    // rather than of whichever session is current when the answer arrives.
    const quint64 session = queue->currentSession();
    updateEmailService_->updateEmail(changeEmailTextField_->text(), currentPasswordTextField_->text())
        .then([weak, queue, session](const std::optional<SessionInfo>&) {
            const auto self = weak.lock();
            if (self) tvr_dismissModalActivityView(*self);
            // If the controller is gone, no longer shown or without a delegate, the generic "Email
            // changed" banner is queued instead of calling a delegate.
            const auto delegate = self && AccountForm::isShown(*self) ? self->delegate() : nullptr;
            if (delegate)
                delegate->updateEmailViewControllerDidChangeEmail(*self, session);
            else
                queue->enqueueStatusMessage(
                    StatusMessage(localizedString("Email changed"), StatusMessageStyleInformation), session);
        })
        .catchError([weak, queue, session](const Error& error) {
            if (const auto self = weak.lock()) tvr_dismissModalActivityView(*self);
            // Queued whether or not the screen still exists, so the member sees the failure even
            // after leaving.
            queue->enqueueStatusMessage(StatusMessage(failureText(error), StatusMessageStyleError), session);
        });
}

QString UpdateEmailViewController::failureText(const Error& error) {
    // Two known service errors get their own texts; any other error is worded by the generic
    // helper with "change email" as the action.
    if (isTovrinServiceError(error, TovrinServiceErrorEmailAlreadyInUse))
        return localizedString("Email already exists");
    if (isTovrinServiceError(error, TovrinServiceErrorPasswordIncorrect))
        return localizedString("Password is incorrect");
    return tvr_errorStringForActionString(error, localizedString("change email"));
}

void UpdateEmailViewController::didReceiveKeyboardWillShowNotification(const Notification& notification) {
    const QRectF begin = notification.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).toRectF();
    // Uses the keyboard's starting frame, less 50; for example, a 300-point-high frame gives a
    // bottom inset of 250.
    AccountForm::setBottomInsets(*textFieldsScrollView_, begin.height() - 50);
}

void UpdateEmailViewController::didReceiveKeyboardWillHideNotification(const Notification&) {
    // Hiding removes the bottom inset entirely, so the content returns to its full scroll range.
    AccountForm::setBottomInsets(*textFieldsScrollView_, 0);
}

}  // namespace tovrin
