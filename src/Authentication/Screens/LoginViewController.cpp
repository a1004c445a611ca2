/*
 * Runs the sign-in screen: a drawn logo above an e-mail and password form, laid out by hand on
 * each layout pass. Keyboard show and hide notifications swap the priorities of two competing
 * placement constraints, and the layout pass reads whichever one wins. A login tap checks both
 * fields, cancels any earlier attempt through a shared flag, then signs in. On success it loads
 * the full profile, reports marketing attributes, caches the nearby user and routes to the nearby
 * grid even when the profile fetch fails. Sign-in errors become status messages, except for banned
 * accounts; the forgot-password link opens a localized reset page.
 */
#include "Authentication/Screens/LoginViewController.h"

#include <QLocale>
#include <QPainter>
#include <QUrlQuery>

#include "API/BootstrapManager.h"
#include "API/TovrinServiceError.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/SessionService.h"
#include "Authentication/UserSession.h"
#include "Cascade/NearbyUserManager.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/UserLocator.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/AttributedString+Tovrin.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/Image+Tovrin.h"
#include "Navigation/Router.h"
#include "Profile/ExtendedProfileAttributes.h"
#include "Profile/FullProfile.h"
#include "Profile/ProfileService.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/Nibs.h"
#include "UserInterface/TextFieldWithError.h"
#include "platform/di/Injector.h"
#include "platform/foundation/FirstFrame.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/outside/MarketingAnalytics.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

namespace {

// Horizontal margin on each side; the form's width is the view's width minus twice this value.
constexpr double formWidthMargin = 24;
constexpr double fieldHeight = 50;
constexpr double fieldGap = 12;
constexpr double buttonHeight = 50;
// Logo height in points; the logo is twice as wide as it is tall.
constexpr double logoSize = 96;

// Set as the user's location when the typed e-mail starts with the debug prefix.
const Coordinate debugCoordinate{34.098212, -118.337105};

// The mark above the form: the service's name in the brand colour.
ui::Image logoImage() {
    // The image is drawn at twice its point size and marked with this pixel ratio: 192 by 96
    // logical points become 384 by 192 pixels.
    const double scale = 2;
    QImage image(QSize(int(logoSize * 2 * scale), int(logoSize * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(tovrinGoldenRodColor());
    // The font size is scaled with the image, so 80 pixels display as 40 points.
    QFont font = tovrinFont(QStringLiteral("DINOT-Bold"), 40 * scale);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("tovrin"));
    painter.end();
    image.setDevicePixelRatio(scale);
    return ui::Image(image);
}

double animationDuration(const Notification& notification) {
    return notification.userInfo.value(ui::Keyboard::AnimationDurationUserInfoKey).toDouble();
}

// The secure flag also picks the keyboard and return key: the e-mail field gets the e-mail
// keyboard and "Next", the password field the default keyboard and "Go". Both return keys trigger
// the EditingDidEndOnExit targets set in viewDidLoad.
TextFieldWithError* makeField(const QString& placeholder, bool secure) {
    auto* field = new TextFieldWithError(placeholder, tovrinFont(QStringLiteral("DIN OT"), 16), QRectF());
    field->setSecureTextEntry(secure);
    field->setKeyboardType(secure ? ui::KeyboardType::Default : ui::KeyboardType::EmailAddress);
    field->setReturnKeyType(secure ? ui::ReturnKeyType::Go : ui::ReturnKeyType::Next);
    field->setBackgroundColor(tovrinGrayBlack1Color());
    field->setTextColor(tovrinOffWhiteColor());
    field->setCornerRadius(4);
    return field;
}

ui::Button* makeLinkButton(const QString& title, const QString& identifier) {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    button->setTitle(title);
    button->setTitleColor(tovrinOffWhiteColor());
    button->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 14));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

}  // namespace

LoginViewController::LoginViewController(std::shared_ptr<SessionService> loginService,
                                         std::shared_ptr<NotificationCenter> notificationCenter,
                                         std::shared_ptr<StatusMessageQueue> statusMessageQueue,
                                         std::shared_ptr<Router> router,
                                         std::shared_ptr<BootstrapManager> bootstrapManager)
    : loginService_(std::move(loginService)),
      notificationCenter_(std::move(notificationCenter)),
      statusMessageQueue_(std::move(statusMessageQueue)),
      router_(std::move(router)),
      bootstrapManager_(std::move(bootstrapManager)) {}

LoginViewController::~LoginViewController() = default;

// Only builds the view tree and the constraints; every frame is assigned later, in
// viewWillLayoutSubviews.
void LoginViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack2Color());
    root->setAccessibilityIdentifier(QStringLiteral("LoginView"));

    logoImageView_ = new ui::ImageView(logoImage());
    logoImageView_->setAccessibilityIdentifier(QStringLiteral("logoImageView"));
    root->addSubview(logoImageView_);

    formView_ = new ui::View();
    formView_->setAccessibilityIdentifier(QStringLiteral("formView"));
    root->addSubview(formView_);
    emailTextField_ = makeField(localizedString("Email"), false);
    passwordTextField_ = makeField(localizedString("Password"), true);
    loginButton_ = new ui::Button(ui::Button::Type::Custom);
    loginButton_->setTitle(localizedString("Log In"));
    loginButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    loginButton_->setAccessibilityIdentifier(QStringLiteral("loginButton"));
    forgotPasswordButton_ =
        makeLinkButton(localizedString("Forgot password?"), QStringLiteral("forgotPasswordButton"));
    joinButton_ = makeLinkButton(localizedString("New here? Join"), QStringLiteral("joinButton"));
    for (ui::View* view : std::initializer_list<ui::View*>{emailTextField_, passwordTextField_, loginButton_,
                                                           forgotPasswordButton_, joinButton_})
        formView_->addSubview(view);

    // The form rests below the logo while no keyboard shows, and centres itself above it otherwise.
    topFormConstraint_ =
        std::make_shared<ui::LayoutConstraint>(logoSize + 80, 999, QStringLiteral("topFormConstraint"));
    // Priority 999 against the centre constraint's 1, so the form starts in its resting place
    // below the logo; the keyboard handlers swap these priorities.
    formBottomConstraint_ =
        std::make_shared<ui::LayoutConstraint>(24, 999, QStringLiteral("formBottomConstraint"));
    formVerticalCenterConstraint_ =
        std::make_shared<ui::LayoutConstraint>(0, 1, QStringLiteral("formVerticalCenterConstraint"));
    root->addConstraint(topFormConstraint_);
    root->addConstraint(formBottomConstraint_);
    root->addConstraint(formVerticalCenterConstraint_);
    setView(root);
}

