/*
 * Hosts the report sheet: a transparent root holding a tap-to-cancel dim and an adjustable-height
 * navigation controller whose first step is the injected reasons list. The steps reach back
 * through the UserReporting interface, which this controller implements, to send or cancel. Both
 * paths run closeAndTellDelegate, which shrinks the sheet to zero and fades the dim, then tells
 * the delegate. A send calls the reporting service and posts a status message when it answers,
 * stamped with the session current at send time.
 */
#include "Profile/Screens/ReportUserContainerViewController.h"

#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/SessionGeneration.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/ViewController+AdjustableHeightNavigationController.h"
#include "Profile/Screens/ReportUserTableViewController.h"
#include "Profile/UserReportingService.h"
#include "StatusMessages/StatusMessage.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AdjustableHeightNavigationController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace tovrin {

ReportUserContainerViewController::ReportUserContainerViewController(
    std::shared_ptr<ReportUserTableViewController> reportUserTableViewController,
    std::shared_ptr<StatusMessageQueue> statusMessageQueue,
    std::shared_ptr<UserReportingService> userReportingService,
    std::shared_ptr<SessionGeneration> sessionGeneration)
    : reportUserTableViewController_(std::move(reportUserTableViewController)),
      statusMessageQueue_(std::move(statusMessageQueue)),
      userReportingService_(std::move(userReportingService)),
      sessionGeneration_(std::move(sessionGeneration)) {}

ReportUserContainerViewController::~ReportUserContainerViewController() = default;

void ReportUserContainerViewController::setSheetHeight(ui::ViewController& step, double height,
                                                       const ui::AnimationOptions& options) {
    const auto sheet = adjustableHeightNavigationController(step);
    if (!sheet || !sheet->viewIfLoaded()) return;
    // The container is the sheet view's superview, the view whose layout places the sheet;
    // relaying it out inside the animation block is what makes the height change slide.
    QPointer<ui::View> container = sheet->viewIfLoaded()->superview();
    // The height is stored as a float; viewDidLayoutSubviews reads it back to size the sheet's
    // frame.
    sheet->setTvr_height(float(height));
    ui::ViewAnimation::animate(options, [container] {
        if (container) container->layoutIfNeeded();
    });
}

void ReportUserContainerViewController::setSheetHeight(ui::ViewController& step, double height,
                                                       double duration) {
    ui::AnimationOptions options;
    options.duration = duration;
    setSheetHeight(step, height, options);
}

void ReportUserContainerViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::transparent);
    setView(root);
}

void ReportUserContainerViewController::viewDidLoad() {
    // The list step reports through this container by a weak reference, so the step holds no
    // strong link back to the container that owns it.
    reportUserTableViewController_->setUserReporter(weakSelf<ReportUserContainerViewController>());

    dimmingView_ = new ui::View(view());
    dimmingView_->setFrame(view()->bounds());
    dimmingView_->setBackgroundColor(Qt::black);
    // The dim starts clear; viewWillAppear fades it up to DimmedAlpha.
    dimmingView_->setAlpha(0);
    // Heard as what a tap there does.
    dimmingView_->setAccessibilityLabel(localizedString("Cancel report"));
    dimmingView_->setAccessibilityRole(QAccessible::Button);
    dimmingView_->setAccessibilityIdentifier(QStringLiteral("ReportDimmingView"));
    const auto weak = weakSelf<ReportUserContainerViewController>();
    dimmingView_->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->dismissDimmingView();
        }));

    // The first list step sets the sheet's height when it appears; until then, layout uses
    // whatever height the navigation controller already holds.
    reportUserNavigationController_ =
        std::make_shared<AdjustableHeightNavigationController>(reportUserTableViewController_);
    reportUserNavigationController_->setNavigationBarHidden(true, false);
    addChildViewController(reportUserNavigationController_);
    // Heard as the dialog it is, presented by a screen reader as it rises.
    ui::View* sheet = reportUserNavigationController_->view();
    sheet->setAccessibilityRole(QAccessible::Dialog);
    sheet->setAccessibilityLabel(localizedString("Report"));
    view()->addSubview(sheet);
    reportUserNavigationController_->didMoveToParentViewController(this);
}

void ReportUserContainerViewController::viewWillAppear(bool) {
    showDimmingView();
}

