#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/foundation/Coordinate.h"
#include "platform/ui/views/Image.h"

namespace tovrin {

class MessageCellDelegate;

// What the chat screen sets on a message row. Every configuration sets every value again: a reused
// cell keeps what its previous row left until then.
class MessageCell {
public:
    virtual ~MessageCell() = default;

    // The bubble shows the text.
    virtual QString text() const { return {}; }
    virtual void setText(const QString& text) {}
    // The bubble shows the photo; a null image shows the placeholder.
    virtual ui::Image image() const { return {}; }
    virtual void setImage(const ui::Image& image) {}
    // The bubble shows the location picture; without a position, the words saying so.
    virtual void setLocation(const std::optional<Coordinate>& location) {}
    // The day header above the bubble and the time below it; none collapses the row.
    virtual std::optional<QString> groupedDateString() const { return std::nullopt; }
    virtual void setGroupedDateString(const std::optional<QString>& text) {}
    virtual std::optional<QString> sentDateString() const { return std::nullopt; }
    virtual void setSentDateString(const std::optional<QString>& text) {}
    virtual std::shared_ptr<MessageCellDelegate> messageCellDelegate() const { return nullptr; }
    virtual void setMessageCellDelegate(std::weak_ptr<MessageCellDelegate> delegate) {}
    // The contextual menu's items: each tells the delegate.
    virtual void deleteMessageCell() {}
    virtual void saveSavedPhrase() {}
};

}  // namespace tovrin
