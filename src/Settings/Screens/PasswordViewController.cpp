/*
 * Runs the password-change screen. loadView builds the scroll view, the e-mail label, the three
 * fields and the button through AccountForm, viewWillLayoutSubviews stacks them in one column, and
 * viewDidLoad wires the form, the button and the keyboard observers. Every callback holds the
 * controller only weakly, so events that arrive after it is gone do nothing. While the member
 * types, the button's look follows a looser check than the one the tap applies, and only a tap
 * that passes every check sends the change through UpdatePasswordService. Success goes to the
 * delegate while the screen is shown, and otherwise to the status queue under the session stamp
 * taken when the change was sent.
 */
#include "Settings/Screens/PasswordViewController.h"

#include "Authentication/AuthStorage.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/AttributedString+Tovrin.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "Settings/UpdatePasswordService.h"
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

// Shortest accepted password, counted in QString units (UTF-16 code units): five characters fail
// and six pass.
constexpr int minimumPasswordLength = 6;

}  // namespace

PasswordViewController::PasswordViewController(std::shared_ptr<UpdatePasswordService> updatePasswordService,
                                               std::shared_ptr<AuthStorage> authStorage,
                                               std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                                               std::shared_ptr<NotificationCenter> notificationCenter)
    : updatePasswordService_(std::move(updatePasswordService)),
      authStorage_(std::move(authStorage)),
      statusMessageQueue_(std::move(statusMessageQueue)),
      notificationCenter_(std::move(notificationCenter)) {}

PasswordViewController::~PasswordViewController() = default;

void PasswordViewController::loadView() {
    // This call sets textFieldsScrollView_, because nothing else here assigns it before the next
    // line uses it.
    ui::View* root = AccountForm::makeRoot(textFieldsScrollView_);
    formView_ = new ui::View();
    textFieldsScrollView_->addSubview(formView_);
    emailLabel_ = AccountForm::makeEmailLabel();
    oldPasswordTextField_ =
        AccountForm::makeField(localizedString("Current password"), true, QStringLiteral("oldPassword"));
    myNewPasswordTextField_ =
        AccountForm::makeField(localizedString("New password"), true, QStringLiteral("newPassword"));
    confirmPasswordTextField_ = AccountForm::makeField(localizedString("Confirm new password"), true,
                                                       QStringLiteral("confirmPassword"));
    // Next on the first two fields and Done on the confirmation mark the last field as the end of
    // the form.
    oldPasswordTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
    myNewPasswordTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
    confirmPasswordTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
    changePasswordButton_ = AccountForm::makePrimaryButton(localizedString("Change Password"),
                                                           QStringLiteral("changePasswordButton"));
    // All five controls are children of the scroll view, so the column in viewWillLayoutSubviews
    // places them in its coordinates.
    for (ui::View* view :
         std::initializer_list<ui::View*>{emailLabel_, oldPasswordTextField_, myNewPasswordTextField_,
                                          confirmPasswordTextField_, changePasswordButton_})
        textFieldsScrollView_->addSubview(view);
    setView(root);
}

void PasswordViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    textFieldsScrollView_->setFrame(area);
    // The column places views top-down across the full width: the label is added with 24 as its
    // own argument, the fields with add's default, and a Gap comes before the button.
    // contentHeight then becomes the scrollable height, which lets the lower fields scroll into
    // view.
    AccountFormColumn column(area.width());
    column.add(emailLabel_, 24);
    for (TextFieldWithError* field :
         {oldPasswordTextField_.data(), myNewPasswordTextField_.data(), confirmPasswordTextField_.data()})
        column.add(field);
    column.skip(AccountForm::Gap);
    column.add(changePasswordButton_);
    textFieldsScrollView_->setContentSize(QSizeF(area.width(), column.contentHeight()));
}

void PasswordViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(localizedString("Password"));
    // Every closure below captures this weak pointer rather than a shared one, so the callbacks
    // never keep the screen alive and do nothing once it is gone.
    const std::weak_ptr<PasswordViewController> weak = weakSelf<PasswordViewController>();
    navigationItem().setLeftBarButtonItem(AccountForm::makeBackButton(weak));
    if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(Qt::white);

    // With no stored credentials, or credentials without an e-mail, the label is empty.
    const std::optional<LoginCredentials> credentials = authStorage_->loginCredentials();
    emailLabel_->setText(credentials ? credentials->email().value_or(QString()) : QString());

    // The form calls this back to refresh the button's look from the current text of the three
    // fields.
    form_.setFields({oldPasswordTextField_, myNewPasswordTextField_, confirmPasswordTextField_}, [weak] {
        if (auto self = weak.lock()) self->updateUI();
    });
    changePasswordButton_->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapChangePassword();
    });
    changePasswordButton_->setCornerRadius(4);

    // The two observers adjust the scroll view's bottom inset as the keyboard shows and hides.
    form_.observeKeyboard(
        *notificationCenter_, textFieldsScrollView_,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->didReceiveKeyboardWillShowNotification(n);
        },
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->didReceiveKeyboardWillHideNotification(n);
        });
}

