/*
 * Runs the sign-up form: it checks the member's entries, sends them to CreateAccountService and,
 * on success, lets the router show the main screen. loadView creates a scroll view holding four
 * fields, two empty containers and the create button. viewDidLoad loads a CheckmarkButton from its
 * nib into each container and wires the keyboard, the date picker and every control, and
 * viewWillLayoutSubviews stacks the views in an AccountFormColumn. The button's ready look follows
 * areAllInputTextfieldsValid after each change, while a tap runs the stricter validateAllFields
 * before sending. The result handlers are static and get the controller through a weak reference,
 * so a reply arriving after the screen is gone still routes or shows a banner.
 */
#include "Authentication/Screens/CreateAccountViewController.h"

#include <algorithm>
#include <cmath>

#include "API/TovrinServiceError.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/CreateAccountService.h"
#include "Authentication/EmailValidation.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/AttributedString+Tovrin.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/View+NibView.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Navigation/Router.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AccountForm.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// The smallest height of a checkbox row, also used before its button exists.
constexpr double signUpCheckHeight = 44;
// Shared by the ready look and by validation, so both reject a password of five characters.
constexpr int signUpMinimumPasswordLength = 6;
// Must agree with the error text shown in validateBirthday.
constexpr int minimumAge = 18;

TextFieldWithError* makeSignUpField(const QString& placeholder, bool secure) {
    auto* field = AccountForm::makeField(placeholder, secure);
    // Every sign-up field shows Next as its return key, the password ones included.
    field->setReturnKeyType(ui::ReturnKeyType::Next);
    return field;
}

// Tall enough for the whole title: the offers text takes three lines on the narrowest phone.
double checkBoxHeight(CheckmarkButton* box, double areaWidth) {
    // Layout can run before viewDidLoad loads the nib, when the button is still null.
    if (!box) return signUpCheckHeight;
    // Laid out first so the title label's left offset inside the box is current.
    box->layoutIfNeeded();
    const double titleWidth = areaWidth - 2 * AccountForm::Margin - box->titleLabel()->frame().left();
    const double titleHeight = box->titleLabel()->sizeThatFits(QSizeF(titleWidth, 10000)).height();
    return std::max(signUpCheckHeight, std::ceil(titleHeight) + 8);
}

// Whole years from the birthday to today, by the calendar of the device's time zone.
int wholeYears(Date from, Date to) {
    // Both moments become local calendar dates before comparing, so the age changes at local
    // midnight.
    const QDate birth = from.toQDateTime().toLocalTime().date();
    const QDate today = to.toQDateTime().toLocalTime().date();
    int years = today.year() - birth.year();
    // A year is dropped while this year's birthday is still ahead. Born month 5 day 20 and checked
    // on month 5 day 19 eighteen years later gives 18 - 1 = 17, and 18 from day 20. Someone born
    // on day 29 of month 2 gains the year on month 3 day 1 in other years.
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --years;
    return years;
}

}  // namespace

CreateAccountViewController::CreateAccountViewController(
    std::shared_ptr<StatusMessageQueue> statusMessageQueue,
    std::shared_ptr<CreateAccountService> createAccountService,
    std::shared_ptr<DeviceCurrentDateProvider> currentDateProvider, std::shared_ptr<Router> router,
    std::shared_ptr<NotificationCenter> notificationCenter)
    : statusMessageQueue_(std::move(statusMessageQueue)),
      createAccountService_(std::move(createAccountService)),
      currentDateProvider_(std::move(currentDateProvider)),
      router_(std::move(router)),
      notificationCenter_(std::move(notificationCenter)) {}

CreateAccountViewController::~CreateAccountViewController() = default;

