/*
 * Builds one announcement's alert in steps: setMessage makes a fresh alert from the title and
 * body, and the add calls then attach buttons. Each button's handler copies the message, the
 * delegate's weak pointer and the shown time. Every add does nothing until setMessage has run,
 * since the controller is null before it.
 */
#include "BroadcastMessages/Screens/BroadcastMessageAlertControllerBuilder.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/AlertController.h"

namespace tovrin {

BroadcastMessageAlertControllerBuilder::BroadcastMessageAlertControllerBuilder(
    std::weak_ptr<BroadcastMessageAlertControllerBuilderDelegate> delegate)
    : delegate_(std::move(delegate)) {}

void BroadcastMessageAlertControllerBuilder::setMessage(const BroadcastMessage& message) {
    message_ = message;
    // The old alert and its buttons are dropped, so buttons have to be added again after every
    // setMessage.
    buildAlertController();
}

void BroadcastMessageAlertControllerBuilder::buildAlertController() {
    // A missing title or body becomes an empty string, so an announcement with neither still
    // yields an alert.
    controller_ = std::make_shared<ui::AlertController>(message_->title().value_or(QString()),
                                                        message_->body().value_or(QString()),
                                                        ui::AlertController::Style::Alert);
}

// The handlers hold what they report, not the builder: the alert owns them.
void BroadcastMessageAlertControllerBuilder::addPrimaryActionPresentedAt(Date presentedAt) {
    // An empty action title counts as missing, so the dereference of actionTitle below always
    // finds a value.
    if (!controller_ || message_->actionTitle().value_or(QString()).isEmpty()) return;
    controller_->addAction(std::make_shared<ui::AlertAction>(
        *message_->actionTitle(), ui::AlertAction::Style::Default,
        [delegate = delegate_, message = *message_, presentedAt](ui::AlertAction&) {
            const auto owner = delegate.lock();
            if (!owner) return;
            owner->emitBroadCastMessageEvent(message, ActionMore, presentedAt);
            if (message.URL()) owner->displayURL(*message.URL());
        }));
}

void BroadcastMessageAlertControllerBuilder::addDismissActionPresentedAt(Date presentedAt) {
    // There is no alert to add to before setMessage.
    if (!controller_) return;
    if (message_->dismissTitle().value_or(QString()).isEmpty())
        addDefaultDismissActionWithPresentedAt(presentedAt);
    else
        addSpecifiedDismissActionWithPresentedAt(presentedAt);
}

void BroadcastMessageAlertControllerBuilder::addDefaultDismissActionWithPresentedAt(Date presentedAt) {
    controller_->addAction(
        std::make_shared<ui::AlertAction>(localizedString("OK"), ui::AlertAction::Style::Cancel,
                                          dismissActionHandlerWithPresentedAt(presentedAt)));
}

void BroadcastMessageAlertControllerBuilder::addSpecifiedDismissActionWithPresentedAt(Date presentedAt) {
    controller_->addAction(
        std::make_shared<ui::AlertAction>(*message_->dismissTitle(), ui::AlertAction::Style::Cancel,
                                          dismissActionHandlerWithPresentedAt(presentedAt)));
}

std::function<void(ui::AlertAction&)>
BroadcastMessageAlertControllerBuilder::dismissActionHandlerWithPresentedAt(Date presentedAt) const {
    // The message is copied into the handler, so a later setMessage on the builder does not change
    // what an earlier alert reports.
    return [delegate = delegate_, message = *message_, presentedAt](ui::AlertAction&) {
        const auto owner = delegate.lock();
        if (!owner) return;
        owner->presentNextBroadcastMessage();
        owner->emitBroadCastMessageEvent(message, ActionCancel, presentedAt);
    };
}

}  // namespace tovrin
