/*
 * Gives the height of each chat row from its message's kind and the extra rows it shows, so the
 * list can lay out without building cells. heightForMessage adds three parts: the bubble (chosen
 * by kind in bubbleHeight), a marker row when any of its conditions holds, and a day header. Text
 * bubbles are measured once per text and kept in a mutable cache that const calls fill. The
 * static_asserts stop the build if these totals drift from the cells' own layout constants.
 */
#include "Chat/Screens/ChatMessageCellSizer.h"

#include <algorithm>
#include <cmath>

#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/Screens/MessageMediaContainerView.h"
#include "Chat/Screens/SentMessageCell.h"
#include "Chat/TextMessage.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/views/Image.h"

namespace tovrin {

static_assert(ChatMessageCellSizer::GroupedDayHeight == MessageCellWithMarkers::GroupedDateLabelTop +
                                                            MessageCellWithMarkers::GroupedDateLabelHeight +
                                                            MessageCellWithMarkers::MediaContainerTop);
static_assert(ChatMessageCellSizer::MarkerRowHeight ==
              MessageCellWithMarkers::MarkerRowSpacing + MessageCellWithMarkers::SentDateLabelHeight);
static_assert(ChatMessageCellSizer::MarkerRowHeight ==
              MessageCellWithMarkers::MarkerRowSpacing + SentMessageCell::DeliveredLabelHeight);
static_assert(ChatMessageCellSizer::MarkerRowHeight ==
              SentMessageCell::FailureTextLabelTopPadding + SentMessageCell::FailureTextLabelHeight);

ChatMessageCellSizer::ChatMessageCellSizer(std::shared_ptr<MediaService> mediaService)
    : mediaService_(std::move(mediaService)) {}

ChatMessageCellSizer::ChatMessageCellSizer() {
    TVR_FATAL("ChatMessageCellSizer is made with its media service");
}

namespace {

// The cache's size limit: once it is reached the whole cache is dropped, not one entry, so memory
// stays bounded and later texts are simply measured again.
constexpr qsizetype maximumMeasuredTexts = 4096;

}  // namespace

float ChatMessageCellSizer::textBubbleHeight(const QString& text) const {
    if (const auto known = textBubbleHeights_.constFind(text); known != textBubbleHeights_.constEnd())
        return *known;
    // The text wraps at the widest bubble less both side insets: MaximumTextBubbleWidth minus 40.
    const double width = MessageMediaContainerView::MaximumTextBubbleWidth - BubbleHorizontalInsets;
    const float height =
        float(MessageMediaContainerView::measuredTextSize(text, width).height()) + TextVerticalInsets;
    // Clearing everything here happens before the insert, so the new text is always cached even
    // right after a clear.
    if (textBubbleHeights_.size() >= maximumMeasuredTexts) textBubbleHeights_.clear();
    textBubbleHeights_.insert(text, height);
    return height;
}

// By kind, in the categorizer's order of tests.
float ChatMessageCellSizer::bubbleHeight(const ChatMessage& message) const {
    if (const auto* text = dynamic_cast<const TextMessage*>(&message)) {
        return textBubbleHeight(MessageMediaContainerView::shownText(text->text().value_or(QString())));
    }
    if (const auto* photo = dynamic_cast<const ImageMediaHashMessage*>(&message)) {
        return float(MessageMediaContainerView::pictureBubbleSize(photo->imageSize()).height());
    }
    if (const auto* location = dynamic_cast<const LocationMessage*>(&message)) {
        // A location without a position reads as words.
        if (!location->location()) return textBubbleHeight(localizedString("Location unavailable"));
        // Static, so the location picture's size is read once for the whole process.
        static const double pictureHeight =
            ui::Image::named(QStringLiteral("chat_message_location")).size().height();
        return float(pictureHeight);
    }
    return DefaultHeight;
}

float ChatMessageCellSizer::heightForMessage(const ChatMessage& message, bool showingServerAcknowledgement,
                                             bool showingDeviceAcknowledgement, bool showingSentDate,
                                             bool showingGroupedDay) const {
    // A failed message always takes the marker row, for its failure text, even when no
    // acknowledgement or time is shown.
    const bool markerRow = message.status() == ChatMessageStatusFailed || showingServerAcknowledgement ||
                           showingDeviceAcknowledgement || showingSentDate;
    // For example, a 60-point text bubble with its time and a day header gives 60 + 19 + 52 = 131.
    return bubbleHeight(message) + (markerRow ? MarkerRowHeight : 0) +
           (showingGroupedDay ? GroupedDayHeight : 0);
}

QSizeF ChatMessageCellSizer::defaultHeightPictureSize(const QSizeF& pictureSize) {
    // A picture with no positive side gets a 50 by 50 square, which also avoids dividing by zero.
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0) return QSizeF(DefaultHeight, DefaultHeight);
    // For example, a 200 by 100 picture becomes 50 * 200 / 100 = 100 wide and 50 high, unless
    // MaximumPhotoWidth is smaller.
    const double width = std::min<double>(MessageMediaContainerView::MaximumPhotoWidth,
                                          DefaultHeight * pictureSize.width() / pictureSize.height());
    return QSizeF(width, DefaultHeight);
}

}  // namespace tovrin
