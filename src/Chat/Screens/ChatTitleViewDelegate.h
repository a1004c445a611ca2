#pragma once

namespace tovrin {

class ChatTitleView;

// The chat screen: the member tapped the peer's photo in the title.
class ChatTitleViewDelegate {
public:
    virtual ~ChatTitleViewDelegate() = default;
    virtual void chatTitleViewDidTapThumbnailButton(ChatTitleView& titleView) = 0;
};

}  // namespace tovrin