// Full width, resting on the bottom edge, as tall as the sheet's height says.
void ReportUserContainerViewController::viewDidLayoutSubviews() {
    const QRectF area = view()->bounds();
    if (dimmingView_) dimmingView_->setFrame(area);
    if (!reportUserNavigationController_) return;
    // Negative heights clamp to zero; e.g. with a view 800 tall and a height of 360, the sheet
    // spans y 440 to 800, while a height of 0 puts it just below the view.
    const double height = std::max(0.0, double(reportUserNavigationController_->tvr_height()));
    reportUserNavigationController_->view()->setFrame(
        QRectF(0, area.height() - height, area.width(), height));
}

void ReportUserContainerViewController::showDimmingView() {
    ui::AnimationOptions options;
    options.duration = ui::NavigationController::HideShowBarDuration;
    options.curve = ui::AnimationCurve::EaseOut;
    // Reset to clear before animating, so each appearance fades in from 0 even if the dim was left
    // dark.
    dimmingView_->setAlpha(0);
    QPointer<ui::View> dim = dimmingView_;
    ui::ViewAnimation::animate(options, [dim] {
        if (dim) dim->setAlpha(DimmedAlpha);
    });
}

void ReportUserContainerViewController::hideDimmingViewWithCompletion(std::function<void()> completion) {
    // closing_ is never reset, so a second close (a tap on the dim during the slide, or a send
    // after a cancel) is dropped with its completion, and the delegate hears only once.
    if (closing_) return;
    closing_ = true;
    // Zero height, plus layoutIfNeeded on the root inside the animation, slides the sheet below
    // the bottom edge.
    if (reportUserNavigationController_) reportUserNavigationController_->setTvr_height(0);
    ui::AnimationOptions options;
    options.duration = ui::NavigationController::HideShowBarDuration;
    options.curve = ui::AnimationCurve::EaseOut;
    QPointer<ui::View> dim = dimmingView_;
    QPointer<ui::View> root = view();
    ui::ViewAnimation::animate(
        options,
        [dim, root] {
            if (dim) dim->setAlpha(0);
            if (root) root->layoutIfNeeded();
        },
        [completion = std::move(completion)](bool) {
            // The completion runs when the animation ends, whether or not it finished.
            if (completion) completion();
        });
}

void ReportUserContainerViewController::dismissDimmingView() {
    closeAndTellDelegate();
}

void ReportUserContainerViewController::closeAndTellDelegate() {
    const auto weak = weakSelf<ReportUserContainerViewController>();
    // The weak capture lets the controller die during the slide, in which case the delegate is not
    // told.
    hideDimmingViewWithCompletion([weak] {
        const auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->reportUserContainerViewControllerDidFinish(*self);
    });
}

void ReportUserContainerViewController::cancelUserReporting() {
    closeAndTellDelegate();
}

// The sheet never waits for the service. The request keeps the container alive until it answers,
// so its event and message go out even once the profile is gone. Both are the reporting member's:
// an answer after that member signed out fails with 10, and its banner shows to nobody.
void ReportUserContainerViewController::reportManagedFieldID(quint64 managedFieldID,
                                                             const std::optional<QString>& comment) {
    // A send once closing has begun, or with no member set, is ignored.
    if (closing_ || !nearbyUser_) return;
    closeAndTellDelegate();
    const auto self = sharedSelf<ReportUserContainerViewController>();
    // Captured before the request, so the message carries the session that sent it rather than the
    // one current when the answer arrives.
    const SessionGeneration::Stamp session = sessionGeneration_->current();
    userReportingService_->reportUserWithProfileID(nearbyUser_->profileID(), qint64(managedFieldID), comment)
        .then([self, managedFieldID, session](const QJsonValue&) {
            TOVRIN_EVENT(*self, EVENT_profile_reported,
                         {{ATTRIBUTE_report_reason, QVariant::fromValue(managedFieldID)}});
            self->statusMessageQueue_->enqueueStatusMessage(
                StatusMessage(localizedString("Thank you for your report."), StatusMessageStyleInformation),
                session);
        })
        .catchError([self, session](const Error& error) {
            self->statusMessageQueue_->enqueueStatusMessage(
                StatusMessage(tvr_errorStringForActionString(error, localizedString("report")),
                              StatusMessageStyleError),
                session);
        });
}

AnalyticsValue ReportUserContainerViewController::contextObjectForKey(const QString& key, AnalyticsLookup&) {
    // Any other key, or no member set, yields an empty value.
    if (key == ATTRIBUTE_target_profile_id && nearbyUser_) return nearbyUser_->profileID();
    return {};
}

}  // namespace tovrin