void CreateAccountViewController::loadView() {
    // The fields go into the scroll view rather than the root, so the form can scroll while the
    // keyboard covers part of it.
    ui::View* root = AccountForm::makeRoot(textFieldsScrollView_);
    emailTextField_ = makeSignUpField(localizedString("Email"), false);
    emailTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    passwordTextField_ = makeSignUpField(localizedString("Password"), true);
    confirmPasswordTextField_ = makeSignUpField(localizedString("Confirm password"), true);
    dateOfBirthTextField_ = makeSignUpField(localizedString("Date of Birth"), false);
    // Empty holders; viewDidLoad fills each with a CheckmarkButton loaded from its nib.
    offersCheckmarkButtonContainer_ = new ui::View();
    termsOfServiceCheckmarkButtonContainer_ = new ui::View();
    createAccountButton_ = AccountForm::makePrimaryButton(localizedString("Create Account"),
                                                          QStringLiteral("createAccountButton"));
    for (ui::View* view : std::initializer_list<ui::View*>{
             emailTextField_, passwordTextField_, confirmPasswordTextField_, dateOfBirthTextField_,
             offersCheckmarkButtonContainer_, termsOfServiceCheckmarkButtonContainer_, createAccountButton_})
        textFieldsScrollView_->addSubview(view);
    setView(root);
}

void CreateAccountViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    textFieldsScrollView_->setFrame(area);
    AccountFormColumn column(area.width());
    // .data() takes the raw pointers out of the QPointers for the list.
    for (TextFieldWithError* field : {emailTextField_.data(), passwordTextField_.data(),
                                      confirmPasswordTextField_.data(), dateOfBirthTextField_.data()})
        column.add(field);
    // Checkbox rows get heights measured for the current width, so the offers text can wrap to
    // several lines.
    column.add(offersCheckmarkButtonContainer_, checkBoxHeight(offersCheckmarkButton_, area.width()));
    column.add(termsOfServiceCheckmarkButtonContainer_,
               checkBoxHeight(termsOfServiceCheckmarkButton_, area.width()));
    column.add(createAccountButton_);
    // The content height comes from the column, so scrolling reaches the create button.
    textFieldsScrollView_->setContentSize(QSizeF(area.width(), column.contentHeight()));
}

void CreateAccountViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const std::weak_ptr<CreateAccountViewController> weak = weakSelf<CreateAccountViewController>();
    // The first callback sets the scroll view's bottom inset to the keyboard's starting frame
    // height plus 10, so 300 gives 310; the second puts it back to 0.
    form_.observeKeyboard(
        *notificationCenter_, textFieldsScrollView_,
        [weak](const Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            const QRectF begin = notification.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).toRectF();
            AccountForm::setBottomInsets(*self->textFieldsScrollView_, begin.height() + 10);
        },
        [weak](const Notification&) {
            if (auto self = weak.lock()) AccountForm::setBottomInsets(*self->textFieldsScrollView_, 0);
        });

    // Any change in these fields refreshes the create button's ready look.
    form_.setFields({emailTextField_, passwordTextField_, confirmPasswordTextField_, dateOfBirthTextField_},
                    [weak] {
                        if (auto self = weak.lock()) self->changeBackgroundColorForLoginButton();
                    });

    // The picker replaces the keyboard for the birthday field; the field's text is written only
    // when the picker's value changes.
    datePicker_ = ui::sharedWidget(new ui::DatePicker());
    datePicker_->setAccessibilityIdentifier(localizedString("Date of Birth Picker"));
    datePicker_->setMode(ui::DatePicker::Mode::Date);
    dateOfBirthTextField_->setInputView(datePicker_);
    datePicker_->addTarget(ui::Control::ValueChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->datePickerDidPickDate();
    });
    // Starts at today, which would fail the age check; an empty field text is what tells that no
    // date was picked.
    dateOfBirth_ = currentDateProvider_->currentDate();

    createAccountButton_->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->createAccountButtonTapped();
    });
    createAccountButton_->setCornerRadius(4);

    // The view loaded from the CheckmarkButton nib is used as a CheckmarkButton.
    offersCheckmarkButton_ = static_cast<CheckmarkButton*>(
        constrainViewToBoundsWithNibName(offersCheckmarkButtonContainer_, QStringLiteral("CheckmarkButton")));
    // Offers start accepted; the terms box below starts unticked and must be ticked by the member.
    offersCheckmarkButton_->setSelected(true);
    offersCheckmarkButton_->setTitle(
        localizedString("Send me occasional emails regarding my account, subscription and special offers"));
    offersCheckmarkButton_->setTitleColor(tovrinGray1Color());
    offersCheckmarkButton_->setAccessibilityLabel(localizedString("AcceptEmailOffersLabel"));
    offersCheckmarkButton_->setAccessibilityIdentifier(
        QStringLiteral("AcceptEmailOffersSwitchAccessibilityLabel"));

    termsOfServiceCheckmarkButton_ = static_cast<CheckmarkButton*>(constrainViewToBoundsWithNibName(
        termsOfServiceCheckmarkButtonContainer_, QStringLiteral("CheckmarkButton")));
    termsOfServiceCheckmarkButton_->setSelected(false);
    // Ticking or unticking the terms refreshes the ready look, since the terms are one of its
    // conditions.
    termsOfServiceCheckmarkButton_->addTarget(ui::Control::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->changeBackgroundColorForLoginButton();
    });
    termsOfServiceCheckmarkButton_->setTitle(localizedString("I accept the Terms of Service"));
    termsOfServiceCheckmarkButton_->setTitleColor(tovrinGray1Color());
    termsOfServiceCheckmarkButton_->setAccessibilityLabel(localizedString("AcceptTermsOfServiceLabel"));
    termsOfServiceCheckmarkButton_->setAccessibilityIdentifier(
        QStringLiteral("AcceptTermsOfServiceCheckmark"));
    // Stored now; validateAllFields shows or hides it through setShowError.
    termsOfServiceCheckmarkButton_->setErrorMessage(
        localizedString("You must accept the Terms of Service to join Tovrin"));

    setTitle(localizedString("Create Account"));
    navigationItem().setLeftBarButtonItem(AccountForm::makeBackButton(weak));
    // Tints the bar of the navigation controller holding this screen, when there is one.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setTintColor(tovrinOffWhiteColor());
    TOVRIN_EVENT(*this, EVENT_reg_started);
}

