#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/foundation/Coordinate.h"

namespace tovrin {

namespace ui {
class ViewController;
}

// What the chat input bar tells the chat screen, in the order the bar uses it. The first argument is
// the bar that tells.
class ChatInputBarViewControllerDelegate {
public:
    virtual ~ChatInputBarViewControllerDelegate() = default;
    // After every change of the text's or the expanded area's height: the screen measures the bar.
    virtual void chatInputBarViewControllerDidChangeHeight(
        ui::ViewController& chatInputBarViewController) = 0;
    // After every edit the member made (not after the text was set in code).
    virtual void chatInputBarViewControllerDidChangeText(ui::ViewController& chatInputBarViewController) = 0;
    // The bar rose above the keyboard or opened a pane.
    virtual void chatInputBarViewControllerDidRaise(ui::ViewController& chatInputBarViewController) = 0;
    // Points the bar takes off the keyboard's height as it rises for it.
    virtual double verticalDeltaForRaisedChatInputBarViewController(
        ui::ViewController& chatInputBarViewController) = 0;
    // The expanded area closed.
    virtual void chatInputBarViewControllerDidFall(ui::ViewController& chatInputBarViewController) = 0;
    // The text exactly as typed.
    virtual void chatInputBarViewControllerDidTapSendWithText(ui::ViewController& chatInputBarViewController,
                                                              const QString& text) = 0;
    virtual void chatInputBarViewControllerDidTapSendWithImageHashes(
        ui::ViewController& chatInputBarViewController, const QStringList& imageHashes) = 0;
    // The position the location pane chose, passed on unchanged.
    virtual void chatInputBarViewControllerDidTapSendWithLocation(
        ui::ViewController& chatInputBarViewController, const std::optional<Coordinate>& location) = 0;
};

}  // namespace tovrin
