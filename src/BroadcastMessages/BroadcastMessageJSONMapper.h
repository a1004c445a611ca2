#pragma once

#include <QJsonObject>

#include "BroadcastMessages/BroadcastMessage.h"

namespace tovrin {

// Reads one entry of "broadcastMessages". No state.
class BroadcastMessageJSONMapper {
public:
    // Always a record; a member that is missing, null or of another type reads as absent.
    // "expirationDate" is whole milliseconds since 1970 (a fraction is cut); "url" gives a link only
    // for a web address (http or https), which opens in a page screen.
    BroadcastMessage broadcastMessageWithJSONDictionary(const QJsonObject& dictionary) const;
};

}  // namespace tovrin