// The done bar needs a weak reference, and weakSelf is not const, hence the cast in this const
// override.
std::shared_ptr<ui::View> CreateAccountViewController::inputAccessoryView() const {
    return form_.doneBar(
        const_cast<CreateAccountViewController*>(this)->weakSelf<CreateAccountViewController>());
}

// Ends editing and refreshes the look, since the picked date may have filled the birthday field.
void CreateAccountViewController::keyboardAccessoryViewDone(KeyboardAccessoryView&) {
    view()->endEditing(true);
    changeBackgroundColorForLoginButton();
}

void CreateAccountViewController::datePickerDidPickDate() {
    // The picked Date is what the request sends; the text only displays it.
    dateOfBirth_ = datePicker_->date();
    // Shown as month/day/year without padding, so month 3 and day 5 read 3/5 followed by the
    // four-digit year.
    dateOfBirthTextField_->setText(
        QLocale().toString(dateOfBirth_.toQDateTime().toLocalTime().date(), QStringLiteral("M/d/yyyy")));
}

bool CreateAccountViewController::areAllInputTextfieldsValid() const {
    // Looser than validateAllFields: only presence, password lengths and the ticked terms count
    // here, while email format, matching passwords and age are checked on tap.
    return !emailTextField_->text().isEmpty() && !dateOfBirthTextField_->text().isEmpty() &&
           passwordTextField_->text().size() >= signUpMinimumPasswordLength &&
           confirmPasswordTextField_->text().size() >= signUpMinimumPasswordLength &&
           termsOfServiceCheckmarkButton_->isSelected();
}

void CreateAccountViewController::changeBackgroundColorForLoginButton() {
    AccountForm::showReadyLook(*createAccountButton_, areAllInputTextfieldsValid());
}

// No date picked yet is a date missing, not an age: the birthday would still be today.
bool CreateAccountViewController::validateBirthday() {
    if (dateOfBirthTextField_->text().isEmpty()) {
        dateOfBirthTextField_->showErrorMessage(localizedString("Field cannot be blank"));
        return false;
    }
    // Exactly 18 whole years passes.
    if (wholeYears(dateOfBirth_, currentDateProvider_->currentDate()) >= minimumAge) return true;
    dateOfBirthTextField_->showErrorMessage(localizedString("You must be at least 18 to join Tovrin"));
    return false;
}

