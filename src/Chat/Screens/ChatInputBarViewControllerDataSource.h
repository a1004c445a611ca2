#pragma once

#include <QStringList>

namespace tovrin {

namespace ui {
class ViewController;
}

// What the chat input bar's panes list, answered by the chat screen. The first argument is the bar
// that asks.
class ChatInputBarViewControllerDataSource {
public:
    virtual ~ChatInputBarViewControllerDataSource() = default;
    // The member's chat photos on the server, newest first, as they stand when asked.
    virtual QStringList imageHashesForChatInputBarViewController(
        ui::ViewController& chatInputBarViewController) = 0;
    virtual QStringList savedPhrasesForChatInputBarViewController(
        ui::ViewController& chatInputBarViewController) = 0;
};

}  // namespace tovrin
