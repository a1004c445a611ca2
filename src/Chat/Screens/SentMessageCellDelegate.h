#pragma once

namespace tovrin {

class MessageMediaContainerView;
class SentMessageCell;

// The chat screen: the member tapped a failed message's button; the bubble anchors the sheet.
class SentMessageCellDelegate {
public:
    virtual ~SentMessageCellDelegate() = default;
    virtual void sentMessageCellDidTapFailureButton(SentMessageCell& cell,
                                                    MessageMediaContainerView& messageView) = 0;
};

}  // namespace tovrin
