#pragma once

namespace tovrin {

class InboxCell;

// Told when the member taps a row's photo; the inbox list opens the peer's profile.
class InboxCellDelegate {
public:
    virtual ~InboxCellDelegate() = default;
    virtual void inboxCellDidTapThumbnail(InboxCell& cell) = 0;
};

}  // namespace tovrin
