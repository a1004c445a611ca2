#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "BroadcastMessages/BroadcastMessage.h"
#include "platform/foundation/Date.h"

namespace tovrin {

namespace ui {
class AlertAction;
class AlertController;
}  // namespace ui

// The owner of an announcement's alert: it reports the taps, opens the link and shows the next
// announcement.
class BroadcastMessageAlertControllerBuilderDelegate {
public:
    virtual ~BroadcastMessageAlertControllerBuilderDelegate() = default;
    // `actionTaken` is "more" or "cancel"; `presentedAt` is when the alert was shown.
    virtual void emitBroadCastMessageEvent(const BroadcastMessage& message, const QString& actionTaken,
                                           Date presentedAt) = 0;
    virtual void displayURL(const QUrl& url) = 0;
    virtual void presentNextBroadcastMessage() = 0;
};

// Builds the alert of one announcement: its title and text, the link button when it has one, and
// one dismiss button. Every tap goes to the delegate, held weakly: once it is gone a tap does nothing.
class BroadcastMessageAlertControllerBuilder {
public:
    static inline const QString ActionMore = QStringLiteral("more");
    static inline const QString ActionCancel = QStringLiteral("cancel");

    explicit BroadcastMessageAlertControllerBuilder(
        std::weak_ptr<BroadcastMessageAlertControllerBuilderDelegate> delegate);

    // Starts over with a fresh alert and no buttons.
    void setMessage(const BroadcastMessage& message);
    // Nothing without an "actionTitle". The link button reports "more", then opens the link if any;
    // it does not ask for the next announcement.
    void addPrimaryActionPresentedAt(Date presentedAt);
    // "OK" when "dismissTitle" is missing or empty. It asks for the next announcement, then reports
    // "cancel".
    void addDismissActionPresentedAt(Date presentedAt);
    std::shared_ptr<ui::AlertController> build() const { return controller_; }

    const std::optional<BroadcastMessage>& message() const { return message_; }
    const std::shared_ptr<ui::AlertController>& controller() const { return controller_; }

private:
    void buildAlertController();
    void addDefaultDismissActionWithPresentedAt(Date presentedAt);
    void addSpecifiedDismissActionWithPresentedAt(Date presentedAt);
    std::function<void(ui::AlertAction&)> dismissActionHandlerWithPresentedAt(Date presentedAt) const;

    std::weak_ptr<BroadcastMessageAlertControllerBuilderDelegate> delegate_;
    std::optional<BroadcastMessage> message_;
    std::shared_ptr<ui::AlertController> controller_;
};

}  // namespace tovrin
