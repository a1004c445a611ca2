#pragma once

#include <QJsonObject>

#include "SystemMessages/SystemMessage.h"

namespace tovrin {

// Reads one entry of "systemMessages". No state.
class SystemMessageJSONMapper {
public:
    // Always a record: a member that is missing, null or no text reads as absent.
    SystemMessage systemMessageWithJSONDictionary(const QJsonObject& dictionary) const;
};

}  // namespace tovrin
