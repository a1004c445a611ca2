/*
 * Declares the sign-up screen's controller. It takes five shared services, in the same order as
 * its Dependencies list, and reaches its form views through QPointer members. Qt resets a QPointer
 * to null once its object is destroyed, so each view accessor below may return null before the
 * views exist or after they are torn down. The date picker alone is held by shared_ptr, so it
 * stays alive as long as the controller does. The public date and button handlers, together with
 * the accessors, let a caller drive the form and inspect its state.
 */
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "UserInterface/AccountForm.h"
#include "UserInterface/CheckmarkButton.h"
#include "UserInterface/KeyboardAccessoryView.h"
#include "UserInterface/TextFieldWithError.h"
#include "platform/di/Inject.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/scrolling/ScrollView.h"

namespace tovrin {

class CreateAccountService;
class DeviceCurrentDateProvider;
class Error;
class Router;
class StatusMessageQueue;

// The sign-up form: e-mail, password twice, date of birth from a date picker, the e-mail offers
// (pre-selected) and the terms of service. A tap while a sign-up is in flight sends nothing.
class CreateAccountViewController : public ui::ViewController,
                                    public KeyboardAccessoryViewDelegate,
                                    public NavigationBarHiddenPreference {
public:
    using Dependencies = Inject<StatusMessageQueue, CreateAccountService, DeviceCurrentDateProvider, Router,
                                NotificationCenter>;

    CreateAccountViewController(std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                                std::shared_ptr<CreateAccountService> createAccountService,
                                std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider,
                                std::shared_ptr<Router> router,
                                std::shared_ptr<NotificationCenter> notificationCenter);
    ~CreateAccountViewController() override;

    std::shared_ptr<ui::View> inputAccessoryView() const override;
    void keyboardAccessoryViewDone(KeyboardAccessoryView& view) override;
    // Returning false asks for the navigation bar to stay visible on this screen.
    bool tovrin_prefersNavigationBarHidden() const override { return false; }

    // Each accessor converts its QPointer to a raw pointer without transferring ownership; callers
    // must expect null here.
    ui::ScrollView* textFieldsScrollView() const { return textFieldsScrollView_; }
    TextFieldWithError* emailTextField() const { return emailTextField_; }
    TextFieldWithError* passwordTextField() const { return passwordTextField_; }
    TextFieldWithError* confirmPasswordTextField() const { return confirmPasswordTextField_; }
    TextFieldWithError* dateOfBirthTextField() const { return dateOfBirthTextField_; }
    ui::Button* createAccountButton() const { return createAccountButton_; }
    CheckmarkButton* offersCheckmarkButton() const { return offersCheckmarkButton_; }
    CheckmarkButton* termsOfServiceCheckmarkButton() const { return termsOfServiceCheckmarkButton_; }
    // Returns the raw pointer while the controller's shared_ptr keeps owning the picker.
    ui::DatePicker* datePicker() const { return datePicker_.get(); }
    // Returns a copy of the stored date, not a reference into the controller.
    Date dateOfBirth() const { return dateOfBirth_; }
    bool isCreatingAccount() const { return creating_; }

    void datePickerDidPickDate();
    void createAccountButtonTapped();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    bool validateAllFields();
    bool validateBirthday();
    bool areAllInputTextfieldsValid() const;
    void changeBackgroundColorForLoginButton();
    void handleCreateAcccountError(const Error& error, quint64 session);
    // Static, and given the controller and router as shared pointers, so a completion handler can
    // pass in the references it already holds rather than calling through this.
    static void didCreateAccount(const std::shared_ptr<CreateAccountViewController>& self,
                                 const std::shared_ptr<Router>& router);
    // Also static: the queue and the quint64 session arrive as arguments, so the failure path
    // depends on nothing read through this except the controller passed in.
    static void didFailToCreateAccount(const std::shared_ptr<CreateAccountViewController>& self,
                                       const std::shared_ptr<StatusMessageQueue>& queue, const Error& error,
                                       quint64 session);

    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<CreateAccountService> createAccountService_;
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<NotificationCenter> notificationCenter_;

    QPointer<ui::ScrollView> textFieldsScrollView_;
    QPointer<TextFieldWithError> emailTextField_;
    QPointer<TextFieldWithError> passwordTextField_;
    QPointer<TextFieldWithError> confirmPasswordTextField_;
    QPointer<TextFieldWithError> dateOfBirthTextField_;
    QPointer<ui::Button> createAccountButton_;
    QPointer<ui::View> offersCheckmarkButtonContainer_;
    QPointer<ui::View> termsOfServiceCheckmarkButtonContainer_;
    QPointer<CheckmarkButton> offersCheckmarkButton_;
    QPointer<CheckmarkButton> termsOfServiceCheckmarkButton_;
    // Unlike the QPointer members, this is an owning pointer, so the picker survives independently
    // of any view hierarchy it is placed in.
    std::shared_ptr<ui::DatePicker> datePicker_;
    Date dateOfBirth_;
    bool creating_ = false;
    AccountForm form_;
};

}  // namespace tovrin
