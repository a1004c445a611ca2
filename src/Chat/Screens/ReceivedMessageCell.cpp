#include "Chat/Screens/ReceivedMessageCell.h"

#include "platform/foundation/Localization.h"

namespace tovrin {

ReceivedMessageCell::ReceivedMessageCell(QWidget* parent) : MessageCellWithMarkers(false, parent) {
    setAccessibilityIdentifier(ReuseIdentifier);
    messageMediaContainer_->setAccessibilityLabel(localizedString("ReceivedMessage"));
    // The mirror of the sent bubble's: the tail is on the left.
    messageMediaContainer_->setTextInsets(ui::EdgeInsets{10, 24, 12, 16});
    messageMediaContainer_->setBackgroundImage(ui::Image::named(QStringLiteral("chat-bubble-received"))
                                                   .resizableWithCapInsets(ui::EdgeInsets{18, 26, 18, 18}));
}

}  // namespace tovrin
