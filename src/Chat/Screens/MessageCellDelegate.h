#pragma once

namespace tovrin {

class MessageCell;

// The chat screen: a message cell's contextual menu items, chosen by the member.
class MessageCellDelegate {
public:
    virtual ~MessageCellDelegate() = default;
    virtual void messageCellDidTapDelete(MessageCell& cell) = 0;
    virtual void messageCellDidTapSavePhrase(MessageCell& cell) = 0;
};

}  // namespace tovrin
