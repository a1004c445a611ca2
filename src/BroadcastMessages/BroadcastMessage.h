#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "platform/foundation/Date.h"

namespace tovrin {

// An announcement of the service to every member, shown once per member and device. Every value
// may be absent; never changes once made.
class BroadcastMessage {
public:
    BroadcastMessage(std::optional<QString> messageID, std::optional<QString> title,
                     std::optional<QString> body, std::optional<QString> actionTitle,
                     std::optional<QString> dismissTitle, std::optional<Date> expirationDate,
                     std::optional<QUrl> URL)
        : messageID_(std::move(messageID)),
          title_(std::move(title)),
          body_(std::move(body)),
          actionTitle_(std::move(actionTitle)),
          dismissTitle_(std::move(dismissTitle)),
          expirationDate_(expirationDate),
          URL_(std::move(URL)) {}

    // Names the announcement in the records of those already shown.
    const std::optional<QString>& messageID() const { return messageID_; }
    const std::optional<QString>& title() const { return title_; }
    const std::optional<QString>& body() const { return body_; }
    // The link button's title; no button when absent or empty.
    const std::optional<QString>& actionTitle() const { return actionTitle_; }
    // "OK" when absent or empty.
    const std::optional<QString>& dismissTitle() const { return dismissTitle_; }
    // How long the record that it was shown is kept.
    std::optional<Date> expirationDate() const { return expirationDate_; }
    const std::optional<QUrl>& URL() const { return URL_; }

private:
    std::optional<QString> messageID_;
    std::optional<QString> title_;
    std::optional<QString> body_;
    std::optional<QString> actionTitle_;
    std::optional<QString> dismissTitle_;
    std::optional<Date> expirationDate_;
    std::optional<QUrl> URL_;
};

}  // namespace tovrin
