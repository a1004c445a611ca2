#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "API/NearbyUser.h"
#include "Chat/ChatMessage.h"

namespace tovrin {

// The data of one inbox row; never changed: a changed row is a new summary.
class ConversationSummary {
public:
    ConversationSummary(QString profileID, quint32 unread, bool unreadPhoto,
                        std::shared_ptr<ChatMessage> mostRecentMessage,
                        std::optional<Date> listedDate = std::nullopt, bool isPlacedForNow = false,
                        std::shared_ptr<const NearbyUser> peer = nullptr)
        : profileID_(std::move(profileID)),
          unread_(unread),
          unreadPhoto_(unreadPhoto),
          mostRecentMessage_(std::move(mostRecentMessage)),
          listedDate_(listedDate),
          isPlacedForNow_(isPlacedForNow),
          peer_(std::move(peer)) {}

    const QString& profileID() const { return profileID_; }
    quint32 unread() const { return unread_; }
    bool unreadPhoto() const { return unreadPhoto_; }
    // Absent when the source had none.
    const std::shared_ptr<ChatMessage>& mostRecentMessage() const { return mostRecentMessage_; }
    // For a row of the service's list, the date the service lists it by (the sender's clock), which
    // its pages are asked for by; the message may be placed earlier.
    const std::optional<Date>& listedDate() const { return listedDate_; }
    // The message is where the inbox list put it, not yet where the chat placed it (it was never
    // placed by the chat, nor found in the archive): the chat's place, when it comes, takes over.
    bool isPlacedForNow() const { return isPlacedForNow_; }
    // The peer's record as the store held it when it read the row, so the row shows its peer at
    // once; absent for a row from elsewhere or a peer the store had no record of.
    const std::shared_ptr<const NearbyUser>& peer() const { return peer_; }

private:
    QString profileID_;
    quint32 unread_;
    bool unreadPhoto_;
    std::shared_ptr<ChatMessage> mostRecentMessage_;
    std::optional<Date> listedDate_;
    bool isPlacedForNow_;
    std::shared_ptr<const NearbyUser> peer_;
};

}  // namespace tovrin
