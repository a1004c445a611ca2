#pragma once

#include <QString>
#include <optional>

namespace tovrin {

// One moderation notice of the service for the signed-in member. Its type decides what the client
// shows; the service's own text is carried, not shown. Every value may be absent.
class SystemMessage {
public:
    SystemMessage(std::optional<QString> messageID, std::optional<QString> type,
                  std::optional<QString> message, std::optional<QString> mediaHash)
        : messageID_(std::move(messageID)),
          type_(std::move(type)),
          message_(std::move(message)),
          mediaHash_(std::move(mediaHash)) {}

    const std::optional<QString>& messageID() const { return messageID_; }
    const std::optional<QString>& type() const { return type_; }
    const std::optional<QString>& message() const { return message_; }
    // The moderated photo, where the notice is about one.
    const std::optional<QString>& mediaHash() const { return mediaHash_; }

private:
    std::optional<QString> messageID_;
    std::optional<QString> type_;
    std::optional<QString> message_;
    std::optional<QString> mediaHash_;
};

}  // namespace tovrin
