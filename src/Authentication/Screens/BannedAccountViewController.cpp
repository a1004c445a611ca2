/*
 * Shows a banned member's screen built in code and lets them reach the help centre's request form
 * and two bundled pages. loadView creates the labels and buttons, viewWillLayoutSubviews stacks
 * them in one vertically centred column, and viewDidLoad fills in the email and wires the two
 * buttons. Every page opens through displayURL as a modal dark navigation controller whose Done
 * button dismisses it. All callbacks hold the controller weakly and do nothing once it is gone.
 */
#include "Authentication/Screens/BannedAccountViewController.h"

#include <QUrlQuery>

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "UserInterface/WebViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"

namespace tovrin {

namespace {

// Used as the left and right inset of every view and as the smallest top offset of the column.
constexpr double bannedMargin = 32;
constexpr double bannedButtonHeight = 50;

// Zero lines lets a label wrap to as many lines as it needs, which the heights measured in
// viewWillLayoutSubviews rely on.
ui::Label* makeBannedLabel(const QString& text, const QString& face, double size, const QColor& color) {
    auto* label = new ui::Label(text);
    label->setFont(tovrinFont(face, size));
    label->setTextColor(color);
    label->setTextAlignment(Qt::AlignCenter);
    label->setNumberOfLines(0);
    return label;
}

}  // namespace

BannedAccountViewController::BannedAccountViewController(QUrl helpCenterURL)
    : helpCenterURL_(std::move(helpCenterURL)) {}

BannedAccountViewController::~BannedAccountViewController() = default;

void BannedAccountViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack2Color());
    root->setAccessibilityIdentifier(QStringLiteral("BannedAccountView"));
    headerLabel_ = makeBannedLabel(localizedString("Your account has been banned"),
                                   QStringLiteral("DINOT-Bold"), 24, tovrinOffWhiteColor());
    detailLabel_ = makeBannedLabel(
        localizedString(
            "This account broke the Terms of Service or the Profile Guidelines and can no longer be "
            "used. If you think this is a mistake, contact Customer Service."),
        QStringLiteral("DIN OT"), 16, tovrinFormValueTextColor());
    // Created empty; viewDidLoad puts the stored email into it.
    emailLabel_ = makeBannedLabel(QString(), QStringLiteral("DINOT-Medium"), 16, tovrinGoldenRodColor());
    customerServiceButton_ = new ui::Button(ui::Button::Type::Custom);
    customerServiceButton_->setTitle(localizedString("Contact Customer Service"));
    customerServiceButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Bold"), 16));
    customerServiceButton_->setBackgroundColor(tovrinGoldenRodColor());
    customerServiceButton_->setTitleColor(tovrinGrayBlack1Color());
    customerServiceButton_->setCornerRadius(4);
    customerServiceButton_->setAccessibilityIdentifier(QStringLiteral("customerServiceButton"));
    moreButton_ = new ui::Button(ui::Button::Type::Custom);
    moreButton_->setTitle(localizedString("More"));
    moreButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 16));
    moreButton_->setTitleColor(tovrinOffWhiteColor());
    moreButton_->setCornerRadius(4);
    moreButton_->setBorder(1, tovrinGrayBlack3Color());
    moreButton_->setAccessibilityIdentifier(QStringLiteral("moreButton"));
    // Layout reaches these views through the member pointers, not through this list.
    for (ui::View* view : std::initializer_list<ui::View*>{headerLabel_, detailLabel_, emailLabel_,
                                                           customerServiceButton_, moreButton_})
        root->addSubview(view);
    setView(root);
}

void BannedAccountViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    // Every view spans the full width minus a margin on each side, so labels are measured at the
    // width they will get.
    const double width = area.width() - 2 * bannedMargin;
    // A height of 1e6 leaves the measured height practically unbounded.
    auto heightOf = [width](ui::Label* label) { return label->sizeThatFits(QSizeF(width, 1e6)).height(); };
    const double headerHeight = heightOf(headerLabel_);
    const double detailHeight = heightOf(detailLabel_);
    // At least 24, so the email row keeps its space when the email is empty.
    const double emailHeight = std::max(24.0, heightOf(emailLabel_));
    // Worked example: header 30, detail 80 and email 24, plus the fixed gaps 16, 24, 40 and 12 and
    // two 50-high buttons, give 30 + 80 + 24 + 92 + 100 = 326.
    const double total =
        headerHeight + 16 + detailHeight + 24 + emailHeight + 40 + 2 * bannedButtonHeight + 12;
    // Centres the column: with an area 700 high and a total of 326, y is (700 - 326) / 2 = 187;
    // when the column is taller than the area, y stays at the margin of 32.
    double y = std::max(bannedMargin, (area.height() - total) / 2);
    // The gaps here must match those summed into total, or the column would no longer be centred.
    for (auto [view, height, gap] : {std::tuple<ui::View*, double, double>{headerLabel_, headerHeight, 16},
                                     {detailLabel_, detailHeight, 24},
                                     {emailLabel_, emailHeight, 40},
                                     {customerServiceButton_, bannedButtonHeight, 12},
                                     {moreButton_, bannedButtonHeight, 0}}) {
        view->setFrame(QRectF(bannedMargin, y, width, height));
        y += height + gap;
    }
}

void BannedAccountViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The email is copied into the label only here, so setEmail has to be called before the view
    // loads.
    emailLabel_->setText(email_);
    emailLabel_->setAccessibilityIdentifier(QStringLiteral("EmailField"));
    // Weak references keep the button targets from holding the controller alive.
    const std::weak_ptr<BannedAccountViewController> weak = weakSelf<BannedAccountViewController>();
    customerServiceButton_->addTarget(ui::Control::TouchUpInside, [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->customerServiceButtonTapped(static_cast<ui::Button&>(sender));
    });
    moreButton_->addTarget(ui::Control::TouchUpInside, [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->moreButtonTapped(static_cast<ui::Button&>(sender));
    });
}

QUrl BannedAccountViewController::helpCenterRequestFormURL() const {
    // Starts from the configured host, so its scheme and host stay, then replaces any path and
    // query it had.
    QUrl url = helpCenterURL_;
    url.setPath(QStringLiteral("/hc/en-us/requests/new"));
    url.setQuery(QStringLiteral("ticket_form_id=24024"));
    return url;
}

void BannedAccountViewController::customerServiceButtonTapped(ui::Button&) {
    displayURL(helpCenterRequestFormURL(), localizedString("Help Center"));
}

// A phone shows the sheet at the bottom edge, so it needs no anchor on the button.
void BannedAccountViewController::moreButtonTapped(ui::Button&) {
    // An action sheet with no title or message, holding the two bundled pages and Cancel.
    auto sheet =
        std::make_shared<ui::AlertController>(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setAccessibilityLabel(localizedString("More"));
    const std::weak_ptr<BannedAccountViewController> weak = weakSelf<BannedAccountViewController>();
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Terms of Service"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            if (auto self = weak.lock())
                self->displayLocalWebPageNamed(QStringLiteral("termsOfService"),
                                               localizedString("Terms of Service"));
        }));
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Profile Guidelines"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            if (auto self = weak.lock())
                self->displayLocalWebPageNamed(QStringLiteral("profileGuidelines"),
                                               localizedString("Profile Guidelines"));
        }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentViewController(sheet, true);
    sheet->view()->setTintColor(defaultBlueColor());
}

void BannedAccountViewController::displayLocalWebPageNamed(const QString& name, const QString& title) {
    // A bundled page is the HTML resource of the given name, for example termsOfService.html.
    displayURL(Bundle::URLForResource(name, QStringLiteral("html")), title);
}

void BannedAccountViewController::displayURL(const QUrl& url, const QString& title) {
    // The web page comes from the injector, so setInjector must have been called before any button
    // is tapped.
    auto page = injector_->get<WebViewController>();
    page->loadRequest(net::URLRequest(url));
    const std::weak_ptr<BannedAccountViewController> weak = weakSelf<BannedAccountViewController>();
    // Done dismisses from this controller, which closes the modal it presented.
    auto done = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Done, [weak] {
        if (auto self = weak.lock()) self->dismissCurrentModal();
    });
    done->setAccessibilityIdentifier(QStringLiteral("Done"));
    page->navigationItem().setLeftBarButtonItem(done);
    page->setTitle(title);
    // The page is wrapped in a dark navigation controller so it has a bar for its title and its
    // Done button.
    presentViewController(tvr_darkModalNavigationControllerWithRootViewController(page), true);
}

void BannedAccountViewController::dismissCurrentModal() {
    // Animated; dismissing from the presenter closes the modal it has shown.
    dismissViewController(true);
}

}  // namespace tovrin
