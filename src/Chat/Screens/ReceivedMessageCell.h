#pragma once

#include "Chat/Screens/MessageCellWithMarkers.h"

namespace tovrin {

// A row of the peer's message (reuse identifier "ReceivedMessageCell"): the bubble at the left, the
// time below it.
class ReceivedMessageCell : public MessageCellWithMarkers {
    Q_OBJECT
public:
    static inline const QString ReuseIdentifier = QStringLiteral("ReceivedMessageCell");

    explicit ReceivedMessageCell(QWidget* parent = nullptr);
};

}  // namespace tovrin
