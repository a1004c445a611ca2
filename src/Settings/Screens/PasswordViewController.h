/*
 * Declares the password-change screen and the delegate it tells of success. The controller
 * receives its four services through the constructor, which Dependencies lists for injection. It
 * holds its delegate weakly and keeps its views in QPointers that read as null once Qt destroys
 * them. The view accessors and didTapChangePassword are public, so code outside the screen can
 * fill the fields and start the change.
 */
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "UserInterface/AccountForm.h"
#include "UserInterface/KeyboardAccessoryView.h"
#include "UserInterface/TextFieldWithError.h"
#include "platform/di/Inject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

class AuthStorage;
class Error;
class PasswordViewController;
class StatusMessageQueue;
class UpdatePasswordService;

// Told only while the screen is still shown; otherwise the screen confirms the change through the
// status queue.
class PasswordViewControllerDelegate {
public:
    virtual ~PasswordViewControllerDelegate() = default;
    // The password changed; the screen does not close itself. `session`: the stamp of the member
    // session the change was sent in, whose confirmation it is.
    virtual void passwordViewControllerDidChangePassword(PasswordViewController& controller,
                                                         quint64 session) = 0;
};

// The change of password: the account's e-mail, the current password, the new one and its
// confirmation, checked here before anything is sent.
class PasswordViewController : public ui::ViewController, public KeyboardAccessoryViewDelegate {
public:
    using Dependencies = Inject<UpdatePasswordService, AuthStorage, StatusMessageQueue, NotificationCenter>;

    // All four must be non-null, because the screen dereferences each of them without a check.
    PasswordViewController(std::shared_ptr<UpdatePasswordService> updatePasswordService,
                           std::shared_ptr<AuthStorage> authStorage,
                           std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                           std::shared_ptr<NotificationCenter> notificationCenter);
    ~PasswordViewController() override;

    // Locking the weak pointer returns null once the delegate is gone, so callers must check the
    // result.
    std::shared_ptr<PasswordViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PasswordViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Returns the keyboard's done bar, built by the form with this screen as its target.
    std::shared_ptr<ui::View> inputAccessoryView() const override;
    void keyboardAccessoryViewDone(KeyboardAccessoryView& view) override;

    ui::ScrollView* textFieldsScrollView() const { return textFieldsScrollView_; }
    ui::Label* emailLabel() const { return emailLabel_; }
    TextFieldWithError* oldPasswordTextField() const { return oldPasswordTextField_; }
    TextFieldWithError* myNewPasswordTextField() const { return myNewPasswordTextField_; }
    TextFieldWithError* confirmPasswordTextField() const { return confirmPasswordTextField_; }
    ui::Button* changePasswordButton() const { return changePasswordButton_; }

    void didTapChangePassword();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    bool areAllInputTextfieldsValid() const;
    void updateUI();
    void didReceiveKeyboardWillShowNotification(const Notification& notification);
    void didReceiveKeyboardWillHideNotification(const Notification& notification);
    // The failure's banner text; the banner goes out whether or not the screen is still there.
    static QString failureText(const Error& error);

    std::shared_ptr<UpdatePasswordService> updatePasswordService_;
    std::shared_ptr<AuthStorage> authStorage_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    // Weak, so this screen never keeps its delegate alive.
    std::weak_ptr<PasswordViewControllerDelegate> delegate_;

    // The view tree owns these views; each pointer becomes null when Qt destroys its view.
    QPointer<ui::ScrollView> textFieldsScrollView_;
    QPointer<ui::Label> emailLabel_;
    QPointer<ui::View> formView_;
    QPointer<TextFieldWithError> oldPasswordTextField_;
    QPointer<TextFieldWithError> myNewPasswordTextField_;
    QPointer<TextFieldWithError> confirmPasswordTextField_;
    QPointer<ui::Button> changePasswordButton_;
    // Holds the field list and the keyboard observation set up in viewDidLoad, and builds the done
    // bar.
    AccountForm form_;
};

}  // namespace tovrin
