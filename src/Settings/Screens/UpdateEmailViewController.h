/*
 * Declares the e-mail change screen and the delegate interface it reports success through. The
 * screen takes its update service, credential storage, status queue and notification centre in the
 * constructor, and Dependencies names the same four types in the same order. The delegate is held
 * weakly, so the screen never keeps its owner alive. Once that owner is gone, a success is
 * reported through the status queue instead. The controls are exposed through accessors that stay
 * null until the view is loaded.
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
class StatusMessageQueue;
class UpdateEmailService;
class UpdateEmailViewController;

// Called only for a success, and only while the screen is shown; failures never reach it.
class UpdateEmailViewControllerDelegate {
public:
    virtual ~UpdateEmailViewControllerDelegate() = default;
    // The address changed; the screen does not close itself. `session`: the stamp of the member
    // session the change was sent in, whose confirmation it is.
    virtual void updateEmailViewControllerDidChangeEmail(UpdateEmailViewController& controller,
                                                         quint64 session) = 0;
};

// The change of e-mail: the current address, the new one and the current password.
class UpdateEmailViewController : public ui::ViewController, public KeyboardAccessoryViewDelegate {
public:
    using Dependencies = Inject<UpdateEmailService, AuthStorage, StatusMessageQueue, NotificationCenter>;

    UpdateEmailViewController(std::shared_ptr<UpdateEmailService> updateEmailService,
                              std::shared_ptr<AuthStorage> authStorage,
                              std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                              std::shared_ptr<NotificationCenter> notificationCenter);
    ~UpdateEmailViewController() override;

    // Locking gives null once the delegate is destroyed, and didTapChangeEmail then falls back to
    // the status queue.
    std::shared_ptr<UpdateEmailViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UpdateEmailViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The form's done bar, which gives the keyboard a Done control that calls
    // keyboardAccessoryViewDone.
    std::shared_ptr<ui::View> inputAccessoryView() const override;
    void keyboardAccessoryViewDone(KeyboardAccessoryView& view) override;

    ui::ScrollView* textFieldsScrollView() const { return textFieldsScrollView_; }
    ui::Label* emailLabel() const { return emailLabel_; }
    TextFieldWithError* changeEmailTextField() const { return changeEmailTextField_; }
    TextFieldWithError* currentPasswordTextField() const { return currentPasswordTextField_; }
    ui::Button* changeEmailButton() const { return changeEmailButton_; }

    // Each returns false after showing its own field's error; didTapChangeEmail calls both before
    // deciding whether to send.
    bool isValidEmailEntered();
    bool isPasswordEntered();
    // Also callable directly; it ends editing, checks both fields and sends only when both pass.
    void didTapChangeEmail();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void updateUI();
    void didReceiveKeyboardWillShowNotification(const Notification& notification);
    void didReceiveKeyboardWillHideNotification(const Notification& notification);
    // The failure's banner text; the banner goes out whether or not the screen is still there.
    static QString failureText(const Error& error);

    std::shared_ptr<UpdateEmailService> updateEmailService_;
    std::shared_ptr<AuthStorage> authStorage_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    // Weak so that the presenting screen, which usually owns this controller, is not kept alive by
    // it.
    std::weak_ptr<UpdateEmailViewControllerDelegate> delegate_;

    // Guarded pointers that become null if the view objects are destroyed; they are set in
    // loadView and used by layout, viewDidLoad and the callbacks.
    QPointer<ui::ScrollView> textFieldsScrollView_;
    QPointer<ui::View> formView_;
    QPointer<ui::Label> emailLabel_;
    QPointer<TextFieldWithError> changeEmailTextField_;
    QPointer<TextFieldWithError> currentPasswordTextField_;
    QPointer<ui::Button> changeEmailButton_;
    // Holds the field list, the keyboard observation and the done bar, all set up in viewDidLoad.
    AccountForm form_;
};

}  // namespace tovrin