bool CreateAccountViewController::validateAllFields() {
    // Errors are collected rather than returned at the first, so one tap shows every problem.
    bool valid = true;
    const QString emailError = emailValidationError(emailTextField_->text());
    if (!emailError.isEmpty()) {
        emailTextField_->showErrorMessage(emailError);
        valid = false;
    }
    // validateBirthday shows its own error.
    if (!validateBirthday()) valid = false;
    if (passwordTextField_->text().size() < signUpMinimumPasswordLength) {
        passwordTextField_->showErrorMessage(localizedString("Oops, your password is too short"));
        valid = false;
    }
    // Compared exactly; two equal passwords that are too short still fail on the length check
    // above.
    if (confirmPasswordTextField_->text() != passwordTextField_->text()) {
        confirmPasswordTextField_->showErrorMessage(localizedString("Oops, your passwords don't match"));
        valid = false;
    }
    const bool termsAccepted = termsOfServiceCheckmarkButton_->isSelected();
    // Also clears the terms error once the box is ticked.
    termsOfServiceCheckmarkButton_->setShowError(!termsAccepted);
    return valid && termsAccepted;
}

void CreateAccountViewController::createAccountButtonTapped() {
    // Ends editing without forcing, before the fields are read.
    view()->endEditing(false);
    if (!validateAllFields()) return;
    // The first tap's account would make a second request fail as a duplicate.
    if (creating_) return;
    // Cleared by either result handler.
    creating_ = true;
    const std::weak_ptr<CreateAccountViewController> weak = weakSelf<CreateAccountViewController>();
    // The status session at tap time is passed along so a later banner goes to that session.
    const quint64 session = statusMessageQueue_->currentSession();
    // Both handlers get weak.lock(), which is null if the screen has gone, while the router and
    // queue are held strongly by the closures.
    createAccountService_
        ->createAccountWithEmail(emailTextField_->text(), passwordTextField_->text(),
                                 offersCheckmarkButton_->isSelected(), dateOfBirth_)
        .then([weak, router = router_] { didCreateAccount(weak.lock(), router); })
        .catchError([weak, queue = statusMessageQueue_, session](const Error& error) {
            didFailToCreateAccount(weak.lock(), queue, error, session);
        });
}

// The account exists and its session has started, also when the member went back to the sign-in
// screen meanwhile: the main screen replaces whatever is shown.
void CreateAccountViewController::didCreateAccount(const std::shared_ptr<CreateAccountViewController>& self,
                                                   const std::shared_ptr<Router>& router) {
    // creating_ only matters while the controller lives.
    if (self) self->creating_ = false;
    // Because the closure holds the router, the main screen is shown even without the controller.
    if (router) router->showCascadeScreen();
    if (self) TOVRIN_EVENT(*self, EVENT_reg_completed);
}

// Without the form on screen the failure is a banner. A sign-in begun after this sign-up took over:
// the account may well exist, but that member's session is the one shown, and nothing is said.
void CreateAccountViewController::didFailToCreateAccount(
    const std::shared_ptr<CreateAccountViewController>& self,
    const std::shared_ptr<StatusMessageQueue>& queue, const Error& error, quint64 session) {
    if (self) self->creating_ = false;
    // This is the code CreateAccountService rejects with when a newer sign-in attempt has begun.
    if (isTovrinServiceError(error, TovrinServiceErrorSessionRenewalFailed)) return;
    // On screen the error is shown inline; otherwise a banner carries the same texts.
    if (self && AccountForm::isShown(*self)) {
        self->handleCreateAcccountError(error, session);
        return;
    }
    queue->enqueueStatusMessage(
        StatusMessage(isTovrinServiceError(error, TovrinServiceErrorEmailAlreadyInUse)
                          ? localizedString("This email address is already in use")
                          : tvr_errorStringForActionString(error, localizedString("create account")),
                      StatusMessageStyleError),
        session);
}

void CreateAccountViewController::handleCreateAcccountError(const Error& error, quint64 session) {
    // An address already in use shows under the email field instead of as a banner.
    if (isTovrinServiceError(error, TovrinServiceErrorEmailAlreadyInUse)) {
        emailTextField_->showErrorMessage(localizedString("This email address is already in use"));
        return;
    }
    // Other failures become an error banner phrased around the create-account action.
    statusMessageQueue_->enqueueStatusMessage(
        StatusMessage(tvr_errorStringForActionString(error, localizedString("create account")),
                      StatusMessageStyleError),
        session);
}

}  // namespace tovrin