// Stacks the children by hand: two 50-point fields with 12-point gaps, the 50-point button, a
// 12-point gap, then two 32-point links. That gives y = 0, 62, 124, 186 and 218, for a form height
// of 250.
void LoginViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    const double width = area.width() - 2 * formWidthMargin;
    double y = 0;
    for (ui::View* field : std::initializer_list<ui::View*>{emailTextField_, passwordTextField_}) {
        field->setFrame(QRectF(0, y, width, fieldHeight));
        // The clear button shows once editing begins; place it for the field's current state.
        field->setNeedsLayout();
        y += fieldHeight + fieldGap;
    }
    loginButton_->setFrame(QRectF(0, y, width, buttonHeight));
    y += buttonHeight + fieldGap;
    forgotPasswordButton_->setFrame(QRectF(0, y, width, 32));
    y += 32;
    joinButton_->setFrame(QRectF(0, y, width, 32));
    y += 32;
    const double formHeight = y;

    double formTop;
    // With the keyboard showing and the centre constant at -50, an 800-point-high view gives (800
    // - 250) / 2 - 50 = 225.
    if (ui::LayoutConstraint::winner(formVerticalCenterConstraint_.get(), topFormConstraint_.get()) ==
        formVerticalCenterConstraint_.get()) {
        formTop = (area.height() - formHeight) / 2 + formVerticalCenterConstraint_->constant();
    } else {
        // Below the logo, yet never past the bottom margin on a short screen.
        formTop = std::min(topFormConstraint_->constant() + 40,
                           area.height() - formBottomConstraint_->constant() - formHeight);
    }
    // Worked example of the resting case: topFormConstraint_ is logoSize + 80 = 176, so the top is
    // min(216, H - 24 - 250). For H = 800 that is 216, while for H = 480 the bottom-margin limit
    // applies and the top is 206.
    formView_->setFrame(QRectF(formWidthMargin, formTop, width, formHeight));
    // Centres the 192 by 96 logo horizontally, 60 points from the top, whatever the form's state.
    logoImageView_->setFrame(QRectF((area.width() - 2 * logoSize) / 2, 60, 2 * logoSize, logoSize));
}

void LoginViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // While the member types: what a sign-in shows next then shows sooner.
    prepareFontsForTheScreensAfterSignIn();
    prepareImagesForTheScreensAfterSignIn();
    // Observers and control targets capture only a weak reference, so they neither keep the
    // controller alive nor act once it is gone.
    const std::weak_ptr<LoginViewController> weak = weakSelf<LoginViewController>();
    // The returned observer tokens are kept in keyboardObservers_ for as long as the controller
    // holds them.
    keyboardObservers_.push_back(notificationCenter_->addObserver(ui::Keyboard::WillShowNotification, nullptr,
                                                                  [weak](const Notification& n) {
                                                                      if (auto self = weak.lock())
                                                                          self->keyboardWillAppear(n);
                                                                  }));
    keyboardObservers_.push_back(notificationCenter_->addObserver(ui::Keyboard::WillHideNotification, nullptr,
                                                                  [weak](const Notification& n) {
                                                                      if (auto self = weak.lock())
                                                                          self->keyboardWillDisappear(n);
                                                                  }));

    // Turns a member function into a control target that calls it on the controller, if it still
    // exists.
    auto on = [weak](void (LoginViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // Pressing Next on the e-mail field moves focus to the password field, and pressing Go on the
    // password field logs in exactly as the button does.
    emailTextField_->addTarget(ui::Control::EditingDidEndOnExit,
                               on(&LoginViewController::didTapNextOnEmailTextField));
    passwordTextField_->addTarget(ui::Control::EditingDidEndOnExit,
                                  on(&LoginViewController::didShowIntentToLogin));
    loginButton_->addTarget(ui::Control::TouchUpInside, on(&LoginViewController::didShowIntentToLogin));
    joinButton_->addTarget(ui::Control::TouchUpInside, on(&LoginViewController::didTapJoin));
    forgotPasswordButton_->addTarget(ui::Control::TouchUpInside,
                                     on(&LoginViewController::didTapForgotPassword));
    // Each keystroke in either field re-evaluates the login button's colour.
    emailTextField_->addTarget(ui::Control::EditingChanged, on(&LoginViewController::textFieldDidChange));
    passwordTextField_->addTarget(ui::Control::EditingChanged, on(&LoginViewController::textFieldDidChange));

    loginButton_->setCornerRadius(4);
    // Sets the starting colour from whatever the fields hold at load time.
    changeBackgroundColorForLoginButton();
    for (TextFieldWithError* field : {emailTextField_.data(), passwordTextField_.data()})
        field->setAttributedPlaceholder(tvr_attributedPlaceholder(field->placeholder()));
}

// Built lazily from the nib on first request and cached in the member, so later calls return the
// same view. The nib's first top-level view is taken to be the accessory view. const_cast is
// needed only because weakSelf is not const.
std::shared_ptr<ui::View> LoginViewController::inputAccessoryView() const {
    if (!keyboardAccessoryView_) {
        auto views = loadNibNamed(QStringLiteral("KeyboardAccessoryView"), nullptr);
        keyboardAccessoryView_ = ui::sharedWidget(static_cast<KeyboardAccessoryView*>(views.front()));
        keyboardAccessoryView_->setDelegate(
            const_cast<LoginViewController*>(this)->weakSelf<LoginViewController>());
    }
    return keyboardAccessoryView_;
}

// endEditing(true) forces the active field to resign. Then the button colour is refreshed for the
// final field contents.
void LoginViewController::keyboardAccessoryViewDone(KeyboardAccessoryView&) {
    view()->endEditing(true);
    changeBackgroundColorForLoginButton();
}

// Keeps the pushed reset page's title empty after every load, matching the empty title set when
// the page was pushed.
void LoginViewController::webViewControllerDidFinishLoading(WebViewController& controller) {
    controller.setTitle(QString());
}

void LoginViewController::touchesBegan(const ui::Touches& touches) {
    ViewController::touchesBegan(touches);
    // A touch outside the fields dismisses the keyboard; false lets a field decline to resign.
    view()->endEditing(false);
}

void LoginViewController::didTapNextOnEmailTextField() {
    passwordTextField_->becomeFirstResponder();
}

void LoginViewController::textFieldDidChange() {
    changeBackgroundColorForLoginButton();
}

// Ready means a non-empty e-mail and a password of at least 6 characters. For example, "abc12"
// leaves the button grey while "abc123" turns it gold. This affects only the colour: a tap still
// attempts a login.
void LoginViewController::changeBackgroundColorForLoginButton() {
    const bool ready = !emailTextField_->text().isEmpty() && passwordTextField_->text().size() > 5;
    loginButton_->setBackgroundColor(ready ? tovrinGoldenRodColor() : tovrinGrayBlack3Color());
    loginButton_->setTitleColor(ready ? tovrinGrayBlack1Color() : tovrinOffWhiteColor());
}

// layoutIfNeeded runs first so the animation starts from the current frames. Then the centre
// constraint is made to win, shifted 50 points up, and the new layout is animated while the logo
// fades out.
void LoginViewController::keyboardWillAppear(const Notification& notification) {
    const double duration = animationDuration(notification);
    view()->layoutIfNeeded();
    topFormConstraint_->setPriority(1);
    formBottomConstraint_->setPriority(1);
    formVerticalCenterConstraint_->setPriority(999);
    formVerticalCenterConstraint_->setConstant(-50);
    view()->setNeedsLayout();
    ui::ViewAnimation::animate(duration, [this] {
        logoImageView_->setAlpha(0);
        view()->layoutIfNeeded();
    });
}

// Restores the resting priorities. The centre constant stays at -50, which does no harm because
// that constraint now loses.
void LoginViewController::keyboardWillDisappear(const Notification& notification) {
    const double duration = animationDuration(notification);
    view()->layoutIfNeeded();
    topFormConstraint_->setPriority(999);
    formBottomConstraint_->setPriority(999);
    formVerticalCenterConstraint_->setPriority(1);
    view()->setNeedsLayout();
    ui::ViewAnimation::animate(duration, [this] {
        logoImageView_->setAlpha(1);
        view()->layoutIfNeeded();
    });
}

// Both fields resign first so the keyboard is gone before the join screen shows.
void LoginViewController::didTapJoin() {
    emailTextField_->resignFirstResponder();
    passwordTextField_->resignFirstResponder();
    router_->showJoinScreen();
}

void LoginViewController::didTapForgotPassword() {
    // The member's language and region as a phone names them ("en-GB"): Qt's own first preferred
    // language also spells out the script ("en-Latn-GB"), which the reset page does not know.
    const QLocale locale;
    // The C locale is sent as "en". Otherwise a name such as "en_GB" becomes "en-GB".
    QString language = locale.language() == QLocale::C
                           ? QStringLiteral("en")
                           : locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
    // A bare "en" is sent as "en-US".
    if (language == QStringLiteral("en")) language = QStringLiteral("en-US");
    const std::weak_ptr<LoginViewController> weak = weakSelf<LoginViewController>();
    // The base URL arrives asynchronously; the handler receives the controller through the weak
    // reference.
    bootstrapManager_->retrieveUnauthenticatedWebURL().then(
        weak, [language](LoginViewController& self, QUrl url) {
            // Replaces whatever path and query the base URL carried with the reset path and a
            // single locale item.
            url.setPath(QStringLiteral("/v3/user/password/reset/request/"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("locale"), language);
            url.setQuery(query);
            auto page = self.injector_->get<WebViewController>();
            // Setting the delegate is what routes each finished load back to
            // webViewControllerDidFinishLoading.
            page->setDelegate(self.weakSelf<LoginViewController>());
            // The back item lives on the page's own navigation item, so a strong capture of the
            // page would make the page hold itself.
            const std::weak_ptr<WebViewController> weakPage = page;
            auto back = std::make_shared<ui::BarButtonItem>(ui::Image::named(QStringLiteral("back")),
                                                            ui::BarButtonItem::Style::Plain, [weakPage] {
                                                                if (auto target = weakPage.lock())
                                                                    target->backButtonTapped(nullptr);
                                                            });
            back->setTintColor(Qt::white);
            page->navigationItem().setLeftBarButtonItem(back);
            page->loadRequest(net::URLRequest(url));
            page->setTitle(QString());
            page->setToolbarTintColor(tovrinGrayBlack1Color());
            page->hideControls();
            // Outside a navigation controller, the page is built but never shown.
            if (auto navigation = self.navigationController()) navigation->pushViewController(page, true);
        });
}

// An empty field both shows its error text and reports false.
bool LoginViewController::isEmailEntered() {
    if (!emailTextField_->text().isEmpty()) return true;
    emailTextField_->showErrorMessage(localizedString("Email address is missing"));
    return false;
}

bool LoginViewController::isPasswordEntered() {
    if (!passwordTextField_->text().isEmpty()) return true;
    passwordTextField_->showErrorMessage(localizedString("Password is missing"));
    return false;
}

void LoginViewController::didShowIntentToLogin() {
    QString email = emailTextField_->text();
    bool debug = false;
    // The prefix is removed before sign-in, so "<prefix>name@host" signs in as "name@host". The
    // debug location is set even if validation then fails.
    if (email.startsWith(LoginDebugPrefix)) {
        debug = true;
        email = email.mid(LoginDebugPrefix.size());
        Location location;
        location.coordinate = debugCoordinate;
        injector_->get<UserLocator>()->setDebugUserLocation(location);
    }
    // Both checks run before the test, so both fields can show their errors from a single tap.
    const bool emailEntered = isEmailEntered();
    const bool passwordEntered = isPasswordEntered();
    if (!emailEntered || !passwordEntered) return;

    // Marks any earlier attempt as cancelled, so its pending callbacks do nothing. The new flag
    // then becomes the one a later tap will cancel.
    if (existingAttemptCancelled_) *existingAttemptCancelled_ = true;
    auto cancelled = std::make_shared<bool>(false);
    existingAttemptCancelled_ = cancelled;

    // A successful sign-in shows the nearby grid next; what it need not wait for waits for its page.
    FirstPageFrame::expect();
    const std::weak_ptr<LoginViewController> weak = weakSelf<LoginViewController>();
    // Captured at tap time, so a failure is reported to the session that was current when the
    // attempt started.
    const quint64 session = statusMessageQueue_->currentSession();
    loginService_->loginWithEmail(email, passwordTextField_->text())
        .then(weak,
              [cancelled, debug](LoginViewController& self, const SessionInfo& info) -> Promise<void> {
                  // A cancelled attempt resolves quietly and skips every later step.
                  if (*cancelled) return Promise<void>::resolved();
                  return self.finishLogin(info, debug, cancelled);
              })
        .catchError(weak, [cancelled, session](LoginViewController& self, const Error& error) {
            // Shows the failure only for an attempt that has not been superseded.
            if (!*cancelled) self.didFailWithError(error, session);
        });
}

// The sign-in succeeded: nothing after this point reports a failure. A newer tap may still cancel
// the attempt while its profile is on the way; then no later step runs.
Promise<void> LoginViewController::finishLogin(const SessionInfo& info, bool debug,
                                               const std::shared_ptr<bool>& cancelled) {
    // A normal login stores false, clearing any debug flag left by an earlier debug login.
    injector_->get<UserDefaults>()->setBool(debug, DebugUIUserDefaultsKey);
    auto profileService = injector_->get<ProfileService>();
    const std::weak_ptr<LoginViewController> weak = weakSelf<LoginViewController>();
    // The router is copied because the final step has no controller reference and runs even after
    // the controller is gone.
    const auto router = router_;
    return profileService->fullProfileForID(info.profileID())
        .then(weak,
              [cancelled](LoginViewController& self, const std::shared_ptr<FullProfile>& profile) {
                  // A cancelled attempt or a null profile skips the attribute and cache work; the
                  // route still follows unless cancelled.
                  if (*cancelled || !profile) return;
                  self.setupMarketerAttributes(*profile);
                  if (const auto users = self.injector_->get<NearbyUserManager>())
                      users->saveNearbyUser(profile->nearbyUser(), true);
                  // The grid's own tile, before the grid first shows.
                  const auto dataSource = self.injector_->get<CascadeDataSource>();
                  if (dataSource && profile->nearbyUser())
                      dataSource->setCurrentNearbyUser(*profile->nearbyUser());
              })
        .catchError([](const Error&) { return Promise<void>::resolved(); })
        .then([router, cancelled] {
            // The cancellation is checked again here because a newer tap may have arrived while
            // the profile was loading.
            if (!*cancelled) router->showCascadeScreen();
        });
}

void LoginViewController::setupMarketerAttributes(const FullProfile& profile) {
    const auto marketer = injector_->get<outside::MarketingAnalytics>();
    const auto session = UserSession::sharedSession();
    // Each identifier is passed as nullopt when no session or stored credentials exist.
    marketer->setCustomerID(session ? session->profileID() : std::nullopt);
    const auto credentials = injector_->get<AuthStorage>()->loginCredentials();
    marketer->setCustomerEmail(credentials ? credentials->email() : std::nullopt);

    // A missing single value is nothing; a missing list an empty one.
    const auto number = [](const auto& value) {
        // Converts integer values such as weight in grams to a JSON double.
        return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Undefined);
    };
    const auto text = [](const std::optional<ManagedField>& field) {
        return field && field->localizedStringRepresentation()
                   ? QJsonValue(*field->localizedStringRepresentation())
                   : QJsonValue(QJsonValue::Undefined);
    };
    // A missing list becomes an empty JSON array.
    const auto texts = [](const std::optional<std::vector<ManagedField>>& fields) {
        return QJsonValue(localizedStringRepresentationArray(fields.value_or(std::vector<ManagedField>())));
    };
    const auto& user = profile.nearbyUser();
    const auto& attributes = profile.extendedProfileAttributes();
    // An attribute set with all eleven values empty, so the calls below yield Undefined or empty
    // lists when the profile has no extended attributes.
    const ExtendedProfileAttributes none(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt);
    const ExtendedProfileAttributes& extended = attributes ? *attributes : none;
    marketer->setProfileAttribute(QStringLiteral("Age"),
                                  number(user ? user->age() : std::optional<qint64>()));
    // Sent as the text "true" or "false"; an unknown setting counts as "false".
    marketer->setProfileAttribute(QStringLiteral("Age Shown"), extended.showAge().value_or(false)
                                                                   ? QStringLiteral("true")
                                                                   : QStringLiteral("false"));
    marketer->setProfileAttribute(QStringLiteral("Tribes"), texts(extended.tribes()));
    marketer->setProfileAttribute(QStringLiteral("Height"), number(extended.heightInCm()));
    marketer->setProfileAttribute(QStringLiteral("Weight"), number(extended.weightInGrams()));
    marketer->setProfileAttribute(QStringLiteral("Body Type"), text(extended.bodyType()));
    marketer->setProfileAttribute(QStringLiteral("Ethnicity"), text(extended.ethnicity()));
    marketer->setProfileAttribute(QStringLiteral("Looking For"), texts(extended.lookingFor()));
    marketer->setProfileAttribute(QStringLiteral("Relationship Status"), text(extended.relationshipStatus()));
}

// Entries without localized text become JSON null, so the array keeps one slot per field.
QJsonArray LoginViewController::localizedStringRepresentationArray(const std::vector<ManagedField>& fields) {
    QJsonArray texts;
    for (const ManagedField& field : fields)
        texts.append(field.localizedStringRepresentation()
                         ? QJsonValue(*field.localizedStringRepresentation())
                         : QJsonValue(QJsonValue::Null));
    return texts;
}

void LoginViewController::didFailWithError(const Error& error, quint64 session) {
    // A banned account shows no status message at all.
    if (isTovrinServiceError(error, TovrinServiceErrorUserBanned)) return;
    statusMessageQueue_->enqueueStatusMessage(
        StatusMessage(errorMessageFromError(error), StatusMessageStyleError), session);
}

QString LoginViewController::errorMessageFromError(const Error& error) const {
    // Wrong credentials get their own message; any other error gets the generic wording for the
    // "login" action.
    if (isTovrinServiceError(error, TovrinServiceErrorInvalidCredentials))
        return localizedString("Email/Password is incorrect");
    return tvr_errorStringForActionString(error, localizedString("login"));
}

}  // namespace tovrin
