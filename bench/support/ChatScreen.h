#pragma once

#include <memory>

#include <QString>

#include "API/NearbyUser.h"
#include "Chat/Conversation.h"
#include "Chat/CurrentConversationManager.h"
#include "Chat/Screens/ChatMessageCellSizer.h"
#include "Chat/Screens/ChatTitleView.h"
#include "Chat/Screens/ChatViewController.h"
#include "Helpers/DeviceCurrentDateProvider.h"
#include "Media/MediaService.h"
#include "UserInterface/Nibs.h"
#include "platform/foundation/NotificationCenter.h"

namespace tovrin::bench {

// The chat screen with a peer, set up as its binding and the router do, over the media the bench draws;
// it tells `current` (the member session's, where the bench has one) whom the member is chatting with.
inline std::shared_ptr<ChatViewController> chatScreen(
    const std::shared_ptr<MediaService>& media, const std::shared_ptr<Conversation>& conversation,
    const QString& peer,
    std::shared_ptr<CurrentConversationManager> current = std::make_shared<CurrentConversationManager>()) {
    auto chat = std::make_shared<ChatViewController>();
    chat->setupWithMediaService({
        .mediaService = media,
        .currentConversationManager = std::move(current),
        .currentDateProvider = std::make_shared<DeviceCurrentDateProvider>(),
        .notificationCenter = std::make_shared<NotificationCenter>(),
        .chatTitleView = ui::sharedWidget(
            static_cast<ChatTitleView*>(loadNibNamed(QStringLiteral("ChatTitleView")).front())),
        .cellSizer = std::make_shared<ChatMessageCellSizer>(media),
    });
    chat->setupWithConversation(conversation,
                                std::make_shared<NearbyUser>(peer, QStringLiteral("Robin"), std::nullopt, 30,
                                                             std::nullopt, 1500.0, false, true));
    return chat;
}

}  // namespace tovrin::bench
