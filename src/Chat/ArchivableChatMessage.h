#pragma once

#include "Chat/ChatMessage.h"

namespace tovrin {

// A chat message that can also come from the server's archive: text, photo and location messages.
class ArchivableChatMessage : public ChatMessage {
public:
    // Yes for a message read from a chat stanza (live or archived) or stored as such; no for one
    // made from a conversations item of the web service or on the phone, and for one the server held
    // while the member was away. Only such a message may replace a stored one with the same id.
    bool didReceiveFromXMPP() const { return didReceiveFromXMPP_; }
    // Handed over at a sign-in by the server, which kept it while the member was away: the member's
    // own messages of that time are only in the archive, which places it in its conversation.
    bool wasHeldWhileAway() const { return wasHeldWhileAway_; }
    void setWasHeldWhileAway(bool held) { wasHeldWhileAway_ = held; }
    // Another copy of a message the member's program held already (a sender's Try Again, a stanza
    // again): it may move the message's state, and is no new arrival, heard, lit or counted again.
    bool isRepeat() const { return isRepeat_; }
    void setRepeat(bool repeat) { isRepeat_ = repeat; }
    // The member's own, as the server copies it from another of the member's connections: written
    // elsewhere, under an id this program may hold already, as a received message may be.
    bool wasSentElsewhere() const { return wasSentElsewhere_; }
    void setSentElsewhere(bool sentElsewhere) { wasSentElsewhere_ = sentElsewhere; }

protected:
    ArchivableChatMessage(QString messageID, QString senderProfileID, QString targetProfileID, Date sentDate,
                          quint32 status, bool didReceiveFromXMPP)
        : ChatMessage(std::move(messageID), std::move(senderProfileID), std::move(targetProfileID), sentDate,
                      status),
          didReceiveFromXMPP_(didReceiveFromXMPP) {}

private:
    bool didReceiveFromXMPP_;
    bool wasHeldWhileAway_ = false;
    bool isRepeat_ = false;
    bool wasSentElsewhere_ = false;
};

}  // namespace tovrin
