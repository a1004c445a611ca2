#pragma once

#include <QHash>
#include <QSizeF>
#include <QString>
#include <memory>

#include "platform/di/Inject.h"

namespace tovrin {

class ChatMessage;
class MediaService;

// The height of a chat row, from the message and the optional rows it shows, without building a
// cell. Its numbers are the message cells' own (`MessageCellWithMarkers`, `SentMessageCell`,
// `MessageMediaContainerView`): a row measured here is as high as the cell laid out for it.
class ChatMessageCellSizer {
public:
    // Bubble height of a kind without a rule of its own (a photo that failed to upload).
    static constexpr float DefaultHeight = 50;
    // Header 15, its top distance 15, header to bubble 22.
    static constexpr float GroupedDayHeight = 52;
    // The row under the bubble: the time, the delivery label or the failure text.
    static constexpr float MarkerRowHeight = 19;
    // The sum of a text's side insets in either bubble, and of its top and bottom insets.
    static constexpr float BubbleHorizontalInsets = 24 + 16;
    static constexpr float TextVerticalInsets = 22;

    using Dependencies = Inject<MediaService>;
    explicit ChatMessageCellSizer(std::shared_ptr<MediaService> mediaService);
    // A sizer without its media service is a programming error: this stops the process.
    ChatMessageCellSizer();

    float heightForMessage(const ChatMessage& message, bool showingServerAcknowledgement,
                           bool showingDeviceAcknowledgement, bool showingSentDate,
                           bool showingGroupedDay) const;
    // A picture shown in a bubble of the default height, at its proportions and no wider than a photo.
    static QSizeF defaultHeightPictureSize(const QSizeF& pictureSize);

private:
    float textBubbleHeight(const QString& text) const;
    float bubbleHeight(const ChatMessage& message) const;

    std::shared_ptr<MediaService> mediaService_;
    // Every layout of the list measures every row: a text is measured once.
    mutable QHash<QString, float> textBubbleHeights_;
};

}  // namespace tovrin
