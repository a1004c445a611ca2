#pragma once

#include <QString>
#include <optional>

namespace tovrin {

// The report container as the steps of the report sheet see it.
class UserReporting {
public:
    virtual ~UserReporting() = default;
    // Sends the report with the reason's code and the comment (none: the empty text) and closes.
    virtual void reportManagedFieldID(quint64 managedFieldID, const std::optional<QString>& comment) = 0;
    // Closes without sending.
    virtual void cancelUserReporting() = 0;
};

}  // namespace tovrin