std::shared_ptr<ui::View> PasswordViewController::inputAccessoryView() const {
    // weakSelf needs a non-const object, hence the cast inside this const override.
    return form_.doneBar(const_cast<PasswordViewController*>(this)->weakSelf<PasswordViewController>());
}

void PasswordViewController::keyboardAccessoryViewDone(KeyboardAccessoryView&) {
    // Ends editing for the whole view, then refreshes the button from the final text.
    view()->endEditing(true);
    updateUI();
}

// Drives only the button's look: the old password only has to be non-empty, and the two new fields
// are not compared; didTapChangePassword makes the checks that decide whether anything is sent.
bool PasswordViewController::areAllInputTextfieldsValid() const {
    return !oldPasswordTextField_->text().isEmpty() &&
           myNewPasswordTextField_->text().size() >= minimumPasswordLength &&
           confirmPasswordTextField_->text().size() >= minimumPasswordLength;
}

void PasswordViewController::updateUI() {
    AccountForm::showReadyLook(*changePasswordButton_, areAllInputTextfieldsValid());
}

// All three checks run before the early return, so every failing field shows its message at once:
// for example, a 4-character old password and a mismatched confirmation show two errors.
void PasswordViewController::didTapChangePassword() {
    view()->endEditing(false);
    const QString tooShort = localizedString("Oops, your password is too short");
    bool valid = true;
    if (oldPasswordTextField_->text().size() < minimumPasswordLength) {
        oldPasswordTextField_->showErrorMessage(tooShort);
        valid = false;
    }
    if (myNewPasswordTextField_->text().size() < minimumPasswordLength) {
        myNewPasswordTextField_->showErrorMessage(tooShort);
        valid = false;
    }
    // The comparison is exact, so a confirmation that differs only in case or in a trailing space
    // fails.
    if (confirmPasswordTextField_->text() != myNewPasswordTextField_->text()) {
        confirmPasswordTextField_->showErrorMessage(localizedString("Oops, your passwords don't match"));
        valid = false;
    }
    if (!valid) return;

    // Both outcomes below take the overlay down, but only if the screen still exists.
    tvr_presentModalActivityView(*this);
    // The member may leave while the change is on its way: the outcome is still reported, through
    // the process-wide queue when the screen (and so its delegate) is no longer shown, but only to
    // the member who sent it.
    const std::weak_ptr<PasswordViewController> weak = weakSelf<PasswordViewController>();
    const std::shared_ptr<StatusMessageQueue> queue = statusMessageQueue_;
    // Read before the request goes out, so the stamp belongs to the member who sent the change and
    // not to whoever is signed in when the answer comes.
    const quint64 session = queue->currentSession();
    updatePasswordService_
        ->updatePasswordFromOldPassword(oldPasswordTextField_->text(), myNewPasswordTextField_->text())
        .then([weak, queue, session](const std::optional<SessionInfo>&) {
            const auto self = weak.lock();
            if (self) tvr_dismissModalActivityView(*self);
            // A screen that still exists but is no longer shown takes the banner path instead of
            // the delegate path.
            const auto delegate = self && AccountForm::isShown(*self) ? self->delegate() : nullptr;
            if (delegate)
                delegate->passwordViewControllerDidChangePassword(*self, session);
            else
                queue->enqueueStatusMessage(
                    StatusMessage(localizedString("Password changed"), StatusMessageStyleInformation),
                    session);
        })
        .catchError([weak, queue, session](const Error& error) {
            // A failure always goes to the queue, even while the screen is shown, and only the
            // overlay depends on the screen.
            if (const auto self = weak.lock()) tvr_dismissModalActivityView(*self);
            queue->enqueueStatusMessage(StatusMessage(failureText(error), StatusMessageStyleError), session);
        });
}

QString PasswordViewController::failureText(const Error& error) {
    // The message is built around the action phrase "change password".
    return tvr_errorStringForActionString(error, localizedString("change password"));
}

void PasswordViewController::didReceiveKeyboardWillShowNotification(const Notification& notification) {
    // The inset is the height of the keyboard's starting frame less 10: for example, a 300-high
    // keyboard gives an inset of 290.
    const QRectF begin = notification.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).toRectF();
    AccountForm::setBottomInsets(*textFieldsScrollView_, begin.height() - 10);
}

void PasswordViewController::didReceiveKeyboardWillHideNotification(const Notification&) {
    // Hiding resets the inset to zero, so the content is not left padded.
    AccountForm::setBottomInsets(*textFieldsScrollView_, 0);
}

}  // namespace tovrin
